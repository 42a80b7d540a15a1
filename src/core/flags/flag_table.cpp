// Assembles the flag table from the per-category definitions.
#include "core/flags/flag_table.h"

#include "core/flags/flag_def.h"

namespace vlk::flags {

std::span<const Flag* const> flag_table() {
  static const FlagSlots table = [] {
    FlagSlots t{};
    add_input_search_flags(t);
    add_filter_flags(t);
    add_output_flags(t);
    add_mode_flags(t);
    for (const Flag* f : t) VLK_ASSERT(f != nullptr, "the flag table has a gap");
    return t;
  }();
  return table;
}

}  // namespace vlk::flags

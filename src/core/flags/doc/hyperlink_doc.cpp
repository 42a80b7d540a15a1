// The hyperlink alias names in the order the documentation lists them.
#include <string_view>
#include <vector>

#include "core/flags/doc/completions.h"
#include "printer/hyperlink.h"

namespace vlk::flags {

std::span<const std::string_view> sorted_hyperlink_alias_names() {
  static const std::vector<std::string_view> names = [] {
    std::vector<std::string_view> out;
    for (const auto& a : quenn_printer::sort_aliases_by_priority(quenn_printer::hyperlink_aliases())) out.push_back(a.name);
    return out;
  }();
  return names;
}

}  // namespace vlk::flags

// The command-line parser: the lookup from every flag name to its flag, and the loop
// that turns arguments into a filled LowLevelArgs.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "core/flags/flag.h"
#include "core/flags/lowargs.h"

namespace vlk::flags {

enum class FlagEntryKind : uint8_t { Primary, Negated, Alias };

struct FlagEntry {
  const Flag* flag = nullptr;
  std::optional<std::string_view> name;  // long, alias or negated name; none for a short name
  char short_name = 0;                   // when name is absent
  FlagEntryKind kind = FlagEntryKind::Primary;
};

class FlagParser {
 public:
  // The process-wide parser, built at the first request.
  static const FlagParser& get();

  // Exact match of long, alias, negated or (single-byte) short names.
  std::optional<std::size_t> lookup(std::string_view name) const;
  const FlagEntry& entry(std::size_t index) const { return entries_[index]; }
  const std::vector<FlagEntry>& entries() const { return entries_; }

 private:
  FlagParser();
  std::vector<FlagEntry> entries_;
};

// "--" and the entry's name, or "-" and its short name.
std::string flag_display_name(const FlagEntry& entry);

// Parses `args` (without the program name) into `args_out`. On error the record is to
// be abandoned.
base::Result<void> parse_into(std::vector<std::string> args, LowLevelArgs& args_out);

}  // namespace vlk::flags

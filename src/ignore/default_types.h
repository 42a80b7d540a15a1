// The built-in file-type table.
#pragma once

#include <string_view>
#include <vector>

namespace ignore {

struct DefaultTypeRow {
  std::vector<std::string_view> names;
  std::vector<std::string_view> globs;
};

// 213 rows in name order; every name of a row receives every glob of the row.
const std::vector<DefaultTypeRow>& default_file_types();

}  // namespace ignore

// The user's global git excludes file: where git configuration says it is, and its matcher.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "ignore/gitignore.h"

namespace ignore {

// The path named by the first `excludesfile` setting in one git configuration file.
std::optional<std::string> excludes_file_from_git_config(std::string_view contents);
// The global excludes file's path (the file may not exist).
std::optional<std::string> global_excludes_path();
// The matcher of the global excludes file rooted at `base` (the current directory); its
// errors are only logged at debug level.
GitignoreMatcher build_global_matcher(const std::optional<std::string>& base,
                                      bool case_insensitive);

}  // namespace ignore

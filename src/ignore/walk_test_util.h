// Test helpers for the walkers (header only): collecting a walk's paths relative to a root.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "ignore/test_util.h"
#include "ignore/walk.h"
#include "ignore/walk_parallel.h"

namespace ignore::testing {

struct Collected {
  std::vector<std::string> paths;   // entries, in walk order, relative to the prefix
  std::vector<std::string> errors;  // error display texts
  std::vector<std::string> entry_errors;
};

inline std::string relative(const std::string& path, const std::string& prefix) {
  if (prefix.empty()) return path;
  if (path == prefix) return ".";
  if (path.rfind(prefix + "/", 0) == 0) return path.substr(prefix.size() + 1);
  return path;
}

inline Collected collect(Walker w, const std::string& prefix) {
  Collected c;
  while (auto r = w.next()) {
    if (r->has_value()) {
      c.paths.push_back(relative((*r)->path(), prefix));
      if ((*r)->error()) c.entry_errors.push_back((*r)->error()->display());
    } else {
      c.errors.push_back(r->error().display());
    }
  }
  return c;
}

inline std::vector<std::string> sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

inline bool name_less(std::string_view a, std::string_view b) { return a < b; }

// A home without any git configuration, so that no real global excludes leak in.
struct IsolatedHome {
  TempDir home;
  ScopedEnv up{"USERPROFILE", nullptr};
  ScopedEnv h{"HOME", home.path().c_str()};
  ScopedEnv x{"XDG_CONFIG_HOME", nullptr};
};

}  // namespace ignore::testing

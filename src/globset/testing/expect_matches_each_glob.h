// The oracle of glob set tests: a set must report, for every path, exactly the globs whose
// own expression matches it, whichever strategy serves each glob.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <span>
#include <vector>

#include "globset/glob_set.h"
#include "globset/regex_adapter.h"

namespace globset::testing {

inline void expect_matches_each_glob(const GlobSet& set, std::span<const Glob> globs,
                                     std::span<const char* const> paths) {
  std::vector<Regex> each;
  for (const Glob& g : globs) {
    auto re = Regex::compile(g.regex());
    ASSERT_TRUE(re.has_value()) << g.regex();
    each.push_back(std::move(*re));
  }
  for (const char* p : paths) {
    std::vector<std::size_t> want;
    for (std::size_t i = 0; i < each.size(); ++i)
      if (each[i].is_match(p)) want.push_back(i);
    EXPECT_EQ(set.which_match(p), want) << "path: " << p;
    EXPECT_EQ(set.is_match(p), !want.empty()) << "path: " << p;
  }
}

}  // namespace globset::testing

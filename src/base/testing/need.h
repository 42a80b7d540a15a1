// VLK_NEED: a test whose optional file or program is missing skips on a developer's
// machine but fails under CI (CI=true), where a skip would hide that it never ran.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>

namespace base::testing {

inline bool under_ci() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::string_view(ci) == "true";
}

}  // namespace base::testing

// VLK_NEED(condition, what); ends the test at once unless the condition holds.
#define VLK_NEED(available, what)                           \
  switch (0)                                                \
  case 0:                                                   \
  default:                                                  \
    if (available) {                                        \
    } else if (::base::testing::under_ci())                 \
      FAIL() << what << " is missing; under CI every test must run"; \
    else                                                    \
      GTEST_SKIP() << what << " is missing"

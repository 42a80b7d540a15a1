// TempDir for the searcher's tests: the platform's test directory.
#pragma once

#include "platform/testing/temp_dir.h"

namespace quenn_searcher::testing {

using TempDir = platform::testing::TempDir;

}  // namespace quenn_searcher::testing

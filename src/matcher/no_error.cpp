// The fatal path of NoError.
#include "matcher/no_error.h"

#include "base/fatal.h"

namespace quenn_matcher {

void no_error_bug() { base::fatal("BUG for NoError: an impossible error occurred"); }

}  // namespace quenn_matcher

// Fatal assertions: an internal inconsistency ends the program with a message.
#pragma once

#include <string_view>

namespace base {

[[noreturn]] void fatal(std::string_view message);

}  // namespace base

#define VLK_ASSERT(cond, message)                  \
  do {                                             \
    if (!(cond)) [[unlikely]] ::base::fatal(message); \
  } while (0)

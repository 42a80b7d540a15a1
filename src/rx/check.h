// Fatal assertions of the engine: an internal inconsistency that no input may reach.
#pragma once

namespace rx::detail {
[[noreturn]] void check_failed(const char* file, int line, const char* message);
}

// Aborts with the message when the condition is false. Always on: the cost is a branch.
#define RX_CHECK(cond, message)                                        \
  do {                                                                 \
    if (!(cond)) [[unlikely]] ::rx::detail::check_failed(__FILE__, __LINE__, message); \
  } while (false)

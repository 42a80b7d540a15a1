// Memory running out inside a step becomes an error value instead of an exception that
// crosses a component boundary.
#pragma once

#include <expected>
#include <new>
#include <type_traits>

namespace base {

// Runs step() and returns what it returns. If an allocation fails inside it
// (std::bad_alloc), on_failure() is called once the exception is gone: a step returning
// std::expected then returns std::unexpected(on_failure()), a step returning nothing
// returns after on_failure() (the boundary of a thread, which records the failure).
//
// Only exhaustion is caught. std::length_error and std::bad_array_new_length come from a
// size no program state should produce: logic errors, which end the program like any
// other broken invariant.
template <class Step, class OnFailure>
auto unless_out_of_memory(Step&& step, OnFailure&& on_failure) -> decltype(step()) {
  try {
    return step();
  } catch (const std::bad_array_new_length&) {
    throw;
  } catch (const std::bad_alloc&) {
  }
  if constexpr (std::is_void_v<decltype(step())>) {
    on_failure();
  } else {
    return std::unexpected(on_failure());
  }
}

}  // namespace base

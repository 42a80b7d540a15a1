// Memory running out inside a step becomes an error value instead of an exception that
// crosses a component boundary.
#pragma once

#include <expected>
#include <new>
#include <stdexcept>

namespace base {

// Runs step(); if an allocation fails inside it (std::bad_alloc, or std::length_error from
// a size no container can hold), returns std::unexpected(on_failure()) instead.
template <class Step, class OnFailure>
auto unless_out_of_memory(Step&& step, OnFailure&& on_failure) -> decltype(step()) {
  try {
    return step();
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  return std::unexpected(on_failure());
}

}  // namespace base

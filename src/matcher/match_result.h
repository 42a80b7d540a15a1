// MatchResult<T, E>: the result of a matcher operation, a value or the matcher's error.
// For an infallible matcher (E = NoError) it holds the value alone and has_value() is a
// constant true, so callers' error branches fold away.
#pragma once

#include <expected>
#include <type_traits>
#include <utility>

#include "matcher/no_error.h"

namespace quenn_matcher {

// The value of a result that cannot be an error. It offers the members of std::expected
// that generic callers use (has_value, operator bool, *, ->, value, error), so the same
// caller code compiles for both kinds of matcher:
//
//   auto r = matcher.find_from(haystack, 0);
//   if (!r) return std::unexpected(r.error());   // dead code for NoError
//   if (std::optional<Match> m = *r) ...
template <class T>
class [[nodiscard]] Infallible {
 public:
  using value_type = T;
  using error_type = NoError;

  constexpr Infallible()
    requires std::is_default_constructible_v<T>
  = default;
  template <class U = T>
    requires(std::is_constructible_v<T, U &&> &&
             !std::is_same_v<std::remove_cvref_t<U>, Infallible> &&
             !std::is_same_v<std::remove_cvref_t<U>, std::unexpected<NoError>>)
  constexpr Infallible(U&& v) : value_(std::forward<U>(v)) {}
  // Lets shared code forward an error it never gets.
  Infallible(const std::unexpected<NoError>&) : value_(impossible()) {}

  constexpr bool has_value() const { return true; }
  constexpr explicit operator bool() const { return true; }
  constexpr T& operator*() & { return value_; }
  constexpr const T& operator*() const& { return value_; }
  constexpr T&& operator*() && { return std::move(value_); }
  constexpr T* operator->() { return &value_; }
  constexpr const T* operator->() const { return &value_; }
  constexpr T& value() & { return value_; }
  constexpr const T& value() const& { return value_; }
  constexpr T&& value() && { return std::move(value_); }
  [[noreturn]] NoError error() const { no_error_bug(); }

 private:
  [[noreturn]] static T impossible() { no_error_bug(); }
  T value_;
};

template <>
class [[nodiscard]] Infallible<void> {
 public:
  using value_type = void;
  using error_type = NoError;

  constexpr Infallible() = default;
  Infallible(const std::unexpected<NoError>&) { no_error_bug(); }

  constexpr bool has_value() const { return true; }
  constexpr explicit operator bool() const { return true; }
  constexpr void operator*() const {}
  constexpr void value() const {}
  [[noreturn]] NoError error() const { no_error_bug(); }
};

namespace detail {
template <class T, class E>
struct MatchResultOf {
  using type = std::expected<T, E>;
};
template <class T>
struct MatchResultOf<T, NoError> {
  using type = Infallible<T>;
};
}  // namespace detail

// std::expected<T, E> for a fallible matcher, Infallible<T> for E = NoError.
template <class T, class E>
using MatchResult = typename detail::MatchResultOf<T, E>::type;

}  // namespace quenn_matcher

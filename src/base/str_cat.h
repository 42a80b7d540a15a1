// str_cat: concatenates strings, characters and numbers into one std::string (the
// library here has no std::format).
#pragma once

#include <charconv>
#include <concepts>
#include <string>
#include <string_view>
#include <type_traits>

namespace base {

namespace detail {

inline void append_one(std::string& out, std::string_view s) { out.append(s); }
// Without this overload a C string would print as "true": pointer to bool is a built-in conversion
// and beats the user-defined one to string_view.
inline void append_one(std::string& out, const char* s) { out.append(s); }
inline void append_one(std::string& out, const std::string& s) { out.append(s); }
inline void append_one(std::string& out, char c) { out.push_back(c); }
inline void append_one(std::string& out, bool b) { out.append(b ? "true" : "false"); }

template <class T>
  requires(std::integral<T> && !std::same_as<T, char> && !std::same_as<T, bool>)
void append_one(std::string& out, T v) {
  // A 64-bit integer needs at most 20 characters, sign included, so to_chars has room.
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

inline void append_one(std::string& out, double v) {
  // to_chars gives the shortest text that reads back as the same double, at most 24 characters;
  // 0.1 becomes "0.1".
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

}  // namespace detail

// The fold appends from left to right: str_cat("a", 1, 'b') gives "a1b".
template <class... Args>
std::string str_cat(const Args&... args) {
  std::string out;
  (detail::append_one(out, args), ...);
  return out;
}

template <class... Args>
void str_append(std::string& out, const Args&... args) {
  (detail::append_one(out, args), ...);
}

}  // namespace base

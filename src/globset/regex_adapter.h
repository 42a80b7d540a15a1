// The one door to the regular-expression engine for globs and git configuration: compiled
// byte-oriented expressions, a multi-pattern set that tells which patterns match, and a
// multi-literal substring searcher. Only this file and its .cpp know the engine.
#pragma once

#include <cstddef>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace globset {

// Expressions are compiled for bytes: no UTF-8 requirement, "." matches every byte
// including "\n", "$" outside multi-line mode matches only at the very end, and "(?i)"
// folds ASCII letters only. Copies share the compiled program; matching is thread-safe.
class Regex {
 public:
  static std::expected<Regex, std::string> compile(std::string_view pattern);
  bool is_match(std::string_view haystack) const;
  // The byte range of capture group `group` in the leftmost match, if any.
  std::optional<std::pair<std::size_t, std::size_t>> find_group(std::string_view haystack,
                                                                unsigned group) const;
  struct Impl;

 private:
  std::shared_ptr<const Impl> impl_;
};

// Many expressions matched against one haystack, reporting every one that matches.
class RegexSet {
 public:
  static std::expected<RegexSet, std::string> compile(const std::vector<std::string>& patterns);
  std::size_t size() const { return patterns_.size(); }
  bool is_match(std::string_view haystack) const;
  // Appends the numbers of all matching patterns, ascending.
  void which_match(std::string_view haystack, std::vector<std::size_t>& out) const;

 private:
  // Patterns [begin, end) under one alternation that rules the whole group out at once;
  // its children split the range further, down to single patterns.
  struct Node {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::optional<Regex> combined;  // absent for a single pattern or a group too large
    std::vector<Node> children;
  };
  void collect(const Node& node, std::string_view haystack, std::vector<std::size_t>& out) const;
  bool any(const Node& node, std::string_view haystack) const;
  std::vector<Regex> patterns_;
  Node root_;
};

// Finds every occurrence, overlapping ones included, of a fixed list of literals.
class MultiLiteral {
 public:
  MultiLiteral() = default;
  explicit MultiLiteral(std::vector<std::string> literals);
  std::size_t size() const { return size_; }
  // Calls f(literal number, start, end) for each occurrence.
  template <class F>
  void for_each_overlapping(std::string_view haystack, F&& f) const {
    if (!impl_) return;
    auto call = [](void* ctx, std::size_t k, std::size_t start, std::size_t end) {
      (*static_cast<std::remove_reference_t<F>*>(ctx))(k, start, end);
    };
    each(haystack, call, const_cast<void*>(static_cast<const void*>(std::addressof(f))));
  }
  struct Impl;

 private:
  using Callback = void (*)(void*, std::size_t, std::size_t, std::size_t);
  void each(std::string_view haystack, Callback cb, void* ctx) const;
  std::size_t size_ = 0;
  std::shared_ptr<const Impl> impl_;
};

}  // namespace globset

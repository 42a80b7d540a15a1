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
#include <utility>
#include <vector>

namespace globset {

// Expressions are compiled for bytes: no UTF-8 requirement, "." matches every byte
// including "\n", "$" outside multi-line mode matches only at the very end, and "(?i)"
// folds ASCII letters only.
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
  struct Chunk {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::optional<Regex> combined;  // absent when the chunk is too large to combine
  };
  std::vector<Regex> patterns_;
  std::vector<Chunk> chunks_;
};

// Finds every occurrence, overlapping ones included, of a fixed list of literals.
class MultiLiteral {
 public:
  MultiLiteral() = default;
  explicit MultiLiteral(std::vector<std::string> literals);
  std::size_t size() const { return literals_.size(); }
  // Calls f(literal number, start, end) for each occurrence.
  template <class F>
  void for_each_overlapping(std::string_view haystack, F&& f) const {
    for (std::size_t i = 0; i < literals_.size(); ++i) {
      const std::string& lit = literals_[i];
      if (lit.size() > haystack.size()) continue;
      for (std::size_t at = haystack.find(lit); at != std::string_view::npos;
           at = haystack.find(lit, at + 1)) {
        f(i, at, at + lit.size());
      }
    }
  }

 private:
  std::vector<std::string> literals_;
};

// The pattern text rewritten into the engine's dialect (flags it lacks are dropped).
std::string to_engine_syntax(std::string_view pattern);

}  // namespace globset

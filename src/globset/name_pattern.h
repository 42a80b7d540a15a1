// Globs that can only match a path by its last component ("**/" then tokens that never
// match a "/"), and the plain ones among them, which a few byte tests decide without an
// expression.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "globset/glob.h"

namespace globset {

// Whether the glob can only match paths by their last component. Its expression then
// answers the same for that component alone as for the whole path.
bool matches_last_component_only(const Glob& glob);

// A last-component glob of literals, "?", ASCII classes and stars (which do not cross
// "/"), read as the byte expression of the glob reads it. The component must start with
// the units before the first star, end with those after the last, and hold the pieces
// between stars in order in the middle; without a star it is the head alone.
class NamePattern {
 public:
  // The pattern of `glob`, when it has that form (and is not case-insensitive).
  static std::optional<NamePattern> of(const Glob& glob);
  // The pattern of the tokens of one component, none of which matches a "/".
  static std::optional<NamePattern> of_name(std::span<const Token> name);
  // Most names are told apart by their length, first or last byte, without a call.
  bool matches(std::string_view last_component) const {
    if (last_component.size() < min_len_) return false;
    if (!last_component.empty() &&
        (!first_.has(static_cast<uint8_t>(last_component.front())) ||
         !last_.has(static_cast<uint8_t>(last_component.back()))))
      return false;
    return matches_all(last_component);
  }

 private:
  // The bytes one position accepts.
  struct Unit {
    uint64_t bits[4] = {0, 0, 0, 0};
    void add(uint8_t b) { bits[b >> 6] |= uint64_t{1} << (b & 63); }
    bool has(uint8_t b) const { return (bits[b >> 6] >> (b & 63)) & 1; }
    static Unit every_byte() { return Unit{{~uint64_t{0}, ~uint64_t{0}, ~uint64_t{0}, ~uint64_t{0}}}; }
  };
  static bool units_match(const std::vector<Unit>& units, std::string_view bytes);
  bool matches_all(std::string_view last_component) const;
  // Units between two stars. Its leading literals are searched as a string, and only
  // where they occur are the other units tested.
  struct Piece {
    std::vector<Unit> units;
    std::string literal_head;
    // Where the piece first occurs in `bytes`, or npos.
    std::size_t find_in(std::string_view bytes) const;
  };

  std::vector<Unit> head, tail;
  std::vector<Piece> middle;
  bool star = false;
  // What the first and last bytes of a non-empty match may be, and its shortest length.
  Unit first_, last_;
  std::size_t min_len_ = 0;
};

// A glob of literals, "/**/" and a last component that a NamePattern reads ("build/**/*.o"):
// the directory the path must lie under, at any depth, and the pattern of its name. Such
// rules fill large ignore files; an expression each would cost kilobytes apiece.
struct UnderDirectory {
  std::string dir;  // without its final "/"
  NamePattern name;
};
std::optional<UnderDirectory> under_directory(const Glob& glob);

}  // namespace globset

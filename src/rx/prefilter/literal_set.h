// Literal sets beyond plain byte strings: literals whose characters may each be written
// more than one way (the cases of a letter), and the assertions an occurrence must satisfy
// at its two ends (whole words, whole lines).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rx/hir.h"

namespace rx::prefilter {

// One character of a literal and every way it may be written, as distinct non-empty byte
// strings: a single byte, or the UTF-8 encodings of the cases of a letter ("k", "K" and
// the Kelvin sign). Units of one set never share an encoding.
using Unit = std::vector<std::string>;

class LiteralSet {
 public:
  // The id of the unit with these encodings (interned: equal units get one id).
  uint32_t unit(Unit encodings);
  void add_literal(std::vector<uint32_t> units);

  std::span<const Unit> units() const { return units_; }
  std::span<const std::vector<uint32_t>> literals() const { return literals_; }
  size_t size() const { return literals_.size(); }
  // Whether every encoding is one byte; otherwise each is one UTF-8 character.
  bool single_bytes() const { return single_bytes_; }
  // Units over all literals.
  size_t total_units() const { return total_units_; }

 private:
  std::vector<Unit> units_;
  std::map<Unit, uint32_t> index_;
  std::vector<std::vector<uint32_t>> literals_;
  bool single_bytes_ = true;
  size_t total_units_ = 0;
};

// Zero-width assertions every occurrence must satisfy: `start` where it begins, `end`
// where it ends. Like the engine's, they look past the searched span into the haystack.
struct Bounds {
  std::optional<Look> start, end;
  uint8_t line_terminator = '\n';

  bool empty() const { return !start && !end; }
  // Whether every way of writing a unit looks alike to the start assertion, whatever
  // stands next to it; searchers judge the start of an occurrence inside a longer literal
  // by the literal's own text, which needs this.
  bool fits(const LiteralSet& set) const;
  bool start_ok(std::string_view hay, size_t at) const;
  bool end_ok(std::string_view hay, size_t at) const;
};

}  // namespace rx::prefilter

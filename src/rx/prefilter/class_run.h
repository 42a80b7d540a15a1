// A fixed-length run of byte sets ([A-Z]{4}[0-9]{3}): the places where every byte of the
// run belongs to its set, tested 32 places at a time, the rarest sets first.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "rx/char_class.h"

namespace rx::prefilter {

class ClassRun {
 public:
  static constexpr size_t kMaxLength = 64;

  ClassRun() = default;
  // Between 1 and kMaxLength sets, none empty.
  explicit ClassRun(const std::vector<ByteClass>& sets);

  size_t length() const { return sets_.size(); }
  // The first place in [from, to) where the whole run fits before `to`, or npos.
  size_t find(const uint8_t* hay, size_t from, size_t to) const;
  bool matches_at(const uint8_t* hay, size_t at, size_t to) const;
  // The expected share of places where the run occurs, from the byte ranks.
  double frequency() const { return frequency_; }

  // How one set is tested on 32 bytes: as at most two ranges, or by nibble tables.
  struct Test {
    uint8_t offset = 0;
    uint8_t ranges = 0;  // 1 or 2, or 0 for the tables
    uint8_t lo[2] = {}, span[2] = {};
    alignas(32) uint8_t low_half[32] = {};   // for each low nibble, the high nibbles 0-7 present
    alignas(32) uint8_t high_half[32] = {};  // and 8-15
  };

 private:
  std::vector<std::array<uint64_t, 4>> sets_;  // membership bits, by place
  std::vector<Test> tests_;                    // rarest set first
  double frequency_ = 1.0;
};

}  // namespace rx::prefilter

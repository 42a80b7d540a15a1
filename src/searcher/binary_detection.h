// BinaryDetection: what a search does with binary data (nothing, stop at a byte, or
// rewrite that byte to the line terminator).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace quenn_searcher {

class BinaryDetection {
 public:
  enum class Mode : uint8_t { None, Quit, Convert };

  // No detection.
  constexpr BinaryDetection() = default;
  static constexpr BinaryDetection none() { return {}; }
  // The search of an input stops at the first occurrence of `byte`.
  static constexpr BinaryDetection quit(uint8_t byte) { return {Mode::Quit, byte}; }
  // Every occurrence of `byte` counts as a line terminator; the first is still reported.
  static constexpr BinaryDetection convert(uint8_t byte) { return {Mode::Convert, byte}; }

  constexpr Mode mode() const { return mode_; }
  constexpr bool is_none() const { return mode_ == Mode::None; }
  constexpr bool is_quit() const { return mode_ == Mode::Quit; }
  constexpr bool is_convert() const { return mode_ == Mode::Convert; }
  // The detection byte; meaningful only when the mode is not None.
  constexpr uint8_t byte() const { return byte_; }
  constexpr std::optional<uint8_t> quit_byte() const {
    return mode_ == Mode::Quit ? std::optional<uint8_t>(byte_) : std::nullopt;
  }
  constexpr std::optional<uint8_t> convert_byte() const {
    return mode_ == Mode::Convert ? std::optional<uint8_t>(byte_) : std::nullopt;
  }

  // "BinaryDetection(None)", "BinaryDetection(Quit(0))", "BinaryDetection(Convert(0))".
  std::string debug() const;

  // The byte is ignored under None, so all None values are equal.
  friend constexpr bool operator==(const BinaryDetection& a, const BinaryDetection& b) {
    return a.mode_ == b.mode_ && (a.mode_ == Mode::None || a.byte_ == b.byte_);
  }

 private:
  constexpr BinaryDetection(Mode mode, uint8_t byte) : mode_(mode), byte_(byte) {}
  Mode mode_ = Mode::None;
  uint8_t byte_ = 0;
};

}  // namespace quenn_searcher

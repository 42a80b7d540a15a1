// Decoders of the Japanese legacy encodings: EUC-JP, ISO-2022-JP and Shift_JIS.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "encoding/decode_output.h"

namespace encoding::detail {

class EucJpDecoder {
 public:
  DecodeResult decode(std::span<const unsigned char> in, std::span<char> out);
  std::size_t finish(std::span<char> out) { return finish_lead(lead_, out); }

 private:
  unsigned char lead_ = 0;
  bool jis0212_ = false;  // the lead came after 0x8F: a JIS X 0212 character
};

// A state machine switched by escape sequences between ASCII, JIS X 0201 Roman, half-width
// katakana and JIS X 0208 pairs.
class Iso2022JpDecoder {
 public:
  DecodeResult decode(std::span<const unsigned char> in, std::span<char> out);
  std::size_t finish(std::span<char> out);

 private:
  enum class State : uint8_t { Ascii, Roman, Katakana, LeadByte, TrailByte, EscapeStart, Escape };
  // One step on `b`; false when `b` is to be read again.
  bool step(unsigned char b, char* out, std::size_t& w);
  // The state an escape sequence ESC `lead` `b` chooses, none when it is no sequence.
  static std::optional<State> escape_target(unsigned char lead, unsigned char b);
  // Takes the state of an escape sequence.
  void switch_to(State next, char* out, std::size_t& w);
  // An escape sequence that is none: back to the state before it, which reads its lead.
  void escape_error(char* out, std::size_t& w);

  State state_ = State::Ascii;
  State output_state_ = State::Ascii;  // the state the last escape sequence chose
  unsigned char lead_ = 0;
  bool output_ = false;  // an escape sequence ended, and nothing was decoded since
};

class ShiftJisDecoder {
 public:
  DecodeResult decode(std::span<const unsigned char> in, std::span<char> out);
  std::size_t finish(std::span<char> out) { return finish_lead(lead_, out); }

 private:
  unsigned char lead_ = 0;
};

}  // namespace encoding::detail

// The decode loop of the encodings whose characters are one byte or a lead byte and what
// follows it, with the pending lead as the state between inputs (Big5, EUC-JP, Shift_JIS,
// EUC-KR). Each decoder instantiates it with its rules in its own file, so that the rules
// are inlined into its loop.
#pragma once

#include <span>

#include "encoding/decode_output.h"

namespace encoding::detail {

// What a lead and the byte after it make.
enum class Pair {
  Decoded,  // a character, written
  None,     // an error; the byte is read again on its own when it is ASCII
  Longer,   // no character yet: the byte is consumed and is the lead of what follows
};

// A pair whose index gives `cp`, 0 for none: the code point is written.
inline Pair decoded(char32_t cp, char* out, std::size_t& w) {
  if (cp == 0) return Pair::None;
  put_utf8(cp, out, w);
  return Pair::Decoded;
}

// `rules` says what a byte means: `is_lead(b)` whether a byte above 0x7F starts a pair;
// `single(b, out, w)` decodes one that does not (an error, or a character of its own);
// `pair(lead, b, out, w)` decodes a lead and the byte after it. ASCII stands for itself.
template <class Rules>
DecodeResult decode_lead_trail(Rules& rules, unsigned char& pending, std::span<const unsigned char> in,
                               std::span<char> out) {
  std::size_t i = 0, w = 0;
  char* o = out.data();
  unsigned lead = pending;  // a local: stores through the output may alias the member
  while (i < in.size() && out.size() - w >= kMaxStepOutput) {
    unsigned b = in[i];
    if (lead == 0) {
      if (b < 0x80) {
        copy_ascii_run(in, i, out, w);
        continue;
      }
      i++;
      if (!rules.is_lead(b)) {
        rules.single(b, o, w);
        continue;
      }
      lead = b;
      if (i == in.size()) break;  // the trail comes with the next input
      b = in[i];
    }
    const unsigned l = lead;
    lead = 0;
    switch (rules.pair(l, b, o, w)) {
      case Pair::Decoded:
        i++;
        break;
      case Pair::Longer:
        i++;
        lead = b;
        break;
      case Pair::None:
        trail_error(b, i, o, w);
        break;
    }
  }
  pending = static_cast<unsigned char>(lead);
  return {i, w};
}

}  // namespace encoding::detail

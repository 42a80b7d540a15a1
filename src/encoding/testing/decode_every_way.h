// Decoding test inputs with a fresh Decoder: whole, cut into pieces, and into the smallest
// room, so that a decoder that loses its state between calls shows.
#pragma once

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/utf8.h"
#include "encoding/decoder.h"

namespace encoding::testing {

// The code points of UTF-8 text; an invalid sequence fails the test.
inline std::u32string code_points(std::string_view utf8) {
  std::u32string out;
  while (!utf8.empty()) {
    base::Utf8Decoded d = base::decode_utf8(utf8);
    if (!d.valid()) {
      ADD_FAILURE() << "invalid UTF-8 from a decoder";
      return out;
    }
    out.push_back(static_cast<char32_t>(d.cp));
    utf8.remove_prefix(d.len);
  }
  return out;
}

// Decodes `input` fed in pieces that end at each of `cuts` (ascending), `room` bytes of
// output at a time, then finishes.
inline std::string decode_cut(TextEncoding enc, std::string_view input,
                              std::span<const std::size_t> cuts = {},
                              std::size_t room = 4 * kMinDecodeOutput) {
  Decoder dec = Decoder::make(enc);
  std::vector<char> buf(room);
  std::string out;
  std::size_t start = 0;
  for (std::size_t k = 0; k <= cuts.size(); k++) {
    const std::size_t end = k < cuts.size() ? cuts[k] : input.size();
    auto piece = std::span(reinterpret_cast<const unsigned char*>(input.data()) + start, end - start);
    while (!piece.empty()) {
      DecodeResult r = dec.decode(piece, buf);
      if (r.read == 0 && r.written == 0) {
        ADD_FAILURE() << "a decoder of " << enc.name() << " made no progress";
        return out;
      }
      piece = piece.subspan(r.read);
      out.append(buf.data(), r.written);
    }
    start = end;
  }
  out.append(buf.data(), dec.finish(buf));
  return out;
}

// The code points `input` decodes to in the encoding of `label`, after checking that a feed
// of one byte at a time, every cut into two pieces and the smallest room all give the same.
inline std::u32string decode_every_way(std::string_view label, std::string_view input) {
  auto enc = TextEncoding::lookup(label);
  if (!enc) {
    ADD_FAILURE() << "unknown label " << label;
    return {};
  }
  const std::string whole = decode_cut(*enc, input);
  std::vector<std::size_t> every;
  for (std::size_t k = 1; k < input.size(); k++) {
    every.push_back(k);
    const std::size_t one[] = {k};
    EXPECT_EQ(decode_cut(*enc, input, one), whole) << label << ": cut at " << k;
  }
  EXPECT_EQ(decode_cut(*enc, input, every), whole) << label << ": one byte at a time";
  EXPECT_EQ(decode_cut(*enc, input, {}, kMinDecodeOutput), whole) << label << ": smallest room";
  return code_points(whole);
}

// A case of one encoding's table: an input and the code points it decodes to.
struct DecodeCase {
  const char* what;
  std::string input;
  std::u32string want;
};

inline void expect_decodes(std::string_view label, std::span<const DecodeCase> cases) {
  for (const DecodeCase& c : cases) EXPECT_EQ(decode_every_way(label, c.input), c.want) << c.what;
}

}  // namespace encoding::testing

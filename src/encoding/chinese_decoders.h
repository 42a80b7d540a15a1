// Decoders of the Chinese legacy encodings: gb18030 (which GBK shares) and Big5.
#pragma once

#include <span>

#include "encoding/decode_output.h"

namespace encoding::detail {

// One or two bytes from the gb18030 index, or four bytes from its ranges index.
class Gb18030Decoder {
 public:
  DecodeResult decode(std::span<const unsigned char> in, std::span<char> out);
  std::size_t finish(std::span<char> out);

 private:
  unsigned char first_ = 0;
  unsigned char second_ = 0;
  unsigned char third_ = 0;
};

class Big5Decoder {
 public:
  DecodeResult decode(std::span<const unsigned char> in, std::span<char> out);
  std::size_t finish(std::span<char> out) { return finish_lead(lead_, out); }

 private:
  unsigned char lead_ = 0;
};

// The code point of a four-byte gb18030 pointer, 0 for none.
char32_t gb18030_ranges_code_point(uint32_t pointer);

}  // namespace encoding::detail

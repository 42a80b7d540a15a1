// The decoder of the Korean legacy encoding, EUC-KR (with the Unified Hangul Code).
#pragma once

#include <span>

#include "encoding/decode_output.h"

namespace encoding::detail {

class EucKrDecoder {
 public:
  DecodeResult decode(std::span<const unsigned char> in, std::span<char> out);
  std::size_t finish(std::span<char> out) { return finish_lead(lead_, out); }

 private:
  unsigned char lead_ = 0;
};

}  // namespace encoding::detail

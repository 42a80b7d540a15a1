// The decoder of the single-byte encodings (and x-user-defined): one table lookup per byte.
#pragma once

#include <span>

#include "encoding/decode_output.h"
#include "encoding/encoding.h"
#include "encoding/encoding_tables.h"

namespace encoding::detail {

class SingleByteDecoder {
 public:
  // `enc` is one of the single-byte encodings or x-user-defined.
  explicit SingleByteDecoder(EncodingId enc);
  DecodeResult decode(std::span<const unsigned char> in, std::span<char> out);
  std::size_t finish(std::span<char>) { return 0; }

 private:
  const encoding_tables::Utf8Unit* table_;  // the UTF-8 of each byte
};

}  // namespace encoding::detail

// Streaming decoders from the web encodings to UTF-8: UTF-8 and UTF-16 here, the legacy
// encodings in a file per family over the tables generated from the Encoding Standard.
#pragma once

#include <cstddef>
#include <span>
#include <utility>
#include <variant>

#include "encoding/chinese_decoders.h"
#include "encoding/decode_output.h"
#include "encoding/encoding.h"
#include "encoding/japanese_decoders.h"
#include "encoding/korean_decoder.h"
#include "encoding/single_byte_decoder.h"

namespace encoding {

// Every decoder writes only whole characters and replaces malformed input with U+FFFD.
// Given at least kMinDecodeOutput bytes of room it always makes progress: it consumes
// input or writes output. It keeps its state between calls, so the input may be cut
// anywhere.
inline constexpr std::size_t kMinDecodeOutput = 16;

namespace detail {

class Utf8Decoder {
 public:
  DecodeResult decode(std::span<const unsigned char> in, std::span<char> out);
  std::size_t finish(std::span<char> out);

 private:
  void emit(char32_t cp, char* out, std::size_t& w);
  char32_t cp_ = 0;
  int needed_ = 0;
  int seen_ = 0;
  unsigned char lower_ = 0x80;
  unsigned char upper_ = 0xBF;
  bool started_ = false;  // something was emitted: a leading byte-order mark is gone
};

class Utf16Decoder {
 public:
  explicit Utf16Decoder(bool big_endian) : big_endian_(big_endian) {}
  DecodeResult decode(std::span<const unsigned char> in, std::span<char> out);
  std::size_t finish(std::span<char> out);

 private:
  void emit(char32_t cp, char* out, std::size_t& w);
  bool big_endian_;
  int lead_byte_ = -1;
  int lead_surrogate_ = -1;
  bool started_ = false;
};

}  // namespace detail

// One decoder of one encoding, for one input.
class Decoder {
 public:
  static Decoder make(TextEncoding enc);

  // Decodes from `in` into `out`, stopping when the input is used up or the room left
  // may be too small for the next character.
  DecodeResult decode(std::span<const unsigned char> in, std::span<char> out);
  // The end of the input: what a cut character leaves (U+FFFD) and any shift state.
  std::size_t finish(std::span<char> out);

 private:
  using Impl = std::variant<detail::Utf8Decoder, detail::Utf16Decoder, detail::SingleByteDecoder,
                            detail::Gb18030Decoder, detail::Big5Decoder, detail::EucJpDecoder,
                            detail::Iso2022JpDecoder, detail::ShiftJisDecoder, detail::EucKrDecoder>;
  explicit Decoder(Impl impl) : impl_(std::move(impl)) {}
  Impl impl_;
};

}  // namespace encoding

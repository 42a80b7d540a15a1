// Streaming decoders from the web encodings to UTF-8: UTF-8 and UTF-16 by hand, the
// single-byte encodings through tables, the legacy multi-byte ones through iconv.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <variant>

#include "base/error.h"
#include "searcher/encoding.h"

namespace quenn_searcher {

struct DecodeResult {
  std::size_t read = 0;     // input bytes consumed
  std::size_t written = 0;  // UTF-8 bytes produced
};

// Every decoder writes only whole characters and replaces malformed input with U+FFFD.
// Given at least kMinDecodeOutput bytes of room it always makes progress: it consumes
// input or writes output.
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

// A 256-entry table for the encodings where every byte stands for itself; -1 marks a
// byte the encoding leaves undefined.
struct SingleByteTable {
  int32_t cp[256];
};

class SingleByteDecoder {
 public:
  explicit SingleByteDecoder(const SingleByteTable* table) : table_(table) {}
  DecodeResult decode(std::span<const unsigned char> in, std::span<char> out);
  std::size_t finish(std::span<char>) { return 0; }

 private:
  const SingleByteTable* table_;
};

class IconvDecoder {
 public:
  static base::Result<IconvDecoder> open(TextEncoding enc);
  IconvDecoder(IconvDecoder&&) noexcept;
  IconvDecoder& operator=(IconvDecoder&&) noexcept;
  ~IconvDecoder();
  DecodeResult decode(std::span<const unsigned char> in, std::span<char> out);
  std::size_t finish(std::span<char> out);

 private:
  IconvDecoder(void* cd, EncodingId id) : cd_(cd), id_(id) {}
  void* cd_ = nullptr;
  EncodingId id_;
  // The start of a character cut by the end of the last input: iconv needs it whole.
  unsigned char held_[8];
  std::size_t held_len_ = 0;
};

}  // namespace detail

// One decoder of one encoding, for one input.
class Decoder {
 public:
  static base::Result<Decoder> make(TextEncoding enc);

  // Decodes from `in` into `out`, stopping when the input is used up or the room left
  // may be too small for the next character.
  DecodeResult decode(std::span<const unsigned char> in, std::span<char> out);
  // The end of the input: what a cut character leaves (U+FFFD) and any shift state.
  std::size_t finish(std::span<char> out);

 private:
  using Impl = std::variant<detail::Utf8Decoder, detail::Utf16Decoder, detail::SingleByteDecoder,
                            detail::IconvDecoder>;
  explicit Decoder(Impl impl) : impl_(std::move(impl)) {}
  Impl impl_;
};

}  // namespace quenn_searcher

// Decoders from the web encodings to UTF-8. UTF-8 and UTF-16 follow the web's decoder
// algorithms byte by byte, so malformed input gives exactly the U+FFFD the web gives.
#include "encoding/decoder.h"

#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace encoding {

namespace detail {

namespace {

constexpr char32_t kBom = 0xFEFF;

template <bool BigEndian>
uint32_t unit_at(const unsigned char* p) {
  return BigEndian ? (uint32_t{p[0]} << 8) | p[1] : (uint32_t{p[1]} << 8) | p[0];
}

#if defined(__SSE2__)
// The run of ASCII units at p (16 units, 32 bytes, are there) copied to out (16 bytes of
// room): how many units of the 16 were ASCII. All 16 bytes are written; those after the run
// are garbage for the caller to overwrite.
template <bool BigEndian>
unsigned copy_ascii_units(const unsigned char* p, char* out) {
  __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
  if constexpr (BigEndian) {
    a = _mm_or_si128(_mm_slli_epi16(a, 8), _mm_srli_epi16(a, 8));
    b = _mm_or_si128(_mm_slli_epi16(b, 8), _mm_srli_epi16(b, 8));
  }
  const __m128i high = _mm_set1_epi16(static_cast<short>(0xFF80));
  const __m128i zero = _mm_setzero_si128();
  __m128i ascii_a = _mm_cmpeq_epi16(_mm_and_si128(a, high), zero);
  __m128i ascii_b = _mm_cmpeq_epi16(_mm_and_si128(b, high), zero);
  auto ascii = static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(ascii_a, ascii_b)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(a, b));
  return static_cast<unsigned>(__builtin_ctz(~ascii | 0x10000u));
}
#endif

// Whole units, with no unit cut and no surrogate pending, as long as each is a character
// on its own or a complete surrogate pair and at least 8 bytes of room are left: most text.
// Stops before anything else, which the byte-wise steps decode.
template <bool BigEndian>
void decode_units(std::span<const unsigned char> in, std::size_t& i, std::span<char> out, std::size_t& w) {
  const unsigned char* p = in.data();
  char* o = out.data();
  const std::size_t n = in.size(), room = out.size();
  while (n - i >= 2 && room - w >= 8) {
    const uint32_t u = unit_at<BigEndian>(p + i);
#if defined(__SSE2__)
    // Two ASCII units in a row start a run worth a vector; a lone space between words of
    // other letters is not.
    if (n - i >= 32 && room - w >= 16 && (u | unit_at<BigEndian>(p + i + 2)) < 0x80) {
      unsigned k = copy_ascii_units<BigEndian>(p + i, o + w);
      i += 2 * k;
      w += k;
      continue;
    }
#endif
    if (in_range(u, 0xD800, 0xDFFF)) {
      if (u >= 0xDC00 || n - i < 4) return;
      const uint32_t t = unit_at<BigEndian>(p + i + 2);
      if (!in_range(t, 0xDC00, 0xDFFF)) return;
      put_utf8(0x10000 + ((u - 0xD800) << 10) + (t - 0xDC00), o, w);
      i += 4;
      continue;
    }
    // One to three bytes, written without a branch on the length, which mixed text would
    // mispredict: the three forms are made, the one that applies is picked by masks and
    // stored as one word, and the length counts the bytes that belong.
    const uint32_t two = u >= 0x80, three = u >= 0x800;
    const uint32_t form1 = u;
    const uint32_t form2 = (0xC0 | (u >> 6)) | (0x80 | (u & 0x3F)) << 8;
    const uint32_t form3 = (0xE0 | (u >> 12)) | (0x80 | ((u >> 6) & 0x3F)) << 8 | (0x80 | (u & 0x3F)) << 16;
    uint32_t word = (form1 & (two - 1)) | (form2 & ((three - 1) & -two)) | (form3 & -three);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap32(word);
    std::memcpy(o + w, &word, 4);  // the lowest byte first
    w += 1 + two + three;
    i += 2;
  }
}

}  // namespace

// ---- UTF-8 ----

void Utf8Decoder::emit(char32_t cp, char* out, std::size_t& w) {
  if (!started_) {
    started_ = true;
    if (cp == kBom) return;
  }
  put_utf8(cp, out, w);
}

DecodeResult Utf8Decoder::decode(std::span<const unsigned char> in, std::span<char> out) {
  std::size_t i = 0, w = 0;
  const std::size_t n = in.size();
  char* o = out.data();
  while (i < n && out.size() - w >= 4) {
    unsigned char b = in[i];
    if (needed_ == 0) {
      if (b < 0x80) {
        started_ = true;
        copy_ascii_run(in, i, out, w);
        continue;
      }
      i++;
      if (b >= 0xC2 && b <= 0xDF) {
        needed_ = 1;
        cp_ = b & 0x1F;
      } else if (b >= 0xE0 && b <= 0xEF) {
        if (b == 0xE0) lower_ = 0xA0;
        if (b == 0xED) upper_ = 0x9F;
        needed_ = 2;
        cp_ = b & 0x0F;
      } else if (b >= 0xF0 && b <= 0xF4) {
        if (b == 0xF0) lower_ = 0x90;
        if (b == 0xF4) upper_ = 0x8F;
        needed_ = 3;
        cp_ = b & 0x07;
      } else {
        started_ = true;
        put_replacement(o, w);
      }
      continue;
    }
    if (b < lower_ || b > upper_) {
      // The byte is not consumed: it starts over after the error.
      cp_ = 0;
      needed_ = seen_ = 0;
      lower_ = 0x80;
      upper_ = 0xBF;
      started_ = true;
      put_replacement(o, w);
      continue;
    }
    i++;
    lower_ = 0x80;
    upper_ = 0xBF;
    cp_ = (cp_ << 6) | (b & 0x3F);
    if (++seen_ != needed_) continue;
    char32_t cp = cp_;
    cp_ = 0;
    needed_ = seen_ = 0;
    emit(cp, o, w);
  }
  return {i, w};
}

std::size_t Utf8Decoder::finish(std::span<char> out) {
  std::size_t w = 0;
  if (needed_ != 0) {
    cp_ = 0;
    needed_ = seen_ = 0;
    lower_ = 0x80;
    upper_ = 0xBF;
    started_ = true;
    put_replacement(out.data(), w);
  }
  return w;
}

// ---- UTF-16 ----

void Utf16Decoder::emit(char32_t cp, char* out, std::size_t& w) {
  if (!started_) {
    started_ = true;
    if (cp == kBom) return;
  }
  put_utf8(cp, out, w);
}

DecodeResult Utf16Decoder::decode(std::span<const unsigned char> in, std::span<char> out) {
  std::size_t i = 0, w = 0;
  char* o = out.data();
  // One step may give an error for a lone lead surrogate and then the unit after it.
  while (i < in.size() && out.size() - w >= 8) {
    if (started_ && lead_byte_ < 0 && lead_surrogate_ < 0) {
      if (big_endian_) {
        decode_units<true>(in, i, out, w);
      } else {
        decode_units<false>(in, i, out, w);
      }
      if (i == in.size() || out.size() - w < 8) break;
    }
    unsigned char b = in[i++];
    if (lead_byte_ < 0) {
      lead_byte_ = b;
      continue;
    }
    char32_t unit = big_endian_ ? (static_cast<char32_t>(lead_byte_) << 8) | b
                                : (static_cast<char32_t>(b) << 8) | static_cast<char32_t>(lead_byte_);
    lead_byte_ = -1;
    if (lead_surrogate_ >= 0) {
      auto lead = static_cast<char32_t>(lead_surrogate_);
      lead_surrogate_ = -1;
      if (unit >= 0xDC00 && unit <= 0xDFFF) {
        emit(0x10000 + ((lead - 0xD800) << 10) + (unit - 0xDC00), o, w);
        continue;
      }
      // The unit after a lone lead surrogate is read again on its own.
      started_ = true;
      put_replacement(o, w);
    }
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      lead_surrogate_ = static_cast<int>(unit);
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      started_ = true;
      put_replacement(o, w);
    } else {
      emit(unit, o, w);
    }
  }
  return {i, w};
}

std::size_t Utf16Decoder::finish(std::span<char> out) {
  std::size_t w = 0;
  if (lead_byte_ >= 0 || lead_surrogate_ >= 0) {
    lead_byte_ = lead_surrogate_ = -1;
    started_ = true;
    put_replacement(out.data(), w);
  }
  return w;
}

}  // namespace detail

Decoder Decoder::make(TextEncoding enc) {
  switch (enc.id()) {
    case EncodingId::Utf8: return Decoder(detail::Utf8Decoder());
    case EncodingId::Utf16Le: return Decoder(detail::Utf16Decoder(false));
    case EncodingId::Utf16Be: return Decoder(detail::Utf16Decoder(true));
    case EncodingId::Gbk:
    case EncodingId::Gb18030: return Decoder(detail::Gb18030Decoder());
    case EncodingId::Big5: return Decoder(detail::Big5Decoder());
    case EncodingId::EucJp: return Decoder(detail::EucJpDecoder());
    case EncodingId::Iso2022Jp: return Decoder(detail::Iso2022JpDecoder());
    case EncodingId::ShiftJis: return Decoder(detail::ShiftJisDecoder());
    case EncodingId::EucKr: return Decoder(detail::EucKrDecoder());
    default: return Decoder(detail::SingleByteDecoder(enc.id()));
  }
}

DecodeResult Decoder::decode(std::span<const unsigned char> in, std::span<char> out) {
  return std::visit([&](auto& d) { return d.decode(in, out); }, impl_);
}

std::size_t Decoder::finish(std::span<char> out) {
  return std::visit([&](auto& d) { return d.finish(out); }, impl_);
}

}  // namespace encoding

// Decoders from the web encodings to UTF-8. UTF-8 and UTF-16 follow the web's decoder
// algorithms byte by byte, so malformed input gives exactly the U+FFFD the web gives.
#include "encoding/decoder.h"

namespace encoding {

namespace detail {

namespace {

constexpr char32_t kBom = 0xFEFF;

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

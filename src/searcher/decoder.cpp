// Decoders from the web encodings to UTF-8. UTF-8 and UTF-16 follow the web's decoder
// algorithms byte by byte, so malformed input gives exactly the U+FFFD the web gives.
#include "searcher/decoder.h"

#include <iconv.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <utility>

#include "base/str_cat.h"

namespace quenn_searcher {

namespace detail {

namespace {

// A leading U+FEFF is a byte order mark. The UTF-8 and UTF-16 decoders drop it only as the very
// first character of the stream and pass it through anywhere later.
constexpr char32_t kBom = 0xFEFF;

// Writes the UTF-8 form of a scalar value; the caller has made room for 4 bytes.
inline void put_utf8(char32_t cp, char* out, std::size_t& w) {
  // The number of bytes follows from the range of the value. U+20AC falls below 0x10000 and gives
  // E2 82 AC: the top 4 bits, then two groups of 6 bits, each marked with 0x80.
  if (cp < 0x80) {
    out[w++] = static_cast<char>(cp);
  } else if (cp < 0x800) {
    out[w++] = static_cast<char>(0xC0 | (cp >> 6));
    out[w++] = static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out[w++] = static_cast<char>(0xE0 | (cp >> 12));
    out[w++] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[w++] = static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out[w++] = static_cast<char>(0xF0 | (cp >> 18));
    out[w++] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out[w++] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[w++] = static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Appends U+FFFD as its three UTF-8 bytes. There is no room check here, so the caller must have
// three bytes free.
inline void put_replacement(char* out, std::size_t& w) {
  out[w++] = '\xEF';
  out[w++] = '\xBF';
  out[w++] = '\xBD';
}

}  // namespace

// ---- UTF-8 ----

void Utf8Decoder::emit(char32_t cp, char* out, std::size_t& w) {
  // Only the first character can be a byte order mark. The decode loop also sets started_ for
  // ASCII and for errors, which do not pass through here, so a U+FEFF after them is kept.
  if (!started_) {
    started_ = true;
    if (cp == kBom) return;
  }
  put_utf8(cp, out, w);
}

// Runs a state machine whose state (needed_, seen_, cp_, lower_, upper_) lives in the object, so a
// character cut between two calls continues where it stopped. The result tells how much input was
// read and how much output was written; unread input must be passed again.
DecodeResult Utf8Decoder::decode(std::span<const unsigned char> in, std::span<char> out) {
  std::size_t i = 0, w = 0;
  const std::size_t n = in.size();
  char* o = out.data();
  // One step writes at most 4 bytes, so the loop stops while a whole character still fits. An
  // output span shorter than 4 bytes therefore makes no progress.
  while (i < n && out.size() - w >= 4) {
    unsigned char b = in[i];
    if (needed_ == 0) {
      if (b < 0x80) {
        // A run of ASCII is copied as it is, as far as the room allows.
        started_ = true;
        std::size_t room = out.size() - w;
        std::size_t j = i;
        while (j < n && j - i < room && in[j] < 0x80) j++;
        std::memcpy(o + w, in.data() + i, j - i);
        w += j - i;
        i = j;
        continue;
      }
      i++;
      // C0 and C1 could only start overlong forms and are left to the error branch, as are stray
      // continuation bytes and F5 to FF.
      if (b >= 0xC2 && b <= 0xDF) {
        needed_ = 1;
        cp_ = b & 0x1F;
      } else if (b >= 0xE0 && b <= 0xEF) {
        // Some lead bytes narrow the range of the second byte: E0 and F0 to shut out overlong
        // forms, ED to shut out the surrogates D800 to DFFF, F4 to shut out values above 10FFFF.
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
    // For E2 82 41 the 41 is out of range, so the cut sequence gives one U+FFFD and the next turn
    // reads 41 as the letter A. For E0 80 the 80 is below A0 and then fails again as a lead byte,
    // giving two.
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
    // The narrowed range holds for the second byte only; the later ones may be anything in 80 to
    // BF.
    lower_ = 0x80;
    upper_ = 0xBF;
    // Each continuation byte adds 6 bits. E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
    cp_ = (cp_ << 6) | (b & 0x3F);
    if (++seen_ != needed_) continue;
    char32_t cp = cp_;
    // The state is cleared before the character is written, so the next byte is taken as a lead
    // byte.
    cp_ = 0;
    needed_ = seen_ = 0;
    emit(cp, o, w);
  }
  return {i, w};
}

// Call this after the last input. A sequence still open gives a single U+FFFD however many of its
// bytes were seen, and out must have room for three bytes.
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

// Pairs bytes into 16-bit units and units into characters. An odd byte or a lead surrogate at the
// end of the input waits in lead_byte_ or lead_surrogate_ for the next call; -1 in either means
// that nothing is waiting.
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
    // The bytes 20 AC in big-endian order and AC 20 in little-endian order both give the unit
    // 0x20AC.
    char32_t unit = big_endian_ ? (static_cast<char32_t>(lead_byte_) << 8) | b
                                : (static_cast<char32_t>(b) << 8) | static_cast<char32_t>(lead_byte_);
    lead_byte_ = -1;
    if (lead_surrogate_ >= 0) {
      auto lead = static_cast<char32_t>(lead_surrogate_);
      lead_surrogate_ = -1;
      if (unit >= 0xDC00 && unit <= 0xDFFF) {
        // The lead surrogate carries the upper 10 bits and the trail the lower 10. D83D DE00 gives
        // 0x10000 + 0xF400 + 0x200, which is U+1F600.
        emit(0x10000 + ((lead - 0xD800) << 10) + (unit - 0xDC00), o, w);
        continue;
      }
      // The unit after a lone lead surrogate is read again on its own.
      started_ = true;
      put_replacement(o, w);
    }
    // This also takes a lead surrogate that follows a lone one: the first has become U+FFFD and
    // the second now waits for its own trail.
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
  // A waiting lead surrogate and an odd byte after it are reported together as one U+FFFD.
  if (lead_byte_ >= 0 || lead_surrogate_ >= 0) {
    lead_byte_ = lead_surrogate_ = -1;
    started_ = true;
    put_replacement(out.data(), w);
  }
  return w;
}

// ---- single-byte tables ----

DecodeResult SingleByteDecoder::decode(std::span<const unsigned char> in, std::span<char> out) {
  std::size_t i = 0, w = 0;
  char* o = out.data();
  while (i < in.size() && out.size() - w >= 4) {
    unsigned char b = in[i++];
    if (b < 0x80) {
      o[w++] = static_cast<char>(b);
      continue;
    }
    int32_t cp = table_->cp[b];
    // A negative entry marks a byte without a character in this encoding.
    if (cp < 0)
      put_replacement(o, w);
    else
      put_utf8(static_cast<char32_t>(cp), o, w);
  }
  return {i, w};
}

// ---- iconv ----

namespace {

// iconv's names for the legacy encodings; where the web's encoding is a superset of a
// standard one, the name of the superset.
const char* iconv_name(EncodingId id) {
  // An encoding not listed here gives null, which open_iconv reports as an error.
  switch (id) {
    case EncodingId::Ibm866: return "IBM866";
    case EncodingId::Iso8859_2: return "ISO-8859-2";
    case EncodingId::Iso8859_3: return "ISO-8859-3";
    case EncodingId::Iso8859_4: return "ISO-8859-4";
    case EncodingId::Iso8859_5: return "ISO-8859-5";
    case EncodingId::Iso8859_6: return "ISO-8859-6";
    case EncodingId::Iso8859_7: return "ISO-8859-7";
    case EncodingId::Iso8859_8: return "ISO-8859-8";
    case EncodingId::Iso8859_8I: return "ISO-8859-8";
    case EncodingId::Iso8859_10: return "ISO-8859-10";
    case EncodingId::Iso8859_13: return "ISO-8859-13";
    case EncodingId::Iso8859_14: return "ISO-8859-14";
    case EncodingId::Iso8859_15: return "ISO-8859-15";
    case EncodingId::Iso8859_16: return "ISO-8859-16";
    case EncodingId::Koi8R: return "KOI8-R";
    case EncodingId::Koi8U: return "KOI8-RU";
    case EncodingId::Macintosh: return "MACINTOSH";
    case EncodingId::Windows874: return "CP874";
    case EncodingId::Windows1250: return "CP1250";
    case EncodingId::Windows1251: return "CP1251";
    case EncodingId::Windows1252: return "CP1252";
    case EncodingId::Windows1253: return "CP1253";
    case EncodingId::Windows1254: return "CP1254";
    case EncodingId::Windows1255: return "CP1255";
    case EncodingId::Windows1256: return "CP1256";
    case EncodingId::Windows1257: return "CP1257";
    case EncodingId::Windows1258: return "CP1258";
    case EncodingId::XMacCyrillic: return "MAC-UK";
    // GBK is read with the GB18030 converter, so both encodings decode alike.
    case EncodingId::Gbk: return "GB18030";
    case EncodingId::Gb18030: return "GB18030";
    case EncodingId::Big5: return "BIG5-HKSCS";
    case EncodingId::EucJp: return "EUC-JP";
    case EncodingId::Iso2022Jp: return "ISO-2022-JP";
    case EncodingId::ShiftJis: return "CP932";
    case EncodingId::EucKr: return "CP949";
    default: return nullptr;
  }
}

bool is_windows_code_page(EncodingId id) {
  // The range test relies on Windows1250 to Windows1258 standing next to each other in the enum;
  // Windows874 is tested on its own.
  return id == EncodingId::Windows874 ||
         (id >= EncodingId::Windows1250 && id <= EncodingId::Windows1258);
}

// The caller owns the descriptor and has to close it. iconv_open signals failure with -1 and not
// with null, so a missing name is mapped to -1 too and one test covers both.
base::Result<iconv_t> open_iconv(TextEncoding enc, const char* to) {
  const char* from = iconv_name(enc.id());
  iconv_t cd = from ? ::iconv_open(to, from) : reinterpret_cast<iconv_t>(-1);
  if (cd == reinterpret_cast<iconv_t>(-1))
    return std::unexpected(base::Error::msg(
        base::str_cat("no decoder is available for the encoding ", enc.name())));
  return cd;
}

SingleByteTable x_user_defined_table() {
  SingleByteTable t;
  // The upper half goes to a private use range: 0x80 becomes U+F780 and 0xFF becomes U+F7FF.
  for (int b = 0; b < 256; b++) t.cp[b] = b < 0x80 ? b : 0xF780 + (b - 0x80);
  return t;
}

// The table of a single-byte encoding, from iconv one byte at a time.
base::Result<SingleByteTable> build_table(TextEncoding enc) {
  EncodingId id = enc.id();
  if (id == EncodingId::XUserDefined) return x_user_defined_table();
  // UTF-32LE gives four bytes for each character, and naming the byte order keeps iconv from
  // writing a byte order mark first.
  auto cd = open_iconv(enc, "UTF-32LE");
  if (!cd) return std::unexpected(cd.error());
  SingleByteTable t;
  for (int b = 0; b < 256; b++) {
    if (b < 0x80) {
      t.cp[b] = b;
      continue;
    }
    ::iconv(*cd, nullptr, nullptr, nullptr, nullptr);
    // The call with null pointers above puts the converter back in its initial state, so no byte
    // is affected by the one before it.
    char in = static_cast<char>(b);
    unsigned char out[16];
    char* ip = &in;
    auto* op = reinterpret_cast<char*>(out);
    std::size_t inleft = 1, outleft = sizeof out;
    std::size_t r = ::iconv(*cd, &ip, &inleft, &op, &outleft);
    if (r == static_cast<std::size_t>(-1) || sizeof out - outleft != 4) {
      // The Windows code pages give the bytes they leave undefined in 80..9F to the C1
      // controls of the same number.
      t.cp[b] = is_windows_code_page(id) && b <= 0x9F ? b : -1;
      continue;
    }
    // Joins the bytes in little-endian order whatever the host uses: AC 20 00 00 gives 0x20AC.
    t.cp[b] = static_cast<int32_t>(out[0] | (out[1] << 8) | (out[2] << 16) |
                                   (static_cast<uint32_t>(out[3]) << 24));
  }
  ::iconv_close(*cd);
  // Where the web's tables are newer than iconv's.
  if (id == EncodingId::XMacCyrillic) t.cp[0xFF] = 0x20AC;
  if (id == EncodingId::Windows1255) t.cp[0xCA] = 0x05BA;
  return t;
}

// One slot for each encoding, filled on first use. The result is stored whether it is a table or
// an error, so a failed build is not tried again.
struct TableSlot {
  std::once_flag once;
  std::optional<base::Result<SingleByteTable>> table;
};

std::array<TableSlot, kEncodingCount>& table_slots() {
  static std::array<TableSlot, kEncodingCount> slots;
  return slots;
}

// The first caller builds the table while others asking for the same encoding wait in call_once.
// The pointer leads into static storage that is not changed afterwards, so decoders can share it
// without owning it.
base::Result<const SingleByteTable*> single_byte_table(TextEncoding enc) {
  TableSlot& slot = table_slots()[static_cast<std::size_t>(enc.id())];
  std::call_once(slot.once, [&] { slot.table = build_table(enc); });
  if (!*slot.table) return std::unexpected(slot.table->error());
  return &**slot.table;
}

}  // namespace

// The new decoder takes over the descriptor, and its destructor closes it.
base::Result<IconvDecoder> IconvDecoder::open(TextEncoding enc) {
  auto cd = open_iconv(enc, "UTF-8");
  if (!cd) return std::unexpected(cd.error());
  return IconvDecoder(*cd, enc.id());
}

// Leaves null in the source, which marks it as owning no descriptor, so the descriptor is closed
// only once.
IconvDecoder::IconvDecoder(IconvDecoder&& o) noexcept
    : cd_(std::exchange(o.cd_, nullptr)), id_(o.id_), held_len_(std::exchange(o.held_len_, 0)) {
  std::memcpy(held_, o.held_, sizeof held_);
}

IconvDecoder& IconvDecoder::operator=(IconvDecoder&& o) noexcept {
  // Without this test, assigning a decoder to itself would close the descriptor it goes on using.
  if (this != &o) {
    if (cd_) ::iconv_close(static_cast<iconv_t>(cd_));
    cd_ = std::exchange(o.cd_, nullptr);
    id_ = o.id_;
    held_len_ = std::exchange(o.held_len_, 0);
    std::memcpy(held_, o.held_, sizeof held_);
  }
  return *this;
}

IconvDecoder::~IconvDecoder() {
  if (cd_) ::iconv_close(static_cast<iconv_t>(cd_));
}

namespace {

// Tells why run_iconv ended: all input was used, the output had no more room, or the input ends
// inside a character whose bytes the caller must keep.
enum class Stop { Done, Full, Incomplete };

// The single bytes the web's decoders accept where iconv's do not: 0x80 is the euro sign
// in gb18030 and stands for itself in Shift_JIS.
const char* web_single_byte(EncodingId id, unsigned char b) {
  if (b != 0x80) return nullptr;
  if (id == EncodingId::Gbk || id == EncodingId::Gb18030) return "\xE2\x82\xAC";
  if (id == EncodingId::ShiftJis) return "\xC2\x80";
  return nullptr;
}

// Converts as much as fits; a byte iconv rejects becomes U+FFFD and decoding resumes at
// the next byte, which is how the web's decoders treat a bad lead byte.
Stop run_iconv(iconv_t cd, EncodingId id, const unsigned char* in, std::size_t len,
               std::size_t& consumed, char* out, std::size_t room, std::size_t& w) {
  // iconv takes a non-const pointer but only reads the input, so dropping const does no harm.
  auto* ip = const_cast<char*>(reinterpret_cast<const char*>(in));
  std::size_t inleft = len;
  char* op = out + w;
  // On entry w is the amount already written to out, and new output goes after it. On return it
  // counts both.
  std::size_t outleft = room - w;
  Stop stop = Stop::Done;
  while (inleft > 0) {
    if (::iconv(cd, &ip, &inleft, &op, &outleft) != static_cast<std::size_t>(-1)) break;
    if (errno == EILSEQ) {
      // The rejected byte has not been consumed yet, so stopping here lets the next call meet it
      // again with more room.
      if (outleft < 3) {
        stop = Stop::Full;
        break;
      }
      const char* alt = web_single_byte(id, static_cast<unsigned char>(*ip));
      const std::size_t n = alt ? std::strlen(alt) : 3;
      std::memcpy(op, alt ? alt : "\xEF\xBF\xBD", n);
      op += n;
      outleft -= n;
      ip++;
      inleft--;
    } else if (errno == EINVAL) {
      stop = Stop::Incomplete;
      break;
    } else {
      // The usual case here is E2BIG, for output that is full; other error codes are treated
      // alike.
      stop = Stop::Full;
      break;
    }
  }
  consumed = len - inleft;
  w = static_cast<std::size_t>(op - out);
  return stop;
}

}  // namespace

// Works in two stages. Bytes held from the last call are first joined with the start of the new
// input, then the rest is converted straight from the input. A character cut at the end is held
// for the next call.
DecodeResult IconvDecoder::decode(std::span<const unsigned char> in, std::span<char> out) {
  auto cd = static_cast<iconv_t>(cd_);
  std::size_t w = 0, read = 0;
  if (held_len_ > 0) {
    // Complete the cut character with the new bytes.
    unsigned char tmp[sizeof held_ * 2];
    // The joined buffer has room for the held bytes and at most as many new ones as held_ can
    // store.
    std::size_t k = std::min(sizeof held_, in.size());
    std::memcpy(tmp, held_, held_len_);
    std::memcpy(tmp + held_len_, in.data(), k);
    std::size_t consumed = 0;
    Stop stop = run_iconv(cd, id_, tmp, held_len_ + k, consumed, out.data(), out.size(), w);
    // The held bytes were not all used, so the new input cannot simply be read on from some point
    // in it.
    if (consumed < held_len_) {
      if (stop == Stop::Incomplete && k == in.size()) {
        // Still cut: keep everything for the next input.
        std::size_t rest = held_len_ + k - consumed;
        if (rest <= sizeof held_) {
          std::memmove(held_, tmp + consumed, rest);
          held_len_ = rest;
          return {k, w};
        }
      }
      if (stop == Stop::Full) {
        // Keeps the held bytes that were not converted and reports no input as read, so the caller
        // passes the same input again once there is room.
        std::memmove(held_, held_ + consumed, held_len_ - consumed);
        held_len_ -= consumed;
        return {0, w};
      }
      // Longer than any character of these encodings: give up on its first byte.
      std::memcpy(out.data() + w, "\xEF\xBF\xBD", 3);
      w += 3;
      std::memmove(held_, held_ + consumed + 1, held_len_ - consumed - 1);
      held_len_ -= consumed + 1;
      return {0, w};
    }
    // consumed counts from the start of the joined buffer, so the held bytes are taken off. With 1
    // byte held and 5 of the joined bytes consumed, 4 came from the new input. New bytes left over
    // are read again below, together with what follows them.
    read = consumed - held_len_;
    held_len_ = 0;
    if (stop == Stop::Full) return {read, w};
  }
  if (read < in.size()) {
    std::size_t consumed = 0;
    Stop stop = run_iconv(cd, id_, in.data() + read, in.size() - read, consumed, out.data(),
                          out.size(), w);
    read += consumed;
    if (stop == Stop::Incomplete) {
      std::size_t rest = in.size() - read;
      if (rest <= sizeof held_) {
        // Held bytes are reported as read, so the caller must not pass them again.
        std::memcpy(held_, in.data() + read, rest);
        held_len_ = rest;
        read = in.size();
      } else if (out.size() - w >= 3) {
        // No character of these encodings is that long: give up on its first byte.
        std::memcpy(out.data() + w, "\xEF\xBF\xBD", 3);
        w += 3;
        read++;
      }
    }
  }
  return {read, w};
}

// Call this after the last input, with room for at least three bytes. Held bytes of a cut
// character become one U+FFFD.
std::size_t IconvDecoder::finish(std::span<char> out) {
  auto cd = static_cast<iconv_t>(cd_);
  std::size_t w = 0;
  if (held_len_ > 0) {
    held_len_ = 0;
    std::memcpy(out.data(), "\xEF\xBF\xBD", 3);
    w = 3;
  }
  // The call with null input has iconv write out what it still keeps and return to its initial
  // state.
  char* op = out.data() + w;
  std::size_t outleft = out.size() - w;
  ::iconv(cd, nullptr, nullptr, &op, &outleft);
  return static_cast<std::size_t>(op - out.data());
}

}  // namespace detail

// Picks one of four decoders: the two written out above for UTF-8 and UTF-16, a shared table for
// single-byte encodings, and an own iconv descriptor for the rest. Only the last two can fail.
base::Result<Decoder> Decoder::make(TextEncoding enc) {
  switch (enc.id()) {
    case EncodingId::Utf8: return Decoder(detail::Utf8Decoder());
    case EncodingId::Utf16Le: return Decoder(detail::Utf16Decoder(false));
    case EncodingId::Utf16Be: return Decoder(detail::Utf16Decoder(true));
    default: break;
  }
  if (enc.is_single_byte()) {
    auto table = detail::single_byte_table(enc);
    if (!table) return std::unexpected(table.error());
    return Decoder(detail::SingleByteDecoder(*table));
  }
  auto dec = detail::IconvDecoder::open(enc);
  if (!dec) return std::unexpected(dec.error());
  return Decoder(std::move(*dec));
}

// Forwards to the decoder chosen in make. Callers repeat this with the unread part of the input
// until it is used up, and then call finish once.
DecodeResult Decoder::decode(std::span<const unsigned char> in, std::span<char> out) {
  return std::visit([&](auto& d) { return d.decode(in, out); }, impl_);
}

std::size_t Decoder::finish(std::span<char> out) {
  return std::visit([&](auto& d) { return d.finish(out); }, impl_);
}

}  // namespace quenn_searcher

// Each byte stands for one code point or for nothing: ASCII for itself, every other byte
// for its index entry, an unmapped one for U+FFFD; the generated table holds the UTF-8 of
// each.
#include "encoding/single_byte_decoder.h"

#include <cstring>

namespace encoding::detail {

namespace {

std::size_t table_slot(EncodingId enc) {
  static_assert(static_cast<int>(EncodingId::XMacCyrillic) - static_cast<int>(EncodingId::Ibm866) + 2 ==
                encoding_tables::kSingleByteCount);
  if (enc == EncodingId::XUserDefined) return encoding_tables::kSingleByteCount - 1;
  return static_cast<std::size_t>(enc) - static_cast<std::size_t>(EncodingId::Ibm866);
}

}  // namespace

SingleByteDecoder::SingleByteDecoder(EncodingId enc)
    : table_(encoding_tables::kSingleByte[table_slot(enc)]) {}

DecodeResult SingleByteDecoder::decode(std::span<const unsigned char> in, std::span<char> out) {
  using encoding_tables::Utf8Unit;
  std::size_t i = 0, w = 0;
  const std::size_t n = in.size();
  char* o = out.data();
  // Eight bytes at a time: copied when all are ASCII, else each through the table, where
  // all four bytes of its entry are copied and the count lands past the character, to be
  // overwritten by the next one or to lie beyond what is reported.
  while (n - i >= 8 && out.size() - w >= 8 * sizeof(Utf8Unit)) {
    uint64_t word;
    std::memcpy(&word, in.data() + i, 8);
    if ((word & 0x8080808080808080u) == 0) {
      std::memcpy(o + w, &word, 8);
      w += 8;
    } else {
      for (std::size_t k = 0; k < 8; k++) {
        const Utf8Unit& u = table_[in[i + k]];
        std::memcpy(o + w, &u, sizeof u);
        w += u.len;
      }
    }
    i += 8;
  }
  while (i < n && out.size() - w >= sizeof(Utf8Unit)) {
    const Utf8Unit& u = table_[in[i++]];
    std::memcpy(o + w, &u, sizeof u);
    w += u.len;
  }
  return {i, w};
}

}  // namespace encoding::detail

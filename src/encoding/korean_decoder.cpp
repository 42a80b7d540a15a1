// The EUC-KR decoder, step for step as the Encoding Standard writes it: a lead byte and a
// trail byte give a pointer into the EUC-KR index; an ASCII trail byte that makes no
// character is read again on its own.
#include "encoding/korean_decoder.h"

#include "encoding/encoding_tables.h"
#include "encoding/lead_trail_decoding.h"

namespace encoding::detail {

DecodeResult EucKrDecoder::decode(std::span<const unsigned char> in, std::span<char> out) {
  struct Rules {
    static bool is_lead(unsigned b) { return in_range(b, 0x81, 0xFE); }
    static void single(unsigned, char* o, std::size_t& w) { put_replacement(o, w); }
    static Pair pair(unsigned lead, unsigned b, char* o, std::size_t& w) {
      namespace tables = encoding_tables;
      if (!in_range(b, 0x41, 0xFE)) return Pair::None;
      return decoded(tables::index_code_point(tables::kEucKr, tables::kEucKrFirst,
                                              (lead - 0x81) * 190 + (b - 0x41)),
                     o, w);
    }
  } rules;
  return decode_lead_trail(rules, lead_, in, out);
}

}  // namespace encoding::detail

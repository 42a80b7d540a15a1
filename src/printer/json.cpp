// Base64 and the text-or-bytes form of byte strings in JSON messages.
#include "printer/json.h"

#include "base/utf8.h"

namespace quenn_printer {

// Turns byte strings into JSON values: write_json_data keeps valid UTF-8 as text and sends the
// rest through base64_encode, which splits three bytes into four six-bit characters and pads a
// short last group.
std::string base64_encode(std::string_view bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // This is the exact output size: four input bytes give (4 + 2) / 3 * 4 = 8 characters.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  // Going through unsigned char stops bytes from 0x80 up being sign-extended, which would set bits
  // outside their place in v.
  auto at = [&](std::size_t k) { return static_cast<uint32_t>(static_cast<unsigned char>(bytes[k])); };
  for (; i + 3 <= bytes.size(); i += 3) {
    uint32_t v = at(i) << 16 | at(i + 1) << 8 | at(i + 2);
    out.push_back(kAlphabet[v >> 18]);
    out.push_back(kAlphabet[(v >> 12) & 63]);
    out.push_back(kAlphabet[(v >> 6) & 63]);
    out.push_back(kAlphabet[v & 63]);
  }
  std::size_t rest = bytes.size() - i;
  if (rest == 1) {
    uint32_t v = at(i) << 16;
    out.push_back(kAlphabet[v >> 18]);
    out.push_back(kAlphabet[(v >> 12) & 63]);
    out.append("==");
  } else if (rest == 2) {
    uint32_t v = at(i) << 16 | at(i + 1) << 8;
    out.push_back(kAlphabet[v >> 18]);
    out.push_back(kAlphabet[(v >> 12) & 63]);
    out.push_back(kAlphabet[(v >> 6) & 63]);
    out.push_back('=');
  }
  return out;
}

void write_json_data(base::JsonWriter& w, std::string_view bytes) {
  w.begin_object();
  if (base::is_valid_utf8(bytes)) {
    w.key("text");
    w.string(bytes);
  } else {
    w.key("bytes");
    w.string(base64_encode(bytes));
  }
  w.end_object();
}

}  // namespace quenn_printer

// Fuzz target: any bytes in any encoding must decode to valid UTF-8, always making
// progress, and to the same text whether fed whole, cut where the input says, or given
// the smallest room. Input: a byte choosing the encoding, a byte seeding the cuts, then
// the text. A libFuzzer entry point: link it with -fsanitize=fuzzer (a clang whose C++
// library has std::expected).
// With g++, the same sources and -DVLK_FUZZ_STANDALONE -fsanitize=address,undefined build a
// driver that runs the target over the files named on its command line, or with
// "--random N" over N inputs rich in lead, trail and escape bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/utf8.h"
#include "encoding/decoder.h"

namespace {

// Every encoding, by its canonical name.
constexpr std::string_view kLabels[] = {
    "UTF-8",        "IBM866",       "ISO-8859-2",   "ISO-8859-3",   "ISO-8859-4",
    "ISO-8859-5",   "ISO-8859-6",   "ISO-8859-7",   "ISO-8859-8",   "ISO-8859-8-I",
    "ISO-8859-10",  "ISO-8859-13",  "ISO-8859-14",  "ISO-8859-15",  "ISO-8859-16",
    "KOI8-R",       "KOI8-U",       "macintosh",    "windows-874",  "windows-1250",
    "windows-1251", "windows-1252", "windows-1253", "windows-1254", "windows-1255",
    "windows-1256", "windows-1257", "windows-1258", "x-mac-cyrillic", "GBK",
    "gb18030",      "Big5",         "EUC-JP",       "ISO-2022-JP",  "Shift_JIS",
    "EUC-KR",       "UTF-16BE",     "UTF-16LE",     "x-user-defined",
};

[[noreturn]] void die(const char* what, std::string_view label) {
  std::fprintf(stderr, "%s: %.*s\n", what, static_cast<int>(label.size()), label.data());
  std::abort();
}

// The text decoded with pieces ending at `cuts` and `room` bytes of output at a time.
std::string decode(encoding::TextEncoding enc, std::string_view input, const std::vector<std::size_t>& cuts,
                   std::size_t room) {
  encoding::Decoder dec = encoding::Decoder::make(enc);
  std::vector<char> buf(room);
  std::string out;
  std::size_t start = 0;
  for (std::size_t k = 0; k <= cuts.size(); ++k) {
    const std::size_t end = k < cuts.size() ? cuts[k] : input.size();
    auto piece = std::span(reinterpret_cast<const unsigned char*>(input.data()) + start, end - start);
    while (!piece.empty()) {
      encoding::DecodeResult r = dec.decode(piece, buf);
      if (r.read > piece.size() || r.written > buf.size()) die("decoder overran its spans", enc.name());
      if (r.read == 0 && r.written == 0) die("decoder made no progress", enc.name());
      piece = piece.subspan(r.read);
      out.append(buf.data(), r.written);
    }
    start = end;
  }
  const std::size_t tail = dec.finish(buf);
  if (tail > buf.size()) die("decoder overran its room at the end", enc.name());
  out.append(buf.data(), tail);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::string_view label = kLabels[data[0] % std::size(kLabels)];
  const auto enc = encoding::TextEncoding::lookup(label);
  if (!enc) die("canonical name refused", label);
  const std::string_view input(reinterpret_cast<const char*>(data + 2), size - 2);
  std::vector<std::size_t> cuts;
  std::minstd_rand rng(data[1]);
  for (std::size_t at = 0; input.size() > 1;) {
    at += 1 + rng() % 7;
    if (at >= input.size()) break;
    cuts.push_back(at);
  }
  const std::string whole = decode(*enc, input, {}, 4096);
  if (decode(*enc, input, cuts, 4 * encoding::kMinDecodeOutput) != whole) die("cut input decodes otherwise", label);
  if (decode(*enc, input, {}, encoding::kMinDecodeOutput) != whole) die("smallest room decodes otherwise", label);
  for (std::string_view rest = whole; !rest.empty();) {
    const base::Utf8Decoded d = base::decode_utf8(rest);
    if (!d.valid()) die("decoder wrote invalid UTF-8", label);
    rest.remove_prefix(d.len);
  }
  return 0;
}

#ifdef VLK_FUZZ_STANDALONE
#include "base/testing/fuzz_driver.h"

int main(int argc, char** argv) {
  return base::testing::run_fuzz_driver(argc, argv, [](std::mt19937& rng) {
    // Lead and trail bytes of the multi-byte encodings, the escapes of ISO-2022-JP, UTF-16
    // surrogates, ASCII and line ends.
    static const unsigned char kBytes[] = {0x00, 0x0A, 0x0D, 0x1B, 0x24, 0x28, 0x40, 0x42, 0x4A, 0x49, 0x41, 0x5C,
                                           0x7E, 0x80, 0x81, 0x8E, 0x8F, 0xA0, 0xA1, 0xC8, 0xD8, 0xDC, 0xDF, 0xE0,
                                           0xEF, 0xF0, 0xF4, 0xF8, 0xFE, 0xFF, 'a', 'z', 0x30, 0x39};
    std::string input;
    input += static_cast<char>(rng());
    input += static_cast<char>(rng());
    for (int n = static_cast<int>(rng() % 40); n > 0; --n)
      input += static_cast<char>(rng() % 4 == 0 ? rng() : kBytes[rng() % std::size(kBytes)]);
    return input;
  });
}
#endif

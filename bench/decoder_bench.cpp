// Decoding throughput of UTF-16 and of each family of legacy encodings: the searcher's
// decoders against glibc's iconv(3) on the same text, both fed in 8 KiB pieces as the
// transcoding reader feeds them. The text is words of common characters between ASCII
// spaces and line feeds, only characters that both decode alike.
#include <benchmark/benchmark.h>

#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "encoding/decoder.h"

namespace {

using encoding::Decoder;
using encoding::DecodeResult;
using encoding::TextEncoding;

// 4 << 20 is 4,194,304 bytes. sample() tests this between words, so a text can end a few bytes
// past it.
constexpr std::size_t kText = 4 << 20;
constexpr std::size_t kPiece = 8192;

// One character of the family's common repertoire: `k` counts through it.
using CharOf = std::function<std::string(uint32_t k)>;

struct Family {
  const char* name;
  const char* label;
  const char* iconv_name;  // what the searcher passed to iconv before
  CharOf char_of;
  uint32_t repertoire;
  const char* before = "";  // around each word, for the stateful encoding
  const char* after = "";
  enum class Units { Bytes, Utf16Le, Utf16Be } units = Units::Bytes;  // how ASCII is written
};

// An ASCII character (the spaces and line feeds between words) in the family's encoding.
std::string ascii(const Family& f, char c) {
  switch (f.units) {
    case Family::Units::Utf16Le: return std::string{c, '\0'};
    case Family::Units::Utf16Be: return std::string{'\0', c};
    default: return std::string(1, c);
  }
}

// A code point of the Basic Multilingual Plane as UTF-16 in either byte order.
std::string utf16(uint32_t cp, bool big_endian) {
  char hi = static_cast<char>(cp >> 8), lo = static_cast<char>(cp & 0xFF);
  return big_endian ? std::string{hi, lo} : std::string{lo, hi};
}

// Mostly ASCII (an accented Latin letter every eighth character), or dense CJK ideographs,
// which are three bytes each in UTF-8.
std::string utf16_latin(uint32_t k, bool big_endian) {
  return utf16(k % 8 == 0 ? 0xE0 + k / 8 % 29 : 'a' + k % 26, big_endian);
}
std::string utf16_cjk(uint32_t k, bool big_endian) { return utf16(0x4E00 + k % 3000, big_endian); }

// Takes uint32_t so that the callers' arithmetic needs no narrowing casts; each value must fit a
// byte, since the cast keeps its low eight bits.
std::string bytes(std::initializer_list<uint32_t> list) {
  std::string s;
  for (uint32_t b : list) s.push_back(static_cast<char>(b));
  return s;
}

// JIS X 0208 rows 4 (hiragana) and 16 to 47 (the first level of kanji), as pointers.
uint32_t jis_pointer(uint32_t k) {
  uint32_t rows = k % 33 == 0 ? 3 : 15 + k % 33;
  // The row changes with each k and the cell after every 33, so k = 34 gives row index 16 and cell
  // 1, pointer 16 * 94 + 1 = 1505. Counting k up to 33 * 94 visits each pair once.
  return rows * 94 + k / 33 % 94;
}

const std::vector<Family>& families() {
  static const std::vector<Family> all = {
      {"windows-1251", "windows-1251", "CP1251", [](uint32_t k) { return bytes({0xC0 + k % 64}); }, 64},
      {"windows-1252", "windows-1252", "CP1252",
       [](uint32_t k) { return k % 8 == 0 ? bytes({0xE0 + k / 8 % 29}) : bytes({'a' + k % 26}); }, 8 * 29},
      {"gb18030", "gb18030", "GB18030",
       [](uint32_t k) { return bytes({0xB0 + k / 94 % 40, 0xA1 + k % 94}); }, 40 * 94},
      {"Big5", "big5", "BIG5-HKSCS",
       [](uint32_t k) {
         uint32_t t = k % 157;
         return bytes({0xA4 + k / 157 % 35, t < 63 ? 0x40 + t : 0x62 + t});
       },
       35 * 157},
      {"EUC-JP", "euc-jp", "EUC-JP",
       [](uint32_t k) {
         uint32_t p = jis_pointer(k);
         return bytes({0xA1 + p / 94, 0xA1 + p % 94});
       },
       33 * 94},
      {"ISO-2022-JP", "iso-2022-jp", "ISO-2022-JP",
       [](uint32_t k) {
         uint32_t p = jis_pointer(k);
         return bytes({0x21 + p / 94, 0x21 + p % 94});
       },
       33 * 94, "\x1B$B", "\x1B(B"},
      {"Shift_JIS", "shift_jis", "CP932",
       [](uint32_t k) {
         uint32_t p = jis_pointer(k), l = p / 188, t = p % 188;
         return bytes({l + (l < 0x1F ? 0x81 : 0xC1), t + (t < 0x3F ? 0x40 : 0x41)});
       },
       33 * 94},
      {"EUC-KR", "euc-kr", "CP949",
       [](uint32_t k) { return bytes({0xB0 + k / 94 % 25, 0xA1 + k % 94}); }, 25 * 94},
      {"UTF-16LE", "utf-16le", "UTF-16LE", [](uint32_t k) { return utf16_latin(k, false); }, 8 * 29, "", "",
       Family::Units::Utf16Le},
      {"UTF-16LE-dense", "utf-16le", "UTF-16LE", [](uint32_t k) { return utf16_cjk(k, false); }, 3000, "", "",
       Family::Units::Utf16Le},
      {"UTF-16BE", "utf-16be", "UTF-16BE", [](uint32_t k) { return utf16_latin(k, true); }, 8 * 29, "", "",
       Family::Units::Utf16Be},
      {"UTF-16BE-dense", "utf-16be", "UTF-16BE", [](uint32_t k) { return utf16_cjk(k, true); }, 3000, "", "",
       Family::Units::Utf16Be},
  };
  return all;
}

// Whether iconv and the decoder give the same UTF-8 for `s`.
bool agree(const Family& f, const std::string& s) {
  iconv_t cd = ::iconv_open("UTF-8", f.iconv_name);
  // The whole text is converted in one call, so the output must have room for all of it; running
  // out would count as a disagreement.
  std::string theirs(4 * s.size() + 16, '\0');
  char* ip = const_cast<char*>(s.data());
  char* op = theirs.data();
  std::size_t il = s.size(), ol = theirs.size();
  // The second call, without input, puts out what the conversion state still holds, so a character
  // kept back at the end is compared too.
  bool ok = ::iconv(cd, &ip, &il, &op, &ol) != static_cast<std::size_t>(-1) &&
            ::iconv(cd, nullptr, nullptr, &op, &ol) != static_cast<std::size_t>(-1);
  ::iconv_close(cd);
  theirs.resize(static_cast<std::size_t>(op - theirs.data()));
  Decoder dec = Decoder::make(*TextEncoding::lookup(f.label));
  std::string mine(theirs.size() + 64, '\0');
  auto in = std::span(reinterpret_cast<const unsigned char*>(s.data()), s.size());
  std::size_t w = 0;
  while (!in.empty()) {
    DecodeResult r = dec.decode(in, std::span(mine.data() + w, mine.size() - w));
    // A call that consumes nothing would repeat forever, so it counts as a disagreement.
    if (r.read == 0) return false;
    in = in.subspan(r.read);
    w += r.written;
  }
  w += dec.finish(std::span(mine.data() + w, mine.size() - w));
  return ok && std::string_view(mine.data(), w) == theirs;
}

// The family's text; both decoders give the same for it, or the benchmark would compare
// different work.
const std::string& sample(const Family& f) {
  static std::vector<std::string> samples(families().size());
  std::string& s = samples[static_cast<std::size_t>(&f - families().data())];
  if (!s.empty()) return s;
  std::vector<std::string> chars;
  for (uint32_t k = 0; k < f.repertoire; k++) {
    std::string c = f.char_of(k);
    if (agree(f, f.before + c + f.after)) chars.push_back(c);
  }
  uint32_t x = 1;
  while (s.size() < kText) {
    x = x * 1103515245u + 12345u;
    std::size_t word = 1 + (x >> 16) % 5;
    s += f.before;
    for (std::size_t k = 0; k < word; k++) {
      x = x * 1103515245u + 12345u;
      s += chars[(x >> 8) % chars.size()];
    }
    s += f.after;
    s += ascii(f, (x >> 4) % 8 == 0 ? '\n' : ' ');
  }
  if (!agree(f, s)) {
    std::fprintf(stderr, "%s: the decoders disagree on the text\n", f.name);
    std::abort();
  }
  return s;
}

void BM_Searcher(benchmark::State& state, const Family* f) {
  // Fetched before the loop, so building and checking the text is not timed.
  const std::string& s = sample(*f);
  auto enc = *TextEncoding::lookup(f->label);
  std::vector<char> out(4 * kPiece);
  auto in = std::span(reinterpret_cast<const unsigned char*>(s.data()), s.size());
  for (auto _ : state) {
    // Made anew for each pass, as BM_Iconv opens a new descriptor, so both timings include the
    // set-up.
    Decoder dec = Decoder::make(enc);
    std::size_t written = 0;
    for (std::size_t pos = 0; pos < in.size();) {
      auto piece = in.subspan(pos, std::min(kPiece, in.size() - pos));
      while (!piece.empty()) {
        DecodeResult r = dec.decode(piece, out);
        piece = piece.subspan(r.read);
        // pos moves by what the decoder consumed, which is why the for header has no step of its
        // own.
        pos += r.read;
        written += r.written;
      }
    }
    written += dec.finish(out);
    benchmark::DoNotOptimize(written);
  }
  state.SetBytesProcessed(static_cast<int64_t>(s.size() * state.iterations()));
}

void BM_Iconv(benchmark::State& state, const Family* f) {
  const std::string& s = sample(*f);
  std::vector<char> out(4 * kPiece);
  for (auto _ : state) {
    iconv_t cd = ::iconv_open("UTF-8", f->iconv_name);
    std::size_t written = 0;
    char* ip = const_cast<char*>(s.data());
    std::size_t left = s.size();
    while (left > 0) {
      // A piece of 8 KiB, and the bytes of a character cut by its end on top.
      std::size_t il = std::min(kPiece, left);
      const std::size_t given = il;
      for (;;) {
        char* op = out.data();
        std::size_t ol = out.size();
        std::size_t rc = ::iconv(cd, &ip, &il, &op, &ol);
        // Added before looking at rc, because a call that stops early has already written the
        // characters before the stop.
        written += out.size() - ol;
        // errno means something only after a failed call, so rc is tested first. E2BIG just says
        // that out is full: the next round starts again at its beginning, with ip and il already
        // advanced.
        if (rc != static_cast<std::size_t>(-1) || errno == E2BIG) {
          if (il == 0) break;
          continue;
        }
        // EINVAL reports a character cut by the end of the piece. il then holds its unread bytes,
        // so one lead byte left over is offered again with up to 8 bytes after it.
        if (errno == EINVAL && given < left) {
          il += std::min<std::size_t>(8, left - given);
          continue;
        }
        state.SkipWithError("iconv refused the text");
        break;
      }
      // Computed from ip, since a lengthened piece consumes more than kPiece.
      left = s.size() - static_cast<std::size_t>(ip - s.data());
    }
    ::iconv_close(cd);
    benchmark::DoNotOptimize(written);
  }
  state.SetBytesProcessed(static_cast<int64_t>(s.size() * state.iterations()));
}

// The variable exists for its initializer, which registers the benchmarks before main() runs them.
[[maybe_unused]] const bool registered = [] {
  for (const Family& f : families()) {
    benchmark::RegisterBenchmark((std::string("BM_Decode/") + f.name + "/iconv").c_str(), BM_Iconv, &f)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("BM_Decode/") + f.name + "/searcher").c_str(), BM_Searcher, &f)
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace

BENCHMARK_MAIN();

// Tests of the transcoding reader and its decoders: byte-order marks, replacement of
// malformed input, legacy encodings, and independence from how reads are cut.
#include "searcher/transcoding_reader.h"

#include "base/utf8.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "searcher/testing/temp_dir.h"

namespace quenn_searcher {
namespace {

using namespace std::string_literals;
using encoding::TextEncoding;

// Hands out its bytes at most `chunk` at a time, failing as interrupted before every
// read when asked to.
class ChunkReader {
 public:
  ChunkReader(std::string bytes, std::size_t chunk, bool interrupt = false)
      : bytes_(std::move(bytes)), chunk_(chunk), interrupt_(interrupt) {}
  base::Result<std::size_t> read(std::span<char> buf) {
    if (interrupt_ && (flip_ = !flip_)) return std::unexpected(base::Error::io(EINTR));
    std::size_t n = std::min({buf.size(), chunk_, bytes_.size() - pos_});
    bytes_.copy(buf.data(), n, pos_);
    pos_ += n;
    return n;
  }
  std::size_t reads_at_end = 0;

 private:
  std::string bytes_;
  std::size_t chunk_;
  bool interrupt_;
  bool flip_ = false;
  std::size_t pos_ = 0;
};

DecoderSettings settings_for(std::optional<std::string_view> label, bool detect_bom = true) {
  DecoderSettings s;
  if (label) s.encoding = TextEncoding::lookup(*label);
  s.remove_bom = s.sniff_bom = detect_bom;
  return s;
}

// Reads everything, `out_chunk` bytes of room per read.
std::string read_all(const DecoderSettings& s, ChunkReader src, std::size_t out_chunk,
                     std::size_t work_size = 8192) {
  std::vector<char> work(work_size);
  auto rdr = TranscodingReader<ChunkReader>::make(s, work, std::move(src));
  EXPECT_TRUE(rdr.has_value());
  std::string out;
  std::vector<char> buf(out_chunk);
  for (int guard = 0; guard < 10'000'000; guard++) {
    auto n = rdr->read(buf);
    EXPECT_TRUE(n.has_value()) << n.error().display();
    if (!n || *n == 0) break;
    out.append(buf.data(), *n);
  }
  // The end stays the end.
  EXPECT_EQ(*rdr->read(buf), 0u);
  return out;
}

struct Case {
  const char* what;
  std::optional<std::string_view> label;
  bool detect_bom;
  std::string input;
  std::string want;
};

const std::string kFffd = "\xEF\xBF\xBD";

std::vector<Case> cases() {
  const auto none = std::nullopt;
  return {
      {"default passes invalid UTF-8", none, true, "a\xFF\xC0z\n", "a\xFF\xC0z\n"},
      {"default removes a UTF-8 mark only", none, true, "\xEF\xBB\xBF" "a\xFFz", "a\xFFz"},
      {"UTF-16LE by its mark", none, true, "\xFF\xFE" "h\0i\0\xE9\0\n\0"s, "hi\xC3\xA9\n"},
      {"UTF-16BE by its mark", none, true, "\xFE\xFF" "\0h\0i\x20\xAC"s, "hi\xE2\x82\xAC"},
      {"a mark alone yields nothing", none, true, "\xFF\xFE", ""},
      {"a lone byte after the mark", none, true, "\xFF\xFE\x41", kFffd},
      {"both marks go", none, true, "\xFF\xFE\xFF\xFE" "A\0"s, "A"},
      {"short input is not sniffed", none, true, "\xEF\xBB", "\xEF\xBB"},
      {"none keeps every mark", none, false, "\xFF\xFE" "A\0"s, "\xFF\xFE" "A\0"s},
      {"none keeps a UTF-8 mark", none, false, "\xEF\xBB\xBF" "a", "\xEF\xBB\xBF" "a"},
      {"forced UTF-8 replaces bad bytes", "utf8", true, "a\xFFz", "a" + kFffd + "z"},
      {"UTF-8 cut sequence then ASCII", "utf-8", true, "\xF0\x90\x80" "a", kFffd + "a"},
      {"UTF-8 overlong lead", "utf-8", true, "\xC0\xAF", kFffd + kFffd},
      {"UTF-8 bad second byte after E0", "utf-8", true, "\xE0\x80", kFffd + kFffd},
      {"UTF-8 surrogate", "utf-8", true, "\xED\xA0\x80", kFffd + kFffd + kFffd},
      {"UTF-8 above U+10FFFF", "utf-8", true, "\xF4\x90\x80\x80", kFffd + kFffd + kFffd + kFffd},
      {"UTF-8 cut at the end", "utf-8", true, "ab\xE2\x82", "ab" + kFffd},
      {"UTF-8 valid four bytes", "utf-8", true, "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {"UTF-8 decoder drops its own mark", "utf-8", false, "\xEF\xBB\xBF" "a\xEF\xBB\xBF",
       "a\xEF\xBB\xBF"},
      {"UTF-16LE pair", "utf-16le", true, "=\xD8\0\xDE"s, "\xF0\x9F\x98\x80"},
      {"UTF-16LE lone lead then a letter", "utf-16le", true, "=\xD8" "A\0"s, kFffd + "A"},
      {"UTF-16LE lone lead then a lead", "utf-16le", true, "=\xD8=\xD8\0\xDE"s,
       kFffd + "\xF0\x9F\x98\x80"},
      {"UTF-16LE lone trail", "utf-16le", true, "\0\xDE" "A\0"s, kFffd + "A"},
      {"UTF-16LE lead at the end", "utf-16le", true, "A\0=\xD8"s, "A" + kFffd},
      {"UTF-16LE odd byte at the end", "utf-16le", true, "A\0B"s, "A" + kFffd},
      {"UTF-16BE decoder drops its mark", "utf-16be", false, "\xFE\xFF\0A\xFE\xFF"s,
       "A\xEF\xBB\xBF"},
      {"forced legacy with a UTF-8 mark", "windows-1252", true, "\xEF\xBB\xBF\x80", "\xE2\x82\xAC"},
      {"forced legacy loses to a UTF-16 mark", "windows-1252", true, "\xFF\xFE\x80\0"s, "\xC2\x80"},
      {"windows-1252 holes are C1 controls", "latin1", true, "\x81\x8D\xE9", "\xC2\x81\xC2\x8D\xC3\xA9"},
      {"iso-8859-2", "iso-8859-2", true, "\xA1\xB1", "\xC4\x84\xC4\x85"},
      {"windows-1253 hole", "windows-1253", true, "\xAA" "a", kFffd + "a"},
      {"KOI8-U", "koi8-u", true, "\xC1\xAE", "\xD0\xB0\xD1\x9E"},
      {"x-mac-cyrillic euro and ghe", "x-mac-ukrainian", true, "\xFF\xA2", "\xE2\x82\xAC\xD2\x90"},
      {"windows-1255 holam haser", "windows-1255", true, "\xCA", "\xD6\xBA"},
      {"x-user-defined", "x-user-defined", true, "a\x80\xFF", "a\xEF\x9E\x80\xEF\x9F\xBF"},
      {"Shift_JIS", "shift_jis", true, "\x82\xA0\x88\x9F" "a", "\xE3\x81\x82\xE4\xBA\x9C" "a"},
      {"Shift_JIS bad trail byte", "shift_jis", true, "\x82\x20" "b", kFffd + " b"},
      {"Shift_JIS cut at the end", "shift_jis", true, "a\x82", "a" + kFffd},
      {"EUC-JP", "euc-jp", true, "\xA4\xA2", "\xE3\x81\x82"},
      {"ISO-2022-JP", "iso-2022-jp", true, "\x1B$B$\"\x1B(Bx", "\xE3\x81\x82x"},
      {"GBK", "gbk", true, "\xC4\xE3\xBA\xC3", "\xE4\xBD\xA0\xE5\xA5\xBD"},
      {"gb18030 four bytes", "gb18030", true, "\x81\x30\x81\x30", "\xC2\x80"},
      {"gbk 0x80 is the euro sign", "gbk", true, "\x80" "a", "\xE2\x82\xAC" "a"},
      {"Shift_JIS 0x80 stands for itself", "sjis", true, "\x80\xA0", "\xC2\x80" + kFffd},
      {"Big5", "big5", true, "\xA4\xA4", "\xE4\xB8\xAD"},
      {"EUC-KR", "euc-kr", true, "\xB0\xA1", "\xEA\xB0\x80"},
  };
}

TEST(TranscodingReader, DecodesAsTheWebDoes) {
  for (const Case& c : cases()) {
    DecoderSettings s = settings_for(c.label, c.detect_bom);
    ASSERT_EQ(s.encoding.has_value(), c.label.has_value()) << c.what;
    EXPECT_EQ(read_all(s, ChunkReader(c.input, 1 << 20), 4096), c.want) << c.what;
  }
}

TEST(TranscodingReader, ResultDoesNotDependOnHowReadsAreCut) {
  // One byte per source read, interrupted reads in between, one byte of room per caller
  // read, and a decode buffer of the smallest size: the same bytes every time.
  for (const Case& c : cases()) {
    DecoderSettings s = settings_for(c.label, c.detect_bom);
    EXPECT_EQ(read_all(s, ChunkReader(c.input, 1, true), 4096), c.want) << c.what;
    EXPECT_EQ(read_all(s, ChunkReader(c.input, 1 << 20), 1), c.want) << c.what;
    EXPECT_EQ(read_all(s, ChunkReader(c.input, 3), 2, 4), c.want) << c.what;
  }
}

TEST(TranscodingReader, LongInputsCrossTheDecodeBuffer) {
  // 30000 pairs of surrogates and a letter in UTF-16BE, and a long Shift_JIS text: the
  // seams of the 8 KiB buffer fall inside characters.
  std::string be = "\xFE\xFF", want_be;
  std::string sjis, want_sjis;
  for (int i = 0; i < 30000; i++) {
    be += "\xD8\x3D\xDE\x00\x00x"s;
    want_be += "\xF0\x9F\x98\x80x";
    sjis += i % 7 == 0 ? "\n" : "\x82\xA0";
    want_sjis += i % 7 == 0 ? "\n" : "\xE3\x81\x82";
  }
  EXPECT_EQ(read_all(settings_for(std::nullopt), ChunkReader(be, 5000), 65536), want_be);
  // The mark is found in a first read far larger than the decode buffer.
  EXPECT_EQ(read_all(settings_for(std::nullopt), ChunkReader(be, 1 << 20), 65536), want_be);
  EXPECT_EQ(read_all(settings_for("sjis"), ChunkReader(sjis, 4097), 1000), want_sjis);
}

TEST(TranscodingReader, LegacySequencesCutByTheDecodeBuffer) {
  // Padding of every length around 8 KiB puts the buffer's edge at each place inside the
  // sequence, including the bytes an error makes the decoder read again.
  struct Cut {
    const char* label;
    std::string seq;
    std::string want;
  };
  const Cut cuts[] = {
      {"euc-jp", "\x8F\xA2\xAF", "\xCB\x98"},
      {"shift_jis", "\x82\xA0", "\xE3\x81\x82"},
      {"big5", "\x88\x62", "\xC3\x8A\xCC\x84"},
      {"euc-kr", "\xB0\x30", kFffd + "0"},
      {"gb18030", "\x90\x30\x81\x30", "\xF0\x90\x80\x80"},
      {"gb18030", "\x81\x30\xFE\x41", kFffd + "0\xEF\xA8\x8D"},
      {"iso-2022-jp", "\x1B$B$\"\x1B(B", "\xE3\x81\x82"},
      {"iso-2022-jp", "\x1B$B\x1B$X\x1B(B", kFffd + "\xE3\x81\xB8"},
  };
  for (const Cut& c : cuts) {
    for (std::size_t pad = 8186; pad <= 8196; pad++) {
      const std::string x(pad, 'x');
      const std::string got = read_all(settings_for(c.label), ChunkReader(x + c.seq + "\n", 1 << 20), 4096);
      EXPECT_EQ(got.substr(0, pad), x) << c.label << " after " << pad;
      EXPECT_EQ(got.substr(std::min(pad, got.size())), c.want + "\n") << c.label << " after " << pad;
    }
  }
}

TEST(TranscodingReader, Utf8AgreesWithTheLossyConversionOnRandomBytes) {
  // Bytes weighted towards lead and continuation bytes, so that every kind of malformed
  // sequence occurs; the forced decoder must replace exactly as the lossy conversion.
  const unsigned char alphabet[] = {'a',  '\n', 0x80, 0x8F, 0x9F, 0xA0, 0xBF, 0xC0, 0xC2,
                                    0xDF, 0xE0, 0xE1, 0xED, 0xEF, 0xF0, 0xF1, 0xF4, 0xF5,
                                    0xFF, 0xBB, 0xBD};
  uint32_t x = 12345;
  for (int round = 0; round < 300; round++) {
    std::string input = "x";  // no leading byte-order mark to drop
    for (int i = 0; i < 200; i++) {
      x = x * 1103515245u + 12345u;
      input.push_back(static_cast<char>(alphabet[(x >> 16) % std::size(alphabet)]));
    }
    const std::string want = base::utf8_lossy(input);
    EXPECT_EQ(read_all(settings_for("utf-8"), ChunkReader(input, 1 + round % 5), 4096), want) << round;
    EXPECT_EQ(read_all(settings_for("utf-8"), ChunkReader(input, 4096), 1 + round % 3), want) << round;
  }
}

TEST(TranscodingReader, EveryEncodingGivesValidUtf8WhateverTheCuts) {
  // Random bytes in every encoding: the output is valid UTF-8 and the same however the
  // source and the caller cut the reads (a seam inside a multi-byte character of a legacy
  // encoding included).
  const char* labels[] = {"utf-8",      "utf-16le",  "utf-16be",    "ibm866",   "iso-8859-2",
                          "iso-8859-8-i", "koi8-u",  "macintosh",   "windows-874", "windows-1252",
                          "windows-1258", "x-mac-cyrillic", "gbk",  "gb18030",  "big5",
                          "euc-jp",     "iso-2022-jp", "shift_jis", "euc-kr",   "x-user-defined"};
  uint32_t x = 777;
  for (const char* label : labels) {
    for (int round = 0; round < 20; round++) {
      std::string input;
      for (int i = 0; i < 300; i++) {
        x = x * 1103515245u + 12345u;
        // Mostly high bytes, some ASCII and escape bytes for the stateful encoding.
        unsigned b = (x >> 16) & 0xFF;
        if (b % 11 == 0) b = "\x1B$B(J\n"[b % 7];
        input.push_back(static_cast<char>(b));
      }
      const std::string whole = read_all(settings_for(label), ChunkReader(input, 1 << 20), 4096);
      EXPECT_TRUE(base::is_valid_utf8(whole)) << label << " " << round;
      EXPECT_EQ(read_all(settings_for(label), ChunkReader(input, 1 + round % 3), 1 + round % 2), whole)
          << label << " " << round;
    }
  }
}

TEST(TranscodingReader, PassesThroughWithoutTouchingTheDecodeBuffer) {
  std::vector<char> work(8, '#');
  std::string input = "plain bytes\xFF\n";
  auto rdr = TranscodingReader<SliceReader>::make(settings_for(std::nullopt), work,
                                                  SliceReader(input));
  ASSERT_TRUE(rdr);
  char buf[64];
  std::string out;
  while (auto n = *rdr->read(buf)) out.append(buf, n);
  EXPECT_EQ(out, input);
  EXPECT_EQ(std::string(work.begin(), work.end()), "########");
}

class FailingReader {
 public:
  explicit FailingReader(std::size_t ok_bytes) : left_(ok_bytes) {}
  base::Result<std::size_t> read(std::span<char> buf) {
    if (left_ == 0) return std::unexpected(base::Error::io(EIO));
    std::size_t n = std::min(left_, buf.size());
    std::fill_n(buf.data(), n, 'x');
    left_ -= n;
    return n;
  }

 private:
  std::size_t left_;
};

TEST(TranscodingReader, SourceErrorsComeBackUnchanged) {
  for (std::size_t ok : {0u, 2u, 100u}) {
    for (auto label : {std::optional<std::string_view>(), std::optional<std::string_view>("utf-16le")}) {
      std::vector<char> work(8192);
      auto rdr = TranscodingReader<FailingReader>::make(settings_for(label), work, FailingReader(ok));
      ASSERT_TRUE(rdr);
      char buf[4096];
      base::Result<std::size_t> n;
      while ((n = rdr->read(buf)) && *n > 0) {
      }
      ASSERT_FALSE(n.has_value());
      EXPECT_EQ(n.error().io_errno(), EIO);
    }
  }
}

// The first read goes to the caller's buffer and is looked at there; a read error after
// some bytes comes after them.
TEST(TranscodingReader, FirstReadIsTheCallersAndErrorsComeAfterTheBytes) {
  struct CutCase {
    std::string input;
    std::size_t ok;  // bytes before the error
    std::string want;
  } cases[] = {
      {"ab", 2, "ab"},
      {"\xEF\xBB\xBF" "abc", 5, "ab"},
      {"\xFF\xFE" "a\0b\0"s, 6, "ab"},
  };
  for (const CutCase& c : cases) {
    class Cut {
     public:
      Cut(std::string s, std::size_t ok) : s_(std::move(s)), ok_(ok) {}
      base::Result<std::size_t> read(std::span<char> buf) {
        if (pos_ == ok_) return std::unexpected(base::Error::io(EIO));
        std::size_t n = std::min(buf.size(), ok_ - pos_);
        s_.copy(buf.data(), n, pos_);
        pos_ += n;
        return n;
      }

     private:
      std::string s_;
      std::size_t ok_, pos_ = 0;
    };
    std::vector<char> work(8192);
    auto rdr = TranscodingReader<Cut>::make(settings_for(std::nullopt), work, Cut(c.input, c.ok));
    ASSERT_TRUE(rdr);
    std::string out;
    char buf[4096];
    base::Result<std::size_t> n;
    while ((n = rdr->read(buf)) && *n > 0) out.append(buf, *n);
    EXPECT_EQ(out, c.want);
    ASSERT_FALSE(n.has_value());
    EXPECT_EQ(n.error().io_errno(), EIO);
  }
}

// A file read with its size known ends at that size, and tells a drained pipe from a
// file.
TEST(FdReader, EndsAtTheKnownSizeAndTellsPipes) {
  testing::TempDir dir;
  const std::string path = dir.write("f", "0123456789\n");
  auto fd = platform::open_read(path);
  ASSERT_TRUE(fd);
  FdReader file(fd->get(), 4);  // the file grew after its size was taken
  char buf[64];
  EXPECT_EQ(*file.read(buf), 11u);  // what one read brings is kept
  EXPECT_EQ(*file.read(buf), 0u);
  EXPECT_EQ(*file.read(buf), 0u);

  int p[2];
  ASSERT_EQ(::pipe(p), 0);
  platform::UniqueFd r(p[0]), w(p[1]);
  ASSERT_EQ(::write(w.get(), "ab\n", 3), 3);
  FdReader pipe(r.get());
  EXPECT_FALSE(pipe.drained());
  EXPECT_EQ(*pipe.read(buf), 3u);
  EXPECT_TRUE(pipe.drained());
  w.reset();
  EXPECT_EQ(*pipe.read(buf), 0u);
}

TEST(TranscodingReader, RefusesATinyDecodeBuffer) {
  std::vector<char> work(3);
  auto rdr = TranscodingReader<SliceReader>::make(settings_for(std::nullopt), work, SliceReader("x"));
  EXPECT_FALSE(rdr.has_value());
}

}  // namespace
}  // namespace quenn_searcher

// libFuzzer target for the front end: parse and translate arbitrary input with options
// taken from its first byte, print the tree, and check that the text parses back to the
// same tree and prints the same again; literal extraction runs on every tree.
//
// Not part of the normal build: scripts/fuzz.sh builds it with clang and libFuzzer.
// With g++, the same sources and -DVLK_FUZZ_STANDALONE -fsanitize=address,undefined build a
// driver that runs the target over the files named on its command line, or with
// "--random N" over N inputs built from regex-heavy fragments.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "rx/literal.h"
#include "rx/print.h"
#include "rx/translate.h"

namespace {

[[noreturn]] void die(const char* what, const std::string& pattern, const std::string& text) {
  std::fprintf(stderr, "%s\npattern: %s\nprinted: %s\n", what, pattern.c_str(), text.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  uint8_t bits = data[0];
  std::string pattern(reinterpret_cast<const char*>(data + 1), size - 1);

  rx::TranslateOptions opts;
  opts.case_insensitive = bits & 1;
  opts.multi_line = bits & 2;
  opts.dot_matches_new_line = bits & 4;
  opts.unicode = !(bits & 8);
  opts.crlf = bits & 16;
  opts.swap_greed = bits & 32;
  opts.utf8 = bits & 64;
  if (bits & 128) opts.line_terminator = 0;

  auto tree = rx::parse_to_hir(pattern, {}, opts);
  if (!tree) {
    std::string m = tree.error().message();  // rendering must not fail either
    if (m.empty()) die("empty error message", pattern, "");
    return 0;
  }
  std::string text = rx::print(*tree);
  rx::ParseOptions wide;
  wide.nest_limit = rx::kMaxNestLimit;
  rx::TranslateOptions plain;
  plain.utf8 = false;
  auto back = rx::parse_to_hir(text, wide, plain);
  if (!back) die(("printed text does not parse: " + back.error().message()).c_str(), pattern, text);
  if (!(*back == *tree)) die("printed text gives another tree", pattern, text);
  if (rx::print(*back) != text) die("printing is not stable", pattern, text);

  rx::Seq pre = rx::prefixes(*tree);
  pre.optimize_for_prefix_by_preference();
  rx::Seq suf = rx::suffixes(*tree);
  suf.optimize_for_suffix_by_preference();
  if (pre.len() > 250u || suf.len() > 250u) die("literal sequence over its limit", pattern, text);
  return 0;
}

#ifdef VLK_FUZZ_STANDALONE
#include "base/testing/fuzz_driver.h"

int main(int argc, char** argv) {
  return base::testing::run_fuzz_driver(argc, argv, [](std::mt19937& rng) {
    static const char* pieces[] = {
        "a", "b", "\\", "(", ")", "(?:", "(?i)", "(?-u:", "(?P<n", ">", "[", "]", "^", "$",
        "-", "&&", "--", "~~", "*", "+", "?", "{", "}", "{2,3}", ",", "|", ".", "\\b{start}",
        "\\pL", "\\p{Greek}", "\\x{10FFFF}", "\\xFF", "[:alpha:]", "\\d", "\\W", "é",
        "\xff", "\n", "\\A", "\\z", "(?x)", " ", "#", "(?s", "R)", "(?U", "k", "K",
    };
    std::string input(1, char(rng()));
    // Mostly fragments, sometimes a raw byte.
    for (int i = 0, n = 1 + int(rng() % 12); i < n; ++i)
      input += rng() % 5 == 0 ? std::string(1, char(rng())) : std::string(pieces[rng() % std::size(pieces)]);
    return input;
  });
}
#endif

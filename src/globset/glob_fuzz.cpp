// Fuzz target: any text as a glob (under several option sets) must parse or fail cleanly,
// and a parsed glob's set must agree with its own regex on a path drawn from the input.
// Input: the glob, then after a "\n" the path. A libFuzzer entry point (scripts/fuzz.sh
// builds it with clang 16); with g++, -DVLK_FUZZ_STANDALONE adds a driver of its own.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/fatal.h"
#include "globset/glob_set.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  std::size_t split = input.find('\n');
  std::string glob = input.substr(0, split);
  std::string path = split == std::string::npos ? "a/b.c" : input.substr(split + 1);
  for (unsigned bits = 0; bits < 32; bits += 7) {
    globset::GlobOptions o;
    o.case_insensitive = bits & 1;
    o.literal_separator = bits & 2;
    o.backslash_escape = bits & 4;
    o.empty_alternates = bits & 8;
    o.allow_unclosed_class = bits & 16;
    auto g = globset::parse_glob(glob, o);
    if (!g) continue;
    auto re = globset::Regex::compile(g->regex());
    globset::GlobSetBuilder b;
    b.add(*g);
    auto set = b.build();
    if (!re || !set) continue;  // the engine may refuse what it cannot compile
    if (set->is_match(path) != re->is_match(path)) base::fatal("glob set disagrees with its regex");
  }
  return 0;
}

#ifdef VLK_FUZZ_STANDALONE
#include "base/testing/fuzz_driver.h"

int main(int argc, char** argv) {
  return base::testing::run_fuzz_driver(argc, argv, [](std::mt19937& rng) {
    static const char* pieces[] = {"*", "**", "?", "/", "a", "b", ".", "[a-c]", "[!a]", "[]", "[", "]", "{",
                                   "}", ",", "{a,b}", "{,x}", "\\", "\\*", "**/", "/**", "é", "A", "-", "^"};
    static const char* path_pieces[] = {"a", "b", "/", ".", "c", "é", "A", "*", "-", "ab", "/a/"};
    std::string input;
    for (int k = 0, len = 1 + static_cast<int>(rng() % 8); k < len; ++k) input += pieces[rng() % std::size(pieces)];
    input += '\n';
    for (int k = 0, len = static_cast<int>(rng() % 8); k < len; ++k)
      input += path_pieces[rng() % std::size(path_pieces)];
    return input;
  });
}
#endif

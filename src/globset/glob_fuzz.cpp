// Fuzz target: any text as a glob (under several option sets) must parse or fail cleanly,
// and a parsed glob's set must agree with its own regex on a path drawn from the input.
// Input: the glob, then after a "\n" the path. A libFuzzer entry point: link it with
// -fsanitize=fuzzer (a clang whose C++ library has std::expected), or call it from a loop
// over generated inputs under -fsanitize=address,undefined.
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

// libFuzzer target: the input is a pattern, a NUL byte and a haystack. Whatever compiles
// is searched by the full strategy and by the PikeVM alone; any disagreement aborts.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "rx/regex.h"
#include "rx/regex_pattern.h"

// Each input is split at its first NUL, compiled under two configurations and searched from
// several starts, anchored and not; an input the checks cannot use returns 0 like one that passes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string in(reinterpret_cast<const char*>(data), size);
  size_t nul = in.find('\0');
  if (nul == std::string::npos || nul > 200) return 0;
  // Later NUL bytes stay in the haystack, and either half may be empty.
  std::string pattern = in.substr(0, nul), hay = in.substr(nul + 1);
  rx::PatternOptions fast;
  fast.regex.size_limit = 1 << 20;
  fast.regex.dfa_size_limit = 1 << 14;  // small, so cache clearing is exercised too
  // Copied after the limits are set, so both sides share one size limit and must accept or refuse
  // the same patterns.
  rx::PatternOptions slow = fast;
  slow.regex.use_dfa = slow.regex.use_backtrack = slow.regex.use_prefilter = false;
  auto a = rx::compile_pattern(pattern, fast);
  auto b = rx::compile_pattern(pattern, slow);
  if (a.has_value() != b.has_value()) std::abort();
  if (!a) return 0;
  // At most four starts whatever the length: 10 bytes give a step of 3 and starts 0, 3, 6 and 9.
  // An empty haystack is still searched once, at 0.
  for (size_t start = 0; start <= hay.size(); start += 1 + hay.size() / 4) {
    rx::Input input(hay, start, hay.size());
    for (bool anchored : {false, true}) {
      input.anchored = anchored;
      auto x = a->find(input), y = b->find(input);
      if (x != y) std::abort();
      if (a->find_end(input) != (y ? std::optional<size_t>(y->end) : std::nullopt)) std::abort();
      // This search stops at the earliest match state, so only its yes or no is comparable.
      if (a->is_match(input) != y.has_value()) std::abort();
      rx::Captures cx = a->new_captures(), cy = b->new_captures();
      if (a->captures(input, cx) != b->captures(input, cy)) std::abort();
      // Compared after a failed search too, since captures then leaves every slot at kNone.
      if (cx.slots() != cy.slots()) std::abort();
    }
  }
  return 0;
}

#ifdef VLK_FUZZ_STANDALONE
#include "base/testing/fuzz_driver.h"

int main(int argc, char** argv) {
  return base::testing::run_fuzz_driver(argc, argv, [](std::mt19937& rng) {
    static const char* pieces[] = {"a", "b", "(", ")", "|", "*", "+", "?", "{2}", "{1,3}", "[a-c]", "[^b]", "\\b",
                                   "\\B", "^", "$", "(?m)", "(?i)", "(?s)", ".", "\\w", "\\d", "\\s", "é", "\\pL",
                                   "(?:", "\\A", "\\z", "(?R)", "\\b{start-half}", "\\>", "*?", "(?U)", "(?-u)",
                                   // Zero-width alternatives opening a group, for loops over them.
                                   "(?:^|", "(?:$|", "(?:\\b|", "(?:\\B|", "(?:\\b{start}|", "(?:\\b{end}|",
                                   "(?:\\b{end-half}|", "(?:\\A|", "(?:\\z|", "(?:|", "|\\B)", ")+", ")*"};
    static const char* hay_pieces[] = {"a", "b", "ab", " ", "\n", "\r\n", "é", "\xff", "A", "1", "_"};
    std::string input;
    // One to eight pieces of at most 16 bytes keep the pattern under the 200-byte cap.
    for (int k = 0, len = 1 + static_cast<int>(rng() % 8); k < len; ++k) input += pieces[rng() % std::size(pieces)];
    // Appended as a char: the literal "\0" would add nothing.
    input += '\0';
    for (int k = 0, len = static_cast<int>(rng() % 12); k < len; ++k) input += hay_pieces[rng() % std::size(hay_pieces)];
    return input;
  });
}
#endif

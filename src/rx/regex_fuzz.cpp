// libFuzzer target: the input is a pattern, a NUL byte and a haystack. Whatever compiles
// is searched by the full strategy and by the PikeVM alone; any disagreement aborts.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "rx/regex.h"
#include "rx/regex_pattern.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string in(reinterpret_cast<const char*>(data), size);
  size_t nul = in.find('\0');
  if (nul == std::string::npos || nul > 200) return 0;
  std::string pattern = in.substr(0, nul), hay = in.substr(nul + 1);
  rx::PatternOptions fast;
  fast.regex.size_limit = 1 << 20;
  fast.regex.dfa_size_limit = 1 << 14;  // small, so cache clearing is exercised too
  rx::PatternOptions slow = fast;
  slow.regex.use_dfa = slow.regex.use_backtrack = slow.regex.use_prefilter = false;
  auto a = rx::compile_pattern(pattern, fast);
  auto b = rx::compile_pattern(pattern, slow);
  if (a.has_value() != b.has_value()) std::abort();
  if (!a) return 0;
  for (size_t start = 0; start <= hay.size(); start += 1 + hay.size() / 4) {
    rx::Input input(hay, start, hay.size());
    for (bool anchored : {false, true}) {
      input.anchored = anchored;
      auto x = a->find(input), y = b->find(input);
      if (x != y) std::abort();
      if (a->find_end(input) != (y ? std::optional<size_t>(y->end) : std::nullopt)) std::abort();
      rx::Captures cx = a->new_captures(), cy = b->new_captures();
      if (a->captures(input, cx) != b->captures(input, cy)) std::abort();
      if (cx.slots() != cy.slots()) std::abort();
    }
  }
  return 0;
}

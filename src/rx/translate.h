// The translator: syntax tree to high-level tree, applying flags and options (case
// folding, anchors, dot, Unicode or ASCII classes, the UTF-8 requirement).
//
// Flags follow the text: a flag group "(?i)" holds until the end of the group that
// contains it, across later alternatives too; "(?i:...)" holds inside its body. The
// recursion follows the syntax tree, whose depth the parser has bounded.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "rx/ast.h"
#include "rx/error.h"
#include "rx/hir.h"
#include "rx/parse.h"
#include "rx/utf8.h"

namespace rx {

struct TranslateOptions {
  // Letters match without regard to case: Unicode simple case folding with Unicode on,
  // ASCII folding with it off. (?i)
  bool case_insensitive = false;
  // ^ and $ match at line boundaries too. (?m)
  bool multi_line = false;
  // . matches the line terminator too. (?s)
  bool dot_matches_new_line = false;
  // Unicode-aware classes, case folding and word boundaries; off lets \xFF mean a byte. (?u)
  bool unicode = true;
  // Line anchors treat \r\n as a terminator, and . excludes \r. (?R)
  bool crlf = false;
  // Greedy and lazy repetitions trade places. (?U)
  bool swap_greed = false;
  // The byte . does not match (unless dot-all or CRLF mode, where . excludes \r and \n).
  // Line anchors are the compiler's business: it is told the same terminator. With
  // Unicode on, a terminator above 0x7F is not a character and . keeps matching it.
  uint8_t line_terminator = '\n';
  // Refuse any tree that could match invalid UTF-8.
  bool utf8 = true;
};

// The tree the translator makes of the character `c` under case folding: the class of its
// cases (Unicode simple case folding, or ASCII letters only when `unicode` is false), or
// its literal when it has no other case.
Hir case_folded(char32_t c, bool unicode);

// Nodes that translations may share: one per case-folded character and one per kind of
// dot, so that long lists of patterns hold one class of each rather than one per use.
class TranslateCache {
 public:
  const Hir& case_folded(char32_t c, bool unicode);
  // Calls f with the case-folded node of each character of `word` (valid UTF-8), in order:
  // the tree of a plain word under folding.
  template <class F>
  void for_each_case_folded(std::string_view word, bool unicode, F&& f) {
    for (size_t i = 0; i < word.size();) {
      if (static_cast<unsigned char>(word[i]) < 0x80) {
        f(case_folded(static_cast<unsigned char>(word[i++]), unicode));
        continue;
      }
      auto d = decode_utf8(word.substr(i));
      f(case_folded(d->cp, unicode));
      i += d->len;
    }
  }
  // The node `make` gives, made the first time the dot of these flags is seen.
  template <class F>
  const Hir& dot(uint32_t flags, F&& make) {
    auto [it, fresh] = nodes_.try_emplace((uint64_t{1} << 63) | flags);
    if (fresh) it->second = make();
    return it->second;
  }

 private:
  std::unordered_map<uint64_t, Hir> nodes_;
  // ASCII characters, by code and Unicode flag: most letters of most lists.
  std::array<std::optional<Hir>, 256> ascii_;
};

std::expected<Hir, Error> translate(const ast::Ast& tree, std::string_view pattern,
                                    const TranslateOptions& options = {}, TranslateCache* cache = nullptr);

// Parse, then translate.
std::expected<Hir, Error> parse_to_hir(std::string_view pattern, const ParseOptions& parse_options = {},
                                       const TranslateOptions& options = {});

}  // namespace rx

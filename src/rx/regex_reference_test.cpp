// Differential tests: rx against RE2 and PCRE2 on the syntax they share, and rx's strategies
// against each other, over hand-written patterns and haystacks (ASCII, Unicode, invalid UTF-8,
// CRLF, empty matches, anchors, captures), from every start position.
#include <gtest/gtest.h>
#include <re2/re2.h>
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <random>
#include <string>
#include <vector>

#include "rx/nfa_random_test.h"
#include "rx/print.h"
#include "rx/regex.h"
#include "rx/regex_pattern.h"
#include "rx/regex_test_configs.h"
#include "rx/utf8.h"

namespace rx {
namespace {

const std::vector<std::string> kPatterns = {
    "a", "abc", "a|b", "foo|foobar", "foobar|foo", "(a)|b", "a*", "a+", "a?", "a*?", "a+?", "a??",
    "(a*)*", "(a*)+", "(a+)*", "(a|b)*c", "(?:a|ab)(c|bcd)(d*)", "a{2}", "a{2,}", "a{2,3}", "a{0,2}?b",
    "[a-c]+", "[^a-c]+", "[[:alpha:]]+", "[[:^digit:]]+", "\\d+", "\\D+", "\\s+", "\\S+",
    "\\w+", "\\W+", ".", ".+", "(?s).+", "(?s:.)", "^", "$", "^a", "a$", "^$", "(?m)^", "(?m)$", "(?m)^a$",
    "(?m)^$", "(?m)^\\w+$", "\\A", "\\z", "\\Aa", "a\\z", "\\b", "\\B", "\\ba", "a\\b", "\\bfoo\\b",
    "\\Bo\\B", "(?i)abc", "(?i)straße", "(?i)σ", "(?i)[a-z]+", "(?i:a)b", "é", "é+", "[é-ü]+", "\\pL+",
    "\\p{Greek}+", "\\PL+", "\\p{Lu}", "[^é]", "☃", ".☃.", "(?U)a+", "(?U)a+?", "(a)(b)?(c)",
    "(?P<x>a)(?P<y>b)?", "((a)|(b))+", "(a|ab)(c|bcd)(d*)", "x*y*z*", "(?:)", "a||b", "(|a)+", "(a|)+",
    "[\\x00-\\x{10FFFF}]", "\\x{0}", "[\\d\\s]+", "\\d{3}-\\d{4}", "[A-Z]{2}[0-9]{2}", "(\\w+)\\s+(\\w+)",
    "(foo|foobar)", "(foobar|foo)", "(ab|a|abc)", "(abc|a|ab)", "(a|ab|abc)c?", "(b|ab|abc|abd)+",
    "(.*)(\\d+)", "(.*?)(\\d+)", "a.c", "a.*c", "a.*?c", "(?m)^[^\\n]*$", "\\r\\n", "[\\r\\n]+",
    // Loops whose preferred alternative is zero-width, where an empty iteration ends the match.
    "(?:^|ab)+", "(?:^|ab)*", "(^|a)+b", "\\w(?:\\B|\\w)+", "(?:\\b|\\w)+", "(?:\\B|a)*?b", "(?:\\A|b|a)+",
    "(?:$|a)+", "(?m)(?:^|\\w)+", "(?:|a)+", "(a|\\b)+",
};

// Syntax RE2 lacks or reads differently.
const std::vector<std::string> kRxOnlyPatterns = {
    "[a-c&&b-d]", "[a-z--c]", "\\b{start}\\w+\\b{end}", "\\<a", "a\\>", "\\b{start-half}a\\b{end-half}",
    "(?R)^$", "(?Rm)^a$", "(?Rm)$", "(?-u:\\xFF)", "(?-u:.)+", "(?-u:\\w)+", "(?-u:\\b)a",
    "\\b", "\\B\\w", "\\w+\\b", "(?i)\\bé\\b",
    "(?:\\b{start}|\\w)+", "\\w(?:\\b{end}|\\w)+", "(?:\\b{start-half}|a)+", "\\w(?:\\b{end-half}|\\w)*",
    "(?:\\<|\\w)+", "(?:\\B|é)+", "(?:\\z|a)+",
};

const std::vector<std::string> kHaystacks = {
    "", "a", "b", "ab", "aab", "abc", "aaa", "abcd", "xabcx", "foobar", "foo bar", "a\nb", "\na\n",
    "a\r\nb", "\r\n\r\n", "hello world", "Hello WORLD", "ABCabc", "123-4567", "AB12cd34", "straße",
    "STRASSE", "σς Σ", "é", "aéb", "éé ü", "☃☃", "a☃b", "αβγ δ", "\xff", "a\xff" "b", "\xe2\x98",
    "\xc3", "a\xc3\xa9\xff", "\x00a", "x y z", "xyz", "zzz", "a1b22c333", "(a)", "foo\nbar\n", "  ",
};

struct Outcome {
  bool matched = false;
  std::vector<std::pair<long, long>> groups;
  bool operator==(const Outcome&) const = default;
};

std::string show(const Outcome& o) {
  if (!o.matched) return "no match";
  std::string s;
  for (auto [a, b] : o.groups) s += "(" + std::to_string(a) + "," + std::to_string(b) + ")";
  return s;
}

Outcome run_re2(const RE2& re, const std::string& hay, size_t start) {
  Outcome o;
  int n = re.NumberOfCapturingGroups() + 1;
  std::vector<re2::StringPiece> sub(n);
  o.matched = re.Match(hay, start, hay.size(), RE2::UNANCHORED, sub.data(), n);
  if (!o.matched) return o;
  for (auto& p : sub) {
    if (p.data() == nullptr) o.groups.emplace_back(-1, -1);
    else o.groups.emplace_back(p.data() - hay.data(), p.data() - hay.data() + p.size());
  }
  return o;
}

Outcome run_rx(const Regex& re, const std::string& hay, size_t start) {
  Outcome o;
  Captures caps = re.new_captures();
  o.matched = re.captures(Input(hay, start, hay.size()), caps);
  if (!o.matched) return o;
  for (size_t g = 0; g < caps.group_count(); ++g) {
    auto m = caps.get(g);
    if (m) o.groups.emplace_back(m->start, m->end);
    else o.groups.emplace_back(-1, -1);
  }
  return o;
}

bool ascii_only(const std::string& s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

// RE2's Perl classes and word boundaries are ASCII only; rx's are Unicode. They agree on
// ASCII haystacks.
bool ascii_semantics(const std::string& pattern) {
  return pattern.find("\\w") != std::string::npos || pattern.find("\\W") != std::string::npos ||
         pattern.find("\\d") != std::string::npos || pattern.find("\\D") != std::string::npos ||
         pattern.find("\\s") != std::string::npos || pattern.find("\\S") != std::string::npos ||
         pattern.find("\\b") != std::string::npos || pattern.find("\\B") != std::string::npos;
}

TEST(RegexAgainstRe2, HandWrittenCorpus) {
  int compared = 0;
  for (const auto& pattern : kPatterns) {
    RE2::Options opt;
    opt.set_log_errors(false);
    RE2 want_re(pattern, opt);
    ASSERT_TRUE(want_re.ok()) << pattern;
    auto got_re = compile_pattern(pattern);
    ASSERT_TRUE(got_re) << pattern << ": " << got_re.error();
    for (const auto& hay : kHaystacks) {
      if (ascii_semantics(pattern) && !ascii_only(hay)) continue;
      for (size_t start = 0; start <= hay.size(); ++start) {
        Outcome want = run_re2(want_re, hay, start);
        Outcome got = run_rx(*got_re, hay, start);
        ++compared;
        ASSERT_EQ(show(got), show(want)) << "pattern " << pattern << " haystack " << ::testing::PrintToString(hay)
                                         << " from " << start;
      }
    }
  }
  EXPECT_GT(compared, 10000);
}

// Random trees that RE2 can read once printed, repetitions over zero-width alternatives
// among them: the PikeVM, which the other strategies are held to, and the full strategy.
TEST(RegexAgainstRe2, RandomTreesMatchAsThePikeVmFindsThem) {
  testing::RandomTrees gen(31);
  RegexConfig pike_only;
  pike_only.use_dfa = pike_only.use_backtrack = pike_only.use_prefilter = false;
  int compared = 0;
  for (int round = 0; round < 3000; ++round) {
    gen.reset_groups();
    Hir tree = gen.tree();
    // ASCII classes and word boundaries print as (?-u:...), which RE2 reads as a group.
    std::string pattern = print(tree);
    for (size_t at; (at = pattern.find("(?-u:")) != std::string::npos;) pattern.replace(at, 5, "(?:");
    RE2::Options opt;
    opt.set_log_errors(false);
    // Syntax of rx alone: RE2 rejects CRLF anchors, and reads \b{start} as \b and a literal.
    if (pattern.find("\\b{") != std::string::npos) continue;
    RE2 want_re(pattern, opt);
    if (!want_re.ok()) continue;
    auto pike_re = Regex::compile(tree, pike_only);
    auto full_re = Regex::compile(tree);
    ASSERT_TRUE(pike_re && full_re) << pattern;
    for (int h = 0; h < 4; ++h) {
      std::string hay = gen.haystack(10);
      if (ascii_semantics(pattern) && !ascii_only(hay)) continue;
      for (size_t start = 0; start <= hay.size(); ++start) {
        ++compared;
        const Outcome want = run_re2(want_re, hay, start);
        const std::string where =
            "pattern " + pattern + " haystack " + ::testing::PrintToString(hay) + " from " + std::to_string(start);
        ASSERT_EQ(show(run_rx(*pike_re, hay, start)), show(want)) << where;
        ASSERT_EQ(show(run_rx(*full_re, hay, start)), show(want)) << where;
        // The captures search settles the groups inside the span that find reports.
        std::optional<Match> whole;
        if (want.matched)
          whole = Match{static_cast<size_t>(want.groups[0].first), static_cast<size_t>(want.groups[0].second), 0};
        ASSERT_EQ(full_re->find(Input(hay, start, hay.size())), whole) << where;
      }
    }
  }
  EXPECT_GT(compared, 10000);
}

// PCRE2 shares the leftmost-first semantics of the whole match; group spans inside
// repetitions and empty iterations follow other rules, so only group 0 is compared.
TEST(RegexAgainstPcre2, WholeMatchesOnValidText) {
  int compared = 0;
  for (const auto& pattern : kPatterns) {
    // PCRE2 reads $ as "end or before a final newline", and its multi-line ^ never
    // matches after a newline that ends the subject.
    if (pattern.find('$') != std::string::npos || pattern.find("(?m)") != std::string::npos) continue;
    int err;
    PCRE2_SIZE off;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                     PCRE2_UTF | PCRE2_MATCH_INVALID_UTF, &err, &off, nullptr);
    ASSERT_NE(code, nullptr) << pattern;
    pcre2_match_data* md = pcre2_match_data_create_from_pattern(code, nullptr);
    auto got_re = compile_pattern(pattern);
    ASSERT_TRUE(got_re) << pattern;
    for (const auto& hay : kHaystacks) {
      if (ascii_semantics(pattern) && !ascii_only(hay)) continue;
      if (!is_valid_utf8(hay)) continue;  // PCRE2 treats invalid UTF-8 as a barrier
      for (size_t start = 0; start <= hay.size(); ++start) {
        // PCRE2 moves a start inside a character to its end; rx allows empty matches there.
        if (start < hay.size() && (static_cast<unsigned char>(hay[start]) & 0xC0) == 0x80) continue;
        int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(hay.data()), hay.size(), start, 0, md, nullptr);
        std::optional<Match> want;
        if (rc >= 0) {
          PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md);
          want = Match{ov[0], ov[1], 0};
        } else if (rc == PCRE2_ERROR_BADUTFOFFSET) {
          continue;  // PCRE2 refuses to start inside a character
        }
        ++compared;
        ASSERT_EQ(got_re->find(Input(hay, start, hay.size())), want)
            << "pattern " << pattern << " haystack " << ::testing::PrintToString(hay) << " from " << start;
      }
    }
    pcre2_match_data_free(md);
    pcre2_code_free(code);
  }
  EXPECT_GT(compared, 10000);
}

// With utf8_empty, no empty match splits a character, as in PCRE2's UTF mode. From a
// start inside a character rx finds what it finds from that character's end (PCRE2 reads
// the rest of the character as invalid there, so it is no reference). Under UCP the word
// classes of both are Unicode, and agree on the letters of these haystacks.
TEST(RegexAgainstPcre2, NoEmptyMatchSplitsACharacter) {
  const std::vector<std::string> extra = {"\\b", "\\B", "\\B\\w*", "(?:\\W|^)", "\\W*", "(?:\\b|é)", ""};
  std::vector<std::string> patterns = kPatterns;
  patterns.insert(patterns.end(), extra.begin(), extra.end());
  std::vector<RegexConfig> configs = testing::every_strategy_config();
  for (auto& c : configs) c.utf8_empty = true;
  int compared = 0;
  for (const auto& pattern : patterns) {
    if (pattern.find('$') != std::string::npos || pattern.find("(?m)") != std::string::npos) continue;
    int err;
    PCRE2_SIZE off;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                     PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF, &err, &off, nullptr);
    ASSERT_NE(code, nullptr) << pattern;
    pcre2_match_data* md = pcre2_match_data_create_from_pattern(code, nullptr);
    for (const auto& config : configs) {
      PatternOptions options;
      options.regex = config;
      auto re = compile_pattern(pattern, options);
      ASSERT_TRUE(re) << pattern;
      for (const auto& hay : kHaystacks) {
        if (!is_valid_utf8(hay)) continue;
        // Under UCP PCRE2's POSIX classes are Unicode too; rx's stay ASCII.
        if (pattern.find("[[:") != std::string::npos && !ascii_only(hay)) continue;
        for (size_t start = 0; start <= hay.size(); ++start) {
          size_t from = start;
          while (splits_utf8(hay, from)) ++from;
          int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(hay.data()), hay.size(), from, 0, md, nullptr);
          std::optional<Match> want;
          if (rc >= 0) {
            PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md);
            want = Match{ov[0], ov[1], 0};
          }
          ++compared;
          const Input in(hay, start, hay.size());
          const std::string where =
              "pattern " + pattern + " haystack " + ::testing::PrintToString(hay) + " from " + std::to_string(start);
          ASSERT_EQ(re->find(in), want) << where;
          ASSERT_EQ(re->find_end(in), want ? std::optional<size_t>(want->end) : std::nullopt) << where;
          ASSERT_EQ(re->is_match(in), want.has_value()) << where;
          Captures caps = re->new_captures();
          ASSERT_EQ(re->captures(in, caps), want.has_value()) << where;
          if (want) {
            ASSERT_EQ(caps.get(0), want) << where;
          }
        }
      }
    }
    pcre2_match_data_free(md);
    pcre2_code_free(code);
  }
  EXPECT_GT(compared, 10000);
}

// Invalid bytes are characters of their own: empty matches fall around each of them, and
// an anchored search that would start inside a character finds nothing there.
TEST(RegexStrategies, EmptyMatchesBetweenCharacters) {
  struct Case {
    const char* pattern;
    std::string hay;
    std::vector<size_t> empties;  // positions of every empty match, iterated
  } cases[] = {
      {"", "a\xc3\xa9" "b", {0, 1, 3, 4}},
      {"", "\xe2\x98\x83", {0, 3}},
      {"", "\xe2\x98", {0, 1, 2}},           // cut off: two invalid bytes
      {"", "\xa9\xc3", {0, 1, 2}},           // a stray continuation byte, a lone lead
      {"", "\xf4\x90\x80\x80", {0, 1, 2, 3, 4}},  // beyond U+10FFFF: invalid
      {"", "\xed\xa0\x80", {0, 1, 2, 3}},    // a surrogate: invalid
      {"\\B", "\xc3\xa9\xc3\xa9 ", {2, 5}},
      {"x*", "\xc3\xa9x", {0, 3}},
  };
  for (RegexConfig config : testing::every_strategy_config()) {
    config.utf8_empty = true;
    PatternOptions options;
    options.regex = config;
    for (const auto& c : cases) {
      auto re = compile_pattern(c.pattern, options);
      ASSERT_TRUE(re) << c.pattern;
      std::vector<size_t> got;
      for (size_t pos = 0; pos <= c.hay.size();) {
        auto m = re->find(Input(c.hay, pos, c.hay.size()));
        if (!m) break;
        if (m->start == m->end) got.push_back(m->start);
        pos = m->end > m->start ? m->end : m->end + 1;
      }
      EXPECT_EQ(got, c.empties) << c.pattern << " on " << ::testing::PrintToString(c.hay);
    }
    auto re = compile_pattern("", options);
    ASSERT_TRUE(re);
    EXPECT_EQ(re->find(Input("\xc3\xa9", 1, 2).set_anchored(true)), std::nullopt);
    EXPECT_EQ(re->find(Input("\xc3\xa9", 2, 2).set_anchored(true)), (Match{2, 2, 0}));
    // Off, empty matches fall between any two bytes.
    config.utf8_empty = false;
    options.regex = config;
    auto bytes = compile_pattern("", options);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->find(Input("\xc3\xa9", 1, 2)), (Match{1, 1, 0}));
  }
}

TEST(RegexStrategies, AgreeOnEveryHaystackIncludingInvalidUtf8) {
  PatternOptions slow;
  slow.regex.use_dfa = false;
  slow.regex.use_backtrack = false;
  slow.regex.use_prefilter = false;
  PatternOptions no_dfa;
  no_dfa.regex.use_dfa = false;
  std::vector<std::string> patterns = kPatterns;
  patterns.insert(patterns.end(), kRxOnlyPatterns.begin(), kRxOnlyPatterns.end());
  for (const auto& pattern : patterns) {
    auto fast = compile_pattern(pattern);
    auto reference = compile_pattern(pattern, slow);
    auto middle = compile_pattern(pattern, no_dfa);
    ASSERT_TRUE(fast && reference && middle) << pattern;
    for (const auto& hay : kHaystacks) {
      for (size_t start = 0; start <= hay.size(); ++start) {
        for (size_t end = start; end <= hay.size(); ++end) {
          Input in(hay, start, end);
          auto want = reference->find(in);
          ASSERT_EQ(fast->find(in), want) << pattern << " on " << ::testing::PrintToString(hay) << " " << start << ".." << end;
          ASSERT_EQ(middle->find(in), want) << pattern;
          ASSERT_EQ(fast->find_end(in), want ? std::optional<size_t>(want->end) : std::nullopt) << pattern;
          ASSERT_EQ(fast->is_match(in), want.has_value()) << pattern;
          if (want) {
            ASSERT_EQ(fast->start_of(in, want->end), want->start) << pattern << " start of";
          }
          in.anchored = true;
          ASSERT_EQ(fast->find(in), reference->find(in)) << pattern << " anchored";
        }
      }
    }
  }
}

}  // namespace
}  // namespace rx

namespace rx {
namespace {

// Iterating over every match of longer haystacks: runs of one class (whose starts are found
// without the reverse DFA), literal sets, and pieces of UTF-8 cut off or invalid.
TEST(RegexStrategies, EveryMatchAgreesOnRandomHaystacks) {
  PatternOptions slow;
  slow.regex.use_dfa = false;
  slow.regex.use_backtrack = false;
  slow.regex.use_prefilter = false;
  const std::vector<std::string> patterns = {
      "\\w+", "\\w{3,}", "(\\w+)", "[a-c]+", "[^a ]*", "a+", "(?-u:[a\\x80-\\xff])+", "(?s:.)+", "\\pL+",
      "x*", "\\W+", "[é]+", "malloc|calloc|realloc", "ab|ba|cc", "(x+x+)+y", "a\\w*y|b+y", "(?:é|c)z",
  };
  const std::vector<std::string> pieces = {"a", "b", "c", " ", "x", "_", "\n", "é", "\xc3", "\xa9", "\xff", "☃", "\xe2\x98",
                                           "malloc", "realloc", "cal", "y", "z"};
  std::mt19937 rng(17);
  for (const auto& pattern : patterns) {
    auto fast = compile_pattern(pattern);
    auto reference = compile_pattern(pattern, slow);
    ASSERT_TRUE(fast && reference) << pattern;
    for (int round = 0; round < 200; ++round) {
      std::string hay;
      for (size_t n = rng() % 60; n > 0; --n) hay += pieces[rng() % pieces.size()];
      for (size_t pos = rng() % (hay.size() + 1); pos <= hay.size();) {
        Input in(hay, pos, hay.size());
        auto want = reference->find(in);
        ASSERT_EQ(fast->find(in), want) << pattern << " on " << ::testing::PrintToString(hay) << " from " << pos;
        if (!want) break;
        ASSERT_EQ(fast->start_of(in, want->end), want->start) << pattern << " on " << ::testing::PrintToString(hay);
        pos = want->end > want->start ? want->end : want->end + 1;
      }
    }
  }
}

}  // namespace
}  // namespace rx

// The compiled regex: one strategy over the prefilter, lazy DFAs, backtracker and PikeVM,
// with the three searches the matchers use and a pool of per-thread search caches.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rx {

class Hir;
struct LiteralPlan;
struct Program;
class CachePool;

// What one search looks at. Look-behind assertions see the bytes before `start` and
// look-ahead assertions see the bytes up to the end of the haystack, not of the span.
struct Input {
  std::string_view haystack;
  size_t start = 0;
  size_t end = 0;
  bool anchored = false;  // a match must begin at `start`
  bool earliest = false;  // stop at the first match state met: for is-there-a-match questions

  explicit Input(std::string_view h) : haystack(h), end(h.size()) {}
  Input(std::string_view h, size_t s, size_t e) : haystack(h), start(s), end(e) {}
  Input& span(size_t s, size_t e) { start = s; end = e; return *this; }
  Input& set_anchored(bool yes) { anchored = yes; return *this; }
  Input& set_earliest(bool yes) { earliest = yes; return *this; }
};

struct Match {
  size_t start = 0;
  size_t end = 0;
  uint32_t pattern = 0;
  bool operator==(const Match&) const = default;
};

// A match end, and its start when the search that found the end had it.
struct EndHit {
  size_t end;
  std::optional<size_t> start;
};

// The settings of one compile. The engine has no one-pass or fully built DFA, so there
// are no limits for those.
struct RegexConfig {
  // Bound on the compiled program's heap size.
  uint64_t size_limit = 10u << 20;
  // Bound on each lazy DFA's cache of states.
  uint64_t dfa_size_limit = 2u << 20;
  // The byte that line anchors of the tree stop at.
  uint8_t line_terminator = '\n';
  // No empty match lies strictly inside a valid UTF-8 encoded character of the haystack,
  // so that every search sees a text of characters as it is; off, empty matches may fall
  // between any two bytes.
  bool utf8_empty = false;
  // Debug and test aids: turn strategies off to check the rest.
  bool use_dfa = true;
  bool use_prefilter = true;
  bool use_backtrack = true;
};

struct CompileError {
  enum class Kind { SizeLimit, TooBig };
  Kind kind = Kind::SizeLimit;
  uint64_t limit = 0;   // the limit that was exceeded
  std::string message;  // a sentence for logs; the matcher writes its own for users

  static CompileError size_limit(uint64_t limit) {
    return CompileError{Kind::SizeLimit, limit, "compiled regex exceeds size limit of " + std::to_string(limit)};
  }
};

// Capture slots of one search: group i spans slots 2i and 2i+1.
class Captures {
 public:
  static constexpr size_t kNone = static_cast<size_t>(-1);
  Captures() = default;
  explicit Captures(size_t groups) : slots_(2 * groups, kNone) {}

  size_t group_count() const { return slots_.size() / 2; }
  bool matched() const { return pattern_.has_value(); }
  std::optional<uint32_t> pattern() const { return pattern_; }
  std::optional<Match> get(size_t group) const {
    if (!pattern_ || 2 * group + 1 >= slots_.size()) return std::nullopt;
    size_t s = slots_[2 * group], e = slots_[2 * group + 1];
    if (s == kNone || e == kNone) return std::nullopt;
    return Match{s, e, *pattern_};
  }
  std::vector<size_t>& slots() { return slots_; }
  const std::vector<size_t>& slots() const { return slots_; }
  void set_pattern(std::optional<uint32_t> p) { pattern_ = p; }
  void clear() {
    for (auto& s : slots_) s = kNone;
    pattern_.reset();
  }

 private:
  std::vector<size_t> slots_;
  std::optional<uint32_t> pattern_;
};

class Regex {
 public:
  static std::expected<Regex, CompileError> compile(const Hir& tree, const RegexConfig& config = {});
  // The regex of a tree that plans as `plan` (with no groups), compiled from the plan alone.
  static std::expected<Regex, CompileError> compile_literals(const LiteralPlan& plan, const RegexConfig& config = {});

  // A copy shares the compiled program and starts with an empty cache pool.
  Regex(const Regex& other);
  Regex& operator=(const Regex& other);
  Regex(Regex&&) noexcept;
  Regex& operator=(Regex&&) noexcept;
  ~Regex();
  Regex clone() const { return Regex(*this); }

  // The leftmost-first match: start and end.
  std::optional<Match> find(const Input& input) const;
  // Only the end of the leftmost-first match (or, with `earliest`, of some match).
  std::optional<size_t> find_end(const Input& input) const;
  // The same end, with the match's start where the search that found the end knew it.
  std::optional<EndHit> find_end_hit(const Input& input) const;
  bool is_match(const Input& input) const;
  // The start of the match that find would give, given its end as find_end gave it.
  size_t start_of(const Input& input, size_t end) const;
  // The leftmost-first match with every group's span; false when nothing matched.
  bool captures(const Input& input, Captures& caps) const;
  Captures new_captures() const { return Captures(group_count()); }

  // Groups including group 0, the whole match.
  size_t group_count() const;
  std::optional<size_t> group_index(std::string_view name) const;
  // Empty for an unnamed group or an index out of range.
  std::string_view group_name(size_t index) const;
  // Whether some match may be empty.
  bool can_match_empty() const;
  // Whether searches skip ahead with a prefilter of their own.
  bool is_accelerated() const;
  // The expected share of haystack positions where that prefilter stops (1 without one),
  // for a caller weighing a prefilter of its own against it.
  double prefilter_frequency() const;
  // Short description of the chosen strategy, for logs and tests.
  std::string_view strategy_name() const;

 private:
  explicit Regex(std::shared_ptr<const Program> program);
  std::shared_ptr<const Program> program_;
  std::unique_ptr<CachePool> pool_;
};

}  // namespace rx

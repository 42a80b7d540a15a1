// Pcre2Matcher: the Matcher on the PCRE2 library, and its capture groups.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "matcher/matcher.h"
#include "pcre2/compiled_code.h"
#include "pcre2/error.h"
#include "pcre2/match_data.h"
#include "pcre2/pcre2_api.h"

namespace quenn_pcre2 {

using quenn_matcher::Match;
using quenn_matcher::MatchResult;

// The groups of one match: a match data block of their own, whose output vector holds one
// pair of offsets per group (both unset for a group that took no part).
class Pcre2CaptureGroups {
 public:
  std::size_t len() const { return pcre2_get_ovector_count(block_->match_data()); }
  std::optional<Match> get(std::size_t i) const {
    if (i >= len()) return std::nullopt;
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(block_->match_data());
    if (ov[2 * i] == PCRE2_UNSET || ov[2 * i + 1] == PCRE2_UNSET) return std::nullopt;
    return Match(ov[2 * i], ov[2 * i + 1]);
  }

 private:
  friend class Pcre2Matcher;
  explicit Pcre2CaptureGroups(std::unique_ptr<MatchDataBlock> block) : block_(std::move(block)) {}
  std::unique_ptr<MatchDataBlock> block_;
};

// Built by Pcre2MatcherBuilder. Copying clones: the copy shares the compiled code and the
// group names and starts with an empty pool of match data blocks. Declares no line
// terminator and no never-matching bytes, so searchers use their line-by-line path.
class Pcre2Matcher : public quenn_matcher::MatcherBase<Pcre2Matcher, Error> {
 public:
  using Captures = Pcre2CaptureGroups;

  Pcre2Matcher(const Pcre2Matcher& other);
  Pcre2Matcher& operator=(const Pcre2Matcher& other);
  Pcre2Matcher(Pcre2Matcher&&) noexcept = default;
  Pcre2Matcher& operator=(Pcre2Matcher&&) noexcept = default;
  ~Pcre2Matcher() = default;

  MatchResult<std::optional<Match>, Error> find_from(std::string_view haystack,
                                                     std::uint64_t start) const;
  MatchResult<Captures, Error> new_capture_groups() const;
  MatchResult<bool, Error> captures_from(std::string_view haystack, std::uint64_t start,
                                         Captures& groups) const;
  std::optional<std::size_t> group_index(std::string_view name) const;

  // The final pattern text that was compiled.
  const std::string& pattern() const { return shared_->pattern; }
  bool jit_compiled() const { return shared_->code.jit_compiled; }
  std::uint64_t max_jit_stack_size() const { return shared_->max_jit_stack_size; }
  // One entry per group, group 0 first; absent for an unnamed group.
  const std::vector<std::optional<std::string>>& capture_names() const {
    return shared_->capture_names;
  }
  // The compile options passed to PCRE2, and whether the newline convention is ANYCRLF.
  std::uint32_t compile_options() const { return shared_->options; }
  bool crlf() const { return shared_->crlf; }
  // Match data blocks this clone's pool has made.
  std::size_t pooled_blocks_created() const { return pool_->blocks_created(); }

 private:
  friend class Pcre2MatcherBuilder;
  struct Shared {
    std::string pattern;
    CompiledCode code;
    std::uint32_t options = 0;
    bool crlf = false;
    std::uint64_t max_jit_stack_size = 0;
    std::vector<std::optional<std::string>> capture_names;
    std::map<std::string, std::size_t, std::less<>> name_to_index;
  };
  explicit Pcre2Matcher(std::shared_ptr<const Shared> shared);
  int run(std::string_view haystack, std::uint64_t start, const MatchDataBlock& block) const;

  std::shared_ptr<const Shared> shared_;
  std::unique_ptr<MatchDataPool> pool_;
};

static_assert(quenn_matcher::Matcher<Pcre2Matcher>);

}  // namespace quenn_pcre2

// Pcre2Matcher's searches.
#include "pcre2/pcre2_matcher.h"

#include "base/fatal.h"
#include "base/utf8.h"

namespace quenn_pcre2 {

Pcre2Matcher::Pcre2Matcher(std::shared_ptr<const Shared> shared)
    : shared_(std::move(shared)),
      pool_(std::make_unique<MatchDataPool>(shared_->code.code.get(), shared_->code.jit_compiled,
                                            shared_->max_jit_stack_size)) {}

Pcre2Matcher::Pcre2Matcher(const Pcre2Matcher& other) : Pcre2Matcher(other.shared_) {}

Pcre2Matcher& Pcre2Matcher::operator=(const Pcre2Matcher& other) {
  if (this != &other) *this = Pcre2Matcher(other);
  return *this;
}

namespace {

// The first character boundary at or after `start`: when `start` falls inside a valid
// multi-byte character, the offset just past it. In UTF mode PCRE2 accepts such an
// offset, but its JIT then reports an empty match inside the character and its
// interpreter misjudges look-behind there; the default iteration produces such offsets
// after every empty match.
std::uint64_t char_boundary_from(std::string_view haystack, std::uint64_t start) {
  if (start >= haystack.size() || (static_cast<unsigned char>(haystack[start]) & 0xC0) != 0x80)
    return start;
  std::uint64_t lowest = start >= 3 ? start - 3 : 0;
  for (std::uint64_t p = start; p-- > lowest;) {
    unsigned char c = static_cast<unsigned char>(haystack[p]);
    if ((c & 0xC0) == 0x80) continue;
    base::Utf8Decoded d = base::decode_utf8(haystack.substr(p));
    if (d.valid() && p + d.len > start) return p + d.len;
    return start;
  }
  return start;
}

}  // namespace

int Pcre2Matcher::run(std::string_view haystack, std::uint64_t start,
                      const MatchDataBlock& block) const {
  VLK_ASSERT(start <= haystack.size(), "PCRE2 search start is beyond the haystack");
  if (shared_->options & PCRE2_UTF) start = char_boundary_from(haystack, start);
  // PCRE2 wants a valid address even for an empty subject.
  static const char kEmpty[1] = {0};
  const char* subject = haystack.empty() ? kEmpty : haystack.data();
  int rc = pcre2_match(shared_->code.code.get(), reinterpret_cast<PCRE2_SPTR>(subject),
                       haystack.size(), start, 0, block.match_data(), block.match_context());
  VLK_ASSERT(rc != 0, "PCRE2 output vector too small for the pattern's groups");
  return rc;
}

MatchResult<std::optional<Match>, Error> Pcre2Matcher::find_from(std::string_view haystack,
                                                                 std::uint64_t start) const {
  MatchDataPool::Lease lease = pool_->take();
  int rc = run(haystack, start, lease.block());
  if (rc == PCRE2_ERROR_NOMATCH) return std::optional<Match>();
  if (rc < 0) return std::unexpected(Error::matching(rc));
  const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(lease.block().match_data());
  return std::optional<Match>(Match(ov[0], ov[1]));
}

MatchResult<Pcre2CaptureGroups, Error> Pcre2Matcher::new_capture_groups() const {
  return Pcre2CaptureGroups(std::make_unique<MatchDataBlock>(
      shared_->code.code.get(), shared_->code.jit_compiled, shared_->max_jit_stack_size));
}

MatchResult<bool, Error> Pcre2Matcher::captures_from(std::string_view haystack,
                                                     std::uint64_t start,
                                                     Pcre2CaptureGroups& groups) const {
  int rc = run(haystack, start, *groups.block_);
  if (rc == PCRE2_ERROR_NOMATCH) return false;
  if (rc < 0) return std::unexpected(Error::matching(rc));
  return true;
}

std::optional<std::size_t> Pcre2Matcher::group_index(std::string_view name) const {
  auto it = shared_->name_to_index.find(name);
  if (it == shared_->name_to_index.end()) return std::nullopt;
  return it->second;
}

}  // namespace quenn_pcre2

// The Matcher interface: the compile-time contract between a compiled set of patterns and
// the code that searches and prints with it, and MatcherBase, which supplies the default
// operations.
//
// The searcher, the printers and the search runner are templates over a type that models
// `Matcher`; every call is a direct (usually inlined) call, never one through a table of
// operations.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "base/error.h"
#include "base/fatal.h"
#include "matcher/byte_mask.h"
#include "matcher/capture_groups.h"
#include "matcher/line_probe.h"
#include "matcher/line_terminator.h"
#include "matcher/match.h"
#include "matcher/match_result.h"
#include "matcher/no_error.h"

namespace quenn_matcher {

// A matcher's error: displayable. NoError (infallible matchers) and quenn_pcre2::Error
// are the two in use.
template <class E>
concept MatcherError = requires(const E& e) {
  { e.display() } -> std::convertible_to<std::string>;
};

// The error as the searcher and printers pass it on: an I/O error of kind "other" whose
// text is the error's display text. For NoError this is the fatal no_error_bug.
template <MatcherError E>
base::Error to_io_error(const E& e) {
  return base::Error::msg(std::string(e.display()));
}

// The end of a match, and its start when the search knew it.
struct MatchEnd {
  std::uint64_t end = 0;
  std::optional<std::uint64_t> start;
};

namespace detail {
struct MatchVisitorArchetype {
  bool operator()(const Match&) const { return true; }
};
template <class G>
struct CaptureVisitorArchetype {
  bool operator()(const G&) const { return true; }
};
}  // namespace detail

// The contract. M is a value type; copying it is cloning (cheap: the compiled pattern is
// shared, the clone gets its own empty scratch), one clone per worker thread. All
// operations take the matcher read-only. Haystacks are bytes (no encoding is assumed);
// offsets are unsigned 64-bit positions in them. E below is M::Error; every fallible
// operation returns MatchResult<T, E>, which costs nothing when E is NoError.
//
// Members (MatcherBase<M, E> provides the ones marked default):
//
// find_from(haystack, start) -> MatchResult<std::optional<Match>, E>
//     The first match that starts at or after `start`. The whole haystack stays visible
//     to anchors and look-around, so a match at `start` may depend on bytes before it (a
//     word boundary, ^ after a newline). start == haystack.size() searches the empty
//     remainder (it may still give an empty match there); start > haystack.size() is
//     outside the contract and fatal.
// find_end_from(haystack, start, bound) -> MatchResult<std::optional<MatchEnd>, E>  [default]
//     The end of the match find_from would give, with its start unless the matcher can
//     tell the end alone more cheaply; it leaves the start out only for a match that is
//     not empty and ends at or before `bound`. Default: find_from.
// has_match(line) -> MatchResult<bool, E>                          [default]
//     Whether the line (its terminator cut off) holds a match anywhere. Default:
//     find_from(line, 0) found one; an adapter may answer without computing the start.
// each_match_in(haystack, start, visitor) -> MatchResult<void, E>   [default]
//     Calls visitor(Match) -> bool with every match from `start` on, in order, until it
//     returns false. After an empty match the search goes on one byte further, and an
//     empty match directly at the end of the previously visited match is skipped. The
//     first error of find_from ends the iteration and is returned.
// new_capture_groups() -> MatchResult<M::Captures, E>
//     Fresh groups sized for the pattern. The caller keeps and reuses them.
// captures_from(haystack, start, groups) -> MatchResult<bool, E>
//     As find_from, filling `groups`; true when a match was found (group 0 then holds it).
// each_capture_match_in(haystack, start, groups, visitor) -> MatchResult<void, E>  [default]
//     As each_match_in with captures_from; visitor(const M::Captures&) -> bool.
// group_index(name) -> std::optional<std::size_t>
//     The number of the capture group with that name, absent when none has it.
// line_terminator() -> std::optional<LineTerminator>               [default: absent]
//     A terminator that no match can contain, absent when the matcher promises none. The
//     searcher refuses a declared terminator that differs from its own.
// never_matching_bytes() -> std::optional<ByteMask>                [default: absent]
//     Bytes that no match can contain. With the searcher's terminator byte in this set
//     (or a declared line terminator) the searcher may search whole buffers at once.
// fast_line_probe(haystack) -> MatchResult<std::optional<LineProbe>, E>  [default: fatal]
//     Looks through a buffer of many lines for the first place where a line may match;
//     absent when no line can. Only asked when the matcher declares a line terminator or
//     never-matching bytes; a matcher that declares neither need not offer it.
//
// Nested types: M::Error (a MatcherError) and M::Captures (a CaptureGroups).
template <class M>
concept Matcher =
    std::copy_constructible<M> && MatcherError<typename M::Error> &&
    CaptureGroups<typename M::Captures> &&
    requires(const M& m, std::string_view haystack, std::uint64_t start,
             typename M::Captures& groups, std::string_view name) {
      { m.find_from(haystack, start) }
          -> std::same_as<MatchResult<std::optional<Match>, typename M::Error>>;
      { m.find_end_from(haystack, start, start) }
          -> std::same_as<MatchResult<std::optional<MatchEnd>, typename M::Error>>;
      { m.has_match(haystack) } -> std::same_as<MatchResult<bool, typename M::Error>>;
      { m.each_match_in(haystack, start, detail::MatchVisitorArchetype{}) }
          -> std::same_as<MatchResult<void, typename M::Error>>;
      { m.new_capture_groups() }
          -> std::same_as<MatchResult<typename M::Captures, typename M::Error>>;
      { m.captures_from(haystack, start, groups) }
          -> std::same_as<MatchResult<bool, typename M::Error>>;
      { m.each_capture_match_in(haystack, start, groups,
                                detail::CaptureVisitorArchetype<typename M::Captures>{}) }
          -> std::same_as<MatchResult<void, typename M::Error>>;
      { m.group_index(name) } -> std::same_as<std::optional<std::size_t>>;
      { m.line_terminator() } -> std::same_as<std::optional<LineTerminator>>;
      { m.never_matching_bytes() } -> std::same_as<std::optional<ByteMask>>;
      { m.fast_line_probe(haystack) }
          -> std::same_as<MatchResult<std::optional<LineProbe>, typename M::Error>>;
    };

// Whether M's operations can fail at all (false for NoError matchers).
template <class M>
inline constexpr bool is_fallible_matcher = !std::is_same_v<typename M::Error, NoError>;

// The default match iteration over any `find` callable (haystack, pos) ->
// MatchResult<std::optional<Match>, E>. Shared by each_match_in and
// each_capture_match_in.
template <class E, class Find, class Visit>
MatchResult<void, E> iterate_matches(std::string_view haystack, std::uint64_t start, Find&& find,
                                     Visit&& visit) {
  std::uint64_t pos = start;
  std::optional<std::uint64_t> last_end;
  while (pos <= haystack.size()) {
    auto found = find(haystack, pos);
    if (!found) return std::unexpected(found.error());
    const std::optional<Match>& m = *found;
    if (!m) return {};
    if (m->is_empty()) {
      pos = m->end() + 1;
      // An empty match directly after the previous visited match is never visited.
      if (last_end == m->end()) continue;
    } else {
      pos = m->end();
    }
    last_end = m->end();
    if (!visit(*m)) return {};
  }
  return {};
}

// CRTP base with the default operations. A matcher derives from
// MatcherBase<Self, ErrorType>, defines `Captures` and the required operations, and may
// hide any default with its own member of the same name.
template <class Derived, class E>
class MatcherBase {
 public:
  using Error = E;

  MatchResult<std::optional<MatchEnd>, E> find_end_from(std::string_view haystack, std::uint64_t start,
                                                       std::uint64_t) const {
    auto found = self().find_from(haystack, start);
    if (!found) return std::unexpected(found.error());
    if (!*found) return std::optional<MatchEnd>();
    return std::optional<MatchEnd>(MatchEnd{(*found)->end(), (*found)->start()});
  }

  MatchResult<bool, E> has_match(std::string_view line) const {
    auto found = self().find_from(line, 0);
    if (!found) return std::unexpected(found.error());
    return found->has_value();
  }

  template <class Visit>
  MatchResult<void, E> each_match_in(std::string_view haystack, std::uint64_t start,
                                     Visit&& visit) const {
    return iterate_matches<E>(
        haystack, start,
        [this](std::string_view h, std::uint64_t at) { return self().find_from(h, at); },
        [&visit](const Match& m) -> bool { return visit(m); });
  }

  template <class Groups, class Visit>
  MatchResult<void, E> each_capture_match_in(std::string_view haystack, std::uint64_t start,
                                             Groups& groups, Visit&& visit) const {
    return iterate_matches<E>(
        haystack, start,
        [this, &groups](std::string_view h,
                        std::uint64_t at) -> MatchResult<std::optional<Match>, E> {
          auto found = self().captures_from(h, at, groups);
          if (!found) return std::unexpected(found.error());
          if (!*found) return std::optional<Match>();
          std::optional<Match> whole = groups.get(0);
          VLK_ASSERT(whole.has_value(), "group 0 is absent after a successful captures_from");
          return whole;
        },
        [&visit, &groups](const Match&) -> bool { return visit(std::as_const(groups)); });
  }

  std::optional<LineTerminator> line_terminator() const { return std::nullopt; }
  std::optional<ByteMask> never_matching_bytes() const { return std::nullopt; }

  MatchResult<std::optional<LineProbe>, E> fast_line_probe(std::string_view) const {
    base::fatal("fast_line_probe called on a matcher that declares no line terminator and no "
                "never-matching bytes");
  }

 protected:
  MatcherBase() = default;
  ~MatcherBase() = default;
  MatcherBase(const MatcherBase&) = default;
  MatcherBase& operator=(const MatcherBase&) = default;

 private:
  const Derived& self() const { return static_cast<const Derived&>(*this); }
};

}  // namespace quenn_matcher

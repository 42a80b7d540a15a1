// Last-component globs: which globs look only there, and the plain ones matched by byte
// tests.
#include "globset/name_pattern.h"

#include <algorithm>

#include "base/utf8.h"

namespace globset {

namespace {

using Kind = Token::Kind;

// Whether no text that `t` matches holds a "/".
bool never_matches_slash(const Token& t, bool literal_separator) {
  // Kinds not listed fall to the default and count as able to match "/", so a wrong guess here
  // only leaves a glob to its expression. "?" and "*" depend on the option: with literal_separator
  // they stop at "/".
  switch (t.kind) {
    case Kind::Literal: return t.ch != U'/';
    case Kind::Any:
    case Kind::ZeroOrMore: return literal_separator;
    case Kind::Class:
      // A negated class accepts whatever it does not list, normally "/" too; it is refused without
      // reading its ranges.
      if (t.negated) return false;
      // Ranges are tested by their ends, so "[.-0]" is caught although no "/" is written in it:
      // "/" lies between "." and "0".
      return std::none_of(t.ranges.begin(), t.ranges.end(),
                          [](const auto& r) { return r.first <= U'/' && U'/' <= r.second; });
    case Kind::Alternates:
      return std::all_of(t.alternates.begin(), t.alternates.end(), [&](const Tokens& branch) {
        return std::all_of(branch.begin(), branch.end(),
                           [&](const Token& x) { return never_matches_slash(x, literal_separator); });
      });
    default: return false;
  }
}

}  // namespace

bool matches_last_component_only(const Glob& glob) {
  const Tokens& t = glob.tokens();
  if (t.size() < 2 || t[0].kind != Kind::RecursivePrefix) return false;
  return std::all_of(t.begin() + 1, t.end(), [&](const Token& x) {
    return never_matches_slash(x, glob.opts().literal_separator);
  });
}

std::optional<NamePattern> NamePattern::of(const Glob& glob) {
  // Units hold the exact bytes of the glob, with no case folding, so a case-insensitive glob is
  // turned away.
  if (glob.opts().case_insensitive || !matches_last_component_only(glob)) return std::nullopt;
  return of_name(std::span<const Token>(glob.tokens()).subspan(1));
}

std::optional<UnderDirectory> under_directory(const Glob& glob) {
  // The name check below passes `true` for the separator option, which holds only because globs
  // without it leave here.
  if (glob.opts().case_insensitive || !glob.opts().literal_separator) return std::nullopt;
  const Tokens& t = glob.tokens();
  std::size_t i = 0;
  std::string dir;
  for (; i < t.size() && t[i].is_literal(); ++i) base::append_utf8(dir, t[i].ch);
  if (dir.empty() || i == t.size() || t[i].kind != Kind::RecursiveZeroOrMore) return std::nullopt;
  const auto name = std::span<const Token>(t).subspan(i + 1);
  if (!std::all_of(name.begin(), name.end(), [](const Token& x) { return never_matches_slash(x, true); }))
    return std::nullopt;
  // Tokens that cannot match "/" may still have no byte form, such as "{a,b}" or a class with "é".
  auto p = NamePattern::of_name(name);
  if (!p) return std::nullopt;
  return UnderDirectory{std::move(dir), std::move(*p)};
}

std::optional<NamePattern> NamePattern::of_name(std::span<const Token> name) {
  NamePattern p;
  // Units since the last star; they become the head at the first star, a middle piece at
  // each later one, and the tail at the end.
  std::vector<Unit> run;
  auto close_run = [&] {
    if (!p.star) {
      // The head is stored even when empty: in "*.o" the first star closes an empty run, and ".o"
      // becomes the tail.
      p.head = std::move(run);
    } else if (!run.empty()) {
      Piece piece;
      for (const Unit& u : run) {
        int count = 0, byte = 0;
        for (int b = 0; b < 256 && count < 2; ++b)
          if (u.has(static_cast<uint8_t>(b))) ++count, byte = b;
        // The literal head ends at the first unit that accepts more than one byte: ".c.[012]"
        // gives ".c." with four units in all.
        if (count != 1) break;
        piece.literal_head += static_cast<char>(byte);
      }
      piece.units = std::move(run);
      p.middle.push_back(std::move(piece));
    }
    // A moved-from vector has an unspecified value, so it is emptied before the next run is
    // gathered.
    run.clear();
  };
  for (auto it = name.begin(); it != name.end(); ++it) {
    switch (it->kind) {
      case Kind::ZeroOrMore:
        close_run();
        // Set only after close_run, which reads `star` to tell the head from a middle piece.
        p.star = true;
        break;
      case Kind::Literal: {
        std::string bytes;
        base::append_utf8(bytes, it->ch);
        for (unsigned char b : bytes) run.emplace_back().add(b);
        break;
      }
      case Kind::Any: {
        // "[^/]" of the byte expression: any one byte but "/", and a component has none.
        run.push_back(Unit::every_byte());
        break;
      }
      case Kind::Class: {
        // Not negated (never_matches_slash); ASCII ranges only, whose bytes are the
        // characters themselves.
        Unit& u = run.emplace_back();
        for (const auto& [first, last] : it->ranges) {
          // With `last` below 0x80 the cast to a byte in the loop below loses nothing.
          if (last >= 0x80) return std::nullopt;
          for (char32_t c = first; c <= last; ++c) u.add(static_cast<uint8_t>(c));
        }
        break;
      }
      default: return std::nullopt;
    }
  }
  if (p.star)
    p.tail = std::move(run);
  else
    p.head = std::move(run);
  const Unit any = Unit::every_byte();
  p.first_ = p.head.empty() ? any : p.head.front();
  p.last_ = !p.tail.empty() ? p.tail.back() : !p.star && !p.head.empty() ? p.head.back() : any;
  // For "*.c.[012]*.*" this is 0 + 0, then 4 and 1 for the two middle pieces: 5.
  p.min_len_ = p.head.size() + p.tail.size();
  for (const Piece& piece : p.middle) p.min_len_ += piece.units.size();
  return p;
}

// `bytes` must be at least as long as `units`. Bytes past that length are ignored, which lets
// matches_all pass the whole name to test the head.
bool NamePattern::units_match(const std::vector<Unit>& units, std::string_view bytes) {
  // From the back: a tail's last bytes (an extension) tell most names apart soonest.
  for (std::size_t i = units.size(); i-- > 0;)
    if (!units[i].has(static_cast<uint8_t>(bytes[i]))) return false;
  return true;
}

std::size_t NamePattern::Piece::find_in(std::string_view bytes) const {
  const std::size_t n = literal_head.size();
  for (std::size_t at = 0; at + units.size() <= bytes.size(); ++at) {
    if (n != 0) {
      // Jumps to the next literal occurrence, which may lie too near the end for the remaining
      // units. A failed test resumes one byte later, so overlapping occurrences are tried too.
      at = bytes.find(literal_head, at);
      if (at == std::string_view::npos || at + units.size() > bytes.size()) break;
    }
    if (std::equal(units.begin() + n, units.end(), bytes.begin() + at + n,
                   [](const Unit& u, char b) { return u.has(static_cast<uint8_t>(b)); }))
      return at;
  }
  return std::string_view::npos;
}

bool NamePattern::matches_all(std::string_view name) const {
  if (!star) return name.size() == head.size() && units_match(head, name);
  // The length test comes first: it keeps the substr offset from wrapping and stops head and tail
  // from sharing bytes. "ab*ba" refuses "aba" (3 < 4) but takes "abba".
  if (name.size() < head.size() + tail.size() ||
      !units_match(tail, name.substr(name.size() - tail.size())) || !units_match(head, name))
    return false;
  std::string_view between = name.substr(head.size(), name.size() - head.size() - tail.size());
  // The leftmost place of each piece leaves the most room for the next.
  for (const Piece& piece : middle) {
    std::size_t at = piece.find_in(between);
    if (at == std::string_view::npos) return false;
    // Cutting through the end of the piece keeps the next one from reusing its bytes.
    between.remove_prefix(at + piece.units.size());
  }
  return true;
}

}  // namespace globset

// The glob regex adapter on the built-in engine: one program per expression, a tree of
// alternations for sets, and the engine's multi-literal searcher.
#include "globset/regex_adapter.h"

#include <algorithm>

#include "rx/prefilter/literal_searcher.h"
#include "rx/regex.h"
#include "rx/regex_pattern.h"

namespace globset {

struct Regex::Impl {
  rx::Regex re;
  explicit Impl(rx::Regex r) : re(std::move(r)) {}
};

struct MultiLiteral::Impl {
  rx::prefilter::LiteralSearcher searcher;
};

namespace {

rx::PatternOptions byte_options() {
  rx::PatternOptions o;
  o.unicode = false;
  o.dot_matches_new_line = true;
  o.regex.size_limit = 10u << 20;
  o.regex.dfa_size_limit = 10u << 20;
  return o;
}

// Group sizes of a set's tree, largest first. The lazy automaton of an alternation grows
// with the product of its patterns' states and, past about a hundred globs with stars,
// no longer fits its cache and gives way to the much slower simulation; so a set is a row
// of alternations of at most kGroups[0] patterns (the fastest row on real path lists),
// each split further to pin a match down.
constexpr std::size_t kGroups[] = {64, 8, 1};

}  // namespace

std::expected<Regex, std::string> Regex::compile(std::string_view pattern) {
  auto re = rx::compile_pattern(pattern, byte_options());
  if (!re) return std::unexpected(std::move(re.error()));
  Regex r;
  r.impl_ = std::make_shared<const Impl>(std::move(*re));
  return r;
}

bool Regex::is_match(std::string_view haystack) const {
  return impl_->re.is_match(rx::Input(haystack));
}

std::optional<std::pair<std::size_t, std::size_t>> Regex::find_group(std::string_view haystack,
                                                                     unsigned group) const {
  thread_local rx::Captures caps;
  if (!impl_->re.captures(rx::Input(haystack), caps)) return std::nullopt;
  auto m = caps.get(group);
  if (!m) return std::nullopt;
  return std::make_pair(m->start, m->end);
}

namespace {

// The alternation of patterns [b, e), each in its own group so that its flags stay inside.
std::string alternation(const std::vector<std::string>& patterns, std::size_t b, std::size_t e) {
  std::string all;
  for (std::size_t i = b; i < e; ++i) {
    if (i != b) all += '|';
    all += "(?:";
    all += patterns[i];
    all += ')';
  }
  return all;
}

}  // namespace

std::expected<RegexSet, std::string> RegexSet::compile(const std::vector<std::string>& patterns) {
  RegexSet set;
  set.patterns_.reserve(patterns.size());
  for (const std::string& p : patterns) {
    auto r = Regex::compile(p);
    if (!r) return std::unexpected(std::move(r.error()));
    set.patterns_.push_back(std::move(*r));
  }
  auto build = [&](auto& self, std::size_t b, std::size_t e, bool combine) -> Node {
    Node n;
    n.begin = b;
    n.end = e;
    if (e - b <= 1) return n;
    if (combine) {
      // An alternation too large to compile leaves its node to its children.
      if (auto r = Regex::compile(alternation(patterns, b, e))) n.combined = std::move(*r);
    }
    std::size_t step = 1;
    for (std::size_t g : kGroups)
      if (g < e - b) {
        step = g;
        break;
      }
    for (std::size_t c = b; c < e; c += step)
      n.children.push_back(self(self, c, std::min(e, c + step), true));
    return n;
  };
  set.root_ = build(build, 0, patterns.size(), patterns.size() <= kGroups[0]);
  return set;
}

bool RegexSet::any(const Node& node, std::string_view haystack) const {
  if (node.combined) return node.combined->is_match(haystack);
  if (node.children.empty()) return node.end > node.begin && patterns_[node.begin].is_match(haystack);
  for (const Node& c : node.children)
    if (any(c, haystack)) return true;
  return false;
}

void RegexSet::collect(const Node& node, std::string_view haystack,
                       std::vector<std::size_t>& out) const {
  if (node.children.empty()) {
    if (node.end > node.begin && patterns_[node.begin].is_match(haystack)) out.push_back(node.begin);
    return;
  }
  if (node.combined && !node.combined->is_match(haystack)) return;
  for (const Node& c : node.children) collect(c, haystack, out);
}

bool RegexSet::is_match(std::string_view haystack) const { return any(root_, haystack); }

void RegexSet::which_match(std::string_view haystack, std::vector<std::size_t>& out) const {
  collect(root_, haystack, out);
}

MultiLiteral::MultiLiteral(std::vector<std::string> literals) : size_(literals.size()) {
  if (literals.empty()) return;
  auto impl = std::make_shared<Impl>();
  impl->searcher = rx::prefilter::LiteralSearcher(literals);
  impl_ = std::move(impl);
}

void MultiLiteral::each(std::string_view haystack, Callback cb, void* ctx) const {
  impl_->searcher.for_each_overlapping(
      haystack, [&](std::size_t k, std::size_t start, std::size_t end) { cb(ctx, k, start, end); });
}

}  // namespace globset

// Gitignore rule files: line rewriting, file reading and matching.
#include "ignore/gitignore.h"

#include <cerrno>

#include "base/bytes.h"
#include "base/log.h"
#include "base/str_cat.h"
#include "base/utf8.h"
#include "ignore/path_util.h"
#include "platform/file.h"

namespace ignore {

namespace {

// Turns gitignore text into an ordered list of rules and judges paths against it. The builder
// rewrites each line into a glob, then adds the glob to a set and the rule to a list in step, so
// an index the set reports is also an index into the rules. build() compiles the set and hands it
// to a matcher together with the shared rule list. matched() cuts the root off a path before
// match_relative() looks it up. A verdict points into that rule list and must not outlive it.
constexpr std::string_view kLog = "ignore::gitignore";

bool is_unicode_space(int32_t c) {
  return (c >= 0x09 && c <= 0x0d) || c == 0x20 || c == 0x85 || c == 0xa0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200a) || c == 0x2028 || c == 0x2029 || c == 0x202f || c == 0x205f ||
         c == 0x3000;
}

}  // namespace

std::string_view trim_end_unicode_space(std::string_view s) {
  while (!s.empty()) {
    base::Utf8Decoded d = base::decode_last_utf8(s);
    // An undecodable tail ends the trimming, so malformed bytes stay in place.
    if (!d.valid() || !is_unicode_space(d.cp)) break;
    s.remove_suffix(d.len);
  }
  return s;
}

std::string gitignore::Glob::debug() const {
  return base::str_cat(
      "Glob { from: ", from ? base::str_cat("Some(", base::debug_bytes(*from), ")") : "None",
      ", original: ", base::debug_bytes(original), ", actual: ", base::debug_bytes(actual),
      ", is_whitelist: ", is_whitelist, ", is_only_dir: ", is_only_dir, " }");
}

// Default matchers share one static empty Data, so d_ is set from the start and is_empty() can
// follow it unchecked.
GitignoreMatcher::GitignoreMatcher() {
  static const std::shared_ptr<const Data> kEmpty = std::make_shared<const Data>();
  d_ = kEmpty;
}

GitignoreMatcher GitignoreMatcher::empty(std::string_view root) {
  GitignoreMatcher m;
  auto d = std::make_shared<Data>();
  d->root = normalize_root(root);
  m.d_ = std::move(d);
  return m;
}

std::string_view GitignoreMatcher::strip(std::string_view path) const {
  std::string_view p = strip_dot_prefix(path);
  const std::string& root = d_->root;
  // A bare name has no parent and is left whole, even if it equals the root's own name.
  if (root != "." && !parent_path(p).empty()) {
    std::string_view rest;
    if (strip_component_prefix(p, root, &rest)) p = rest;
  }
  return p;
}

GitignoreVerdict GitignoreMatcher::matched(std::string_view path, bool is_dir) const {
  if (is_empty()) return GitignoreVerdict::none();
  return match_relative(strip(path), is_dir);
}

GitignoreVerdict GitignoreMatcher::match_relative(std::string_view path, bool is_dir) const {
  if (is_empty()) return GitignoreVerdict::none();
  // Each thread reuses its own scratch list; matching never nests on one thread.
  thread_local std::vector<std::size_t> hits;
  d_->set.which_match(globset::GlobCandidate(path), hits);
  // Walking back from the highest index lets the later rule win: with "*.log" then "!keep.log",
  // keep.log hits 0 and 1, and rule 1 whitelists it. This needs the hits in ascending order.
  for (std::size_t k = hits.size(); k-- > 0;) {
    const gitignore::Glob& rule = (*d_->rules)[hits[k]];
    // A directory-only rule says nothing about a file, so an earlier hit may still decide.
    if (rule.is_only_dir && !is_dir) continue;
    return rule.is_whitelist ? GitignoreVerdict::whitelist(RuleRef{&rule})
                             : GitignoreVerdict::ignore(RuleRef{&rule});
  }
  return GitignoreVerdict::none();
}

GitignoreMatcherBuilder::GitignoreMatcherBuilder(std::string_view root)
    : root_(normalize_root(root)) {}

std::optional<IgnoreError> GitignoreMatcherBuilder::add_file(const std::string& path) {
  return add_file(path, platform::open_read(path));
}

std::optional<IgnoreError> GitignoreMatcherBuilder::add_file(const std::string& path,
                                                             base::Result<platform::UniqueFd> fd) {
  if (!fd) return IgnoreError::from_base(fd.error()).with_path(path);
  VLK_DEBUG(kLog, "opened gitignore file: ", path);
  PartialErrors errs;
  std::string data;
  char buf[8192];
  std::optional<IgnoreError> read_error;
  for (;;) {
    auto n = platform::read_some(fd->get(), std::span<char>(buf, sizeof buf));
    if (!n) {
      // What was read before the failure is still parsed below; the error is reported last, one
      // line past the final one parsed.
      read_error = IgnoreError::from_base(n.error());
      break;
    }
    if (*n == 0) break;
    data.append(buf, *n);
  }
  std::string_view rest = data;
  uint64_t line_no = 0;
  bool stopped = false;
  while (!rest.empty()) {
    ++line_no;
    std::size_t nl = rest.find('\n');
    std::string_view line = rest.substr(0, nl);
    // Without the npos case, nl + 1 would wrap to 0 and the last line would repeat forever.
    rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!base::is_valid_utf8(line)) {
      errs.push(IgnoreError::io(EILSEQ, "stream did not contain valid UTF-8")
                    .with_path_and_line(path, line_no));
      // Bad UTF-8 ends the file here: earlier rules stay, later lines are dropped, and a read
      // error is no longer reported.
      stopped = true;
      break;
    }
    if (line_no == 1) {
      while (line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3);
    }
    if (auto e = add_line(path, line)) errs.push(e->with_path_and_line(path, line_no));
  }
  if (read_error && !stopped) errs.push(read_error->with_path_and_line(path, line_no + 1));
  return std::move(errs).into_error();
}

std::optional<IgnoreError> GitignoreMatcherBuilder::add_line(std::optional<std::string> from,
                                                             std::string_view line) {
  if (line.empty() || line[0] == '#') return std::nullopt;
  // A line ending in backslash and space keeps that space, since the pattern escapes it.
  if (!(line.size() >= 2 && line.substr(line.size() - 2) == "\\ "))
    line = trim_end_unicode_space(line);
  if (line.empty()) return std::nullopt;
  gitignore::Glob rule;
  rule.from = std::move(from);
  rule.original = std::string(line);
  std::string_view text = line;
  bool anchored = false;
  if (text.substr(0, 2) == "\\!" || text.substr(0, 2) == "\\#") {
    // Dropping the backslash makes the ! or # an ordinary first character, not a negation or a
    // comment.
    text.remove_prefix(1);
  } else {
    if (!text.empty() && text[0] == '!') {
      rule.is_whitelist = true;
      text.remove_prefix(1);
    }
    if (!text.empty() && text[0] == '/') {
      text.remove_prefix(1);
      anchored = true;
    }
  }
  if (!text.empty() && text.back() == '/') {
    rule.is_only_dir = true;
    text.remove_suffix(1);
    // The backslash had escaped the slash just removed; left behind, it would escape nothing.
    if (!text.empty() && text.back() == '\\') text.remove_suffix(1);
  }
  rule.actual = std::string(text);
  if (!anchored && text.find('/') == std::string_view::npos && text != "**")
    rule.actual = "**/" + rule.actual;
  if (rule.actual.size() >= 3 && rule.actual.substr(rule.actual.size() - 3) == "/**")
    rule.actual += "/*";
  globset::GlobOptions opts;
  opts.literal_separator = true;
  opts.backslash_escape = true;
  opts.case_insensitive = case_insensitive_;
  opts.allow_unclosed_class = allow_unclosed_class_;
  auto g = globset::parse_glob(rule.actual, opts);
  // Returning before either container grows keeps set and list indices aligned.
  if (!g) return IgnoreError::glob(rule.original, g.error().kind_text());
  set_.add(std::move(*g));
  // Matchers already built share this list, so it is copied before it changes; appending in place
  // would alter their rules and could move those their verdicts point to.
  if (rules_.use_count() > 1) rules_ = std::make_shared<std::vector<gitignore::Glob>>(*rules_);
  rules_->push_back(std::move(rule));
  return std::nullopt;
}

std::expected<GitignoreMatcher, IgnoreError> GitignoreMatcherBuilder::build() const {
  auto d = std::make_shared<GitignoreMatcher::Data>();
  for (const auto& r : *rules_) (r.is_whitelist ? d->num_whitelists : d->num_ignores)++;
  auto set = set_.build();
  // The set fails as a whole, so no single glob is named.
  if (!set) return std::unexpected(IgnoreError::glob(std::nullopt, set.error().display()));
  d->set = std::move(*set);
  d->root = root_;
  d->rules = rules_;
  GitignoreMatcher m;
  m.d_ = std::move(d);
  return m;
}

}  // namespace ignore

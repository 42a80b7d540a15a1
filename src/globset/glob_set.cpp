// Glob set construction (strategy choice per glob) and matching.
#include "globset/glob_set.h"

#include <algorithm>
#include <tuple>

#include "base/log.h"
#include "base/utf8.h"

namespace globset {

namespace {

// Globs are sorted by their tokens into strategies, and a path is then tested against the whole
// set at once. The builder's add() classifies a glob and keeps its key or form; build() spreads
// those entries over hash tables, literal searchers and compiled expressions, carrying the glob's
// index along. run() goes through these from key look-ups to the combined regex set and hands
// matching indices to a callback. That callback decides whether the walk ends at the first hit, as
// for is_match_candidate, or goes on, as for which_match.
constexpr std::string_view kLog = "globset";

using Kind = Token::Kind;

// Keys are built as UTF-8 because paths are compared as bytes.
void append_char(std::string& out, char32_t c) { base::append_utf8(out, c); }

bool is(const Token& t, Kind k) { return t.kind == k; }

// Caps the list that run() walks linearly; a glob that finds it full goes to the combined set even
// when its ends are known.
constexpr std::size_t kMaxFixedEnds = 32;

// The bytes every match of the case-sensitive `glob` starts with and those it ends with.
std::pair<std::string, std::string> literal_ends(const Glob& glob) {
  std::string head, tail;
  // run() compares the ends byte for byte, which would reject a path differing in case, so no ends
  // are given here.
  if (glob.opts().case_insensitive) return {head, tail};
  const Tokens& t = glob.tokens();
  std::size_t i = 0;
  for (; i < t.size() && t[i].is_literal(); ++i) append_char(head, t[i].ch);
  // Stopping at i keeps a token from counting in both ends: the tokens of "ab?c" give "ab" and
  // "c", and a glob of literals alone gives an empty tail.
  std::size_t j = t.size();
  while (j > i && t[j - 1].is_literal()) --j;
  for (; j < t.size(); ++j) append_char(tail, t[j].ch);
  return {head, tail};
}

}  // namespace

GlobCandidate::GlobCandidate(std::string_view path) : path_(path) {
  std::size_t slash = path_.rfind('/');
  name_at_ = slash == std::string_view::npos ? 0 : slash + 1;
  name_len_ = path_.size() - name_at_;
  // A last component of ".." is no file name, so the basename and extension tables are skipped for
  // it; last_component() still returns it.
  if (path_.substr(name_at_) == "..") name_len_ = 0;
  if (name_len_ != 0) {
    std::string_view name = file_name();
    std::size_t dot = name.rfind('.');
    if (dot != std::string_view::npos) {
      // Offsets count from the start of the path and the extension keeps its dot: "a/b.tar.gz" has
      // its name at 2 and the extension ".gz" at 7, the form of classify()'s keys.
      ext_at_ = name_at_ + dot;
      ext_len_ = name.size() - dot;
    }
  }
}

std::size_t FnvHash::operator()(std::string_view s) const {
  uint64_t h = 0xcbf29ce484222325ULL;
  uint64_t n = s.size();
  for (int i = 0; i < 8; ++i) {
    h ^= (n >> (8 * i)) & 0xff;
    h *= 0x100000001b3ULL;
  }
  // The unsigned type matters: a sign-extended byte such as 0xE9 would also flip the upper bits of
  // the hash.
  for (unsigned char c : s) {
    h ^= c;
    h *= 0x100000001b3ULL;
  }
  return static_cast<std::size_t>(h);
}

// The tests run in order and the first that fits wins, so moving one changes the strategy of globs
// that fit several. A strategy of keys alone must decide the match completely, since no expression
// is kept for it.
Classification classify(const Glob& glob) {
  const Tokens& t = glob.tokens();
  const GlobOptions& o = glob.opts();
  const std::size_t n = t.size();
  // Keys are compared as exact bytes, which cannot ignore case.
  if (o.case_insensitive) return {GlobStrategy::Regex, {}};

  // Basename literal: "**/" then literals other than "/".
  if (n >= 2 && is(t[0], Kind::RecursivePrefix)) {
    std::string key;
    bool ok = true;
    for (std::size_t i = 1; i < n && ok; ++i) {
      if (!t[i].is_literal() || t[i].ch == U'/')
        ok = false;
      else
        append_char(key, t[i].ch);
    }
    if (ok) return {GlobStrategy::BasenameLiteral, key};
  }
  // Whole-path literal.
  if (n >= 1 && std::all_of(t.begin(), t.end(), [](const Token& x) { return x.is_literal(); })) {
    std::string key;
    for (const Token& x : t) append_char(key, x.ch);
    return {GlobStrategy::Literal, key};
  }
  // Extension: "*." or "**/*." then literals other than "." and "/".
  {
    std::size_t s = (n >= 1 && is(t[0], Kind::RecursivePrefix)) ? 1 : 0;
    if (s + 1 < n && is(t[s], Kind::ZeroOrMore) && !(s == 0 && o.literal_separator) &&
        t[s + 1].is_literal(U'.')) {
      std::string key = ".";
      bool ok = true;
      // A second "." could never equal a path's extension, which starts at the last dot:
      // "*.tar.gz" goes on to become the suffix ".tar.gz".
      for (std::size_t i = s + 2; i < n && ok; ++i) {
        if (!t[i].is_literal() || t[i].ch == U'.' || t[i].ch == U'/')
          ok = false;
        else
          append_char(key, t[i].ch);
      }
      if (ok) return {GlobStrategy::Extension, key};
    }
  }
  // Prefix: literals then a trailing "*" (crossing "/") or "/**".
  if (n >= 2) {
    const Token& last = t[n - 1];
    bool star = is(last, Kind::ZeroOrMore) && !o.literal_separator;
    bool rsuf = is(last, Kind::RecursiveSuffix);
    if (star || rsuf) {
      std::string key;
      bool ok = true;
      for (std::size_t i = 0; i + 1 < n && ok; ++i) {
        if (!t[i].is_literal())
          ok = false;
        else
          append_char(key, t[i].ch);
      }
      if (ok) {
        if (rsuf) key += '/';
        return {GlobStrategy::Prefix, key};
      }
    }
  }
  // Suffix: "*" or "**/" then literals.
  {
    std::size_t s = 0;
    std::string key;
    bool whole = false;
    bool ok = true;
    if (n >= 1 && is(t[0], Kind::RecursivePrefix)) {
      s = 1;
      if (n > 1 && t[1].is_literal()) {
        key = "/";
        whole = true;
      }
    }
    if (s < n && is(t[s], Kind::ZeroOrMore)) {
      if (o.literal_separator)
        ok = false;
      else
        ++s;
    }
    for (std::size_t i = s; i < n && ok; ++i) {
      if (!t[i].is_literal())
        ok = false;
      else
        append_char(key, t[i].ch);
    }
    if (ok && !key.empty() && key != "/") {
      Classification c{GlobStrategy::Suffix, key};
      c.also_literal = whole;
      return c;
    }
  }
  // Required extension: the glob ends in ".<literals without '/'>".
  {
    std::string rev_key;
    bool found = false;
    for (std::size_t i = n; i-- > 0;) {
      if (!t[i].is_literal() || t[i].ch == U'/') break;
      std::string c;
      append_char(c, t[i].ch);
      // Whole encoded characters are put in front, so the bytes of a multi-byte one keep their
      // order.
      rev_key.insert(0, c);
      if (t[i].ch == U'.') {
        found = true;
        break;
      }
    }
    if (found) return {GlobStrategy::RequiredExtension, rev_key};
  }
  return {GlobStrategy::Regex, {}};
}

GlobSetBuilder& GlobSetBuilder::add(const Glob& g) {
  Entry e{classify(g), {}};
  if (e.c.strategy == GlobStrategy::RequiredExtension || e.c.strategy == GlobStrategy::Regex) {
    // entries_.size() is the index this glob is about to get, so the texts are stored in ascending
    // order, as build() reads them.
    if (e.c.strategy == GlobStrategy::Regex && base::log_enabled(base::LogLevel::Debug))
      regex_debug_.emplace_back(entries_.size(), g.debug());
    // Byte tests are preferred; the regular expression is kept only when neither form can express
    // the glob.
    if (auto p = NamePattern::of(g)) {
      e.form = std::make_shared<const Form>(std::move(*p));
    } else if (auto u = under_directory(g)) {
      e.form = std::make_shared<const Form>(std::move(*u));
    } else {
      Expression x{g.regex(), {}, {}};
      if (e.c.strategy == GlobStrategy::Regex) std::tie(x.prefix, x.suffix) = literal_ends(g);
      e.form = std::make_shared<const Form>(std::move(x));
    }
  }
  entries_.push_back(std::move(e));
  return *this;
}

std::expected<GlobSet, Error> GlobSetBuilder::build() const {
  GlobSet set;
  set.len_ = entries_.size();
  // The set returned here has no data_, so matching must check is_empty() before run().
  if (entries_.empty()) return set;
  auto d = std::make_shared<GlobSet::Data>();
  std::vector<std::string> prefix_keys, suffix_keys, regex_texts;
  std::size_t literal_count = 0, basename_count = 0, ext_count = 0, regex_count = 0;
  std::vector<std::string> required_keys;
  std::size_t debug_at = 0;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const Classification& c = entries_[i].c;
    const auto& form = entries_[i].form;
    switch (c.strategy) {
      case GlobStrategy::Literal: d->literal[c.key].push_back(i); break;
      case GlobStrategy::BasenameLiteral: d->basename[c.key].push_back(i); break;
      case GlobStrategy::Extension: d->extension[c.key].push_back(i); break;
      case GlobStrategy::Prefix:
        d->prefix.longest = std::max(d->prefix.longest, c.key.size());
        // globs and prefix_keys grow together: the searcher reports a key's position, which run()
        // uses as an index into globs. The suffix case relies on the same pairing.
        d->prefix.globs.push_back(i);
        prefix_keys.push_back(c.key);
        break;
      case GlobStrategy::Suffix:
        // Drops the leading "/": "/a/b" is also entered as the whole path "a/b".
        if (c.also_literal) d->literal[c.key.substr(1)].push_back(i);
        d->suffix.longest = std::max(d->suffix.longest, c.key.size());
        d->suffix.globs.push_back(i);
        suffix_keys.push_back(c.key);
        break;
      case GlobStrategy::RequiredExtension:
      case GlobStrategy::Regex: {
        const bool required = c.strategy == GlobStrategy::RequiredExtension;
        if (required) {
          required_keys.push_back(c.key);
        } else {
          ++regex_count;
          // Globs added while debug messages were off have no stored text, so the index is
          // compared before one is taken.
          if (debug_at < regex_debug_.size() && regex_debug_[debug_at].first == i)
            VLK_DEBUG(kLog, "glob converted to regex: ", regex_debug_[debug_at++].second);
        }
        if (const auto* p = std::get_if<NamePattern>(form.get())) {
          d->name_patterns.push_back(GlobSet::NamedGlob{i, *p, required ? c.key : std::string()});
          break;
        }
        if (const auto* u = std::get_if<UnderDirectory>(form.get())) {
          // The pointer aims at the variant's member but shares ownership of the whole form, which
          // keeps the member alive without a copy.
          d->under_dirs[u->dir].push_back(GlobSet::DirGlob{i, std::shared_ptr<const UnderDirectory>(form, u)});
          break;
        }
        const Expression& x = std::get<Expression>(*form);
        if (required) {
          auto re = Regex::compile(x.regex);
          if (!re) return std::unexpected(Error::regex(x.regex, re.error()));
          d->required[c.key].push_back(GlobSet::ReqExt{i, std::move(*re)});
          break;
        }
        // Many of them are left to the combined set, whose one search beats a long list.
        if ((!x.prefix.empty() || !x.suffix.empty()) && d->fixed_ends.size() < kMaxFixedEnds) {
          auto re = Regex::compile(x.regex);
          if (!re) return std::unexpected(Error::regex(x.regex, re.error()));
          d->fixed_ends.push_back(GlobSet::FixedEndsRegex{i, x.prefix, x.suffix, std::move(*re)});
          break;
        }
        // A hit from the combined set is a position in regex_texts, so both lists must grow
        // together: with globs 4 and 9 left here, hit 1 means glob 9.
        d->regex_globs.push_back(i);
        regex_texts.push_back(x.regex);
        break;
      }
    }
  }
  // These count distinct keys, as globs with the same key share one table entry.
  literal_count = d->literal.size();
  basename_count = d->basename.size();
  ext_count = d->extension.size();
  std::sort(required_keys.begin(), required_keys.end());
  const auto req_count = static_cast<std::size_t>(
      std::unique(required_keys.begin(), required_keys.end()) - required_keys.begin());
  VLK_DEBUG(kLog, "built glob set; ", literal_count, " literals, ", basename_count, " basenames, ",
            ext_count, " extensions, ", prefix_keys.size(), " prefixes, ", suffix_keys.size(),
            " suffixes, ", req_count, " required extensions, ", regex_count, " regexes");
  // The key lists are moved from here on, so their sizes had to be logged before.
  d->prefix.searcher = MultiLiteral(std::move(prefix_keys));
  d->suffix.searcher = MultiLiteral(std::move(suffix_keys));
  if (!regex_texts.empty()) {
    auto rs = RegexSet::compile(regex_texts);
    if (!rs) return std::unexpected(Error::regex(std::nullopt, rs.error()));
    d->regex = std::move(*rs);
  }
  set.data_ = std::move(d);
  return set;
}

// Runs the strategies in order; emit(index) returns true to stop early.
template <class Emit>
bool GlobSet::run(const GlobCandidate& c, Emit&& emit) const {
  // data_ is null for an empty set; callers must have returned already.
  const Data& d = *data_;
  auto emit_all = [&](const std::vector<std::size_t>& v) {
    for (std::size_t i : v)
      if (emit(i)) return true;
    return false;
  };
  auto lookup = [&](const KeyTable<std::vector<std::size_t>>& m, std::string_view key) {
    const std::vector<std::size_t>* globs = m.find(key);
    return globs != nullptr && emit_all(*globs);
  };
  std::string_view path = c.path();
  if (!c.extension().empty() && lookup(d.extension, c.extension())) return true;
  if (!c.file_name().empty() && lookup(d.basename, c.file_name())) return true;
  if (lookup(d.literal, path)) return true;
  if (d.suffix.searcher.size() != 0) {
    std::size_t n = std::min(path.size(), d.suffix.longest);
    std::string_view tail = path.substr(path.size() - n);
    bool stop = false;
    d.suffix.searcher.for_each_overlapping(tail, [&](std::size_t k, std::size_t, std::size_t end) {
      // Hits elsewhere in the tail are no suffixes. The callback cannot end the search, so the
      // flag keeps emit from being called again once it has asked to stop.
      if (!stop && end == tail.size()) stop = emit(d.suffix.globs[k]);
    });
    if (stop) return true;
  }
  if (d.prefix.searcher.size() != 0) {
    std::string_view head = path.substr(0, std::min(path.size(), d.prefix.longest));
    bool stop = false;
    d.prefix.searcher.for_each_overlapping(head,
                                           [&](std::size_t k, std::size_t start, std::size_t) {
                                             if (!stop && start == 0)
                                               stop = emit(d.prefix.globs[k]);
                                           });
    if (stop) return true;
  }
  for (const NamedGlob& n : d.name_patterns) {
    if (!n.extension.empty() && c.extension() != n.extension) continue;
    if (n.pattern.matches(c.last_component()) && emit(n.glob)) return true;
  }
  if (!d.under_dirs.empty()) {
    // The directory is the path up to one of its "/"s; the name lies past the last.
    const std::string_view name = c.last_component();
    // For "a/b/c.o" this looks up "a" and then "a/b", testing the name "c.o" for both.
    for (std::size_t at = path.find('/'); at != std::string_view::npos; at = path.find('/', at + 1)) {
      if (const std::vector<DirGlob>* globs = d.under_dirs.find(path.substr(0, at)))
        for (const DirGlob& n : *globs)
          if (n.under->name.matches(name) && emit(n.glob)) return true;
    }
  }
  if (!c.extension().empty()) {
    if (const std::vector<ReqExt>* globs = d.required.find(c.extension())) {
      for (const ReqExt& r : *globs)
        if (r.re.is_match(path) && emit(r.glob)) return true;
    }
  }
  // The cheap end tests come first but don't decide: with the ends "ab" and "ba", the path "aba"
  // passes both because they overlap, and the expression has the last word.
  for (const FixedEndsRegex& r : d.fixed_ends)
    if (path.starts_with(r.prefix) && path.ends_with(r.suffix) && r.re.is_match(path) &&
        emit(r.glob))
      return true;
  if (d.regex) {
    // The buffer is reused by later calls on the same thread, so emit must not start another match
    // while the hits are being read.
    thread_local std::vector<std::size_t> hits;
    hits.clear();
    d.regex->which_match(path, hits);
    for (std::size_t h : hits)
      if (emit(d.regex_globs[h])) return true;
  }
  return false;
}

bool GlobSet::is_match_candidate(const GlobCandidate& c) const {
  if (is_empty()) return false;
  // With nothing but the combined set filled, a yes or no needs no list of hits. A new container
  // in Data must be added to this condition, or its globs would be skipped.
  if (data_->regex && data_->literal.empty() && data_->basename.empty() &&
      data_->extension.empty() && data_->prefix.globs.empty() && data_->suffix.globs.empty() &&
      data_->required.empty() && data_->name_patterns.empty() && data_->under_dirs.empty() &&
      data_->fixed_ends.empty())
    return data_->regex->is_match(c.path());
  return run(c, [](std::size_t) { return true; });
}

void GlobSet::which_match(const GlobCandidate& c, std::vector<std::size_t>& out) const {
  out.clear();
  if (is_empty()) return;
  run(c, [&](std::size_t i) {
    out.push_back(i);
    return false;
  });
  // Indices arrive in strategy order: with a prefix glob 0 and an extension glob 1, 1 comes first.
  // Sorting must precede unique, which drops only neighbouring duplicates.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
}

}  // namespace globset

// File-type definitions, selections and matching by file name.
#include "ignore/types.h"

#include <algorithm>

#include "base/bytes.h"
#include "base/fatal.h"
#include "base/str_cat.h"
#include "base/utf8.h"
#include "ignore/default_types.h"
#include "ignore/path_util.h"
#include "rx/unicode/properties.h"

namespace ignore {

namespace {

// Letters and digits as Unicode counts them: the Alphabetic property, or a number.
bool is_name_char(char32_t c) {
  // ASCII is answered directly, without building or searching the Unicode class below.
  if (c < 0x80) return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  // Built on the first non-ASCII character and shared from then on; initialization of a
  // function-local static is thread-safe.
  static const rx::CodepointClass alnum = [] {
    auto alpha = rx::unicode::class_by_name("Alphabetic");
    auto number = rx::unicode::class_by_name("N");
    if (!alpha || !number) base::fatal("the Unicode tables lack Alphabetic or N");
    rx::CodepointClass out = std::move(*alpha);
    out.union_with(*number);
    return out;
  }();
  return alnum.contains(c);
}

bool valid_name(std::string_view name) {
  // "all" is reserved because push_selection expands it to every definition.
  if (name.empty() || name == "all") return false;
  while (!name.empty()) {
    base::Utf8Decoded d = base::decode_utf8(name);
    if (!d.valid() || !is_name_char(static_cast<char32_t>(d.cp))) return false;
    name.remove_prefix(d.len);
  }
  return true;
}

std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> out;
  for (;;) {
    std::size_t at = s.find(sep);
    // With no separator left, at is npos and substr takes the whole remainder. The result thus has
    // at least one piece, and empty pieces are kept: "web:" gives "web" and "".
    out.push_back(s.substr(0, at));
    if (at == std::string_view::npos) return out;
    s.remove_prefix(at + 1);
  }
}

}  // namespace

std::string FileTypeDef::debug() const {
  std::string out = base::str_cat("FileTypeDef { name: ", base::debug_bytes(name), ", globs: [");
  for (std::size_t i = 0; i < globs.size(); ++i) {
    if (i) out += ", ";
    out += base::debug_bytes(globs[i]);
  }
  return out + "] }";
}

std::string types::Glob::debug() const {
  if (def == nullptr) return "Glob(UnmatchedIgnore)";
  return "Glob(Matched { def: " + def->debug() + " })";
}

// Default matchers share one empty Data, so d_ is set from the start and the accessors can
// dereference it unchecked.
TypeMatcher::TypeMatcher() {
  static const std::shared_ptr<const Data> kEmpty = std::make_shared<const Data>();
  d_ = kEmpty;
}

TypeVerdict TypeMatcher::matched(std::string_view path, bool is_dir) const {
  const Data& d = *d_;
  // Directories get no verdict, so selecting a type does not stop the walk from descending.
  if (d.selections.empty() || is_dir || d.set.is_empty()) return TypeVerdict::none();
  std::string_view name = file_name(path);
  if (name.empty())
    return d.has_selected ? TypeVerdict::ignore(types::Glob{}) : TypeVerdict::none();
  // One buffer per thread avoids an allocation per file while concurrent calls stay apart.
  thread_local std::vector<std::size_t> hits;
  d.set.which_match(globset::GlobCandidate(name), hits);
  if (!hits.empty()) {
    // The last matching glob decides, so later commands override earlier ones: selecting py and
    // then negating it ignores a.py. The verdict points into the shared Data and is valid only
    // while a matcher still holds that Data.
    const Selection& sel = d.selections[d.glob_to_selection[hits.back()]];
    return sel.negate ? TypeVerdict::ignore(types::Glob{&sel.def})
                      : TypeVerdict::whitelist(types::Glob{&sel.def});
  }
  return d.has_selected ? TypeVerdict::ignore(types::Glob{}) : TypeVerdict::none();
}

std::optional<IgnoreError> TypeMatcherBuilder::add(std::string_view name, std::string_view glob) {
  if (!valid_name(name)) return IgnoreError::invalid_definition();
  auto it = defs_.find(name);
  if (it == defs_.end())
    it = defs_.emplace(std::string(name), FileTypeDef{std::string(name), {}}).first;
  // Globs accumulate: adding to a known name extends its list, and duplicates are kept.
  it->second.globs.emplace_back(glob);
  return std::nullopt;
}

TypeMatcherBuilder& TypeMatcherBuilder::add_default_types() {
  for (const DefaultTypeRow& row : default_file_types())
    for (std::string_view name : row.names)
      for (std::string_view glob : row.globs)
        if (add(name, glob)) base::fatal("adding a default type should never fail");
  return *this;
}

std::optional<IgnoreError> TypeMatcherBuilder::add_definition(std::string_view text) {
  std::vector<std::string_view> parts = split(text, ':');
  if (parts.size() == 2) {
    if (parts[0].empty() || parts[1].empty()) return IgnoreError::invalid_definition();
    return add(parts[0], parts[1]);
  }
  if (parts.size() == 3) {
    if (parts[0].empty() || parts[1] != "include" || parts[2].empty())
      return IgnoreError::invalid_definition();
    if (!valid_name(parts[0])) return IgnoreError::invalid_definition();
    std::vector<std::string_view> names = split(parts[2], ',');
    // Globs are collected before any is added, so an unknown name in the list leaves the builder
    // unchanged. The copy also lets a type include itself without growing a vector that is being
    // read.
    std::vector<std::string> globs;
    for (std::string_view n : names) {
      auto it = defs_.find(n);
      if (it == defs_.end()) return IgnoreError::invalid_definition();
      globs.insert(globs.end(), it->second.globs.begin(), it->second.globs.end());
    }
    for (const std::string& g : globs)
      if (auto e = add(parts[0], g)) return e;
    return std::nullopt;
  }
  return IgnoreError::invalid_definition();
}

TypeMatcherBuilder& TypeMatcherBuilder::clear(std::string_view name) {
  // Selections of this name stay in place; build then fails on them unless the type is defined
  // again.
  if (auto it = defs_.find(name); it != defs_.end()) defs_.erase(it);
  return *this;
}

void TypeMatcherBuilder::push_selection(std::string_view name, bool negate) {
  if (name == "all") {
    // Expanded at the time of the call: types defined later are not part of this "all".
    for (const auto& [n, def] : defs_) selections_.emplace_back(negate, n);
  } else {
    selections_.emplace_back(negate, std::string(name));
  }
}

TypeMatcherBuilder& TypeMatcherBuilder::select(std::string_view name) {
  push_selection(name, false);
  return *this;
}

TypeMatcherBuilder& TypeMatcherBuilder::negate(std::string_view name) {
  push_selection(name, true);
  return *this;
}

std::expected<TypeMatcher, IgnoreError> TypeMatcherBuilder::build() const {
  auto d = std::make_shared<TypeMatcher::Data>();
  for (const auto& [name, def] : defs_) d->defs.push_back(def);  // std::map keeps byte order
  globset::GlobSetBuilder set;
  for (const auto& [negate, name] : selections_) {
    // One positive selection is enough to make matched ignore files that no glob hits; with
    // negations alone they get no verdict.
    if (!negate) d->has_selected = true;
    // Names are resolved only here, so a type may be selected before it is defined.
    auto it = defs_.find(name);
    if (it == defs_.end()) return std::unexpected(IgnoreError::unrecognized_file_type(name));
    std::size_t sel = d->selections.size();
    d->selections.push_back(TypeMatcher::Selection{negate, it->second});
    for (const std::string& g : it->second.globs) {
      auto glob = globset::parse_glob(g, globset::GlobOptions{.literal_separator = true});
      if (!glob) return std::unexpected(IgnoreError::glob(g, glob.error().kind_text()));
      set.add(std::move(*glob));
      // Must grow in step with set.add, as matched indexes it by glob number. Selecting c (3
      // globs) and then cpp (11) maps globs 0 to 2 to selection 0 and 3 to 13 to selection 1.
      d->glob_to_selection.push_back(sel);
    }
  }
  auto built = set.build();
  // This failure concerns the set as a whole, so no single glob is named.
  if (!built) return std::unexpected(IgnoreError::glob(std::nullopt, built.error().display()));
  d->set = std::move(*built);
  TypeMatcher m;
  m.d_ = std::move(d);
  return m;
}

}  // namespace ignore

// File types: named sets of file-name globs, the users' type commands applied in order,
// and the matcher that selects or excludes walked files by type.
#pragma once

#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "globset/glob_set.h"
#include "ignore/error.h"
#include "ignore/match_verdict.h"

namespace ignore {

struct FileTypeDef {
  std::string name;
  std::vector<std::string> globs;
  std::string debug() const;
  friend bool operator==(const FileTypeDef&, const FileTypeDef&) = default;
};

namespace types {
// Why a type verdict was given: a type was selected and none matched (def is null), or
// this definition's glob decided.
struct Glob {
  const FileTypeDef* def = nullptr;
  bool is_unmatched() const { return def == nullptr; }
  std::string debug() const;
};
}  // namespace types
using TypeVerdict = MatchVerdict<types::Glob>;

class TypeMatcher {
 public:
  TypeMatcher();  // no definitions, no selection
  TypeVerdict matched(std::string_view path, bool is_dir) const;
  const std::vector<FileTypeDef>& definitions() const { return d_->defs; }
  bool has_selections() const { return !d_->selections.empty(); }

 private:
  friend class TypeMatcherBuilder;
  struct Selection {
    bool negate;
    FileTypeDef def;
  };
  struct Data {
    std::vector<FileTypeDef> defs;
    std::vector<Selection> selections;
    bool has_selected = false;
    globset::GlobSet set;
    std::vector<std::size_t> glob_to_selection;
  };
  std::shared_ptr<const Data> d_;
};

class TypeMatcherBuilder {
 public:
  std::optional<IgnoreError> add(std::string_view name, std::string_view glob);
  TypeMatcherBuilder& add_default_types();
  // One "--type-add" value: "name:glob" or "name:include:a,b".
  std::optional<IgnoreError> add_definition(std::string_view text);
  TypeMatcherBuilder& clear(std::string_view name);
  TypeMatcherBuilder& select(std::string_view name);
  TypeMatcherBuilder& negate(std::string_view name);
  std::expected<TypeMatcher, IgnoreError> build() const;

 private:
  void push_selection(std::string_view name, bool negate);
  std::map<std::string, FileTypeDef, std::less<>> defs_;
  std::vector<std::pair<bool, std::string>> selections_;  // (negate, name)
};

}  // namespace ignore

// Glob sets: many globs matched against one path at once, each glob sorted into the
// cheapest strategy its tokens allow (hash look-ups, literal searches, regexes).
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "globset/glob.h"
#include "globset/name_pattern.h"
#include "globset/regex_adapter.h"

namespace globset {

// A path prepared once for matching against any number of sets. Paths are bytes: only
// "/" separates components. The candidate borrows the path, which must outlive it.
class GlobCandidate {
 public:
  explicit GlobCandidate(std::string_view path);
  std::string_view path() const { return path_; }
  std::string_view file_name() const { return path_.substr(name_at_, name_len_); }
  std::string_view extension() const { return path_.substr(ext_at_, ext_len_); }
  // What follows the last "/" (the whole path without one), ".." included.
  std::string_view last_component() const { return path_.substr(name_at_); }

 private:
  std::string_view path_;
  std::size_t name_at_ = 0, name_len_ = 0, ext_at_ = 0, ext_len_ = 0;
};

enum class GlobStrategy {
  Literal,
  BasenameLiteral,
  Extension,
  Prefix,
  Suffix,
  RequiredExtension,
  Regex
};

// The strategy a glob is sorted into and its key (empty for Regex).
struct Classification {
  GlobStrategy strategy;
  std::string key;
  bool also_literal = false;  // a whole-component suffix also matches its key exactly
};
Classification classify(const Glob& glob);

// 64-bit FNV-1a over the key's length (8 little-endian bytes) and then its bytes.
struct FnvHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const;
};

// A key map, the lengths of its keys and a filter of their lengths with their last bytes,
// so that most look-ups end before any hashing.
template <class V>
class KeyTable {
 public:
  V& operator[](const std::string& key) {
    lengths_ |= bit(key.size());
    std::size_t e = ends_at(key);
    ends_[e / 64] |= uint64_t{1} << (e % 64);
    return map_[key];
  }
  std::size_t size() const { return map_.size(); }
  bool empty() const { return map_.empty(); }
  // The value under `key`, or null.
  const V* find(std::string_view key) const {
    if ((lengths_ & bit(key.size())) == 0) return nullptr;
    std::size_t e = ends_at(key);
    if (((ends_[e / 64] >> (e % 64)) & 1) == 0) return nullptr;
    auto it = map_.find(key);
    return it == map_.end() ? nullptr : &it->second;
  }

 private:
  // Lengths from 63 on share the last bit.
  static uint64_t bit(std::size_t len) { return uint64_t{1} << (len < 63 ? len : 63); }
  // A place in `ends_` for the key's length and last byte; keys may share one.
  static std::size_t ends_at(std::string_view key) {
    unsigned last = key.empty() ? 0 : static_cast<unsigned char>(key.back());
    return (key.size() * 37 + last) % kEndBits;
  }
  static constexpr std::size_t kEndBits = 1024;
  std::unordered_map<std::string, V, FnvHash, std::equal_to<>> map_;
  uint64_t lengths_ = 0;
  uint64_t ends_[kEndBits / 64] = {};
};

class GlobSet {
 public:
  GlobSet() = default;
  std::size_t len() const { return len_; }
  bool is_empty() const { return len_ == 0; }
  bool is_match(std::string_view path) const { return is_match_candidate(GlobCandidate(path)); }
  bool is_match_candidate(const GlobCandidate& c) const;
  // Clears `out`, then fills it with the indices of all matching globs, ascending, once each.
  void which_match(const GlobCandidate& c, std::vector<std::size_t>& out) const;
  std::vector<std::size_t> which_match(std::string_view path) const {
    std::vector<std::size_t> out;
    which_match(GlobCandidate(path), out);
    return out;
  }

 private:
  friend class GlobSetBuilder;
  struct Affix {
    std::vector<std::size_t> globs;  // glob index of each key
    std::size_t longest = 0;
    MultiLiteral searcher;
  };
  struct ReqExt {
    std::size_t glob;
    Regex re;
  };
  // A regex glob that starts or ends with literals: only paths with those ends run it.
  struct FixedEndsRegex {
    std::size_t glob;
    std::string prefix, suffix;
    Regex re;
  };
  struct NamedGlob {
    std::size_t glob;
    NamePattern pattern;
    std::string extension;  // a required extension's key, which the path must have; or empty
  };
  struct DirGlob {
    std::size_t glob;
    std::shared_ptr<const UnderDirectory> under;
  };
  struct Data {
    KeyTable<std::vector<std::size_t>> literal, basename, extension;
    Affix prefix, suffix;
    KeyTable<std::vector<ReqExt>> required;
    std::vector<std::size_t> regex_globs;
    std::optional<RegexSet> regex;
    std::vector<FixedEndsRegex> fixed_ends;
    // Required-extension and regex globs that byte tests of the last component decide: no
    // expression is run for them.
    std::vector<NamedGlob> name_patterns;
    // Those that also demand a directory the path lies under, by that directory. Their
    // patterns are shared with the builder: large ignore files are made of them.
    KeyTable<std::vector<DirGlob>> under_dirs;
  };
  template <class Emit>
  bool run(const GlobCandidate& c, Emit&& emit) const;
  std::size_t len_ = 0;
  std::shared_ptr<const Data> data_;
};

class GlobSetBuilder {
 public:
  // Each glob is sorted into its strategy at once and only what that strategy needs is
  // kept: a list of many thousand rules never stands in memory as token lists.
  GlobSetBuilder& add(const Glob& glob);
  std::size_t len() const { return entries_.size(); }
  std::expected<GlobSet, Error> build() const;

 private:
  // A glob left to an expression: its text, and the literals every match starts and ends
  // with (regex strategy only).
  struct Expression {
    std::string regex, prefix, suffix;
  };
  using Form = std::variant<NamePattern, UnderDirectory, Expression>;
  struct Entry {
    Classification c;
    std::shared_ptr<const Form> form;  // null for the strategies of keys alone
  };
  std::vector<Entry> entries_;
  // The diagnostic forms of the regex globs (by entry), which build logs in order; kept
  // only while debug messages are on.
  std::vector<std::pair<std::size_t, std::string>> regex_debug_;
};

}  // namespace globset

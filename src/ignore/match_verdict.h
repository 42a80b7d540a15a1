// MatchVerdict: the three-way answer of every rule matcher, carrying what decided.
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace ignore {

// Holds one of three answers with the reason for it. The private constructor leaves the static
// makers as the way to build one, so None has no reason and the other two do. Callers must check
// the kind before asking for the reason.
template <class T>
class MatchVerdict {
 public:
  enum class Kind { None, Ignore, Whitelist };
  static MatchVerdict none() { return MatchVerdict(Kind::None, std::nullopt); }
  static MatchVerdict ignore(T why) { return MatchVerdict(Kind::Ignore, std::move(why)); }
  static MatchVerdict whitelist(T why) { return MatchVerdict(Kind::Whitelist, std::move(why)); }

  Kind kind() const { return kind_; }
  bool is_none() const { return kind_ == Kind::None; }
  bool is_ignore() const { return kind_ == Kind::Ignore; }
  bool is_whitelist() const { return kind_ == Kind::Whitelist; }
  // Only for Ignore and Whitelist.
  const T& reason() const { return *why_; }

  // Keeps the kind and converts the reason; f is not called for None. The new reason type is
  // deduced from what f returns.
  template <class F>
  auto map(F&& f) const -> MatchVerdict<decltype(f(std::declval<const T&>()))> {
    using U = decltype(f(std::declval<const T&>()));
    switch (kind_) {
      case Kind::Ignore: return MatchVerdict<U>::ignore(f(*why_));
      case Kind::Whitelist: return MatchVerdict<U>::whitelist(f(*why_));
      default: return MatchVerdict<U>::none();
    }
  }
  // "None", or "Ignore(<reason>)" / "Whitelist(<reason>)" with the reason's debug form.
  std::string debug() const {
    // Returning here keeps the empty why_ from being dereferenced below.
    if (kind_ == Kind::None) return "None";
    return std::string(kind_ == Kind::Ignore ? "Ignore(" : "Whitelist(") + why_->debug() + ")";
  }

 private:
  MatchVerdict(Kind k, std::optional<T> why) : kind_(k), why_(std::move(why)) {}
  Kind kind_;
  std::optional<T> why_;
};

}  // namespace ignore

// FlagOf<D>: implements Flag over a definition type D whose static members give the
// flag's names, documentation and apply. Optional members may be left out.
#pragma once

#include "core/flags/flag.h"

namespace vlk::flags {

template <class D>
class FlagOf final : public Flag {
 public:
  std::string_view debug_name() const override { return D::debug_name; }
  bool expects_switch() const override { return !requires { D::value_name; }; }
  std::optional<char> short_name() const override {
    if constexpr (requires { D::short_name; }) return D::short_name;
    return std::nullopt;
  }
  std::string_view long_name() const override { return D::long_name; }
  std::span<const std::string_view> alias_names() const override {
    if constexpr (requires { D::aliases; }) return D::aliases;
    return {};
  }
  std::optional<std::string_view> negated_name() const override {
    if constexpr (requires { D::negated_name; }) return D::negated_name;
    return std::nullopt;
  }
  std::optional<std::string_view> value_name() const override {
    if constexpr (requires { D::value_name; }) return D::value_name;
    return std::nullopt;
  }
  HelpCategory help_category() const override { return D::category; }
  std::string_view brief() const override { return D::brief; }
  std::string_view description() const override {
    if constexpr (requires { D::description(); }) return D::description();
    else return D::doc;
  }
  std::span<const std::string_view> value_choices() const override {
    if constexpr (requires { D::choices(); }) return D::choices();
    else if constexpr (requires { D::choices; }) return D::choices;
    return {};
  }
  CompletionKind completion_kind() const override {
    if constexpr (requires { D::completion; }) return D::completion;
    return CompletionKind::Plain;
  }
  base::Result<void> apply(const FlagValue& value, LowLevelArgs& args) const override {
    return D::apply(value, args);
  }
};

}  // namespace vlk::flags

#include <array>

#include "base/fatal.h"
#include "core/flags/lowargs.h"

namespace vlk::flags {

inline constexpr std::size_t kFlagCount = 104;
using FlagSlots = std::array<const Flag*, kFlagCount>;

// Places the one instance of flag D at its position (D::index, counted from 1).
template <class D>
void put(FlagSlots& slots) {
  static const FlagOf<D> flag;
  VLK_ASSERT(slots[D::index - 1] == nullptr, "two flags share one table position");
  slots[D::index - 1] = &flag;
}

// A switch that cannot be turned off: its negation never reaches apply.
inline void require_on(const FlagValue& v, std::string_view message) {
  VLK_ASSERT(v.unwrap_switch(), message);
}

void add_input_search_flags(FlagSlots& slots);
void add_filter_flags(FlagSlots& slots);
void add_output_flags(FlagSlots& slots);
void add_mode_flags(FlagSlots& slots);

}  // namespace vlk::flags

// Binds `var` to the value of a Result expression, or returns its error.
#define VLK_FLAG_TRY(var, expr)                                        \
  auto var##_result = (expr);                                          \
  if (!var##_result) return std::unexpected(std::move(var##_result.error())); \
  auto var = std::move(*var##_result)

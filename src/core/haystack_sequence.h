// The haystacks of a sequential walk, in the order --sort or --sortr asks for: straight
// from the walker when it yields that order itself, else collected and sorted first.
#pragma once

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "core/flags/lowargs.h"
#include "core/haystack.h"
#include "core/sort.h"
#include "ignore/walk.h"

namespace vlk {

class HaystackSequence {
 public:
  HaystackSequence(ignore::Walker walker, const HaystackBuilder& builder,
                   const std::optional<flags::SortSetting>& sort)
      : walker_(std::move(walker)), builder_(builder), collected_(sort_collects(sort)) {
    // With a sort other than the walker's own, the whole walk runs here.
    if (collected_) sorted_ = collect_sorted([this] { return next_walked(); }, *sort);
  }
  HaystackSequence(const HaystackSequence&) = delete;
  HaystackSequence& operator=(const HaystackSequence&) = delete;

  std::optional<Haystack> next() {
    if (!collected_) return next_walked();
    if (sorted_next_ == sorted_.size()) return std::nullopt;
    return std::move(sorted_[sorted_next_++]);
  }

 private:
  std::optional<Haystack> next_walked() {
    while (auto r = walker_.next()) {
      if (auto h = builder_.build_from_walk_result(std::move(*r))) return h;
    }
    return std::nullopt;
  }

  ignore::Walker walker_;
  const HaystackBuilder& builder_;
  bool collected_;
  std::vector<Haystack> sorted_;
  std::size_t sorted_next_ = 0;
};

}  // namespace vlk

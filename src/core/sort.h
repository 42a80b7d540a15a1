// Ordering haystacks for --sort and --sortr: by path (descending) or by a file time.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "core/flags/lowargs.h"
#include "core/haystack.h"
#include "platform/file.h"

namespace vlk {

// Component-wise path order: "/" separates, empty and "." components inside the path do
// not count, and names compare as bytes (so "a/b" < "a.txt").
int compare_display_paths(std::string_view a, std::string_view b);

void sort_haystacks_by_path_desc(std::vector<Haystack>& haystacks);

struct TimedHaystack {
  Haystack haystack;
  std::optional<platform::Timestamp> time;
};
// Stable; haystacks without a time come last (first with reverse).
void sort_haystacks_by_time(std::vector<TimedHaystack>& haystacks, bool reverse);

// The file time a key reads, through links; none when it cannot be had.
std::optional<platform::Timestamp> haystack_time(const Haystack& h, flags::SortKey key);

// Whether sort_haystacks needs the whole walk first (anything but no sort or an
// ascending sort by path, which the walker yields itself).
bool sort_collects(const std::optional<flags::SortSetting>& sort);

// Drains `next` (a source of haystacks: returns std::nullopt at the end) and returns the
// haystacks in the order of the sort setting.
template <class Next>
std::vector<Haystack> collect_sorted(Next&& next, const flags::SortSetting& sort) {
  if (sort.key == flags::SortKey::Path) {
    std::vector<Haystack> all;
    while (auto h = next()) all.push_back(std::move(*h));
    if (sort.reverse) sort_haystacks_by_path_desc(all);
    return all;
  }
  std::vector<TimedHaystack> timed;
  while (auto h = next()) {
    auto t = haystack_time(*h, sort.key);
    timed.push_back(TimedHaystack{std::move(*h), t});
  }
  sort_haystacks_by_time(timed, sort.reverse);
  std::vector<Haystack> out;
  out.reserve(timed.size());
  for (auto& t : timed) out.push_back(std::move(t.haystack));
  return out;
}

}  // namespace vlk

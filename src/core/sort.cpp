// Haystack sorting by path and by file time.
#include "core/sort.h"

#include <algorithm>

namespace vlk {

namespace {

// Only "/" separates components: "\" is a byte of a name like any other.
bool is_sep(char c) { return c == '/'; }

// Splits a path into its components: a leading root ("/" as its own component, ordered
// before names), then names, skipping empty and "." components after the first.
struct Components {
  explicit Components(std::string_view p) : rest(p) {
    if (!rest.empty() && is_sep(rest[0])) {
      root = true;
      while (!rest.empty() && is_sep(rest[0])) rest.remove_prefix(1);
    }
  }
  // Rank of special components: root 0, "." 1 (only as the first), ".." 2, names 3.
  bool next(int& rank, std::string_view& name) {
    if (root) {
      root = false;
      first = false;
      rank = 0;
      name = {};
      return true;
    }
    for (;;) {
      if (rest.empty()) return false;
      std::size_t i = 0;
      while (i < rest.size() && !is_sep(rest[i])) ++i;
      std::string_view c = rest.substr(0, i);
      rest.remove_prefix(i);
      while (!rest.empty() && is_sep(rest[0])) rest.remove_prefix(1);
      bool was_first = first;
      first = false;
      if (c == ".") {
        if (!was_first) continue;
        rank = 1;
      } else if (c == "..") {
        rank = 2;
      } else {
        rank = 3;
      }
      name = c;
      return true;
    }
  }
  std::string_view rest;
  bool root = false;
  bool first = true;
};

}  // namespace

int compare_display_paths(std::string_view a, std::string_view b) {
  Components ca(a), cb(b);
  for (;;) {
    int ra = 0, rb = 0;
    std::string_view na, nb;
    bool ha = ca.next(ra, na);
    bool hb = cb.next(rb, nb);
    if (!ha || !hb) return ha == hb ? 0 : (ha ? 1 : -1);
    if (ra != rb) return ra < rb ? -1 : 1;
    if (int c = na.compare(nb); c != 0) return c < 0 ? -1 : 1;
  }
}

void sort_haystacks_by_path_desc(std::vector<Haystack>& haystacks) {
  std::stable_sort(haystacks.begin(), haystacks.end(), [](const Haystack& x, const Haystack& y) {
    return compare_display_paths(x.path(), y.path()) > 0;
  });
}

void sort_haystacks_by_time(std::vector<TimedHaystack>& haystacks, bool reverse) {
  // x before y in ascending order: both timed and older, or only x timed.
  auto less = [](const TimedHaystack& x, const TimedHaystack& y) {
    if (x.time && y.time) return *x.time < *y.time;
    return x.time.has_value() && !y.time.has_value();
  };
  if (reverse)
    std::stable_sort(haystacks.begin(), haystacks.end(),
                     [&](const TimedHaystack& x, const TimedHaystack& y) { return less(y, x); });
  else
    std::stable_sort(haystacks.begin(), haystacks.end(), less);
}

std::optional<platform::Timestamp> haystack_time(const Haystack& h, flags::SortKey key) {
  if (h.is_stdin()) return std::nullopt;
  auto info = h.entry().stat(true);  // through the walker's directory, as the search opens it
  if (!info) return std::nullopt;
  switch (key) {
    case flags::SortKey::Modified: return info->modified;
    case flags::SortKey::Accessed: return info->accessed;
    case flags::SortKey::Created: return info->created;
    case flags::SortKey::Path: break;
  }
  return std::nullopt;
}

bool sort_collects(const std::optional<flags::SortSetting>& sort) {
  return sort && (sort->reverse || sort->key != flags::SortKey::Path);
}

}  // namespace vlk

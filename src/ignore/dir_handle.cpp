// Directory handles and the budget of descriptors they hold.
#include "ignore/dir_handle.h"

#include <fcntl.h>

#include <algorithm>
#include <atomic>
#include <mutex>

#include "ignore/path_util.h"
#include "platform/system.h"

namespace ignore {

namespace {

std::atomic<int> g_held{0};
std::atomic<int> g_budget_held{0};
std::atomic<int> g_budget_total{0};
std::once_flag g_budget_set;

// A walk may hold many directories at once (the sequential walk its whole depth, the
// parallel one every directory with queued entries, a sorted search every directory).
// Up to a share of the descriptor limit they stay open; past it, only every so often
// along a path, so that a relative path to open through stays short. The rest of the
// limit is left to the files being searched and to child processes.
void derive_budget() {
  std::call_once(g_budget_set, [] {
    const int limit = static_cast<int>(std::min(platform::open_file_limit(), 1u << 20));
    g_budget_held.store(std::clamp(limit / 8, 8, 1024), std::memory_order_relaxed);
    g_budget_total.store(std::max(limit / 2, 16), std::memory_order_relaxed);
  });
}

// Well below PATH_MAX, so that a name can always be added.
constexpr std::size_t kMaxBelowAnchor = 2048;

bool take_one(int limit) {
  int now = g_held.load(std::memory_order_relaxed);
  while (now < limit)
    if (g_held.compare_exchange_weak(now, now + 1, std::memory_order_relaxed)) return true;
  return false;
}

}  // namespace

std::shared_ptr<const DirHandle> DirHandle::make(std::shared_ptr<const DirHandle> parent,
                                                 std::string_view name, platform::UniqueFd fd) {
  auto h = std::make_shared<DirHandle>(Made{});
  std::shared_ptr<const DirHandle> anchor;
  std::string below;
  if (parent && parent->fd_.valid()) {
    anchor = std::move(parent);
    below = std::string(name);
  } else if (parent) {
    anchor = parent->anchor_;
    below = join_path(parent->below_anchor_, name);
  } else {
    below = std::string(name);
  }
  derive_budget();
  const bool long_path = below.size() > kMaxBelowAnchor;
  const std::atomic<int>& limit = long_path ? g_budget_total : g_budget_held;
  if (fd.valid() && take_one(limit.load(std::memory_order_relaxed))) {
    h->fd_ = std::move(fd);
  } else {
    h->anchor_ = std::move(anchor);
    h->below_anchor_ = std::move(below);
  }
  return h;
}

DirHandle::~DirHandle() {
  if (fd_.valid()) g_held.fetch_sub(1, std::memory_order_relaxed);
}

int DirHandle::held_count() { return g_held.load(std::memory_order_relaxed); }

DirHandle::Budget DirHandle::budget() {
  derive_budget();
  return Budget{g_budget_held.load(std::memory_order_relaxed),
                g_budget_total.load(std::memory_order_relaxed)};
}

void DirHandle::set_budget(Budget b) {
  derive_budget();
  g_budget_held.store(b.held, std::memory_order_relaxed);
  g_budget_total.store(b.total, std::memory_order_relaxed);
}

int DirHandle::base_fd() const {
  if (fd_.valid()) return fd_.get();
  return anchor_ ? anchor_->fd_.get() : AT_FDCWD;
}

std::string DirHandle::below_base(std::string_view name) const {
  if (fd_.valid()) return std::string(name);
  return join_path(below_anchor_, name);
}

base::Result<platform::UniqueFd> DirHandle::open_file(std::string_view name) const {
  return platform::open_read_at(base_fd(), below_base(name));
}

base::Result<platform::DirReader> DirHandle::open_dir(std::string_view name) const {
  return platform::DirReader::open(below_base(name), base_fd());
}

base::Result<platform::FileInfo> DirHandle::stat(std::string_view name, bool follow_links) const {
  return platform::stat_at(base_fd(), below_base(name), follow_links);
}

}  // namespace ignore

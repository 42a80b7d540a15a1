// Directory handles, the budget of descriptors they hold, and waiting out a process that
// has run out of descriptors.
#include "ignore/dir_handle.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <chrono>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "platform/system.h"

namespace ignore {

namespace {

std::atomic<int> g_budget{0};
std::atomic<int> g_held{0};
std::atomic<int> g_concurrent{0};
std::atomic<int> g_max_walkers{1};
std::once_flag g_budget_set;

// A walk may hold many directories at once (the sequential walk its whole depth, the
// parallel one every directory with queued entries, a sorted search every directory).
// Half of the descriptors the process has left go to them, and no more than 128: past a
// few hundred open descriptors the kernel grows the process's table of them, which
// stalls every thread's opens (a parallel listing of a large tree then takes half as long
// again), while a directory reopened from an ancestor costs little. The other half is for
// the walker threads, each of which may hold a file it searches and two descriptors of an
// open in progress (the directory and what it opens).
void derive_budget() {
  std::call_once(g_budget_set, [] {
    const int limit = static_cast<int>(std::min(platform::open_file_limit(), 1u << 20));
    const int spare = limit - static_cast<int>(platform::open_descriptor_count());
    const int budget = std::clamp(spare / 2, 1, 128);
    g_budget.store(budget, std::memory_order_relaxed);
    g_max_walkers.store(std::max((spare - budget) / 3, 1), std::memory_order_relaxed);
  });
}

// How long an open waits in all for another thread to close a descriptor.
constexpr std::chrono::milliseconds kMaxWait{5000};

bool out_of_descriptors(const base::Error& e) {
  return e.io_errno() == EMFILE || e.io_errno() == ENFILE;
}

}  // namespace

// The handles holding a descriptor, oldest first: the first to give theirs up. Sharded,
// so that the threads making and dropping handles seldom wait for one another.
struct HandleRegistry {
  struct Shard {
    std::mutex mu;
    const DirHandle* oldest = nullptr;
    const DirHandle* newest = nullptr;
  };
  static constexpr std::size_t kShards = 16;
  Shard shards[kShards];
  std::atomic<uint64_t> joined{0};

  // Never destroyed: a handle may still go while the process exits.
  static HandleRegistry& get() {
    alignas(HandleRegistry) static unsigned char storage[sizeof(HandleRegistry)];
    static HandleRegistry* r = ::new (storage) HandleRegistry;
    return *r;
  }

  Shard& shard_of(const DirHandle* h) {
    return shards[(reinterpret_cast<std::uintptr_t>(h) / alignof(DirHandle)) % kShards];
  }

  // Under the shard's lock.
  void join(Shard& s, const DirHandle* h) {
    h->joined_ = joined.fetch_add(1, std::memory_order_relaxed);
    h->older_ = s.newest;
    h->newer_ = nullptr;
    (s.newest ? s.newest->newer_ : s.oldest) = h;
    s.newest = h;
    h->held_ = true;
    g_held.fetch_add(1, std::memory_order_relaxed);
  }
  void leave(Shard& s, const DirHandle* h) {
    (h->older_ ? h->older_->newer_ : s.oldest) = h->newer_;
    (h->newer_ ? h->newer_->older_ : s.newest) = h->older_;
    h->older_ = h->newer_ = nullptr;
    h->held_ = false;
    g_held.fetch_sub(1, std::memory_order_relaxed);
  }

  // Takes the descriptor of the oldest handle that no open is using, other than `keep`.
  platform::UniqueFd take_oldest(const DirHandle* keep) {
    Shard* best = nullptr;
    uint64_t best_joined = UINT64_MAX;
    for (Shard& s : shards) {
      std::lock_guard lock(s.mu);
      for (const DirHandle* h = s.oldest; h != nullptr; h = h->newer_) {
        if (h == keep || h->state_.load(std::memory_order_relaxed) != 0) continue;
        if (h->joined_ < best_joined) {
          best = &s;
          best_joined = h->joined_;
        }
        break;
      }
    }
    if (best == nullptr) return {};
    std::lock_guard lock(best->mu);
    for (const DirHandle* h = best->oldest; h != nullptr; h = h->newer_) {
      if (h == keep || !h->lock_exclusive()) continue;
      platform::UniqueFd fd(h->fd_.exchange(-1, std::memory_order_relaxed));
      h->note_id(fd.get());
      leave(*best, h);
      h->unlock_exclusive();
      return fd;
    }
    return {};
  }

  // Closes the descriptor of the oldest handle that nothing else is using, so that an
  // open short of descriptors can have it; false when there is none.
  bool give_up_one() { return take_oldest(nullptr).valid(); }
};

namespace {

// Runs `open` until it succeeds or fails for a reason other than the process's (or the
// system's) descriptors running out. Then a handle's descriptor is given up; with none to
// give, and other walker threads that will close theirs, it waits a little.
template <class F>
base::Result<platform::UniqueFd> patiently(F&& open) {
  auto pause = std::chrono::microseconds(50);
  std::chrono::microseconds waited{0};
  for (;;) {
    base::Result<platform::UniqueFd> r = open();
    if (r || !out_of_descriptors(r.error())) return r;
    if (HandleRegistry::get().give_up_one()) continue;
    if (g_concurrent.load(std::memory_order_relaxed) <= 1 || waited >= kMaxWait) return r;
    std::this_thread::sleep_for(pause);
    waited += pause;
    pause = std::min(pause * 2, std::chrono::microseconds(5000));
  }
}

}  // namespace

DirHandle::DirHandle(Made, std::shared_ptr<const DirHandle> parent, std::string_view name,
                     bool via_link, std::optional<platform::FileId> id, std::size_t path_size)
    : parent_(std::move(parent)),
      name_(name),
      id_(id.value_or(platform::FileId{})),
      id_state_(id ? 2 : 0),
      path_size_(path_size),
      via_link_(via_link) {}

std::shared_ptr<const DirHandle> DirHandle::make(std::shared_ptr<const DirHandle> parent,
                                                 std::string_view name, bool via_link,
                                                 platform::UniqueFd fd,
                                                 std::optional<platform::FileId> id,
                                                 std::size_t path_size) {
  derive_budget();
  // Below, the handle itself, and the parent's (the pointer may be another one's entry
  // view).
  std::shared_ptr<const DirHandle> up = parent ? parent->shared_from_this() : nullptr;
  auto h = std::make_shared<const DirHandle>(Made{}, std::move(up), name, via_link, id, path_size);
  if (fd.valid()) h->adopt(std::move(fd));
  const DirHandle* raw = h.get();
  return std::shared_ptr<const DirHandle>(raw, [h = std::move(h)](const DirHandle*) mutable {
    h->entries_done();
    h.reset();
  });
}

namespace {
constexpr uint32_t kExclusive = 1u << 31;
}  // namespace

void DirHandle::note_id(int fd) const {
  uint8_t unknown = 0;
  if (!id_state_.compare_exchange_strong(unknown, 1, std::memory_order_acquire)) return;
  auto info = platform::fstat_fd(fd);
  if (info) id_ = info->id;
  id_state_.store(info ? 2 : 0, std::memory_order_release);
}

bool DirHandle::lock_exclusive() const {
  uint32_t idle = 0;
  return state_.compare_exchange_strong(idle, kExclusive, std::memory_order_acquire);
}

void DirHandle::unlock_exclusive() const {
  state_.fetch_and(~kExclusive, std::memory_order_release);
}

DirHandle::Use::~Use() {
  if (owner_) owner_->state_.fetch_sub(1, std::memory_order_release);
}

std::optional<DirHandle::Use> DirHandle::use_held() const {
  // Counted first: the descriptor cannot change while a use is counted, and a change in
  // progress shows in the bit.
  const uint32_t before = state_.fetch_add(1, std::memory_order_acquire);
  const int fd = fd_.load(std::memory_order_relaxed);
  if (!(before & kExclusive) && fd >= 0) return Use(this, fd);
  state_.fetch_sub(1, std::memory_order_release);
  return std::nullopt;
}

DirHandle::Use DirHandle::adopt(platform::UniqueFd fd) const {
  HandleRegistry& r = HandleRegistry::get();
  // Concurrent adoptions may pass the budget by a few; the rest of the limit absorbs that.
  const int budget = g_budget.load(std::memory_order_relaxed);
  if (g_held.load(std::memory_order_relaxed) >= budget) r.take_oldest(this);
  if (g_held.load(std::memory_order_relaxed) >= budget) {
    note_id(fd.get());
    return Use(std::move(fd));
  }
  // Uses that find no descriptor leave at once; a few tries see the handle idle.
  for (int tries = 0; tries < 64; ++tries) {
    if (!lock_exclusive()) {
      if (auto held = use_held()) return std::move(*held);  // another thread reopened it
      std::this_thread::yield();
      continue;
    }
    if (fd_.load(std::memory_order_relaxed) < 0) {
      fd_.store(fd.release(), std::memory_order_relaxed);
      HandleRegistry::Shard& s = r.shard_of(this);
      std::lock_guard lock(s.mu);
      r.join(s, this);
    }
    // A use counted before the bit goes, so that the descriptor cannot be given up first.
    state_.fetch_add(1, std::memory_order_relaxed);
    unlock_exclusive();
    return Use(this, fd_.load(std::memory_order_relaxed));
  }
  note_id(fd.get());
  return Use(std::move(fd));
}

DirHandle::~DirHandle() {
  const platform::UniqueFd closes(fd_.exchange(-1, std::memory_order_relaxed));
  HandleRegistry& r = HandleRegistry::get();
  HandleRegistry::Shard& s = r.shard_of(this);
  std::lock_guard lock(s.mu);
  if (held_) r.leave(s, this);
}

void DirHandle::entries_done() const {
  has_entries_.store(false, std::memory_order_relaxed);
  // Still used as an ancestor by a reopening below: it keeps its descriptor for now.
  if (!lock_exclusive()) return;
  platform::UniqueFd fd(fd_.exchange(-1, std::memory_order_relaxed));
  // Handles below may still reopen through this one.
  if (fd.valid() && weak_from_this().use_count() > 1) note_id(fd.get());
  if (fd.valid()) {
    HandleRegistry& r = HandleRegistry::get();
    HandleRegistry::Shard& s = r.shard_of(this);
    std::lock_guard lock(s.mu);
    if (held_) r.leave(s, this);
  }
  unlock_exclusive();
  // A parent that gave up its descriptor and still has entries (the sequential walk goes
  // back up to it) gets one from here, instead of a reopening from an ancestor far up.
  // Its identity shows that ".." is still the directory the walk listed.
  if (fd.valid() && parent_ && parent_->has_entries_.load(std::memory_order_relaxed) &&
      parent_->fd_.load(std::memory_order_relaxed) < 0) {
    auto up = platform::open_at(fd.get(), "..", O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    if (!up) return;
    auto info = platform::fstat_fd(up->get());
    if (info && parent_->id_known() && info->id == parent_->id_)
      parent_->adopt(std::move(*up));
  }
}

base::Result<DirHandle::Use> DirHandle::acquire() const {
  if (auto held = use_held()) return std::move(*held);
  return reopen();
}

base::Result<DirHandle::Use> DirHandle::reopen() const {
  // From the nearest ancestor that holds a descriptor (or from the working directory for
  // the root) down to this directory, a name at a time: a name that is now a link stops
  // the descent unless the walk followed a link there, and each directory must still be
  // the one listed.
  std::vector<const DirHandle*> down{this};
  std::optional<Use> at;
  for (const DirHandle* h = parent_.get(); h != nullptr; h = h->parent_.get()) {
    if (auto held = h->use_held()) {
      at.emplace(std::move(*held));
      break;
    }
    down.push_back(h);
  }
  platform::UniqueFd cur;
  for (auto it = down.rbegin(); it != down.rend(); ++it) {
    const DirHandle& h = **it;
    const int dirfd = cur.valid() ? cur.get() : at ? at->get() : AT_FDCWD;
    const int flags = O_RDONLY | O_DIRECTORY | (h.via_link_ ? 0 : O_NOFOLLOW);
    auto fd = patiently([&] { return platform::open_at(dirfd, h.name_.c_str(), flags); });
    if (!fd) return std::unexpected(std::move(fd.error()));
    auto info = platform::fstat_fd(fd->get());
    if (!info) return std::unexpected(std::move(info.error()));
    if (h.id_known() && info->id != h.id_)
      return std::unexpected(base::Error::msg("directory replaced during the search"));
    cur = std::move(*fd);
    at.reset();
  }
  return adopt(std::move(cur));
}

base::Result<platform::UniqueFd> DirHandle::open_entry(std::string_view name, int flags) const {
  auto dir = acquire();
  if (!dir) return std::unexpected(std::move(dir.error()));
  const std::string n(name);
  return patiently([&] { return platform::open_at(dir->get(), n.c_str(), flags); });
}

base::Result<platform::UniqueFd> DirHandle::open_file(std::string_view name,
                                                      int extra_flags) const {
  return open_entry(name, O_RDONLY | O_NOCTTY | extra_flags);
}

base::Result<platform::UniqueFd> DirHandle::open_dir(std::string_view name, bool follow) const {
  return open_entry(name, O_RDONLY | O_DIRECTORY | (follow ? 0 : O_NOFOLLOW));
}

base::Result<platform::FileInfo> DirHandle::stat(std::string_view name, bool follow_links) const {
  auto dir = acquire();
  if (!dir) return std::unexpected(std::move(dir.error()));
  return platform::stat_at(dir->get(), std::string(name), follow_links);
}

base::Result<platform::UniqueFd> DirHandle::open_path(const std::string& path, int flags) {
  return patiently([&] { return platform::open_at(AT_FDCWD, path.c_str(), flags); });
}

int DirHandle::budget() {
  derive_budget();
  return g_budget.load(std::memory_order_relaxed);
}

void DirHandle::set_budget(int held) {
  derive_budget();
  g_budget.store(held, std::memory_order_relaxed);
}

unsigned DirHandle::max_walkers() {
  derive_budget();
  return static_cast<unsigned>(g_max_walkers.load(std::memory_order_relaxed));
}

int DirHandle::held_count() { return g_held.load(std::memory_order_relaxed); }

void DirHandle::add_concurrent_walkers(int n) {
  g_concurrent.fetch_add(n, std::memory_order_relaxed);
}

}  // namespace ignore

// Directory handles, the budget of descriptors they hold, and waiting out a process that
// has run out of descriptors.
#include "ignore/dir_handle.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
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
// Half of the descriptors the process has left go to them; the other half is for the
// walker threads, each of which may hold a file it searches and two descriptors of an
// open in progress (the directory and what it opens).
void derive_budget() {
  std::call_once(g_budget_set, [] {
    const int limit = static_cast<int>(std::min(platform::open_file_limit(), 1u << 20));
    const int spare = limit - static_cast<int>(platform::open_descriptor_count());
    const int budget = std::clamp(spare / 2, 1, 1024);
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

// The handles holding a descriptor, oldest first: the first to give theirs up.
struct HandleRegistry {
  std::mutex mu;
  std::list<const DirHandle*> held;

  // Never destroyed: a handle may still go while the process exits.
  static HandleRegistry& get() {
    alignas(HandleRegistry) static unsigned char storage[sizeof(HandleRegistry)];
    static HandleRegistry* r = ::new (storage) HandleRegistry;
    return *r;
  }

  // Closes the descriptor of the oldest handle that nothing else is using, so that an
  // open short of descriptors can have it; false when there is none.
  bool give_up_one() {
    DirHandle::SharedFd victim;
    std::lock_guard lock(mu);
    for (auto it = held.begin(); it != held.end(); ++it) {
      const DirHandle* h = *it;
      DirHandle::SharedFd fd = h->fd_.load();
      // One reference is the handle's, one is ours: any other is an open in progress.
      if (fd && fd.use_count() > 2) continue;
      h->fd_.store(nullptr);
      h->held_ = false;
      held.erase(it);
      g_held.fetch_sub(1, std::memory_order_relaxed);
      victim = std::move(fd);
      break;
    }
    return victim != nullptr;
  }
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
                     bool via_link, platform::FileId id, std::size_t path_size)
    : parent_(std::move(parent)), name_(name), id_(id), path_size_(path_size), via_link_(via_link) {}

std::shared_ptr<const DirHandle> DirHandle::make(std::shared_ptr<const DirHandle> parent,
                                                 std::string_view name, bool via_link,
                                                 platform::UniqueFd fd, platform::FileId id,
                                                 std::size_t path_size) {
  derive_budget();
  auto h = std::make_shared<const DirHandle>(Made{}, std::move(parent), name, via_link, id,
                                             path_size);
  if (fd.valid()) h->adopt(std::make_shared<const platform::UniqueFd>(std::move(fd)));
  return h;
}

DirHandle::SharedFd DirHandle::adopt(SharedFd fd) const {
  HandleRegistry& r = HandleRegistry::get();
  SharedFd given_up;  // closed after the lock is released
  std::lock_guard lock(r.mu);
  if (SharedFd now = fd_.load()) return now;  // another thread reopened it first
  if (g_held.load(std::memory_order_relaxed) >= g_budget.load(std::memory_order_relaxed) &&
      !r.held.empty()) {
    const DirHandle* oldest = r.held.front();
    given_up = oldest->fd_.load();
    oldest->fd_.store(nullptr);
    oldest->held_ = false;
    r.held.pop_front();
    g_held.fetch_sub(1, std::memory_order_relaxed);
  }
  if (g_held.load(std::memory_order_relaxed) >= g_budget.load(std::memory_order_relaxed))
    return fd;
  fd_.store(fd);
  held_at_ = r.held.insert(r.held.end(), this);
  held_ = true;
  g_held.fetch_add(1, std::memory_order_relaxed);
  return fd;
}

DirHandle::~DirHandle() {
  SharedFd fd;
  {
    HandleRegistry& r = HandleRegistry::get();
    std::lock_guard lock(r.mu);
    if (held_) {
      r.held.erase(held_at_);
      g_held.fetch_sub(1, std::memory_order_relaxed);
    }
    fd = fd_.load();
  }
  // A parent that gave up its descriptor and is still in use (the sequential walk goes
  // back up to it) gets one from here, instead of a reopening from an ancestor far up.
  // Its identity shows that ".." is still the directory the walk listed.
  if (fd && parent_ && parent_.use_count() > 1 && !parent_->fd_.load()) {
    auto up = platform::open_at(fd->get(), "..", O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    if (!up) return;
    auto info = platform::stat_fd(up->get());
    if (info && info->id == parent_->id_)
      parent_->adopt(std::make_shared<const platform::UniqueFd>(std::move(*up)));
  }
}

base::Result<DirHandle::SharedFd> DirHandle::acquire() const {
  if (SharedFd fd = fd_.load()) return fd;
  return reopen();
}

base::Result<DirHandle::SharedFd> DirHandle::reopen() const {
  // From the nearest ancestor that holds a descriptor (or from the working directory for
  // the root) down to this directory, a name at a time: a name that is now a link stops
  // the descent unless the walk followed a link there, and each directory must still be
  // the one listed.
  std::vector<const DirHandle*> down{this};
  SharedFd at;
  for (const DirHandle* h = parent_.get(); h != nullptr; h = h->parent_.get()) {
    if ((at = h->fd_.load())) break;
    down.push_back(h);
  }
  for (auto it = down.rbegin(); it != down.rend(); ++it) {
    const DirHandle& h = **it;
    const int dirfd = at ? at->get() : AT_FDCWD;
    const int flags = O_RDONLY | O_DIRECTORY | (h.via_link_ ? 0 : O_NOFOLLOW);
    auto fd = patiently([&] { return platform::open_at(dirfd, h.name_.c_str(), flags); });
    if (!fd) return std::unexpected(std::move(fd.error()));
    auto info = platform::stat_fd(fd->get());
    if (!info) return std::unexpected(std::move(info.error()));
    if (info->id != h.id_)
      return std::unexpected(base::Error::msg("directory replaced during the search"));
    at = std::make_shared<const platform::UniqueFd>(std::move(*fd));
  }
  return adopt(std::move(at));
}

base::Result<platform::UniqueFd> DirHandle::open_file(std::string_view name, int extra_flags) const {
  auto dir = acquire();
  if (!dir) return std::unexpected(std::move(dir.error()));
  const std::string n(name);
  const int flags = O_RDONLY | O_NOCTTY | extra_flags;
  return patiently([&] { return platform::open_at((*dir)->get(), n.c_str(), flags); });
}

base::Result<platform::UniqueFd> DirHandle::open_dir(std::string_view name, bool follow) const {
  auto dir = acquire();
  if (!dir) return std::unexpected(std::move(dir.error()));
  const std::string n(name);
  const int flags = O_RDONLY | O_DIRECTORY | (follow ? 0 : O_NOFOLLOW);
  return patiently([&] { return platform::open_at((*dir)->get(), n.c_str(), flags); });
}

base::Result<platform::FileInfo> DirHandle::stat(std::string_view name, bool follow_links) const {
  auto dir = acquire();
  if (!dir) return std::unexpected(std::move(dir.error()));
  return platform::stat_at((*dir)->get(), std::string(name), follow_links);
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

// The parallel walker: seeding, work-stealing queues, workers, and termination by a count
// of outstanding work or a visitor's Quit.
#include "ignore/walk_parallel.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>

#include "base/fatal.h"
#include "base/log.h"
#include "base/out_of_memory.h"
#include "ignore/path_util.h"
#include "ignore/walk_common.h"
#include "platform/address_space.h"
#include "platform/system.h"

namespace ignore {

namespace {

struct WorkItem {
  DirEntry entry;
  Ignore ig;
  std::optional<uint64_t> root_dev;
};

// nullopt is the Quit message.
using Message = std::optional<WorkItem>;

// One worker's queue: its owner pushes and pops at the back (depth first); thieves take
// the oldest messages from the front, which hold the shallowest and largest work.
class WorkQueue {
 public:
  void push(Message m) {
    std::lock_guard lock(mu_);
    q_.push_back(std::move(m));
  }
  bool pop(Message& out) {
    std::lock_guard lock(mu_);
    if (q_.empty()) return false;
    out = std::move(q_.back());
    q_.pop_back();
    return true;
  }
  // Moves up to half of the messages (at least one) into `into`, returning the oldest.
  bool steal_into(WorkQueue& into, Message& out) {
    std::deque<Message> batch;
    {
      std::lock_guard lock(mu_);
      if (q_.empty()) return false;
      std::size_t n = std::min<std::size_t>(32, (q_.size() + 1) / 2);
      for (std::size_t i = 0; i < n; ++i) {
        batch.push_back(std::move(q_.front()));
        q_.pop_front();
      }
    }
    out = std::move(batch.front());
    batch.pop_front();
    if (!batch.empty()) {
      std::lock_guard lock(into.mu_);
      for (auto& m : batch) into.q_.push_back(std::move(m));
    }
    return true;
  }

 private:
  std::mutex mu_;
  std::deque<Message> q_;
};

struct Shared {
  std::vector<std::unique_ptr<WorkQueue>> queues;
  std::atomic<bool> quit{false};
  // Work items pushed and not yet fully processed. An item's children are counted before
  // the item itself is done, so this reaches 0 only when no work exists anywhere.
  std::atomic<std::size_t> pending{0};
  std::atomic<bool> out_of_memory{false};
};

class Worker {
 public:
  Worker(const WalkSettings& s, Shared& sh, std::size_t index, std::unique_ptr<EntryVisitor> v)
      : s_(s), sh_(sh), index_(index), visitor_(std::move(v)) {}

  void run() {
    // The boundary of the worker's thread: memory running out ends the whole walk.
    base::unless_out_of_memory(
        [&] {
          while (auto item = next_work()) {
            if (process(std::move(*item)) == WalkControl::Quit)
              sh_.quit.store(true, std::memory_order_release);
            sh_.pending.fetch_sub(1, std::memory_order_acq_rel);
          }
          visitor_->finish();
        },
        [&] { stop_out_of_memory(); });
  }

 private:
  WorkQueue& own() { return *sh_.queues[index_]; }

  void stop_out_of_memory() {
    sh_.out_of_memory.store(true);
    sh_.quit.store(true, std::memory_order_release);
  }

  bool take(Message& out) {
    if (own().pop(out)) return true;
    const std::size_t n = sh_.queues.size();
    for (std::size_t k = 1; k < n; ++k) {
      std::size_t victim = (index_ + k) % n;
      if (sh_.queues[victim]->steal_into(own(), out)) return true;
    }
    return false;
  }

  std::optional<WorkItem> next_work() {
    Message m;
    bool got = take(m);
    for (;;) {
      if (got) {
        if (sh_.quit.load(std::memory_order_acquire) || !m) {
          own().push(std::nullopt);
          return std::nullopt;
        }
        return std::move(*m);
      }
      if (sh_.quit.load(std::memory_order_acquire)) {
        own().push(std::nullopt);
        return std::nullopt;
      }
      // Idle: done once no work is outstanding. This does not depend on how many workers
      // there are, so a walk with hundreds of threads ends as promptly as one with few.
      if (sh_.pending.load(std::memory_order_acquire) == 0) {
        own().push(std::nullopt);
        return std::nullopt;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      got = take(m);
    }
  }

  WalkControl visit(WalkResult r) { return visitor_->visit(std::move(r)); }

  WalkControl process(WorkItem item) {
    DirEntry& entry = item.entry;
    const std::size_t depth = entry.depth();
    const bool should_visit = !s_.min_depth || depth >= *s_.min_depth;
    if (entry.is_stdin() || entry.is_symlink() || !entry.is_dir())
      return should_visit ? visit(std::move(entry)) : WalkControl::Continue;

    Ignore node = item.ig;
    if (depth == 0) {
      auto [parents, err] = node.add_parents(entry.path());
      node = parents;
      if (err && visit(std::unexpected(std::move(*err))) == WalkControl::Quit)
        return WalkControl::Quit;
    }
    bool descend = true;
    if (item.root_dev) {
      auto info = entry.stat(true);
      if (!info) {
        descend = false;
        if (visit(std::unexpected(IgnoreError::from_base(info.error()).with_path(entry.path()))) ==
            WalkControl::Quit)
          return WalkControl::Quit;
      } else if (info->id.dev != *item.root_dev) {
        descend = false;
      }
    }

    // The directory is listed even when it is not descended into (another volume, the
    // depth limit): the errors of its ignore files still ride on its entry, and a failure
    // to list it still counts at the depth limit.
    std::optional<Listing> listing;
    std::optional<IgnoreError> open_error;
    std::optional<Ignore> child;
    if (auto l = list_dir(entry, s_.follow_links)) {
      listing = std::move(*l);
      std::optional<DirNames> names = special_names_in(*listing, node);
      auto [c, err] = node.add_child(entry.path(), names ? &*names : nullptr, listing->handle.get());
      child = std::move(c);
      entry.set_error(std::move(err));
    } else {
      open_error = IgnoreError::from_base(l.error()).with_path(entry.path()).with_depth(depth);
    }
    std::string dir_path = entry.path();
    if (should_visit) {
      WalkControl c = visit(std::move(entry));
      if (c != WalkControl::Continue) return c;
    }
    if (!descend) return WalkControl::Skip;
    if (open_error) return visit(std::unexpected(std::move(*open_error)));
    if (s_.max_depth && depth >= *s_.max_depth) return WalkControl::Skip;

    for (ListedEntry& le : listing->entries) {
      if (handle_listed(dir_path, listing->handle, le, depth + 1, *child, item.root_dev) ==
          WalkControl::Quit)
        return WalkControl::Quit;
    }
    if (listing->error &&
        visit(std::unexpected(IgnoreError::from_base(*listing->error).with_depth(depth + 1))) ==
            WalkControl::Quit)
      return WalkControl::Quit;
    return WalkControl::Continue;
  }

  WalkControl handle_listed(const std::string& dir, const std::shared_ptr<const DirHandle>& handle,
                            ListedEntry& le, std::size_t depth, const Ignore& node,
                            std::optional<uint64_t> root_dev) {
    std::string path = join_path(dir, le.name);
    if (le.type_error)
      return visit(std::unexpected(
          IgnoreError::from_base(*le.type_error).with_path(path).with_depth(depth)));
    platform::FileType type = le.type;
    bool follow = false;
    if (s_.follow_links && type == platform::FileType::Symlink) {
      auto target = handle->stat(le.name, true);
      if (!target)
        return visit(std::unexpected(
            IgnoreError::from_base(target.error()).with_path(path).with_depth(depth)));
      type = target->type;
      follow = true;
      if (type == platform::FileType::Directory) {
        // The directories from here up to the root, each with the identity it was listed
        // with and its path a prefix of this one.
        for (const DirHandle* h = handle.get(); h != nullptr; h = h->parent()) {
          if (h->id() == target->id)
            return visit(std::unexpected(
                IgnoreError::loop(path.substr(0, h->path_size()), path).with_depth(depth)));
        }
      }
    }
    DirEntry entry(DirEntry::Source::Listing, std::move(path), type, depth, follow, le.ino);
    entry.set_parent(handle, le.name.size());
    if (node.match_entry(entry)) return WalkControl::Continue;
    if (s_.entry_filter && !s_.entry_filter(entry)) return WalkControl::Continue;
    if (s_.skip_file) {
      auto same = is_skip_file(entry, *s_.skip_file);
      if (!same) return visit(std::unexpected(std::move(same.error())));
      if (*same) return WalkControl::Continue;
    }
    if (exceeds_max_filesize(entry, s_.max_filesize)) return WalkControl::Continue;
    sh_.pending.fetch_add(1, std::memory_order_acq_rel);
    own().push(WorkItem{std::move(entry), node, root_dev});
    return WalkControl::Continue;
  }

  const WalkSettings& s_;
  Shared& sh_;
  std::size_t index_;
  std::unique_ptr<EntryVisitor> visitor_;
};

}  // namespace

unsigned resolve_thread_count(unsigned requested, unsigned cpus) {
  // Past a few hundred, workers only cost memory and stacks, and a huge request would make
  // thread creation fail midway; more workers than this never help a walk.
  constexpr unsigned kMaxWorkers = 256;
  if (requested != 0) return std::min(requested, kMaxWorkers);
  return std::clamp(cpus, 1u, 12u);
}

ParallelWalker::ParallelWalker(WalkSettings settings, Ignore root)
    : s_(std::move(settings)), root_(std::move(root)) {}

unsigned workers_within(std::optional<uint64_t> limit, std::optional<uint64_t> in_use) {
  if (!limit) return std::numeric_limits<unsigned>::max();
  // A worker's stack, and room for its search: buffers, matcher caches, a PCRE2 JIT stack
  // (10 MiB, reserved whole), the output of one file.
  constexpr uint64_t kPerWorker = platform::kLimitedThreadStack + (uint64_t{18} << 20);
  // The allocator's arenas are reserved as threads first allocate, so they are not in
  // `in_use` yet: their share of the limit is set aside.
  const uint64_t usable = *limit - *limit / platform::kArenaShareOfLimit;
  const uint64_t used = in_use.value_or(0);
  const uint64_t left = usable > used ? usable - used : 0;
  return static_cast<unsigned>(std::clamp<uint64_t>(left / kPerWorker, 1, 1u << 16));
}

unsigned ParallelWalker::thread_count() const {
  // Under a low descriptor limit, more threads would only wait for one another's
  // descriptors.
  const unsigned wanted =
      std::min(resolve_thread_count(s_.threads, platform::cpu_count()), DirHandle::max_walkers());
  const std::optional<uint64_t> limit = platform::address_space_limit();
  if (!limit) return wanted;
  const unsigned fit = workers_within(limit, platform::address_space_in_use());
  if (fit < wanted)
    VLK_DEBUG("ignore::walk", "the address-space limit leaves room for ", fit, " of ", wanted,
              " walker threads");
  return std::min(wanted, fit);
}

base::Result<void> ParallelWalker::run(const VisitorFactory& factory) {
  return base::unless_out_of_memory([&] { return run_unguarded(factory); },
                                    [] { return base::out_of_memory_error(); });
}

base::Result<void> ParallelWalker::run_unguarded(const VisitorFactory& factory) {
  const unsigned nthreads = thread_count();
  std::vector<WorkItem> items;
  {
    std::unique_ptr<EntryVisitor> first = factory();
    // The roots' own errors go to a visitor of their own, which is finished whether or
    // not it asked to quit.
    const bool quit = [&] {
      for (const std::string& root : s_.roots) {
        if (root == "-") {
          items.push_back(WorkItem{DirEntry::for_stdin(), root_, std::nullopt});
          continue;
        }
        std::optional<uint64_t> dev;
        if (s_.same_file_system) {
          auto info = platform::stat_path(root);
          if (!info) {
            if (first->visit(std::unexpected(IgnoreError::from_base(info.error()).with_path(root))) ==
                WalkControl::Quit)
              return true;
            continue;
          }
          dev = info->id.dev;
        }
        // Roots are followed through links, and carry the target's type so that a link
        // to a directory is walked.
        auto link = platform::lstat_path(root);
        auto target = platform::stat_path(root);
        if (!link || !target) {
          const base::Error& e = !link ? link.error() : target.error();
          if (first->visit(std::unexpected(IgnoreError::from_base(e).with_path(root))) ==
              WalkControl::Quit)
            return true;
          continue;
        }
        bool is_link = link->is_symlink();
        items.push_back(WorkItem{
            DirEntry(DirEntry::Source::Listing, root, target->type, 0, is_link, link->id.ino), root_,
            dev});
      }
      return false;
    }();
    first->finish();
    if (quit) return {};
  }
  if (items.empty()) return {};

  Shared sh;
  for (unsigned i = 0; i < nthreads; ++i) sh.queues.push_back(std::make_unique<WorkQueue>());
  sh.pending.store(items.size());
  std::size_t q = 0;
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    sh.queues[q]->push(std::move(*it));
    q = (q + 1) % nthreads;
  }
  std::vector<std::unique_ptr<Worker>> workers;
  for (unsigned i = 0; i < nthreads; ++i)
    workers.push_back(std::make_unique<Worker>(s_, sh, i, factory()));
  // While several workers run, one short of descriptors waits for another to close one.
  struct Concurrent {
    int n;
    explicit Concurrent(int k) : n(k) { DirHandle::add_concurrent_walkers(n); }
    void set(int k) {
      DirHandle::add_concurrent_walkers(k - n);
      n = k;
    }
    ~Concurrent() { DirHandle::add_concurrent_walkers(-n); }
  } concurrent(static_cast<int>(nthreads));
  // Joining threads: whatever leaves this scope (an exception included) first waits for
  // the started workers, which use `sh` and `workers`.
  std::vector<std::jthread> threads;
  threads.reserve(nthreads);
  std::error_code refused;
  // A single worker needs no thread of its own: it runs on this one, below.
  for (std::size_t i = 0; nthreads > 1 && i < workers.size(); ++i) {
    try {
      threads.emplace_back([w = workers[i].get()] { w->run(); });
    } catch (const std::system_error& e) {
      // A thread count far beyond what the system allows (or its stack): the workers
      // that did start steal the queued work of those that could not, so the walk still
      // completes.
      refused = e.code();
      break;
    }
  }
  if (refused)
    VLK_DEBUG("ignore::walk", "started ", threads.size(), " of ", nthreads, " walker threads: ",
              refused.message());
  concurrent.set(static_cast<int>(std::max<std::size_t>(threads.size(), 1)));
  // With no thread to be had (or wanted), the calling thread does the walk.
  if (threads.empty()) workers.front()->run();
  for (auto& t : threads) t.join();
  if (sh.out_of_memory.load()) return std::unexpected(base::out_of_memory_error());
  return {};
}

}  // namespace ignore

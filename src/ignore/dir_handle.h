// DirHandle: a directory of a walk, through which its entries are opened by name. The
// kernel then resolves one name instead of the whole path for every file, a directory
// replaced by a link during the walk is not followed, and depth is bounded by memory, not
// by the length of a path.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/error.h"
#include "platform/dir.h"
#include "platform/fd.h"
#include "platform/file.h"

namespace ignore {

class DirHandle : public std::enable_shared_from_this<DirHandle> {
 public:
  // The handle of the directory open at `fd`: `name` within `parent` (reached by
  // following a link when `via_link`), or for a root (`parent` null) its path as given;
  // `id`, its identity, when the caller took it (else taken when the descriptor goes).
  // `path_size` is the length of the directory's path in the walk. The descriptor is
  // kept while the budget allows, and until the last copy of the returned pointer goes
  // (the entries and the walker's own): handles made below this one keep it alive, but
  // not its descriptor. A handle without one is reopened from its nearest ancestor that
  // has one, a name at a time.
  static std::shared_ptr<const DirHandle> make(std::shared_ptr<const DirHandle> parent,
                                               std::string_view name, bool via_link,
                                               platform::UniqueFd fd,
                                               std::optional<platform::FileId> id,
                                               std::size_t path_size);
  struct Made {};  // only make() constructs
  DirHandle(Made, std::shared_ptr<const DirHandle> parent, std::string_view name, bool via_link,
            std::optional<platform::FileId> id, std::size_t path_size);
  DirHandle(const DirHandle&) = delete;
  DirHandle& operator=(const DirHandle&) = delete;
  ~DirHandle();

  // Opens entry `name` for reading, with `extra_flags` (O_NOFOLLOW, O_NONBLOCK) added.
  base::Result<platform::UniqueFd> open_file(std::string_view name, int extra_flags = 0) const;
  // Opens the child directory `name`, through a link only when `follow`.
  base::Result<platform::UniqueFd> open_dir(std::string_view name, bool follow) const;
  base::Result<platform::FileInfo> stat(std::string_view name, bool follow_links) const;

  // The identity given to make(); taken later only for the handle's own checks.
  const platform::FileId& id() const { return id_; }
  std::size_t path_size() const { return path_size_; }
  const DirHandle* parent() const { return parent_.get(); }

  // Opens `path` from the working directory (a root, or a file named by the user), with
  // the same patience when descriptors run out as the opens through a handle.
  static base::Result<platform::UniqueFd> open_path(const std::string& path, int flags);

  // How many descriptors handles may hold at once. By default half of what the process's
  // descriptor limit leaves once the descriptors open when the first walk starts are
  // counted, at most 128; the rest is for the files being searched and child processes.
  static int budget();
  static void set_budget(int held);
  // How many walker threads the rest of the descriptor limit allows, at least 1.
  static unsigned max_walkers();
  // Descriptors that handles hold in this process right now.
  static int held_count();
  // While walker threads other than the caller run, a descriptor that runs out is waited
  // for (another thread will close one); alone, an open fails at once when no handle's
  // descriptor can be given up.
  static void add_concurrent_walkers(int n);

 private:
  // Opens a name in this directory with `flags`, waiting for a descriptor if need be.
  base::Result<platform::UniqueFd> open_entry(std::string_view name, int flags) const;
  friend struct HandleRegistry;
  // A descriptor of the directory for one use: the handle's own, which it cannot give up
  // while the use lasts, or one opened for this use alone.
  class Use {
   public:
    Use(const DirHandle* owner, int fd) : owner_(owner), fd_(fd) {}
    explicit Use(platform::UniqueFd own) : fd_(own.get()), own_(std::move(own)) {}
    Use(Use&& o) noexcept
        : owner_(std::exchange(o.owner_, nullptr)), fd_(o.fd_), own_(std::move(o.own_)) {}
    Use& operator=(Use&&) = delete;
    ~Use();
    int get() const { return fd_; }

   private:
    const DirHandle* owner_ = nullptr;
    int fd_;
    platform::UniqueFd own_;
  };
  // This handle's descriptor, reopened when it was given up.
  base::Result<Use> acquire() const;
  // This handle's descriptor only if it has one.
  std::optional<Use> use_held() const;
  base::Result<Use> reopen() const;
  // Keeps `fd` as this handle's descriptor when the budget allows, giving up the oldest
  // idle one if need be, and returns a use of whichever descriptor the handle then has.
  Use adopt(platform::UniqueFd fd) const;
  // The entries are done with the directory: its descriptor goes (or to a parent that
  // still has entries and lost its own, through "..").
  void entries_done() const;
  // Takes the identity from `fd`, the handle's descriptor, before it goes: a reopening
  // checks it.
  void note_id(int fd) const;
  // The handle's descriptor changes only while no use is counted.
  bool lock_exclusive() const;
  void unlock_exclusive() const;

  std::shared_ptr<const DirHandle> parent_;
  std::string name_;
  mutable platform::FileId id_;
  // 0: not known, 1: being taken, 2: known.
  mutable std::atomic<uint8_t> id_state_;
  bool id_known() const { return id_state_.load(std::memory_order_acquire) == 2; }
  std::size_t path_size_;
  bool via_link_;
  // Uses in progress, and a bit for the one thread changing the descriptor.
  mutable std::atomic<uint32_t> state_{0};
  mutable std::atomic<int> fd_{-1};
  // The place in the registry's list of handles holding a descriptor, and when it joined
  // (under the lock of the list's shard).
  mutable const DirHandle* older_ = nullptr;
  mutable const DirHandle* newer_ = nullptr;
  mutable uint64_t joined_ = 0;
  mutable bool held_ = false;
  mutable std::atomic<bool> has_entries_{true};
};

}  // namespace ignore

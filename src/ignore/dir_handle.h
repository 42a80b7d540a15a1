// DirHandle: a directory of a walk, through which its entries are opened by name. The
// kernel then resolves one name instead of the whole path for every file, a directory
// replaced by a link during the walk is not followed, and depth is bounded by memory, not
// by the length of a path.
#pragma once

#include <atomic>
#include <cstddef>
#include <list>
#include <memory>
#include <string>
#include <string_view>

#include "base/error.h"
#include "platform/dir.h"
#include "platform/fd.h"
#include "platform/file.h"

namespace ignore {

class DirHandle {
 public:
  // The handle of the directory `id` open at `fd`: `name` within `parent` (reached by
  // following a link when `via_link`), or for a root (`parent` null) its path as given.
  // `path_size` is the length of the directory's path in the walk. The descriptor is
  // kept while the budget allows; a handle without one is reopened from its nearest
  // ancestor that has one, a name at a time.
  static std::shared_ptr<const DirHandle> make(std::shared_ptr<const DirHandle> parent,
                                               std::string_view name, bool via_link,
                                               platform::UniqueFd fd, platform::FileId id,
                                               std::size_t path_size);
  struct Made {};  // only make() constructs
  DirHandle(Made, std::shared_ptr<const DirHandle> parent, std::string_view name, bool via_link,
            platform::FileId id, std::size_t path_size);
  DirHandle(const DirHandle&) = delete;
  DirHandle& operator=(const DirHandle&) = delete;
  ~DirHandle();

  // Opens entry `name` for reading, with `extra_flags` (O_NOFOLLOW, O_NONBLOCK) added.
  base::Result<platform::UniqueFd> open_file(std::string_view name, int extra_flags = 0) const;
  // Opens the child directory `name`, through a link only when `follow`.
  base::Result<platform::UniqueFd> open_dir(std::string_view name, bool follow) const;
  base::Result<platform::FileInfo> stat(std::string_view name, bool follow_links) const;

  const platform::FileId& id() const { return id_; }
  std::size_t path_size() const { return path_size_; }
  const DirHandle* parent() const { return parent_.get(); }

  // Opens `path` from the working directory (a root, or a file named by the user), with
  // the same patience when descriptors run out as the opens through a handle.
  static base::Result<platform::UniqueFd> open_path(const std::string& path, int flags);

  // How many descriptors handles may hold at once. By default half of what the process's
  // descriptor limit leaves once the descriptors open when the first walk starts are
  // counted; the rest is for the files being searched and child processes.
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
  using SharedFd = std::shared_ptr<const platform::UniqueFd>;
  friend struct HandleRegistry;
  // This handle's descriptor, reopened when it was given up.
  base::Result<SharedFd> acquire() const;
  base::Result<SharedFd> reopen() const;
  // Keeps `fd` as this handle's descriptor when the budget allows, giving up the oldest
  // held one if need be; returns the descriptor the handle now has, or `fd` itself.
  SharedFd adopt(SharedFd fd) const;

  std::shared_ptr<const DirHandle> parent_;
  std::string name_;
  platform::FileId id_;
  std::size_t path_size_;
  bool via_link_;
  mutable std::atomic<SharedFd> fd_;
  // The place in the registry's list of handles holding a descriptor (under its lock).
  mutable std::list<const DirHandle*>::iterator held_at_;
  mutable bool held_ = false;
};

}  // namespace ignore

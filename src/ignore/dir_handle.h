// DirHandle: a directory of a walk held open, so that its entries are opened by name.
// The kernel then resolves one name instead of the whole path for every file, and depth
// is bounded by memory, not by the length of a path.
#pragma once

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
  // The handle of the directory open at `fd`: `name` within `parent`, or for a root
  // (`parent` null) its path as given. Only so many descriptors are held at once; past
  // that a directory is reached by its path below the nearest held ancestor, and held
  // again once that path grows long.
  static std::shared_ptr<const DirHandle> make(std::shared_ptr<const DirHandle> parent,
                                               std::string_view name, platform::UniqueFd fd);
  struct Made {};  // only make() constructs
  explicit DirHandle(Made) {}
  DirHandle(const DirHandle&) = delete;
  DirHandle& operator=(const DirHandle&) = delete;
  ~DirHandle();

  base::Result<platform::UniqueFd> open_file(std::string_view name) const;
  base::Result<platform::DirReader> open_dir(std::string_view name) const;
  base::Result<platform::FileInfo> stat(std::string_view name, bool follow_links) const;

  // How many descriptors handles may hold: `held` for any directory, up to `total` for
  // those whose path below the nearest held ancestor has grown long. By default a share of
  // the process's descriptor limit; tests set their own.
  struct Budget {
    int held;
    int total;
  };
  static Budget budget();
  static void set_budget(Budget b);
  // Descriptors that handles hold in this process right now.
  static int held_count();

 private:
  // The descriptor and the relative path that name `name` in this directory.
  int base_fd() const;
  std::string below_base(std::string_view name) const;

  platform::UniqueFd fd_;
  std::shared_ptr<const DirHandle> anchor_;  // when fd_ is closed: the held ancestor, or none
  std::string below_anchor_;                 // when fd_ is closed: the path from the anchor
};

}  // namespace ignore

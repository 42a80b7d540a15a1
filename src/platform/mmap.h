// Read-only memory maps of whole files.
#pragma once

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/error.h"

namespace platform {

class Mmap {
 public:
  // Maps `len` bytes of `fd` from its start. A length of 0 gives an empty map without a
  // system call (mmap rejects it).
  static base::Result<Mmap> map(int fd, std::size_t len);

  Mmap() = default;
  Mmap(Mmap&& o) noexcept;
  Mmap& operator=(Mmap&& o) noexcept;
  Mmap(const Mmap&) = delete;
  Mmap& operator=(const Mmap&) = delete;
  ~Mmap();

  std::string_view bytes() const { return {static_cast<const char*>(addr_), len_}; }
  std::size_t size() const { return len_; }

 private:
  Mmap(void* addr, std::size_t len) : addr_(addr), len_(len) {}
  void unmap();
  void* addr_ = nullptr;
  std::size_t len_ = 0;
};

// While a guard lives, a read on its thread of a page of the guarded map that the file
// no longer backs (another process shortened the file) gets zero bytes instead of
// ending the process with SIGBUS, and the guard remembers it. The pages from the one
// read to the end of the map become zero pages. Guards nest; each belongs to the thread
// that made it.
class MapGuard {
 public:
  // `fd` is the mapped file, for backed_size().
  MapGuard(const Mmap& map, int fd);
  ~MapGuard();
  MapGuard(const MapGuard&) = delete;
  MapGuard& operator=(const MapGuard&) = delete;

  // Some page of the map was lost while guarded.
  bool lost() const { return lost_ != 0; }
  // How much of the map the file still holds: its size now, at most the map's length
  // (the length when the size cannot be read). A search that checks it before each
  // piece stops at a shortened end instead of reading the zeros past it.
  std::size_t backed_size() const;

 private:
  friend struct MapGuardAccess;
  std::uintptr_t begin_ = 0;
  std::uintptr_t end_ = 0;  // page-aligned
  std::size_t len_ = 0;
  int fd_ = -1;
  volatile std::sig_atomic_t lost_ = 0;
  MapGuard* next_ = nullptr;
};

}  // namespace platform

// Read-only memory maps of whole files.
#pragma once

#include <atomic>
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

// Installs the SIGBUS handler that serves MapGuard. Called once, early in main, before any
// thread starts: the handler is then in place for every thread, and a signal that is not a
// guarded fault gets its default action. Without it a guard still tracks its map, but a
// lost read ends the process. Returns false when the handler could not be installed.
bool install_map_fault_handler();

// While a guard lives, a read on its thread of a page of the guarded map that the file
// no longer backs (another process shortened the file) gets zero bytes instead of
// ending the process with SIGBUS, and the guard remembers it. The pages from the one
// read to the end of the map become zero pages. Guards nest; each belongs to the thread
// that made it.
//
// Only a fault of that kind is taken: a SIGBUS sent by a process, one with another cause
// (a hardware memory error, a misaligned access), one at an address outside this thread's
// guarded maps, and one the file's size does not explain (an I/O error on the page: it keeps
// faulting while the file holds it) all get the signal's default action.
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
  // The map lost pages, or the file no longer holds all of it.
  bool shrank() const { return lost() || backed_size() < len_; }

  // The reader of the map stops for good after a loss: what this thread writes from now
  // on no longer comes from the map, and map_read_lost() stops counting this guard.
  void give_up();

 private:
  friend struct MapGuardAccess;
  std::uintptr_t begin_ = 0;
  std::uintptr_t end_ = 0;  // page-aligned
  std::size_t len_ = 0;
  int fd_ = -1;
  volatile std::sig_atomic_t lost_ = 0;
  volatile std::sig_atomic_t counted_ = 0;  // the loss is in t_map_losses
  // The page whose reads faulted while the file held it, and how often in a row.
  volatile std::uintptr_t retry_page_ = 0;
  volatile std::sig_atomic_t retries_ = 0;
  MapGuard* next_ = nullptr;
};

namespace detail {
// Guards of this thread that lost pages and were not given up; changed by the SIGBUS
// handler, read inline by writers.
extern constinit thread_local volatile std::sig_atomic_t t_map_losses
    __attribute__((tls_model("initial-exec")));
}  // namespace detail

// A guarded map of this thread lost pages that its reader has not given up on: bytes read
// from it since may be zeros that were never in the file, and nothing derived from them may
// be written out. One thread-local load: writers ask it after each copy.
inline bool map_read_lost() {
  std::atomic_signal_fence(std::memory_order_seq_cst);
  return detail::t_map_losses != 0;
}

// The error of bytes that could not be read because their map lost them: refused by a
// writer after map_read_lost(), or EFAULT from the system for a write straight from a
// page that went away. It is the reader's loss, not a failure of the output.
base::Error lost_bytes_error();
bool is_lost_bytes(const base::Error& err);

}  // namespace platform

// Read-only memory maps.
#include "platform/mmap.h"

#include <sys/mman.h>

#include <cerrno>
#include <utility>

namespace platform {

base::Result<Mmap> Mmap::map(int fd, std::size_t len) {
  if (len == 0) return Mmap();
  void* addr = ::mmap(nullptr, len, PROT_READ, MAP_PRIVATE, fd, 0);
  if (addr == MAP_FAILED) return std::unexpected(base::Error::io(errno));
  return Mmap(addr, len);
}

Mmap::Mmap(Mmap&& o) noexcept
    : addr_(std::exchange(o.addr_, nullptr)), len_(std::exchange(o.len_, 0)) {}

Mmap& Mmap::operator=(Mmap&& o) noexcept {
  if (this != &o) {
    unmap();
    addr_ = std::exchange(o.addr_, nullptr);
    len_ = std::exchange(o.len_, 0);
  }
  return *this;
}

Mmap::~Mmap() { unmap(); }

void Mmap::unmap() {
  if (addr_ != nullptr) ::munmap(addr_, len_);
  addr_ = nullptr;
  len_ = 0;
}

}  // namespace platform

// Read-only memory maps of whole files.
#pragma once

#include <cstddef>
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

}  // namespace platform

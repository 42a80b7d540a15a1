// Read-only memory maps.
#include "platform/mmap.h"

#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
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

namespace detail {
constinit thread_local volatile std::sig_atomic_t t_map_losses = 0;
}  // namespace detail

namespace {

// The guards of this thread, innermost first. The SIGBUS handler walks the list of the
// faulting thread, which made it; the thread changes it only outside the handler.
constinit thread_local MapGuard* t_guards __attribute__((tls_model("initial-exec"))) = nullptr;
const std::uintptr_t g_page_size = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
struct sigaction g_previous = {};
// How often a read of a page the file holds may fault before it counts as an I/O error.
constexpr std::sig_atomic_t kRetries = 64;

// Whatever was to happen to the signal without the guards: the handler installed before,
// or the default action (for a fault the default even when it was ignored: a fault that
// is returned from unhandled comes back at once).
void pass_on(int sig, siginfo_t* info, void* context) {
  const bool sent = info == nullptr || info->si_code <= 0;
  if (g_previous.sa_flags & SA_SIGINFO) {
    g_previous.sa_sigaction(sig, info, context);
    return;
  }
  if (g_previous.sa_handler == SIG_IGN && sent) return;
  if (g_previous.sa_handler != SIG_IGN && g_previous.sa_handler != SIG_DFL) {
    g_previous.sa_handler(sig);
    return;
  }
  // Blocked while the handler runs, the signal raised again arrives as soon as it
  // returns, now with the default action: the process ends by it.
  ::signal(SIGBUS, SIG_DFL);
  ::raise(SIGBUS);
}

}  // namespace

struct MapGuardAccess {
  static void on_sigbus(int sig, siginfo_t* info, void* context) {
    // A missing page of a mapped file is BUS_ADRERR, set by the kernel. A signal sent by a
    // process (si_code <= 0, and si_addr then holds no address), a hardware memory error
    // (BUS_MCEERR_*) or a misaligned access is no lost read.
    if (info == nullptr || info->si_code != BUS_ADRERR) return pass_on(sig, info, context);
    const auto addr = reinterpret_cast<std::uintptr_t>(info->si_addr);
    for (MapGuard* g = t_guards; g != nullptr; g = g->next_) {
      if (addr < g->begin_ || addr >= g->end_) continue;
      const std::uintptr_t page = addr & ~(g_page_size - 1);
      // A page the file holds now: it was cut and has grown back since the read (the read
      // made again finds the new bytes), or reading it failed, which no change of size
      // explains and whose bytes cannot be made up: a page that keeps faulting is that.
      struct stat st;
      if (::fstat(g->fd_, &st) != 0 || st.st_size < 0) break;
      if (static_cast<std::uintptr_t>(st.st_size) > page - g->begin_) {
        if (g->retry_page_ != page) {
          g->retry_page_ = page;
          g->retries_ = 0;
        }
        if (g->retries_ >= kRetries) break;
        g->retries_ = g->retries_ + 1;
        return;
      }
      void* zeros = ::mmap(reinterpret_cast<void*>(page), g->end_ - page, PROT_READ,
                           MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
      if (zeros == MAP_FAILED) break;
      g->lost_ = 1;
      if (!g->counted_) {
        g->counted_ = 1;
        detail::t_map_losses = detail::t_map_losses + 1;
      }
      return;  // the read is made again, and finds zeros
    }
    pass_on(sig, info, context);
  }

  static bool install() {
    static const bool installed = [] {
      struct sigaction sa = {};
      sa.sa_sigaction = on_sigbus;
      sa.sa_flags = SA_SIGINFO;
      sigemptyset(&sa.sa_mask);
      return ::sigaction(SIGBUS, &sa, &g_previous) == 0;
    }();
    return installed;
  }
};

base::Error lost_bytes_error() { return base::Error::io(EFAULT); }

bool is_lost_bytes(const base::Error& err) { return err.io_errno() == EFAULT; }

bool install_map_fault_handler() { return MapGuardAccess::install(); }

MapGuard::MapGuard(const Mmap& map, int fd) : len_(map.size()), fd_(fd) {
  if (map.size() == 0) return;
  begin_ = reinterpret_cast<std::uintptr_t>(map.bytes().data());
  end_ = (begin_ + map.size() + g_page_size - 1) & ~(g_page_size - 1);
  next_ = t_guards;
  // The handler may run between any two instructions of this thread: the guard is whole
  // before it is linked in.
  std::atomic_signal_fence(std::memory_order_seq_cst);
  t_guards = this;
}

MapGuard::~MapGuard() {
  if (begin_ == 0) return;
  give_up();
  t_guards = next_;
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

void MapGuard::give_up() {
  // Only a read of this guard's map can change counted_, and none comes after this.
  if (counted_) {
    counted_ = 0;
    detail::t_map_losses = detail::t_map_losses - 1;
  }
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

std::size_t MapGuard::backed_size() const {
  struct stat st;
  if (::fstat(fd_, &st) != 0 || st.st_size < 0) return len_;
  return std::min(len_, static_cast<std::size_t>(st.st_size));
}

}  // namespace platform

// Tests of the guard that turns reads of a map whose file was shortened into zero bytes.
#include "platform/mmap.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/file.h"
#include "platform/testing/temp_dir.h"

namespace platform {
namespace {

// As vlk's main does: once, before any thread starts.
const bool kHandlerInstalled = install_map_fault_handler();

const off_t kPage = ::sysconf(_SC_PAGESIZE);
const std::size_t kLen = static_cast<std::size_t>(5 * kPage + 100);

// Reads every byte of the map, as a search does; the sum of the bytes read.
unsigned long touch(const Mmap& map) {
  unsigned long sum = 0;
  const volatile char* p = map.bytes().data();
  for (std::size_t i = 0; i < map.size(); ++i) sum += static_cast<unsigned char>(p[i]);
  return sum;
}

struct Mapped {
  testing::TempDir dir;
  std::string path = dir.write("f", std::string(kLen, '\x01'));
  UniqueFd fd = std::move(*open_read(path));
  Mmap map = std::move(*Mmap::map(fd.get(), kLen));
  void shorten_to(off_t size) { ASSERT_EQ(::truncate(path.c_str(), size), 0); }
};

TEST(MapGuard, ReadsPastAShortenedEndGetZeros) {
  ASSERT_TRUE(kHandlerInstalled);
  // New end: inside a page, at a page boundary, at the very start.
  for (off_t size : {3 * kPage + 10, 2 * kPage, off_t{0}}) {
    Mapped m;
    MapGuard guard(m.map, m.fd.get());
    EXPECT_EQ(touch(m.map), kLen);
    EXPECT_FALSE(guard.lost());
    EXPECT_EQ(guard.backed_size(), kLen);
    m.shorten_to(size);
    EXPECT_EQ(guard.backed_size(), static_cast<std::size_t>(size));
    // The bytes up to the new end stay; the tail of the page holding the end reads as
    // zeros; the later pages are lost and read as zeros too.
    EXPECT_EQ(touch(m.map), static_cast<unsigned long>(size)) << size;
    EXPECT_TRUE(guard.lost()) << size;
  }
}

TEST(MapGuard, GuardsNestAndBelongToTheirThread) {
  Mapped a, b;
  MapGuard outer(a.map, a.fd.get());
  {
    MapGuard inner(b.map, b.fd.get());
    a.shorten_to(0);
    EXPECT_EQ(touch(a.map), 0u);
    EXPECT_TRUE(outer.lost());
    EXPECT_FALSE(inner.lost());
  }
  // A guard of another thread covers that thread's reads only.
  bool other_lost = false;
  std::thread([&] {
    MapGuard guard(b.map, b.fd.get());
    b.shorten_to(kPage);
    EXPECT_EQ(touch(b.map), static_cast<unsigned long>(kPage));
    other_lost = guard.lost();
  }).join();
  EXPECT_TRUE(other_lost);
}

TEST(MapGuard, ALossHoldsBackWritersUntilItsReaderGivesUp) {
  Mapped a, b;
  EXPECT_FALSE(map_read_lost());
  MapGuard outer(a.map, a.fd.get());
  {
    MapGuard inner(b.map, b.fd.get());
    b.shorten_to(kPage);
    (void)touch(b.map);
    EXPECT_TRUE(map_read_lost());
    // A second loss of the same map counts once.
    b.shorten_to(0);
    (void)touch(b.map);
    a.shorten_to(0);
    (void)touch(a.map);
    inner.give_up();
    EXPECT_TRUE(inner.lost());
    EXPECT_TRUE(map_read_lost());  // the outer map's loss is still pending
  }
  EXPECT_TRUE(map_read_lost());
  outer.give_up();
  EXPECT_FALSE(map_read_lost());
  EXPECT_TRUE(outer.shrank());
  // Another thread's losses are its own.
  std::thread([&] {
    Mapped c;
    MapGuard guard(c.map, c.fd.get());
    c.shorten_to(0);
    (void)touch(c.map);
    EXPECT_TRUE(map_read_lost());
  }).join();
  EXPECT_FALSE(map_read_lost());
}

TEST(MapGuard, ShrankSeesACutInsideTheLastPage) {
  Mapped m;
  MapGuard guard(m.map, m.fd.get());
  EXPECT_FALSE(guard.shrank());
  m.shorten_to(static_cast<off_t>(kLen) - 10);
  EXPECT_EQ(touch(m.map), kLen - 10);  // no page lost: the tail reads as zeros, no fault
  EXPECT_FALSE(guard.lost());
  EXPECT_TRUE(guard.shrank());
}

// Ended by SIGBUS's default action. Under the address sanitizer, whose handler takes what
// the guards pass on, by its report and abort instead.
bool died_of_sigbus(int status) {
#if defined(__SANITIZE_ADDRESS__)
  return (WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT) ||
         (WIFEXITED(status) && WEXITSTATUS(status) != 0);
#else
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGBUS;
#endif
}

void no_core_dump() {
  struct rlimit none = {0, 0};
  ::setrlimit(RLIMIT_CORE, &none);
}

// Sends this thread a SIGBUS as the kernel would for a fault at `addr` with `code`.
void forge_sigbus(int code, const void* addr) {
  siginfo_t info = {};
  info.si_signo = SIGBUS;
  info.si_code = code;
  info.si_addr = const_cast<void*>(addr);
  ::syscall(SYS_rt_tgsigqueueinfo, ::getpid(), ::gettid(), SIGBUS, &info);
}

TEST(MapGuardDeathTest, ASigbusThatIsNoLostReadGetsTheDefaultAction) {
  // Each case runs with a live guard whose file was shortened, so that a wrongly taken
  // signal would be swallowed.
  struct Case {
    const char* name;
    void (*send)(const Mapped& m);
  };
  const Case cases[] = {
      {"sent by a process", [](const Mapped&) { ::kill(::getpid(), SIGBUS); }},
      {"sent to the thread", [](const Mapped&) { ::syscall(SYS_tgkill, ::getpid(), ::gettid(), SIGBUS); }},
      {"memory poison in the map",
       [](const Mapped& m) { forge_sigbus(BUS_MCEERR_AR, m.map.bytes().data() + 3 * kPage); }},
      {"misaligned access", [](const Mapped& m) { forge_sigbus(BUS_ADRALN, m.map.bytes().data()); }},
      {"outside every guarded map", [](const Mapped&) {
         static char elsewhere[16];
         forge_sigbus(BUS_ADRERR, elsewhere);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(
        {
          no_core_dump();
          Mapped m;
          MapGuard guard(m.map, m.fd.get());
          m.shorten_to(kPage);
          c.send(m);
          ::_exit(0);
        },
        died_of_sigbus, "");
  }
  // A page the file still holds that keeps faulting is an I/O error, not a shorter file.
  EXPECT_EXIT(
      {
        no_core_dump();
        Mapped m;
        MapGuard guard(m.map, m.fd.get());
        for (int i = 0; i < 1000; ++i) forge_sigbus(BUS_ADRERR, m.map.bytes().data() + kPage);
        ::_exit(0);
      },
      died_of_sigbus, "");
}

// A file cut and grown back between the read and the handler's look at it: the read is
// made again and finds the file's bytes.
TEST(MapGuard, APageTheFileHoldsAgainIsReadAgain) {
  Mapped m;
  MapGuard guard(m.map, m.fd.get());
  forge_sigbus(BUS_ADRERR, m.map.bytes().data() + kPage);
  EXPECT_FALSE(guard.lost());
  EXPECT_EQ(touch(m.map), kLen);
}

TEST(MapGuardDeathTest, AnUnguardedLostReadStillFaults) {
  EXPECT_EXIT(
      {
        no_core_dump();
        Mapped m;
        { MapGuard guard(m.map, m.fd.get()); }
        m.shorten_to(0);
        (void)touch(m.map);
        ::_exit(0);
      },
      died_of_sigbus, "");
}

}  // namespace
}  // namespace platform

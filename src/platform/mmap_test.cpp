// Tests of the guard that turns reads of a map whose file was shortened into zero bytes.
#include "platform/mmap.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/file.h"
#include "platform/testing/temp_dir.h"

namespace platform {
namespace {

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

TEST(MapGuardDeathTest, AnUnguardedLostReadStillFaults) {
  EXPECT_DEATH(
      {
        Mapped m;
        { MapGuard guard(m.map, m.fd.get()); }
        m.shorten_to(0);
        (void)touch(m.map);
      },
      "");
}

}  // namespace
}  // namespace platform

// The parallel walker: same results as the sequential one, visitor control, termination.
#include "ignore/walk_parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <mutex>
#include <new>

#include "ignore/walk_test_util.h"

namespace ignore {
namespace {

using testing::TempDir;
using V = std::vector<std::string>;

// What the visitors of one walk record, shared by every worker. Both vectors are guarded by mu
// while the walk runs; the tests read them without the lock, which works because run returns only
// when every worker has finished.
struct Sink {
  std::mutex mu;
  V paths, errors;
};

// Each call of the returned factory makes one visitor with its own copy of answer but a reference
// to the same sink, so the sink must outlive the walk. The lock is held while answer runs, so
// answers never overlap, but an answer that locked sink.mu itself would deadlock. Errors are
// recorded without asking answer.
VisitorFactory collector(Sink& sink, std::function<WalkControl(const DirEntry&)> answer = nullptr) {
  return [&sink, answer] {
    return make_visitor([&sink, answer](WalkResult r) {
      std::lock_guard lock(sink.mu);
      if (!r) {
        sink.errors.push_back(r.error().display());
        return WalkControl::Continue;
      }
      // Recorded before answer is asked, so an entry that is answered with Skip or Quit still
      // appears in paths.
      sink.paths.push_back(r->path());
      return answer ? answer(*r) : WalkControl::Continue;
    });
  };
}

// Keeps the order of v. With prefix /t/r, /t/r/d becomes d and /t/r itself becomes a single dot.
V rel(const V& v, const std::string& prefix) {
  V out;
  for (const auto& p : v) out.push_back(testing::relative(p, prefix));
  return out;
}

void make_big_tree(const TempDir& t) {
  t.mkdir("r/.git");
  // The last matching pattern wins, so !keep.o must come after *.o to bring keep.o back.
  t.write("r/.gitignore", "*.o\n!keep.o\nbuild/\n");
  for (int i = 0; i < 20; ++i) {
    std::string d = "r/d" + std::to_string(i);
    for (int j = 0; j < 15; ++j) {
      // j = 0, 5 and 10 give ignored .o files, which leaves 12 .c files. With the directory
      // itself, s0 to s2, 15 g files and keep.o, each d directory adds 1 + 12 + 3 + 15 + 1 = 32
      // entries, so the 20 of them add 640.
      t.write(d + "/f" + std::to_string(j) + (j % 5 == 0 ? ".o" : ".c"), "");
      t.write(d + "/s" + std::to_string(j % 3) + "/g" + std::to_string(j), "");
    }
    t.write(d + "/keep.o", "");
    t.write(d + "/build/x", "");
  }
}

TEST(ParallelWalker, SameEntriesAsSequential) {
  testing::IsolatedHome home;
  TempDir t;
  make_big_tree(t);
  WalkerBuilder seq(t.join("r"));
  V want = testing::sorted(testing::collect(seq.build(), "").paths);
  // Guards against a comparison of two nearly empty walks, which would pass without showing
  // anything.
  ASSERT_GT(want.size(), 500u);
  // Hundreds of workers, far more than there is work for, must still see the walk end.
  for (unsigned threads : {1u, 2u, 8u, 400u}) {
    // Scheduling differs from run to run, so the case with 8 threads is repeated 30 times to meet
    // more interleavings.
    for (int round = 0; round < (threads == 8 ? 30 : 3); ++round) {
      WalkerBuilder b(t.join("r"));
      b.threads(threads);
      Sink sink;
      b.build_parallel().run(collector(sink));
      // Workers finish in no fixed order, hence the sorting. Duplicates stay in the sorted list,
      // so an entry visited twice fails here just as a lost one does.
      ASSERT_EQ(testing::sorted(sink.paths), want) << threads << " threads, round " << round;
      EXPECT_TRUE(sink.errors.empty());
    }
  }
}

TEST(ParallelWalker, OneThreadKeepsRootOrder) {
  testing::IsolatedHome home;
  TempDir t;
  t.write("a/1", "");
  t.write("a/2", "");
  t.write("b/1", "");
  WalkerBuilder b(t.join("a"));
  b.add(t.join("b")).threads(1);
  Sink sink;
  b.build_parallel().run(collector(sink));
  V got = rel(sink.paths, t.path());
  ASSERT_EQ(got.size(), 5u);
  EXPECT_EQ(got[0], "a");
  // Only the order of the roots is checked: the files within a may come in either order, so
  // positions 1 and 2 are sorted first.
  EXPECT_EQ(testing::sorted(V(got.begin() + 1, got.begin() + 3)), (V{"a/1", "a/2"}));
  EXPECT_EQ(got[3], "b");
  EXPECT_EQ(got[4], "b/1");
}

TEST(ParallelWalker, SkipAndQuit) {
  testing::IsolatedHome home;
  TempDir t;
  make_big_tree(t);
  {
    WalkerBuilder b(t.join("r"));
    b.threads(4);
    Sink sink;
    b.build_parallel().run(collector(sink, [](const DirEntry& e) {
      // Among d0 to d19 only d3 contains this text, and the is_dir test limits the answer to
      // directories.
      return e.path().find("/d3") != std::string::npos && e.is_dir() ? WalkControl::Skip
                                                                     : WalkControl::Continue;
    }));
    for (const auto& p : sink.paths) EXPECT_EQ(p.find("/d3/"), std::string::npos) << p;
    EXPECT_NE(std::find(sink.paths.begin(), sink.paths.end(), t.join("r/d3")), sink.paths.end());
  }
  {
    WalkerBuilder b(t.join("r"));
    b.threads(8);
    Sink sink;
    std::atomic<int> files{0};
    b.build_parallel().run(collector(sink, [&](const DirEntry& e) {
      // fetch_add returns the count before the addition, so only the first file gets 0 and answers
      // Quit. Directories do not advance the count.
      if (!e.is_dir() && files.fetch_add(1) == 0) return WalkControl::Quit;
      return WalkControl::Continue;
    }));
    // Each worker may finish what it already took, no more.
    EXPECT_LT(sink.paths.size(), 60u);
  }
}

TEST(ParallelWalker, RootsErrorsLinksDepth) {
  testing::IsolatedHome home;
  TempDir t;
  t.write("r/d/f", "");
  t.write("r/d/e/g", "");
  t.symlink(t.join("r"), "r/d/up");
  t.symlink(t.join("r"), "link");
  {
    WalkerBuilder b(t.join("nope"));
    Sink sink;
    b.build_parallel().run(collector(sink));
    EXPECT_TRUE(sink.paths.empty());
    ASSERT_EQ(sink.errors.size(), 1u);
    // rfind with position 0 tests for a prefix; the system's own error text after the colon is
    // left open.
    EXPECT_EQ(sink.errors[0].rfind(t.join("nope") + ": ", 0), 0u);
  }
  {
    WalkerBuilder b(t.join("r"));
    b.follow_links(true).threads(3);
    Sink sink;
    b.build_parallel().run(collector(sink));
    // With links followed, r/d/up leads back to r. It is reported as a loop error in place of an
    // entry, so it is absent from this list.
    EXPECT_EQ(testing::sorted(rel(sink.paths, t.join("r"))), (V{".", "d", "d/e", "d/e/g", "d/f"}));
    ASSERT_EQ(sink.errors.size(), 1u);
    EXPECT_EQ(sink.errors[0], "File system loop found: " + t.join("r/d/up") +
                                  " points to an ancestor " + t.join("r"));
  }
  {
    WalkerBuilder b(t.join("link"));  // a root link to a directory is walked
    b.max_depth(2);
    Sink sink;
    b.build_parallel().run(collector(sink));
    // Links below the root are not followed here, so d/up is an ordinary entry. d/e/g lies at
    // depth 3 and is cut off.
    EXPECT_EQ(testing::sorted(rel(sink.paths, t.join("link"))),
              (V{".", "d", "d/e", "d/f", "d/up"}));
  }
  {
    WalkerBuilder b(t.join("r"));
    b.max_depth(1).min_depth(1);
    Sink sink;
    b.build_parallel().run(collector(sink));
    // The root has depth 0 and the contents of d depth 2, so limits of 1 and 1 leave d alone.
    EXPECT_EQ(rel(sink.paths, t.join("r")), (V{"d"}));
  }
}

TEST(ParallelWalker, DirectoryAtTheDepthLimitCarriesItsRuleErrors) {
  testing::IsolatedHome home;
  TempDir t;
  t.write("r/d/.ignore", "[z-a]\n");
  t.write("r/d/f", "");
  WalkerBuilder b(t.join("r"));
  b.max_depth(1).threads(2);
  std::mutex mu;
  V paths, entry_errors;
  b.build_parallel().run([&] {
    return make_visitor([&](WalkResult r) {
      std::lock_guard lock(mu);
      // A bad glob in a rule file travels with the directory's entry, through error(), and does
      // not turn the result into a failure.
      EXPECT_TRUE(r.has_value());
      if (!r) return WalkControl::Continue;
      paths.push_back(testing::relative(r->path(), t.join("r")));
      if (r->error()) entry_errors.push_back(r->error()->display());
      return WalkControl::Continue;
    });
  });
  EXPECT_EQ(testing::sorted(paths), (V{".", "d"}));
  EXPECT_EQ(entry_errors, (V{t.join("r/d/.ignore") +
                             ": line 1: error parsing glob '[z-a]': invalid range; 'z' > 'a'"}));
  // The sequential walker reads the rules of such a directory too.
  testing::Collected c = testing::collect(b.build(), t.join("r"));
  EXPECT_EQ(c.entry_errors, entry_errors);
}

TEST(ParallelWalker, ThreadCount) {
  // A request of 0 takes the processor count, held within 1 to 12: 32 gives 12 and 0 gives 1. An
  // explicit request is not tied to the processors, as 256 workers for 8 of them shows below.
  EXPECT_EQ(resolve_thread_count(0, 32), 12u);
  EXPECT_EQ(resolve_thread_count(0, 1), 1u);
  EXPECT_EQ(resolve_thread_count(0, 0), 1u);
  EXPECT_EQ(resolve_thread_count(100000, 8), 256u);  // more workers never help a walk
  EXPECT_EQ(resolve_thread_count(3, 32), 3u);
}

TEST(ParallelWalker, WorkersWithinAnAddressSpaceLimit) {
  constexpr uint64_t MiB = uint64_t{1} << 20;
  EXPECT_EQ(workers_within(std::nullopt, 100 * MiB), std::numeric_limits<unsigned>::max());
  // A limit that leaves no room, or less than is in use, still leaves the one worker that
  // runs on the calling thread.
  EXPECT_EQ(workers_within(40 * MiB, 30 * MiB), 1u);
  // More is in use than the limit allows; a plain unsigned subtraction would wrap to a huge
  // remainder here.
  EXPECT_EQ(workers_within(40 * MiB, 400 * MiB), 1u);
  EXPECT_EQ(workers_within(0, std::nullopt), 1u);
  // Room for twelve workers under 400 MB: the default search of a tree is not cut down.
  EXPECT_GE(workers_within(400'000 * 1024, 30 * MiB), 12u);
  // More room, more workers; never fewer.
  unsigned last = 1;
  for (uint64_t limit = 64 * MiB; limit <= 4096 * MiB; limit *= 2) {
    unsigned n = workers_within(limit, 30 * MiB);
    EXPECT_GE(n, last) << limit;
    last = n;
  }
}

// Holds what it visits until finish(), as a batching visitor does.
class Batching final : public EntryVisitor {
 public:
  Batching(Sink& sink, bool fail) : sink_(sink), fail_(fail) {}
  WalkControl visit(WalkResult r) override {
    // No lock is needed, since held_ belongs to a visitor that one worker uses. Error results are
    // dropped.
    if (r) held_.push_back(r->path());
    return WalkControl::Continue;
  }
  void finish() override {
    // A worker that received no entries finishes normally even with fail_ set. The tree is not
    // empty, so at least one visitor holds something and throws.
    if (fail_ && !held_.empty()) throw std::bad_alloc();  // no memory to hand the batch on
    std::lock_guard lock(sink_.mu);
    sink_.paths.insert(sink_.paths.end(), held_.begin(), held_.end());
    held_.clear();
  }

 private:
  Sink& sink_;
  bool fail_;
  V held_;
};

TEST(ParallelWalker, WhatAVisitorHoldsAtTheEndIsDeliveredOrTheWalkFails) {
  testing::IsolatedHome home;
  TempDir t;
  make_big_tree(t);
  WalkerBuilder seq(t.join("r"));
  V want = testing::sorted(testing::collect(seq.build(), "").paths);
  for (unsigned threads : {1u, 2u, 8u}) {
    WalkerBuilder b(t.join("r"));
    b.threads(threads);
    Sink sink;
    auto ok = b.build_parallel().run([&] { return std::make_unique<Batching>(sink, false); });
    EXPECT_TRUE(ok) << threads;
    EXPECT_EQ(testing::sorted(sink.paths), want) << threads;

    // A batch that cannot be delivered is an error of the walk, never a silent loss.
    Sink lost;
    // The same builder starts a second walk, with a separate sink. The bad_alloc thrown in
    // finish() must come back as the result of run, not escape from a worker thread.
    auto failed = b.build_parallel().run([&] { return std::make_unique<Batching>(lost, true); });
    ASSERT_FALSE(failed) << threads;
    EXPECT_EQ(failed.error().display(), "out of memory");
  }
}

}  // namespace
}  // namespace ignore

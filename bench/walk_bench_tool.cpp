// Walks the given roots with vlk's walker and prints the number of files found; the
// benchmark script times it against find and git.
//   walk_bench_tool [-j THREADS] [--no-ignore] [--hidden] [--list] ROOT...  (--list: one thread)
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ignore/walk.h"
#include "ignore/walk_parallel.h"

int main(int argc, char** argv) {
  unsigned threads = 1;
  bool no_ignore = false;
  bool hidden = true;
  bool list = false;
  std::vector<std::string> roots;
  for (int i = 1; i < argc; ++i) {
    // A "-j" with nothing after it fails this test and ends up as a root. atoi yields 0 for text
    // that is not a number, and 0 takes the parallel branch below.
    if (std::strcmp(argv[i], "-j") == 0 && i + 1 < argc)
      threads = static_cast<unsigned>(std::atoi(argv[++i]));
    else if (std::strcmp(argv[i], "--no-ignore") == 0)
      no_ignore = true;
    else if (std::strcmp(argv[i], "--hidden") == 0)
      hidden = false;
    else if (std::strcmp(argv[i], "--list") == 0)
      list = true;
    else
      roots.emplace_back(argv[i]);
  }
  // The builder needs its first root at construction, so the list must not be empty.
  if (roots.empty()) roots.emplace_back(".");
  ignore::WalkerBuilder b(roots[0]);
  for (std::size_t i = 1; i < roots.size(); ++i) b.add(roots[i]);
  b.hidden(hidden);
  // Comes after b.hidden(hidden), so --no-ignore also overrides the hidden setting.
  if (no_ignore)
    b.hidden(false)
        .dot_ignore(false)
        .vcs_ignore(false)
        .info_exclude(false)
        .global_gitignore(false)
        .parent_dirs(false);
  // Visitors may run on several threads. Relaxed increments are enough because only the total
  // matters, and it is read after run() returns.
  std::atomic<std::size_t> files{0};
  if (threads == 1) {
    ignore::Walker w = b.build();
    // The outer optional ends the walk; an entry that holds an error is skipped without being
    // counted.
    while (auto r = w.next())
      if (r->has_value() && !(*r)->is_dir()) {
        files.fetch_add(1, std::memory_order_relaxed);
        if (list) std::printf("%s\n", (*r)->path().c_str());
      }
  } else {
    b.threads(threads).build_parallel().run([&] {
      return ignore::make_visitor([&](ignore::WalkResult r) {
        if (r && !r->is_dir()) files.fetch_add(1, std::memory_order_relaxed);
        return ignore::WalkControl::Continue;
      });
    });
  }
  std::printf("%zu\n", files.load());
  return 0;
}

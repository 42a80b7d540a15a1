// The parallel walker: worker threads with per-thread work-stealing queues hand every
// entry and error to a visitor owned by the thread that found it.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "base/error.h"
#include "ignore/dir.h"
#include "ignore/walk.h"
#include "ignore/walk_builder.h"

namespace ignore {

enum class WalkControl { Continue = 0, Skip = 1, Quit = 2 };

class EntryVisitor {
 public:
  virtual ~EntryVisitor() = default;
  virtual WalkControl visit(WalkResult result) = 0;
  // Called on the visitor's own thread once its worker has seen its last entry, so that
  // what it still holds is delivered where a failure can end the walk as an error (a
  // destructor could only drop it).
  virtual void finish() {}
};

using VisitorFactory = std::function<std::unique_ptr<EntryVisitor>()>;

// A visitor from a function object.
template <class F>
class FnVisitor final : public EntryVisitor {
 public:
  explicit FnVisitor(F f) : f_(std::move(f)) {}
  WalkControl visit(WalkResult r) override { return f_(std::move(r)); }

 private:
  F f_;
};
template <class F>
std::unique_ptr<EntryVisitor> make_visitor(F f) {
  return std::make_unique<FnVisitor<F>>(std::move(f));
}

class ParallelWalker {
 public:
  ParallelWalker(WalkSettings settings, Ignore root);
  // Walks everything; returns when every worker has finished. Memory running out in a
  // worker (or in its visitor) stops the walk, which then ends with that error.
  base::Result<void> run(const VisitorFactory& factory);
  // The number of workers that `run` uses: resolve_thread_count, within what the
  // descriptor limit allows, bounded by workers_within at the time of the call. One
  // worker runs on the calling thread.
  unsigned thread_count() const;

 private:
  base::Result<void> run_unguarded(const VisitorFactory& factory);

  WalkSettings s_;
  Ignore root_;
};

// Workers for a requested count: the request, or for 0 the processors, within 1..12.
unsigned resolve_thread_count(unsigned requested, unsigned cpus);

// The most workers that fit in what an address-space limit leaves beside `in_use`, at
// least 1; without a limit, no bound.
unsigned workers_within(std::optional<uint64_t> limit, std::optional<uint64_t> in_use);

}  // namespace ignore

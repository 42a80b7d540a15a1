// The pool that lends each concurrent search of a Regex and its clones' programs a cache
// of its own.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "rx/regex_program.h"

namespace rx {

// Hands out one cache per concurrent search. The first thread to search becomes the
// owner and from then on takes its own cache with a plain load and compare. Every other
// thread takes the cache of a slot numbered for it with one atomic exchange, so that
// walker threads matching the same globs do not queue on a lock; only threads that find
// their slot busy share a locked stack.
class CachePool {
 public:
  explicit CachePool(const Program* program) : program_(program) {}
  CachePool(const CachePool&) = delete;
  CachePool& operator=(const CachePool&) = delete;

  // Where a lent cache goes back to.
  enum class From { Owner, Slot, Stack };

  class Guard {
   public:
    Guard(CachePool* pool, RegexCache* cache, From from, std::size_t slot = 0)
        : pool_(pool), cache_(cache), from_(from), slot_(slot) {}
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    ~Guard() { pool_->put(cache_, from_, slot_); }
    RegexCache& operator*() const { return *cache_; }
    RegexCache* operator->() const { return cache_; }

   private:
    CachePool* pool_;
    RegexCache* cache_;
    From from_;
    std::size_t slot_;
  };

  Guard get();

 private:
  static constexpr std::size_t kSlots = 16;
  struct alignas(64) Slot {
    std::atomic<bool> busy{false};
    std::unique_ptr<RegexCache> cache;  // touched only by the thread that set busy
  };
  using Slots = std::array<Slot, kSlots>;
  Slots& slots();
  void put(RegexCache* cache, From from, std::size_t slot);

  const Program* program_;
  std::atomic<uintptr_t> owner_{0};
  std::unique_ptr<RegexCache> owner_cache_;
  bool owner_busy_ = false;  // touched only by the owner thread
  std::once_flag slots_made_;  // the slots are made when a second thread first searches
  std::unique_ptr<Slots> slots_;
  std::mutex mu_;
  std::vector<std::unique_ptr<RegexCache>> stack_;
};

}  // namespace rx

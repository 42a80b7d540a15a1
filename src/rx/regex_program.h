// The compiled program of a Regex, shared read-only by its clones, and the per-search
// scratch space every engine needs.
#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "rx/backtrack.h"
#include "rx/dfa.h"
#include "rx/nfa.h"
#include "rx/pikevm.h"
#include "rx/prefilter/literal_searcher.h"
#include "rx/regex.h"

namespace rx {

struct RegexCache {
  PikeVm::Cache pike;
  Backtracker::Cache backtrack;
  LazyDfa::Cache forward, reverse;
  std::vector<size_t> slots;
};

struct Program {
  enum class Strategy { Literals, Core };
  RegexConfig config;
  Strategy strategy = Strategy::Core;
  Nfa forward;
  Nfa reverse;
  std::optional<PikeVm> pikevm;
  std::optional<Backtracker> backtrack;
  std::optional<LazyDfa> dfa_forward, dfa_reverse;
  // Literals strategy: the whole regex; Core: candidate starts of matches.
  std::optional<prefilter::LiteralSearcher> literals;
  double prefilter_frequency = 1.0;  // of those literals, summed
  // Set when every match is a greedy, unbounded run of one class (\w+, [a-z]*): the ASCII
  // members of that class and the least length of a run. ASCII bytes are whole characters,
  // so over ASCII text a match is a plain run of members between non-members, and its start
  // lies right after the last ASCII non-member before its end.
  std::optional<std::array<bool, 128>> run_class;
  uint32_t run_min = 0;
  // A rare byte every match contains: a span without it cannot match.
  std::optional<uint8_t> required;
  // Some match may be empty.
  bool may_be_empty = true;
  // The regex can match the empty string and no empty match may split a UTF-8 character:
  // such a match is passed over and the search resumes one byte further.
  bool skip_split_empty = false;
  std::vector<std::optional<std::string>> names;  // by group index
  size_t group_count = 1;

  std::unique_ptr<RegexCache> new_cache() const;
};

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

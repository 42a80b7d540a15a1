// Match data blocks (match context, JIT stack, match data: what one pcre2_match call
// needs besides the pattern) and the per-clone pool that lends them to searches.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "pcre2/pcre2_api.h"

namespace quenn_pcre2 {

class MatchDataBlock {
 public:
  // A JIT stack (start min(max, 32 KiB), limit max_jit_stack_size) is made only for JIT
  // code; the interpreter needs none. An allocation that fails throws std::bad_alloc,
  // which the search's boundary turns into the error "out of memory".
  MatchDataBlock(const pcre2_code* code, bool jit, std::uint64_t max_jit_stack_size);

  pcre2_match_data* match_data() const { return match_data_.get(); }
  pcre2_match_context* match_context() const { return context_.get(); }

 private:
  struct ContextFree {
    void operator()(pcre2_match_context* c) const { pcre2_match_context_free(c); }
  };
  struct StackFree {
    void operator()(pcre2_jit_stack* s) const { pcre2_jit_stack_free(s); }
  };
  struct DataFree {
    void operator()(pcre2_match_data* d) const { pcre2_match_data_free(d); }
  };
  // Declared so that the match data goes first and the context last.
  std::unique_ptr<pcre2_match_context, ContextFree> context_;
  std::unique_ptr<pcre2_jit_stack, StackFree> stack_;
  std::unique_ptr<pcre2_match_data, DataFree> match_data_;
};

// Lends a block to each search and takes it back. The first thread that searches owns
// one block that it takes without locking; other threads (rare: the program gives each
// thread its own clone) share a locked list of spare blocks. Blocks are made on demand
// and kept until the pool goes.
class MatchDataPool {
 public:
  MatchDataPool(const pcre2_code* code, bool jit, std::uint64_t max_jit_stack_size)
      : code_(code), jit_(jit), max_jit_stack_size_(max_jit_stack_size) {}
  MatchDataPool(const MatchDataPool&) = delete;
  MatchDataPool& operator=(const MatchDataPool&) = delete;

  class Lease {
   public:
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    ~Lease() {
      if (borrowed_)
        pool_.give_back(std::move(borrowed_));
      else
        pool_.owner_busy_ = false;
    }
    MatchDataBlock& block() const { return *block_; }

   private:
    friend class MatchDataPool;
    Lease(MatchDataPool& pool, MatchDataBlock* owned) : pool_(pool), block_(owned) {}
    Lease(MatchDataPool& pool, std::unique_ptr<MatchDataBlock> borrowed)
        : pool_(pool), block_(borrowed.get()), borrowed_(std::move(borrowed)) {}
    MatchDataPool& pool_;
    MatchDataBlock* block_;
    std::unique_ptr<MatchDataBlock> borrowed_;  // empty for the owner's block
  };

  Lease take();
  // The number of blocks made so far.
  std::size_t blocks_created() const { return created_.load(std::memory_order_relaxed); }

 private:
  void give_back(std::unique_ptr<MatchDataBlock> borrowed);  // a block not the owner's
  std::unique_ptr<MatchDataBlock> make_block();

  const pcre2_code* code_;
  bool jit_;
  std::uint64_t max_jit_stack_size_;

  // The owner thread's block. owner_block_ and owner_busy_ are touched only by the owner
  // thread; owner_busy_ covers a search started while another is under way on the same
  // thread (a visitor that searches again).
  std::atomic<std::thread::id> owner_{};
  std::unique_ptr<MatchDataBlock> owner_block_;
  bool owner_busy_ = false;

  std::mutex mutex_;
  std::vector<std::unique_ptr<MatchDataBlock>> spare_;  // guarded by mutex_
  std::atomic<std::size_t> created_{0};
};

}  // namespace quenn_pcre2

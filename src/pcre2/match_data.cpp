// Match data blocks and their pool.
#include "pcre2/match_data.h"

#include <algorithm>

namespace quenn_pcre2 {

MatchDataBlock::MatchDataBlock(const pcre2_code* code, bool jit,
                               std::uint64_t max_jit_stack_size) {
  context_.reset(allocated(pcre2_match_context_create(nullptr)));
  if (jit) {
    // The whole limit is reserved up front: under an address-space limit with many
    // threads this is where memory runs out first.
    std::uint64_t start = std::min<std::uint64_t>(max_jit_stack_size, 32 * 1024);
    stack_.reset(allocated(pcre2_jit_stack_create(start, max_jit_stack_size, nullptr)));
    // With a null callback, PCRE2 takes the third argument as the stack itself, so the context
    // must already exist here.
    pcre2_jit_stack_assign(context_.get(), nullptr, stack_.get());
  }
  // Sized from the pattern, so the offsets of every group fit; run() relies on this when it
  // asserts a nonzero result.
  match_data_.reset(allocated(pcre2_match_data_create_from_pattern(code, nullptr)));
}

std::unique_ptr<MatchDataBlock> MatchDataPool::make_block() {
  created_.fetch_add(1, std::memory_order_relaxed);
  return std::make_unique<MatchDataBlock>(code_, jit_, max_jit_stack_size_);
}

MatchDataPool::Lease MatchDataPool::take() {
  const std::thread::id me = std::this_thread::get_id();
  std::thread::id owner = owner_.load(std::memory_order_relaxed);
  // A default id means no owner yet. If another thread wins the exchange, owner receives that
  // thread's id and this call goes on to the spare list.
  if (owner == std::thread::id() &&
      owner_.compare_exchange_strong(owner, me, std::memory_order_relaxed))
    owner = me;
  if (owner == me && !owner_busy_) {
    if (!owner_block_) owner_block_ = make_block();
    // Set only after make_block() succeeds: if it throws, no Lease exists to clear the flag.
    owner_busy_ = true;
    return Lease(*this, owner_block_.get());
  }
  std::unique_ptr<MatchDataBlock> block;
  {
    std::lock_guard lock(mutex_);
    if (!spare_.empty()) {
      block = std::move(spare_.back());
      spare_.pop_back();
    }
  }
  // Built after the lock is released, so a slow allocation holds up no other thread.
  if (!block) block = make_block();
  return Lease(*this, std::move(block));
}

void MatchDataPool::give_back(std::unique_ptr<MatchDataBlock> borrowed) {
  std::lock_guard lock(mutex_);
  spare_.push_back(std::move(borrowed));
}

}  // namespace quenn_pcre2

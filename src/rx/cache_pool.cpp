// Lending caches: the owner's, a slot's, or one from the locked stack.
#include "rx/cache_pool.h"

namespace rx {

namespace {

uintptr_t this_thread_tag() {
  static thread_local char marker;
  return reinterpret_cast<uintptr_t>(&marker);
}

// Threads numbered in the order they first search a pool's slots, so that up to as many
// threads as there are slots never share one.
std::size_t this_thread_number() {
  static std::atomic<std::size_t> next{0};
  static thread_local const std::size_t number = next.fetch_add(1, std::memory_order_relaxed);
  return number;
}

}  // namespace

CachePool::Guard CachePool::get() {
  const uintptr_t me = this_thread_tag();
  uintptr_t owner = owner_.load(std::memory_order_relaxed);
  if (owner == 0 && owner_.compare_exchange_strong(owner, me, std::memory_order_acq_rel)) owner = me;
  if (owner == me && !owner_busy_) {
    if (!owner_cache_) owner_cache_ = program_->new_cache();
    owner_busy_ = true;
    return Guard(this, owner_cache_.get(), From::Owner);
  }
  const std::size_t index = this_thread_number() % kSlots;
  Slot& slot = slots()[index];
  if (!slot.busy.exchange(true, std::memory_order_acquire)) {
    if (!slot.cache) slot.cache = program_->new_cache();
    return Guard(this, slot.cache.get(), From::Slot, index);
  }
  std::unique_ptr<RegexCache> c;
  {
    std::lock_guard lock(mu_);
    if (!stack_.empty()) {
      c = std::move(stack_.back());
      stack_.pop_back();
    }
  }
  if (!c) c = program_->new_cache();
  return Guard(this, c.release(), From::Stack);
}

void CachePool::put(RegexCache* cache, From from, std::size_t slot) {
  switch (from) {
    case From::Owner: owner_busy_ = false; return;
    case From::Slot: (*slots_)[slot].busy.store(false, std::memory_order_release); return;
    case From::Stack: break;
  }
  std::unique_ptr<RegexCache> c(cache);
  std::lock_guard lock(mu_);
  stack_.push_back(std::move(c));
}

CachePool::Slots& CachePool::slots() {
  std::call_once(slots_made_, [this] { slots_ = std::make_unique<Slots>(); });
  return *slots_;
}

}  // namespace rx

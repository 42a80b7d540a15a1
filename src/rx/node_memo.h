// A map from shared tree nodes to what a pass worked out for them. A word list under case
// folding refers to a few dozen classes a million times over, so the last value of each
// slot of a small direct-mapped table answers almost every look-up before the hash map.
// The keys are node addresses (Hir::identity), which name a node only while it lives: a
// freed node's address may come back as another node's and find the old value. So a memo
// lives for one pass, and every node it is asked about belongs to what the pass borrows
// and outlives the memo: the tree being walked, or the TranslateCache whose stable nodes
// a word list's pieces are. Never keep a memo past its pass, nor feed it nodes the pass
// makes and drops.
#pragma once

#include <array>
#include <cstdint>
#include <unordered_map>
#include <utility>

namespace rx {

template <class V>
class NodeMemo {
 public:
  // The value stored for `node`, or nullptr.
  const V* find(const void* node) {
    Slot& s = slot(node);
    if (s.node == node) return &s.value;
    auto it = map_.find(node);
    if (it == map_.end()) return nullptr;
    s = {node, it->second};
    return &it->second;
  }
  void put(const void* node, V value) {
    slot(node) = {node, value};
    map_.insert_or_assign(node, std::move(value));
  }

 private:
  struct Slot {
    const void* node = nullptr;
    V value{};
  };
  Slot& slot(const void* node) {
    // Nodes are allocated at least 16 bytes apart.
    return slots_[(reinterpret_cast<std::uintptr_t>(node) >> 4) % slots_.size()];
  }

  std::array<Slot, 64> slots_{};
  std::unordered_map<const void*, V> map_;
};

}  // namespace rx

// A set of state ids with constant-time insert, test and clear that remembers insertion
// order: the order of threads is their priority.
#pragma once

#include <cstdint>
#include <vector>

namespace rx {

class SparseSet {
 public:
  SparseSet() = default;
  explicit SparseSet(size_t capacity) : dense_(capacity), sparse_(capacity) {}
  void resize(size_t capacity) {
    dense_.assign(capacity, 0);
    sparse_.assign(capacity, 0);
    len_ = 0;
  }
  bool contains(uint32_t id) const {
    uint32_t i = sparse_[id];
    return i < len_ && dense_[i] == id;
  }
  // Returns false when already present.
  bool insert(uint32_t id) {
    if (contains(id)) return false;
    dense_[len_] = id;
    sparse_[id] = len_++;
    return true;
  }
  void clear() { len_ = 0; }
  uint32_t size() const { return len_; }
  bool empty() const { return len_ == 0; }
  uint32_t operator[](uint32_t i) const { return dense_[i]; }
  size_t capacity() const { return dense_.size(); }

 private:
  std::vector<uint32_t> dense_, sparse_;
  uint32_t len_ = 0;
};

}  // namespace rx

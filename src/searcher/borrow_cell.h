// BorrowCell: a value lent out either to one exclusive user or to several readers at a
// time; a conflicting borrow is an internal inconsistency and ends the program. The
// counts are plain values: a cell guards against re-entry on one thread, not threads.
#pragma once

#include <concepts>
#include <utility>

#include "base/fatal.h"

namespace quenn_searcher {

template <class T>
class BorrowCell {
 public:
  class Exclusive {
   public:
    explicit Exclusive(BorrowCell& c) : cell_(&c) {
      VLK_ASSERT(c.state_ == 0, "buffer already borrowed");
      c.state_ = -1;
    }
    Exclusive(Exclusive&& o) noexcept : cell_(std::exchange(o.cell_, nullptr)) {}
    Exclusive(const Exclusive&) = delete;
    Exclusive& operator=(const Exclusive&) = delete;
    ~Exclusive() {
      if (cell_) cell_->state_ = 0;
    }
    T& operator*() const { return cell_->value_; }
    T* operator->() const { return &cell_->value_; }

   private:
    BorrowCell* cell_;
  };

  class Shared {
   public:
    explicit Shared(const BorrowCell& c) : cell_(&c) {
      VLK_ASSERT(c.state_ >= 0, "buffer already borrowed exclusively");
      c.state_++;
    }
    Shared(Shared&& o) noexcept : cell_(std::exchange(o.cell_, nullptr)) {}
    Shared(const Shared&) = delete;
    Shared& operator=(const Shared&) = delete;
    ~Shared() {
      if (cell_) cell_->state_--;
    }
    const T& operator*() const { return cell_->value_; }
    const T* operator->() const { return &cell_->value_; }

   private:
    const BorrowCell* cell_;
  };

  explicit BorrowCell(T value) : value_(std::move(value)) {}
  // A copy takes a shared borrow of the original for the time of the copy.
  BorrowCell(const BorrowCell& o)
    requires std::copy_constructible<T>
      : value_(*Shared(o)) {}
  BorrowCell(BorrowCell&& o) noexcept : value_(std::move(o.value_)) {}
  BorrowCell& operator=(const BorrowCell&) = delete;
  BorrowCell& operator=(BorrowCell&&) = delete;

  Exclusive borrow_mut() { return Exclusive(*this); }
  Shared borrow() const { return Shared(*this); }
  bool is_free() const { return state_ == 0; }

 private:
  T value_;
  mutable int state_ = 0;  // -1: exclusive; n > 0: n shared borrows
};

}  // namespace quenn_searcher

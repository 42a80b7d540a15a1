// An unbounded channel from many senders to one receiver: it closes once every sender is
// gone, and a sender learns when the receiver has gone.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace vlk {

template <class T>
class Channel {
  struct State {
    std::mutex mu;
    std::condition_variable cv;
    std::vector<T> queue;
    std::size_t senders = 0;
    bool receiver_gone = false;
  };

 public:
  class Sender {
   public:
    explicit Sender(std::shared_ptr<State> s) : s_(std::move(s)) {
      std::lock_guard lock(s_->mu);
      ++s_->senders;
    }
    Sender(const Sender& o) : Sender(o.s_) {}
    Sender(Sender&& o) noexcept = default;
    Sender& operator=(const Sender&) = delete;
    ~Sender() { reset(); }

    // False when the receiver is gone; the value is then dropped.
    bool send(T value) {
      {
        std::lock_guard lock(s_->mu);
        if (s_->receiver_gone) return false;
        s_->queue.push_back(std::move(value));
      }
      s_->cv.notify_one();
      return true;
    }
    // Sends every value of `values` in order under one lock, and empties it. False when
    // the receiver is gone; the values are then dropped.
    bool send_all(std::vector<T>& values) {
      bool sent = false;
      {
        std::lock_guard lock(s_->mu);
        if (!s_->receiver_gone) {
          for (T& v : values) s_->queue.push_back(std::move(v));
          sent = true;
        }
      }
      values.clear();
      if (sent) s_->cv.notify_one();
      return sent;
    }
    void reset() {
      if (!s_) return;
      {
        std::lock_guard lock(s_->mu);
        --s_->senders;
      }
      s_->cv.notify_all();
      s_.reset();
    }

   private:
    std::shared_ptr<State> s_;
  };

  class Receiver {
   public:
    explicit Receiver(std::shared_ptr<State> s) : s_(std::move(s)) {}
    Receiver(Receiver&&) noexcept = default;
    ~Receiver() { close(); }

    // The next value in sending order; none once the channel is empty and closed.
    std::optional<T> recv() {
      if (next_ == batch_.size()) {
        // Everything queued is taken at once, so the lock is taken once per batch.
        batch_.clear();
        next_ = 0;
        std::unique_lock lock(s_->mu);
        s_->cv.wait(lock, [&] { return !s_->queue.empty() || s_->senders == 0; });
        if (s_->queue.empty()) return std::nullopt;
        batch_.swap(s_->queue);
      }
      return std::move(batch_[next_++]);
    }
    // Later sends fail; what is queued is dropped.
    void close() {
      if (!s_) return;
      batch_.clear();
      next_ = 0;
      std::lock_guard lock(s_->mu);
      s_->receiver_gone = true;
      s_->queue.clear();
    }

   private:
    std::shared_ptr<State> s_;
    std::vector<T> batch_;
    std::size_t next_ = 0;
  };

  static std::pair<Sender, Receiver> make() {
    auto s = std::make_shared<State>();
    return {Sender(s), Receiver(s)};
  }
};

}  // namespace vlk

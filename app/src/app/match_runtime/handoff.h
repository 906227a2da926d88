#pragma once

// A one-slot mailbox between the main thread and the simulation thread:
// `put` replaces the slot's content and wakes one waiter, `wait` blocks until
// the slot holds something and takes it out, `try_take` takes it without
// waiting. Each hand-over has its own lock; no caller holds two at once.

#include <condition_variable>
#include <mutex>
#include <optional>
#include <utility>

namespace app::match_runtime::handoff {

template <typename T>
class Handoff {
 public:
  void put(T value) {
    {
      std::lock_guard lock(mutex_);
      slot_.emplace(std::move(value));
    }
    ready_.notify_one();
  }

  T wait() {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [&] { return slot_.has_value(); });
    T value = std::move(*slot_);
    slot_.reset();
    return value;
  }

  std::optional<T> try_take() {
    std::lock_guard lock(mutex_);
    std::optional<T> value = std::move(slot_);
    slot_.reset();
    return value;
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::optional<T> slot_;
};

}  // namespace app::match_runtime::handoff

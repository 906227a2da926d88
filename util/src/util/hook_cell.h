#pragma once

// A write-once cell for the hooks a platform layer installs at start-up: the
// first fill wins and later fills are refused; an empty cell means the
// platform offers no such service. Readable from any thread once filled.

#include <atomic>
#include <cstdint>
#include <optional>
#include <utility>

namespace util::hook_cell {

template <class T>
class HookCell {
 public:
  // True when this call filled the cell.
  bool fill(T value) {
    std::uint8_t expected = kEmpty;
    if (!state_.compare_exchange_strong(expected, kFilling, std::memory_order_acq_rel)) return false;
    value_.emplace(std::move(value));
    state_.store(kFilled, std::memory_order_release);
    return true;
  }

  // The value, or nullptr while the cell is empty (or still being filled).
  const T* get() const { return state_.load(std::memory_order_acquire) == kFilled ? &*value_ : nullptr; }

 private:
  static constexpr std::uint8_t kEmpty = 0;
  static constexpr std::uint8_t kFilling = 1;
  static constexpr std::uint8_t kFilled = 2;

  std::atomic<std::uint8_t> state_{kEmpty};
  std::optional<T> value_;
};

}  // namespace util::hook_cell

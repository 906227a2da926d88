#pragma once

// The once-computed facts about a grid's cell allocation.

#include <atomic>
#include <cstdint>
#include <optional>

namespace map::resolved_terrain::allocated_order {

// Computed on first demand from any thread; concurrent first callers compute
// the same answer. A copy keeps what was already computed.
class AllocationCaches {
 public:
  AllocationCaches() = default;
  AllocationCaches(const AllocationCaches& other) : regular_(other.regular_.load(std::memory_order_relaxed)) {}
  AllocationCaches& operator=(const AllocationCaches& other) {
    regular_.store(other.regular_.load(std::memory_order_relaxed), std::memory_order_relaxed);
    return *this;
  }

  std::optional<bool> regular() const {
    const std::uint8_t value = regular_.load(std::memory_order_acquire);
    if (value == kUnknown) return std::nullopt;
    return value == kYes;
  }
  template <class F>
  bool regular_or(F&& compute) const {
    if (const auto known = regular()) return *known;
    const bool answer = compute();
    regular_.store(answer ? kYes : kNo, std::memory_order_release);
    return answer;
  }

 private:
  static constexpr std::uint8_t kUnknown = 0;
  static constexpr std::uint8_t kNo = 1;
  static constexpr std::uint8_t kYes = 2;
  mutable std::atomic<std::uint8_t> regular_{kUnknown};
};

}  // namespace map::resolved_terrain::allocated_order

#pragma once

// The serial numbers of applied orders: orders that repeat the last one in
// the same frame share its number, every other order gets the next one,
// and each frame counts from one again.

#include <cstdint>
#include <optional>
#include <utility>

namespace sim::command {

// What makes two applied orders the same order.
struct OrderKey {
  std::uint64_t target_object = 0;
  std::uint32_t kind = 0;
  std::uint32_t owner = 0;
  std::optional<std::pair<std::int32_t, std::int32_t>> cell;
  friend bool operator==(const OrderKey&, const OrderKey&) = default;
};

class OrderMemo {
 public:
  // The serial of an order applied in the frame: the frame in the high
  // bits, the count of distinct orders in that frame in the low 24.
  std::uint64_t serial(std::uint32_t frame, const OrderKey& key) {
    if (frame != frame_) {
      last_.reset();
      counter_ = 0;
      frame_ = frame;
    }
    if (last_ != key) {
      ++counter_;
      last_ = key;
    }
    return (std::uint64_t{frame} << 24) + (counter_ & 0xFF'FFFF);
  }
  // Forgets the last order but not the count, so the next order is new.
  void clear_key() { last_.reset(); }

 private:
  std::optional<OrderKey> last_;
  std::uint32_t frame_ = 0;
  std::uint32_t counter_ = 0;
};

}  // namespace sim::command

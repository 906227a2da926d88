#pragma once

// A list of one frame's events of one kind, held by the world and drained by
// the frame output. Emitting never reorders it.

#include <cstddef>
#include <span>
#include <utility>
#include <vector>

namespace sim::world::frame_channel {

template <class Event>
class FrameChannel {
 public:
  void emit(Event event) { events_.push_back(std::move(event)); }
  void emit_all(std::vector<Event> events) {
    for (Event& event : events) events_.push_back(std::move(event));
  }
  // Removes every event the consumer returns true for; the others keep
  // their order.
  template <class Consumer>
  void consume(Consumer&& consumer) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < events_.size(); ++i) {
      if (consumer(events_[i])) continue;
      if (kept != i) events_[kept] = std::move(events_[i]);
      ++kept;
    }
    events_.resize(kept);
  }
  std::vector<Event> take() { return std::exchange(events_, {}); }

  std::span<const Event> events() const { return events_; }
  std::size_t size() const { return events_.size(); }
  bool empty() const { return events_.empty(); }

  friend bool operator==(const FrameChannel&, const FrameChannel&) = default;

 private:
  std::vector<Event> events_;
};

}  // namespace sim::world::frame_channel

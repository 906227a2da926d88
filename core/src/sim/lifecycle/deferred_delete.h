#pragma once

// The pending-delete queue: tickets for objects, overlays, tags, triggers and
// disk lasers whose removal waits for the end of the frame, so that code
// still running in the frame never meets a freed record. Tickets keep the
// order they were appended in.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace sim::world::lifecycle {

enum class DeferredDeleteKind : std::uint8_t {
  Object = 0,
  Overlay = 1,
  Tag = 2,
  Trigger = 3,
  DiskLaser = 4,
};

struct DeferredDeleteTicket {
  DeferredDeleteKind kind = DeferredDeleteKind::Object;
  std::uint64_t payload = 0;
  friend bool operator==(const DeferredDeleteTicket&, const DeferredDeleteTicket&) = default;
};

class DeferredDeleteQueue {
 public:
  void append(DeferredDeleteTicket ticket) {
    tickets_.push_back(ticket);
    ++appended_;
  }
  bool empty() const { return tickets_.empty(); }
  std::size_t size() const { return tickets_.size(); }
  const std::vector<DeferredDeleteTicket>& tickets() const { return tickets_; }
  bool holds(DeferredDeleteTicket ticket) const;
  // Every queued ticket, in queue order, leaving none.
  std::vector<DeferredDeleteTicket> take_all() {
    std::vector<DeferredDeleteTicket> taken;
    taken.swap(tickets_);
    return taken;
  }
  // How many tickets were ever appended; never goes down.
  std::uint64_t appended() const { return appended_; }
  friend bool operator==(const DeferredDeleteQueue&, const DeferredDeleteQueue&) = default;

 private:
  std::vector<DeferredDeleteTicket> tickets_;
  std::uint64_t appended_ = 0;
};

// A ticket kind from its stored byte; none for a byte above 4.
std::optional<DeferredDeleteKind> deferred_delete_kind_from_byte(std::uint8_t byte);

}  // namespace sim::world::lifecycle

#pragma once

// The per-house planes of the fog. While the object pass runs, writes to
// the planes of houses it does not name are queued on their plane and
// applied, in queue order, when the planes settle; a plane is read only
// once it has no queued write. While the plane journal is open, the first
// touch of a house records a copy of its plane, so that closing the journal
// can tell which planes ended up different.

#include <cstddef>
#include <map>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "sim/vision/owner_visibility.h"

namespace sim::vision {

// A queued write and the range of its cells in the plane's cell buffer.
struct QueuedWrite {
  PlaneWrite write;
  std::size_t start = 0;
  std::size_t end = 0;
};

struct Plane {
  OwnerVisibility visibility;
  std::vector<QueuedWrite> writes;
  std::vector<Cell> cells;

  bool waiting() const { return !writes.empty(); }
  // Applies every queued write in order and returns the plane.
  OwnerVisibility& settled();
  // The plane for reading; one with queued writes is a broken invariant.
  const OwnerVisibility& read() const;
};

class Planes {
 public:
  Planes() = default;
  // Planes without queued writes, no journal and no deferral.
  explicit Planes(std::map<InternedId, OwnerVisibility> planes);

  void note(InternedId house);
  void note_every();
  const OwnerVisibility* get(InternedId house) const;
  // The house's plane for change, settled; a new plane of the size when it
  // has none.
  OwnerVisibility& get_or_insert(InternedId house, std::uint16_t width, std::uint16_t height);
  void write(InternedId house, std::uint16_t width, std::uint16_t height, const PlaneWrite& write,
             std::span<const Cell> cells);
  std::optional<OwnerVisibility> insert(InternedId house, OwnerVisibility visibility);
  // Ends deferral and applies every queued write.
  void settle();
  // Defers the writes of every house not listed until the next settle.
  void defer_except(std::vector<InternedId> write_through) { write_through_ = std::move(write_through); }

  void open_journal();
  bool journal_open() const { return journal_.has_value(); }
  // Per touched house, in house order, whether its plane changed.
  std::vector<std::pair<InternedId, bool>> end_journal();

  bool empty() const { return planes_.empty(); }
  std::size_t size() const { return planes_.size(); }
  void clear() { planes_.clear(); }
  // Planes in house order; a plane with queued writes is a broken invariant.
  template <class F>
  void for_each(F&& f) const {
    for (const auto& [house, plane] : planes_) f(house, plane.read());
  }
  const std::map<InternedId, Plane>& raw() const { return planes_; }
  std::map<InternedId, Plane>& raw() { return planes_; }

  friend bool operator==(const Planes& a, const Planes& b);

 private:
  std::optional<std::map<InternedId, std::optional<OwnerVisibilityFields>>> journal_;
  std::optional<std::vector<InternedId>> write_through_;
  std::map<InternedId, Plane> planes_;
};

// Whether a journal copy equals the plane.
bool grids_match(const OwnerVisibilityFields& copy, const OwnerVisibility& plane);

}  // namespace sim::vision

template <>
struct util::save_codec::ProxyForm<sim::vision::Plane> {
  using Proxy = sim::vision::OwnerVisibility;
  static const Proxy& to_proxy(const sim::vision::Plane& plane) { return plane.read(); }
  static void from_proxy(sim::vision::Plane& plane, Proxy&& visibility) {
    plane = sim::vision::Plane{};
    plane.visibility = std::move(visibility);
  }
};

template <>
struct util::save_codec::ProxyForm<sim::vision::Planes> {
  using Proxy = std::map<sim::vision::InternedId, sim::vision::Plane>;
  static const Proxy& to_proxy(const sim::vision::Planes& planes) { return planes.raw(); }
  static void from_proxy(sim::vision::Planes& planes, Proxy&& saved) {
    planes = sim::vision::Planes{};
    planes.raw() = std::move(saved);
  }
};

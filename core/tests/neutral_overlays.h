#pragma once

// Neutral answers of the crates-and-overlays role for tests that run a
// module without a match: no cell holds an overlay or a crate, a crate
// pickup lets the movement go on, and no overlay type is listed. A fake
// derives from them and overrides what it watches.

#include <cstdint>
#include <optional>

#include "sim/roles/crates_and_overlays.h"
#include "sim/world_movers/track_arming.h"

namespace neutral_overlays {

using sim::roles::FrameInputs;
using sim::roles::Simulation;

class NeutralCratesAndOverlays : public virtual sim::roles::CratesAndOverlays {
 public:
  bool pickup_crate(Simulation&, FrameInputs&, std::uint64_t, sim::world::track_arming::TrackCell) override {
    return true;
  }
  std::optional<std::int32_t> overlay_id(const Simulation&, std::int32_t, std::int32_t) const override { return {}; }
  bool crate_mark_at(const Simulation&, sim::world::track_arming::TrackCell) override { return false; }
  bool cell_overlay_is_wall(const Simulation&, std::uint16_t, std::uint16_t) const override { return false; }
  bool has_overlay_grid(const Simulation&) const override { return true; }
  void crate_follow_up(std::uint64_t, std::uint16_t, std::uint16_t) override {}
  void pickup_crate(Simulation&, FrameInputs&, std::uint64_t) override {}
  std::uint32_t overlay_flags(const Simulation&, std::int32_t) const override { return 0; }
  const sim::pathfinding::passability::OverlayGridHost* overlay_grid(const Simulation&) const override {
    return nullptr;
  }
  const sim::pathfinding::passability::OverlayGridHost* overlays() const override { return nullptr; }
};

}  // namespace neutral_overlays

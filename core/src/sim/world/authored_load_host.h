#pragma once

// The world as an authored map's overlay load sees it: the load-time
// overlay objects, native ids, the deferred deletions, the radar's dirty
// cells, the scenario generator and the animations overlays and terrain
// tiles carry. One host serves one phase of the load; it keeps no state of
// its own.

#include <cstdint>
#include <optional>
#include <utility>

#include "map/authored_overlay.h"
#include "sim/world/load_animations.h"
#include "util/error.h"

namespace sim::world {
class Simulation;
}

namespace sim::world::authored_load_host {

using map::authored_overlay::CellAnimHandle;
using map::authored_overlay::CellAnimRequest;
using map::authored_overlay::LiveCellRef;
using map::authored_overlay::OverlayToken;
using map::authored_overlay::ResolvedTerrainGrid;
using map::authored_overlay::TerrainTileAnimation;

inline constexpr std::string_view kMissingNativeIdentity = "fresh authored load has no native-ID cursor";

class SimulationAuthoredLoadHost final : public map::authored_overlay::AuthoredOverlayLoadHost {
 public:
  SimulationAuthoredLoadHost(Simulation& world, LoadAnimations& anims) : world_(world), anims_(anims) {}

  // A load object at the cell under the next stable object id, with the
  // next native id; never drops the overlay. Without a native-id cursor
  // nothing changes.
  util::Result<std::optional<OverlayToken>> try_construct_overlay(std::uint8_t overlay, std::uint16_t x,
                                                                  std::uint16_t y) override;
  // At the cell's centre.
  util::Result<void> begin_mark(OverlayToken token) override;
  // Kind 2 of a real cell marks it for the radar, once.
  util::Result<void> publish_dirty(std::uint8_t kind, const LiveCellRef& cell) override;
  util::Result<void> finish_common(OverlayToken token) override;
  util::Result<void> finish_slope_survivor(OverlayToken token) override;
  // Finishes the queued Overlay tickets in queue order; other tickets stay.
  util::Result<void> drain_deferred() override;
  util::Result<CellAnimHandle> spawn_cell_anim(OverlayToken token, const CellAnimRequest& request,
                                               const ResolvedTerrainGrid& terrain) override;
  void tint_cell_anim(CellAnimHandle anim, rules::tiberium_type::TiberiumTypeId type) override;
  std::uint32_t next_scenario_raw() override;
  // The load builds the zones from the finished terrain: both do nothing.
  util::Result<void> observe_blocker_count_increment(const LiveCellRef&) override { return {}; }
  util::Result<void> merge_wall_zone(const LiveCellRef&) override { return {}; }
  // A native id for the tube, which is always made.
  util::Result<std::pair<std::int32_t, bool>> allocate_automatic_tube(std::uint16_t x, std::uint16_t y,
                                                                      std::uint8_t facing) override;
  // The tile's animation type is interned (looked up upper-cased, added as
  // given) before the native id is drawn, even when the spawn then fails.
  util::Result<void> construct_terrain_attached_anim(const TerrainTileAnimation& tile) override;

 private:
  util::Result<std::int32_t> draw_native_id();

  Simulation& world_;
  LoadAnimations& anims_;
};

}  // namespace sim::world::authored_load_host

#pragma once

// The overlay mark on the running world: a short-lived host over the live
// overlay grid, the resolved terrain and its shared dummy cell and the
// scenario generator, for an overlay created during play (a wall finished
// by the object lifecycle). The world's wall buildings and the refresh of
// wall connections around a cell live here too.

#include <cstdint>
#include <string_view>

#include "map/bridge_facts.h"
#include "map/cell_grid.h"
#include "map/overlay_mark.h"
#include "sim/combat/combat_aoe.h"
#include "sim/terrain/overlay_walls.h"
#include "util/error.h"

namespace rules::ruleset {
class RuleSet;
}
namespace sim::world {
class Simulation;
}

namespace sim::world::overlay_mark_host {

using map::cell_grid::NativeCellIdentity;

// What the live mark reaches beyond the grids: the build-site check, zone
// and path repair, passability, bridge stamps and cell animations.
class LiveMarkServices {
 public:
  virtual ~LiveMarkServices() = default;
  // Whether a wall may be built on the cell outside ScenarioInit.
  virtual bool wall_clear_to_build(const Simulation& world, std::int32_t x, std::int32_t y) const = 0;
  // Joins the movement zones a new wall touches.
  virtual void merge_wall_zones(Simulation& world, std::int32_t x, std::int32_t y) = 0;
  // Repairs zones and paths around a wall cell whose land changed.
  virtual void navigation_step(Simulation& world, std::uint16_t x, std::uint16_t y, bool passability_changed,
                               bool wall_kept) = 0;
  virtual util::Result<bool> passable(const Simulation& world, NativeCellIdentity cell, std::uint8_t speed_type,
                                      bool flag) const = 0;
  virtual util::Result<void> set_bridge_direction(Simulation& world, NativeCellIdentity cell,
                                                  map::bridge_facts::BridgeStampFamily family,
                                                  std::uint8_t direction) = 0;
  virtual util::Result<std::uint64_t> spawn_cell_anim(Simulation& world, NativeCellIdentity cell, std::string_view name,
                                                      map::overlay_mark::MarkCoord at,
                                                      map::overlay_mark::MarkCoord coord) = 0;
  virtual void tint_cell_anim(Simulation& world, std::uint64_t anim,
                              rules::tiberium_type::TiberiumTypeId tiberium_type) = 0;
};

// A live building on the cell (Ground layer, health at least 1) whose type
// holds a wall-building role continues the wall.
class WorldWallBuildings final : public overlay_grid::WallBuildings {
 public:
  WorldWallBuildings(const Simulation& world, const rules::ruleset::RuleSet& rules) : world_(world), rules_(rules) {}
  bool connects(std::uint16_t x, std::uint16_t y, bool elm_gates, bool gate_one) const override;

 private:
  const Simulation& world_;
  const rules::ruleset::RuleSet& rules_;
};

// The world's side of a wall operation: the wall buildings, the world's
// changed-cell set on the step after a cell changes, and the zone and path
// repair through the services (none: nothing is repaired). The area
// damage's walls report to it as the blast's cell prelude.
class WorldWallTransactions final : public overlay_grid::WallTransactionHost,
                                    public combat::combat_aoe::AoECellPrelude {
 public:
  WorldWallTransactions(Simulation& world, const rules::ruleset::RuleSet& rules, LiveMarkServices* services)
      : world_(world), buildings_(world, rules), services_(services) {}
  const overlay_grid::WallBuildings* wall_buildings() const override { return &buildings_; }
  void dirty_step(bool after, std::int32_t x, std::int32_t y) override;
  void navigation_step(std::uint16_t x, std::uint16_t y, bool passability_changed, bool wall_kept) override;
  void pointer_expired(const overlay_grid::WallPointerTarget&) override {}

  void wall_navigation_step(std::uint16_t x, std::uint16_t y, bool passability_changed, bool wall_kept) override {
    navigation_step(x, y, passability_changed, wall_kept);
  }
  void wall_dirty_step(bool after, std::int32_t x, std::int32_t y) override { dirty_step(after, x, y); }

 private:
  Simulation& world_;
  WorldWallBuildings buildings_;
  LiveMarkServices* services_;
};

// The world as the overlay mark's host (see map/overlay_mark.h). Without an
// overlay grid, map-cell writes do nothing and reads find no overlay. Cell
// operations require the resolved terrain.
class SimulationMarkHost {
 public:
  using Cell = NativeCellIdentity;
  using Error = util::Error;
  using Anim = std::uint64_t;

  // `ordinary_recalc`: an ordinary overlay's recalculation is deferred to
  // the cliff-back read alone.
  SimulationMarkHost(Simulation& world, const rules::ruleset::RuleSet& rules,
                     const rules::overlay_types::OverlayTypeRegistry& overlays, LiveMarkServices& services,
                     bool ordinary_recalc);

  Cell cell(std::uint16_t x, std::uint16_t y) const;
  std::pair<std::uint16_t, std::uint16_t> coord(Cell cell) const;
  bool in_bounds(std::uint16_t x, std::uint16_t y) const;
  std::uint8_t slope(Cell cell) const;
  std::int32_t identity(Cell cell) const;
  std::uint8_t data(Cell cell) const;
  util::Result<void> write_identity(Cell cell, std::int32_t overlay);
  util::Result<void> write_data(Cell cell, std::uint8_t value);
  util::Result<void> recalc(Cell cell);
  util::Result<void> recalc_ordinary(Cell cell);
  std::uint32_t scenario_init() const;
  bool admits_authored_bridge_grade(Cell) const { return false; }
  util::Result<void> set_bridge_direction(Cell cell, map::bridge_facts::BridgeStampFamily family,
                                          std::uint8_t direction);
  util::Result<bool> wall_clear_to_build(Cell cell);
  util::Result<void> wall_cleanup(Cell cell);
  util::Result<void> merge_wall_zones(Cell cell);
  util::Result<void> increment_wall_neighbor_count(Cell cell);
  util::Result<bool> passable(Cell cell, std::uint8_t speed_type, bool flag);
  util::Result<Anim> spawn_cell_anim(Cell cell, std::string_view name, map::overlay_mark::MarkCoord at,
                                     map::overlay_mark::MarkCoord coord);
  void tint_cell_anim(Anim anim, rules::tiberium_type::TiberiumTypeId tiberium_type);
  Error tiberium_error(const rules::tiberium_type::TiberiumImageError& error) const;
  std::uint32_t next_scenario_raw();

 private:
  map::resolved_terrain::grid::ResolvedTerrainGrid& terrain() const;
  overlay_grid::OverlayGrid* grid() const;

  Simulation& world_;
  const rules::ruleset::RuleSet& rules_;
  const rules::overlay_types::OverlayTypeRegistry& overlays_;
  LiveMarkServices& services_;
  bool ordinary_recalc_ = false;
};

// Marks an overlay on the running world. A world without an overlay grid
// is refused with an error; one without terrain is a broken invariant.
util::Result<map::overlay_mark::MarkOutcome> mark_on_world(Simulation& world, const rules::ruleset::RuleSet& rules,
                                                           const rules::overlay_types::OverlayTypeRegistry& overlays,
                                                           LiveMarkServices& services,
                                                           const map::overlay_mark::MarkRequest& request,
                                                           bool ordinary_recalc = false);

// Refreshes the connection pictures of the walls around the cell (x, y) as
// the engine's lookup finds it; nothing without an overlay grid or terrain.
void refresh_wall_connections_on_world(Simulation& world, const rules::ruleset::RuleSet& rules,
                                       const rules::overlay_types::OverlayTypeRegistry& overlays,
                                       LiveMarkServices& services, std::int32_t x, std::int32_t y);

// Gives the map's walls the owners of the nearest structures: each
// structure's foundation centre at its height stands for its owner while
// it is alive and marked on its cells and its owner's country owns walls.
// Nothing without an overlay grid or terrain.
void reconstruct_map_wall_owners_on_world(Simulation& world, const rules::ruleset::RuleSet& rules,
                                          const rules::overlay_types::OverlayTypeRegistry& overlays);

}  // namespace sim::world::overlay_mark_host

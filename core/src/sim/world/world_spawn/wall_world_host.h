#pragma once

// The world's answers to the wall steps: the terrain objects on a cell, the
// overlay grid's facts and wall owners, the refresh of wall connections around a cell and the overlay
// mark of a wall on the live world. What the world does not hold yet (the
// transient overlay objects of the load-object lifecycle, entry checks,
// sales, radio, sight and the mark's other services) is left to the class
// that completes this one.

#include <cstdint>
#include <optional>

#include "sim/world/overlay_mark_host.h"
#include "sim/world/world_spawn/wall_unlimbo.h"

namespace sim::world::world_spawn::wall_world_host {

class WorldWalls : public wall_unlimbo::WallUnlimboHost, public overlay_mark_host::LiveMarkServices {
 public:
  using Cell = wall_unlimbo::Cell;

  // The registry may be null: no overlay is then marked.
  WorldWalls(const rules::ruleset::RuleSet& rules, const rules::overlay_types::OverlayTypeRegistry* overlays)
      : rules_(rules), overlays_(overlays) {}

  bool terrain_object_at(const Simulation& world, Cell cell) const override;
  bool cell_in_playfield(const Simulation& world, Cell cell) const override;
  bool has_overlay_grid(const Simulation& world) const override;
  std::optional<wall_unlimbo::OverlayCellFacts> overlay_cell(const Simulation& world, Cell cell) const override;
  void set_wall_owner(Simulation& world, Cell cell, intern::InternedId owner) override;
  void refresh_wall_connections(Simulation& world, Cell cell) override;
  wall_unlimbo::MarkResult mark_overlay(Simulation& world, std::optional<std::uint64_t> overlay, std::uint8_t index,
                                        Cell cell, movement::ground_pose::WorldCoord at) override;

  // The navigation of a wall cell: a new wall joins its neighbours' zones;
  // a cell whose land a wall changed has its path cell and zones repaired.
  void merge_wall_zones(Simulation& world, std::int32_t x, std::int32_t y) final;
  void navigation_step(Simulation& world, std::uint16_t x, std::uint16_t y, bool passability_changed,
                       bool wall_kept) final;

  // Ends the transient overlay of a mark that returned with the answer.
  virtual void finish_marked_overlay(Simulation& world, std::optional<std::uint64_t> overlay,
                                     wall_unlimbo::MarkAnswer answer) = 0;

 private:
  const rules::ruleset::RuleSet& rules_;
  const rules::overlay_types::OverlayTypeRegistry* overlays_;
};

}  // namespace sim::world::world_spawn::wall_world_host

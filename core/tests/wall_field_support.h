#pragma once

// A 12 x 12 field crossed by a wall, for the world's movement tests: its
// rows, neighbours that refuse the wall's cells and the world of one field;
// the builders are in wall_field_builders.h.

#include <cstdint>
#include <optional>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "movement_neighbours_fake.h"
#include "path_search_world.h"
#include "sim/world/simulation.h"
#include "sim/world_movers/path_searches.h"
#include "wall_field_builders.h"

namespace wall_field {

// A wall runs down column 6 from the top and leaves a gap in the bottom two
// rows.
inline const std::vector<std::string_view> kGappedWall = {
    "......#.....", "......#.....", "......#.....", "......#.....", "......#.....", "......#.....",
    "......#.....", "......#.....", "......#.....", "......#.....", "............", "............",
};

// A wall runs down column 6 from edge to edge: nothing drives across it.
inline const std::vector<std::string_view> kFullWall = {
    "......#.....", "......#.....", "......#.....", "......#.....", "......#.....", "......#.....",
    "......#.....", "......#.....", "......#.....", "......#.....", "......#.....", "......#.....",
};

// The entry rules of the field: a wall cell refuses entry (7); a held cell
// must be waited for (2) while the frame lies in the held span. A fresh
// track runs at full speed.
class WallNeighbours : public sim::world::movement_wiring::QuietNeighbours {
 public:
  explicit WallNeighbours(const sim::world::Simulation& world) : QuietNeighbours(world), world_(world) {}

  std::set<Cell> held;
  std::uint32_t held_from = 0;
  std::uint32_t held_until = 0;

  std::uint8_t code(std::int32_t x, std::int32_t y) const {
    if (paths.wall(x, y)) return 7;
    const std::uint32_t frame = world_.session.binary_frame;
    if (frame >= held_from && frame < held_until && held.contains({x, y})) return 2;
    return 0;
  }
  std::uint8_t foot_can_enter_with_facts(const sim::world::Simulation&, std::uint64_t,
                                         ::map::cell_grid::NativeCellIdentity cell,
                                         const sim::locomotion::track_fresh::EntryMoverFacts&) const override {
    const auto [x, y] = world_.resolved_terrain_grid()->native_cell_coord(cell);
    return code(x, y);
  }
  sim::world::frame_hosts::StepResult<std::uint8_t> foot_can_enter(const sim::world::Simulation&, std::uint64_t,
                                                                   std::int32_t x, std::int32_t y, std::uint8_t,
                                                                   std::int32_t) override {
    return code(x, y);
  }
  util::Result<std::uint8_t> foot_can_enter_ahead(sim::world::Simulation&, std::uint64_t,
                                                  sim::world::track_arming::TrackCell cell, std::uint8_t,
                                                  std::int32_t) override {
    return code(cell.x, cell.y);
  }
  void publish_fresh_track_target(sim::world::Simulation& world, std::uint64_t id, std::int32_t,
                                  sim::world::track_arming::TrackCell) override {
    sim::entity_store::GameEntity* e = world.substrate.store.get_mut(id);
    if (e != nullptr && e->locomotor) {
      e->locomotor->store_track_target_fraction_native(false, sim::movement::foot_speed::kF64One);
    }
  }
  std::optional<util::native_x87::NativeF64Bits> fresh_track_target(
      const sim::world::Simulation&, std::uint64_t, std::int32_t, sim::world::track_arming::TrackCell) const override {
    return sim::movement::foot_speed::kF64One;
  }

 private:
  const sim::world::Simulation& world_;
};

// The rules, world, frame inputs and neighbours of one field.
template <class Neighbours>
struct World {
  rules::ruleset::RuleSet rules;
  sim::world::Simulation world;
  sim::world::frame_inputs::FrameInputs inputs{rules, {}, 0, {}};
  Neighbours neighbours{world};

  explicit World(const std::vector<std::string_view>& rows) : world(path_search_world::world_on(rows)) {}
  explicit World(sim::world::Simulation built) : world(std::move(built)) {}
};

}  // namespace wall_field

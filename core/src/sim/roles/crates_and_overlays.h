#pragma once

// Crates and overlays: picking crates up and their marks, and the live overlay
// records of the map's cells. Answered by crates and overlays; until that
// owner lands, the composition root answers from
// sim::match::open_questions::OpenCratesAndOverlays.
// Calls run on the simulation thread with exclusive access to the world
// unless a method says it only reads (the movement batch then asks it from
// its workers); each takes an id the caller has just found stored unless
// said otherwise and answers its neutral value for one that is gone; calls
// that queue follow-ups leave them for the caller to apply next.

#include <array>
#include <cstdint>
#include <optional>

#include "sim/roles/forward.h"
#include "util/error.h"

namespace sim::pathfinding::passability {
class OverlayGridHost;
}  // namespace sim::pathfinding::passability
namespace sim::world::track_arming {
struct TrackCell;
}  // namespace sim::world::track_arming

namespace sim::roles {

class CratesAndOverlays {
 public:
  virtual ~CratesAndOverlays() = default;

  // pickup::pickup_crate: offers the crate of the cell to the actor; true
  // when no crate was picked up and the movement simply goes on.
  virtual bool pickup_crate(world::Simulation& world, world::frame_inputs::FrameInputs& inputs, std::uint64_t actor,
                            world::track_arming::TrackCell cell) = 0;
  // The overlay type index of a cell of the map's overlay grid; none for a
  // cell without overlay. Only reads: the movement batch asks it on worker
  // threads at the same time.
  virtual std::optional<std::int32_t> overlay_id(const world::Simulation& world, std::int32_t x,
                                                 std::int32_t y) const = 0;
  // Whether a crate marks the cell, as TrackFreshHost states it.
  virtual bool crate_mark_at(const world::Simulation& world, world::track_arming::TrackCell cell) = 0;
  // Whether the cell's overlay type has Wall.
  virtual bool cell_overlay_is_wall(const world::Simulation& world, std::uint16_t x, std::uint16_t y) const = 0;
  virtual bool has_overlay_grid(const world::Simulation& world) const = 0;
  // Appends the crate follow-up (kind 8) for the object and cell.
  virtual void crate_follow_up(std::uint64_t id, std::uint16_t x, std::uint16_t y) = 0;
  virtual void pickup_crate(world::Simulation& world, world::frame_inputs::FrameInputs& inputs, std::uint64_t id) = 0;
  // The overlay registry's flags of an overlay.
  virtual std::uint32_t overlay_flags(const world::Simulation& world, std::int32_t overlay) const = 0;
  // The map's overlay grid; null without one.
  virtual const pathfinding::passability::OverlayGridHost* overlay_grid(const world::Simulation& world) const = 0;
  // The live overlay records; null when the map has none.
  virtual const pathfinding::passability::OverlayGridHost* overlays() const = 0;
};

}  // namespace sim::roles

// What the movement batch, the strike steps and the frame's lighting, ice,
// terrain-navigation and crate steps ask of the map substrate: terrain
// objects, overlays, walls, bridges and crates. Calls run on the simulation
// thread with exclusive access to the world, except the const questions,
// which may also be asked on worker threads while movement plans are
// computed: an implementation of those only reads.
namespace sim::roles {

class MapSubstrate {
 public:
  virtual ~MapSubstrate() = default;

  // The cell holds a crate mark.
  virtual bool crate_marked(const Simulation& world, std::int16_t x, std::int16_t y) const = 0;
  // Recalculating the track cell after a mover enters it would change
  // nothing; asked only while the world has overlays.
  virtual bool track_cell_recalc_clean(const Simulation& world, std::uint16_t x, std::uint16_t y) const = 0;
  // detonation_anim::land_at.
  virtual std::int32_t land_at(const Simulation& world, const Coord& at) const = 0;
  // The deck's surface height when the point's cell carries a bridge deck.
  virtual std::optional<std::int32_t> bridge_deck_z(const Simulation& world, const Coord& at) const = 0;

  // The frame's substrate steps, in frame order.
  virtual StepResult<> lighting(Simulation& world, FrameInputs& inputs) = 0;
  virtual StepResult<> ice_growth(Simulation& world, FrameInputs& inputs) = 0;
  virtual StepResult<> ice_solidify(Simulation& world, FrameInputs& inputs) = 0;
  virtual StepResult<> terrain_navigation(Simulation& world, FrameInputs& inputs) = 0;
  // Changes the completion only by its flags and counters.
  virtual StepResult<> crate_regen(Simulation& world, FrameInputs& inputs, FrameCompletion& completion) = 0;
};

}  // namespace sim::roles

// What populating a new match's world from its map asks of the map
// substrate: the bridges' run-time state and the map's terrain objects.
// Calls run on the loading thread with exclusive access to the world; an
// error ends the load.
namespace map::map_file {
struct MapFile;
}  // namespace map::map_file
namespace rules::ruleset {
class RuleSet;
}  // namespace rules::ruleset

namespace sim::roles {

class MapSubstrateSetup {
 public:
  virtual ~MapSubstrateSetup() = default;

  // The bridges' run-time state built from the world's installed terrain
  // and installed; asked again once the cells are recalculated.
  virtual void install_bridges(Simulation& world, const map::map_file::MapFile& map,
                               const rules::ruleset::RuleSet& rules) = 0;
  // Constructs the map's terrain objects before the map's objects; how many.
  virtual util::Result<std::uint32_t> construct_terrain_objects(Simulation& world, const map::map_file::MapFile& map,
                                                                const rules::ruleset::RuleSet& rules) = 0;
  // Seeds the ore-spawning terrain objects after population; how many.
  virtual std::uint32_t seed_terrain_spawners(Simulation& world, const rules::ruleset::RuleSet& rules) = 0;
};

}  // namespace sim::roles

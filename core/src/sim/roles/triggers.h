#pragma once

// What the object turn, the owner change and the frame's trigger and team
// steps ask of team scripts and triggers. Calls run on the simulation thread with exclusive
// access to the world; an error ends the frame.

#include <cstdint>
#include <optional>
#include <vector>

#include "sim/roles/forward.h"
#include "util/error.h"

namespace sim::roles {

class Triggers {
 public:
  virtual ~Triggers() = default;

  // The airborne cell tag event of the AI stage; queues follow-ups.
  virtual StepResult<> dispatch_airborne_cell_tag_event(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  // The trigger poll and the team pass.
  virtual StepResult<> trigger_poll(Simulation& world, FrameInputs& inputs) = 0;
  virtual StepResult<> team_pass(Simulation& world, FrameInputs& inputs) = 0;

  // The owner change: the questions of the house-change routine. Calls
  // that take a house take its interned name.
  // Removes the object from its team when it belongs to one.
  virtual void team_remove_member(Simulation& world, std::uint64_t id) = 0;
};

}  // namespace sim::roles

// The movement pass's questions to the same owner.
namespace sim::movement::per_cell {
struct Cell;
}  // namespace sim::movement::per_cell
namespace sim::world::foot_cell_process {
struct TagEventRecord;
struct ZoneWatch;
}  // namespace sim::world::foot_cell_process
namespace sim::world::track_arming {
struct TrackCell;
}  // namespace sim::world::track_arming

namespace sim::roles {

class MovementTriggers {
 public:
  virtual ~MovementTriggers() = default;

  // Appends a trigger trace of the kind for the object at the cell, as
  // TrackFreshHost states it.
  virtual void append_trigger_trace(world::Simulation& world, std::uint8_t kind, std::uint64_t id,
                                    world::track_arming::TrackCell cell) = 0;
  // Triggers. A tag is a live trigger instance.
  // The tag of the cell, if any.
  virtual std::optional<std::uint32_t> cell_tag(const world::Simulation& world,
                                                movement::per_cell::Cell cell) const = 0;
  // Whether the tag's trigger has the event.
  virtual bool tag_has_event(const world::Simulation& world, std::uint32_t tag, std::int32_t event) const = 0;
  // Springs the tag's triggers for the event and collects their effects
  // until append_collected_trigger_effects.
  virtual void dispatch_live_tag_event(world::Simulation& world, world::frame_inputs::FrameInputs& inputs,
                                       std::uint32_t tag, const world::foot_cell_process::TagEventRecord& record) = 0;
  // Appends the effects collected since the last call to the world's
  // pending trigger effects, in order.
  virtual void append_collected_trigger_effects(world::Simulation& world) = 0;
  // The world's zone-entry watch list, in list order.
  virtual std::vector<world::foot_cell_process::ZoneWatch> zone_entry_watch(const world::Simulation& world) const = 0;
  // Raises the event on the object's own tag with the source and the cell;
  // queues follow-ups.
  virtual void dispatch_object_tag_input(world::Simulation& world, world::frame_inputs::FrameInputs& inputs,
                                         std::uint64_t id, std::int32_t event, std::optional<std::uint64_t> source,
                                         movement::per_cell::Cell cell) = 0;
};

}  // namespace sim::roles

// What populating a new match's world from its map asks of the same owner,
// each at its place in the population's order. Calls run on the loading
// thread with exclusive access to the world; an error ends the load.
namespace map::map_file {
struct MapFile;
}  // namespace map::map_file
namespace map::resolved_terrain::grid {
struct ResolvedTerrainGrid;
}  // namespace map::resolved_terrain::grid
namespace rules::ruleset {
class RuleSet;
}  // namespace rules::ruleset

namespace sim::roles {

class MapTriggers {
 public:
  virtual ~MapTriggers() = default;

  // Once the map's overlays are finished: the map's trigger definitions,
  // unless the world has them prepared already.
  virtual util::Result<void> prepare_trigger_definitions(Simulation& world, const map::map_file::MapFile& map) = 0;
  // With the world's terrain installed: the tags of the map's cell triggers.
  virtual void install_cell_trigger_tags(Simulation& world, const map::map_file::MapFile& map) = 0;
  // Once the map's objects stand: the map's triggers sorted to their
  // holders.
  virtual void classify_map_triggers(Simulation& world, const rules::ruleset::RuleSet& rules) = 0;
  // With the terrain taken out for the second sweep: the cell trigger lines
  // over that terrain.
  virtual void initialize_cell_trigger_lines(Simulation& world,
                                             const map::resolved_terrain::grid::ResolvedTerrainGrid& terrain) = 0;
  // The world's post-map step, after the walls and the smudges.
  virtual util::Result<void> finalize_scenario_post_map(Simulation& world, const map::map_file::MapFile& map,
                                                        const rules::ruleset::RuleSet& rules) = 0;
};

}  // namespace sim::roles

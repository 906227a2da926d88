#pragma once

// Triggers and tags: a cell's or object's tag, the events its triggers listen
// to, springing them and collecting their effects, and the zone-entry watch.
// Answered by triggers; until that owner lands, the composition root answers
// from sim::match::open_questions::OpenMovementTriggers.
// Calls run on the simulation thread with exclusive access to the world
// unless a method says it only reads (the movement batch then asks it from
// its workers); each takes an id the caller has just found stored unless
// said otherwise and answers its neutral value for one that is gone; calls
// that queue follow-ups leave them for the caller to apply next.

#include <cstdint>
#include <optional>
#include <vector>

namespace sim::movement::per_cell {
struct Cell;
}  // namespace sim::movement::per_cell
namespace sim::world {
class Simulation;
}  // namespace sim::world
namespace sim::world::foot_cell_process {
struct TagEventRecord;
struct ZoneWatch;
}  // namespace sim::world::foot_cell_process
namespace sim::world::frame_inputs {
struct FrameInputs;
}  // namespace sim::world::frame_inputs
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

#pragma once

// The object entry rules: whether a mover may enter a cell (0 enters, up to 7
// refuses), the gates that open for it, the fresh track's target speed,
// crushing and passability. Answered by object entry rules; until that owner
// lands, the composition root answers from
// sim::match::open_questions::OpenObjectEntry.
// Calls run on the simulation thread with exclusive access to the world
// unless a method says it only reads (the movement batch then asks it from
// its workers); each takes an id the caller has just found stored unless
// said otherwise and answers its neutral value for one that is gone; calls
// that queue follow-ups leave them for the caller to apply next.

#include <cstdint>
#include <expected>
#include <optional>
#include <utility>

#include "util/error.h"

#include "sim/roles/forward.h"

namespace sim::locomotion::jumpjet_flight {
struct CellXy;
}  // namespace sim::locomotion::jumpjet_flight
namespace sim::locomotion::track_fresh {
struct EntryMoverFacts;
}  // namespace sim::locomotion::track_fresh
namespace map::cell_grid {
class NativeCellIdentity;
}  // namespace map::cell_grid
namespace sim::movement::bump_crush {
class CrushHost;
}  // namespace sim::movement::bump_crush
namespace sim::movement::locomotor {
enum class MovementLayer : std::uint8_t;
}  // namespace sim::movement::locomotor
namespace sim::movement::per_cell {
struct Cell;
}  // namespace sim::movement::per_cell
namespace sim::movement::scatter_cell {
struct CellXy;
}  // namespace sim::movement::scatter_cell
namespace util::native_x87 {
class NativeF64Bits;
}  // namespace util::native_x87
namespace sim::world::track_arming {
struct TrackCell;
}  // namespace sim::world::track_arming

namespace sim::roles {

class ObjectEntry {
 public:
  virtual ~ObjectEntry() = default;

  // gate_runtime::request_gate_open_for_cell: asks the gate standing in the
  // cell to open for the actor; false while the cell stays shut to it.
  virtual bool request_gate_open_for_cell(world::Simulation& world, world::frame_inputs::FrameInputs& inputs,
                                          std::uint64_t actor, world::track_arming::TrackCell cell) = 0;
  // The fresh-track entry answer, as TrackFreshHost::foot_can_enter_with_facts
  // states it. Only reads: the movement batch asks it on worker threads at the
  // same time, where the actor's own occupation marks stand that the serial
  // road lifts before it asks; they do not count.
  virtual std::uint8_t foot_can_enter_with_facts(const world::Simulation& world, std::uint64_t actor,
                                                 ::map::cell_grid::NativeCellIdentity cell,
                                                 const locomotion::track_fresh::EntryMoverFacts& mover) const = 0;
  // The target fraction publish_fresh_track_target would store into the
  // actor's track runtime for the type speed toward the cell; none when it
  // would write anything else, or the answer cannot be given without
  // writing. Only reads: the movement batch asks it on worker threads at the
  // same time.
  virtual std::optional<util::native_x87::NativeF64Bits> fresh_track_target(
      const world::Simulation& world, std::uint64_t actor, std::int32_t type_speed,
      world::track_arming::TrackCell cell) const = 0;
  // Scatters the cell's objects on the layer away from the source, as
  // TrackFreshHost states it.
  virtual void scatter_cell_objects(world::Simulation& world, world::frame_inputs::FrameInputs& inputs,
                                    world::track_arming::TrackCell cell, movement::locomotor::MovementLayer layer,
                                    std::optional<components::DriveCoord> source, bool first, bool second) = 0;
  // Stores the fresh track's target fraction for the type speed toward the
  // cell, as TrackFreshHost states it.
  virtual void publish_fresh_track_target(world::Simulation& world, std::uint64_t id, std::int32_t type_speed,
                                          world::track_arming::TrackCell cell) = 0;
  // object_entry::foot_can_enter_with_facts: the entry answer (0 to 7) for
  // the cell with the facing octant and the unit's height level at the
  // cell; its error text is passed on.
  virtual util::Result<std::uint8_t> foot_can_enter_ahead(world::Simulation& world, std::uint64_t actor,
                                                          world::track_arming::TrackCell cell, std::uint8_t octant,
                                                          std::int32_t level) = 0;
  // object_entry::foot_can_enter_with_facts: the verdict for the unit entering
  // the cell with the 8-bit facing at the height level; and the can-enter
  // verdict for the unit's canonical cell (stranding).
  virtual StepResult<std::uint8_t> foot_can_enter(const world::Simulation& world, std::uint64_t id, std::int32_t cell_x,
                                                  std::int32_t cell_y, std::uint8_t facing, std::int32_t level) = 0;
  // track_fresh::scatter_blocked_track_list for the unit at the cell; may
  // queue follow-ups.
  virtual void scatter_blocked_track_list(world::Simulation& world, std::uint64_t id, std::int32_t cell_x,
                                          std::int32_t cell_y) = 0;
  // veterancy::is_crusher at the unit's veterancy rank.
  virtual bool is_crusher(const world::Simulation& world, std::uint64_t id) const = 0;
  virtual StepResult<std::uint8_t> foot_can_enter(const world::Simulation& world, std::uint64_t id,
                                                  movement::per_cell::Cell cell) const = 0;
  // The crush-permission answers of the movement subsystem's crush rule.
  virtual const movement::bump_crush::CrushHost& crush_host(const world::Simulation& world) const = 0;
  // Whether the walker can reach the cell of the navigation coordinate.
  virtual util::Result<bool> foot_can_reach_navigation_cell(world::Simulation& world, std::uint64_t id,
                                                            const components::DriveCoord& coord) = 0;
  // The passability answer of the cell for the object and the class byte,
  // both query flags set; none when the object is gone.
  virtual std::optional<std::int32_t> cell_passability(const world::Simulation& world, std::uint64_t id,
                                                       movement::scatter_cell::CellXy cell,
                                                       std::uint8_t class_byte) const = 0;
  // The jumpjet's neighbours. object_entry::mover_can_enter for the owner
  // and the cell in the jumpjet mode (0 enter) or the entry test's error.
  virtual util::Result<std::int32_t> jumpjet_mover_can_enter(world::Simulation& world, std::uint64_t owner,
                                                             locomotion::jumpjet_flight::CellXy cell) = 0;
  // object_entry::aircraft_can_enter's move code for the cell; 0 lets the
  // aircraft land.
  virtual util::Result<std::int32_t> aircraft_can_enter(world::Simulation& world, std::uint64_t id,
                                                        std::pair<std::int16_t, std::int16_t> cell) = 0;
  // object_entry::mover_can_enter for the unit at the lepton point: 0
  // enters; the test's error when it fails.
  virtual util::Result<std::int32_t> tunnel_mover_can_enter(world::Simulation& world, std::uint64_t id,
                                                            const components::DriveCoord& at) = 0;
};

}  // namespace sim::roles

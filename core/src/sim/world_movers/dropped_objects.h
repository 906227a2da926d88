#pragma once

// Dropped objects: what a dropped object does where it comes down (on land
// it crushes the infantry below it, schedules lethal crush damage on other
// things below and is blocked by a unit or a building; on water it sinks),
// crediting the deaths through its drop credit; and the two shared kill
// operations, the passengers of a carrier (the applier of the
// kill-cargo-passengers follow-up) and the kill recorded with its removal.
//
// The entity store, the objects' positions, types, health and passenger
// holds are the world's own; the cell's content, the subsystems of death,
// sinking, sounds, modules and teams are reached through
// DroppedObjectsServices. After every call that may queue follow-ups the
// world's pending follow-ups are applied. Absent objects end each operation
// quietly.

#include <cstdint>
#include <optional>
#include <vector>

#include "sim/intern/intern.h"
#include "sim/movement/bump_crush.h"
#include "sim/world/frame_hosts.h"
#include "sim/world/frame_inputs.h"
#include "sim/world_movers/locomotor_lift_world.h"
#include "sim/world_movers/track_marks.h"

namespace sim::world::dropped_objects {

using frame_hosts::StepResult;
using frame_inputs::FrameInputs;
using locomotor_lift_world::Killer;
using track_marks::CellObject;

// The follow-up kind and sub-kind of crush damage.
inline constexpr std::int32_t kCrushDamageFollowUp = 9;
inline constexpr std::int32_t kCrushDamageSubKind = 2;

// A lethal crush on a thing below a dropped object, applied when the
// world's follow-ups are next applied.
struct CrushDamage {
  // An entity, or a terrain object hit at its cell's centre.
  CellObject target;
  Killer killer;
  std::int32_t damage = 0;
  std::int16_t cell_x = 0;
  std::int16_t cell_y = 0;
  // The rules' CrushWarhead, interned upper-cased.
  intern::InternedId warhead;
  friend bool operator==(const CrushDamage&, const CrushDamage&) = default;
};

// The subsystems dropped objects reach beyond the world's own stores. Calls
// run on the simulation thread; each takes an object id the caller has
// just found stored unless said otherwise. Calls marked "queues follow-ups"
// may leave call follow-ups, which the caller applies next.
class DroppedObjectsServices {
 public:
  virtual ~DroppedObjectsServices() = default;

  // The kill hooks and the drop credit's neighbours.
  virtual locomotor_lift_world::LocomotorLiftServices& lift(Simulation& world) = 0;
  // The crush kill sounds' neighbours.
  virtual movement::bump_crush::CrushSoundHost& crush_sounds(Simulation& world) = 0;

  // The cell's content walk: its terrain objects, then its occupants, in
  // cell order (terrain object store and cell content).
  virtual std::vector<CellObject> cell_objects(const Simulation& world, std::int16_t x, std::int16_t y) const = 0;
  // A terrain object's current strength; none when it no longer exists.
  virtual std::optional<std::int32_t> terrain_object_strength(const Simulation& world, std::uint64_t id) const = 0;
  // Appends the crush damage (kind 9, sub-kind 2) to the world's left-call
  // follow-ups.
  virtual void queue_crush_damage(Simulation& world, const CrushDamage& damage) = 0;

  // Raises the extension modules' Crushed event for the victim crushed by
  // the dropped object; queues follow-ups.
  virtual StepResult<> raise_crushed_event(Simulation& world, FrameInputs& inputs, std::uint64_t victim,
                                           std::uint64_t crusher) = 0;
  // Uninitialises the object with its removal context; answers what the
  // uninit answers. Queues follow-ups.
  virtual StepResult<bool> uninit(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  // Starts a living ship's sinking on the object; queues follow-ups.
  virtual StepResult<> begin_living_ship_sinking(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  // Frees the object's slaves keeping their storage, crediting the id when
  // given; queues follow-ups.
  virtual StepResult<> free_slaves_retaining_storage(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                                     std::optional<std::uint64_t> credited) = 0;
  // Takes the object out of its team; queues follow-ups.
  virtual void leave_team(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
};

// The landing of dropped object `id`: true when a Unit or a Structure in
// the landing cell blocks it; false otherwise, also when the object or the
// cell is missing.
StepResult<bool> dropped_impact(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                DroppedObjectsServices& services);

// The landing of dropped object `id` on water: it sinks, frees its slaves
// and its death is credited through its own drop credit.
StepResult<> dropped_sink(Simulation& world, FrameInputs& inputs, std::uint64_t id, DroppedObjectsServices& services);

// Kills the passengers of `carrier` one by one, each one's own passengers
// first, recording each kill with the killer (none: no killer) and
// uninitialising it.
StepResult<> kill_cargo_passengers(Simulation& world, FrameInputs& inputs, std::uint64_t carrier,
                                   const std::optional<Killer>& killer, DroppedObjectsServices& services);

// The victim's death without damage recorded with the killer, then its
// uninit; answers what the uninit answers (false for an absent victim).
StepResult<bool> record_kill_and_uninit(Simulation& world, FrameInputs& inputs, std::uint64_t victim,
                                        const std::optional<Killer>& killer, DroppedObjectsServices& services);

}  // namespace sim::world::dropped_objects

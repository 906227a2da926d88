#pragma once

// Two steps of the infantry arrival: the building entry after an admission
// to a building (an engineer captures, repairs or damages the building or
// repairs a bridge; any other infantryman goes to the infiltrator entry),
// and the C4 sabotage of a saboteur on its NavCom building or cell.
//
// The entity store, the occupancy grid, the object types and switches of
// the rules and the pending C4 charge of a building are the world's own;
// the subsystems not held by the world are reached through
// BuildingInfiltrationServices. After every service that may queue call
// follow-ups the world's pending follow-ups are applied.

#include <cstdint>
#include <expected>
#include <optional>

#include "rules/object_type.h"
#include "sim/game_entity/motion/ground_pose.h"
#include "sim/intern/intern.h"
#include "sim/world/frame_hosts.h"
#include "sim/world/frame_inputs.h"
#include "sim/world_movers/foot_cell_process.h"
#include "sim/world_movers/infantry_arrival.h"
#include "util/native_x87.h"

namespace sim::movement::foot_path {
class FootStopWorld;
}

namespace sim::world::building_infiltration {

using foot_cell_process::Cell;
using frame_hosts::StepResult;
using frame_inputs::FrameInputs;
using infantry_arrival::EntryOutcome;
using intern::InternedId;
using movement::ground_pose::WorldCoord;

// Missions read and queued here, by their numbers in the rules' mission
// table.
inline constexpr std::int32_t kMissionMove = 2;
inline constexpr std::int32_t kMissionSabotage = 17;
inline constexpr std::int32_t kMissionSelling = 19;

// The answer of the Onyx engineer action on an enemy building that damages
// it.
inline constexpr std::int32_t kEngineerActionDamage = 3;

// The capture type index of a building no engineer captured.
inline constexpr std::uint32_t kNoCaptureType = 0xFFFFFFFF;

// The subsystems the entry reaches beyond the world's own stores. Calls run
// on the simulation thread; each takes ids the caller has just found stored
// unless said otherwise. Calls marked "queues follow-ups" may leave call
// follow-ups, which the caller applies next.
class BuildingInfiltrationServices {
 public:
  virtual ~BuildingInfiltrationServices() = default;

  // Triggers: raises the event on the object's own tag with the source
  // (queues follow-ups); moves the object's tag to another object.
  virtual void raise_tag_event(Simulation& world, FrameInputs& inputs, std::uint64_t object, std::int32_t event,
                               std::uint64_t source) = 0;
  virtual void transfer_object_tag(Simulation& world, std::uint64_t from, std::uint64_t to) = 0;

  // The infiltrator entry with the infantry type's infiltration flag. Every
  // answer that is not an error handles the infantryman (it is removed or
  // turned away) and ends the arrival with the flag answered. Queues
  // follow-ups.
  virtual StepResult<bool> infantry_per_cell_infiltrator_entry(Simulation& world, FrameInputs& inputs,
                                                               std::uint64_t infantry, std::uint64_t building,
                                                               bool infiltrates) = 0;

  // Bridge repair: the announcement to the house, with the engineer's cell
  // and the hut's; the repair of the bridge from the engineer (a flag); the
  // expiry of infantry targets on the hut. Each queues follow-ups.
  virtual void announce_bridge_repair(Simulation& world, InternedId house, Cell engineer_cell, Cell hut_cell) = 0;
  virtual StepResult<bool> repair_bridge_from_engineer(Simulation& world, FrameInputs& inputs,
                                                       std::uint64_t engineer) = 0;
  virtual StepResult<> expire_infantry_bridge_hut_targets(Simulation& world, FrameInputs& inputs,
                                                          std::uint64_t hut) = 0;
  // Scatters the infantry around the building; a flag. Queues follow-ups.
  virtual StepResult<bool> scatter_building_infantry(Simulation& world, FrameInputs& inputs,
                                                     std::uint64_t building) = 0;

  // Houses: whether the two houses are allied; whether the house is a
  // passive multiplayer house (none when there is no such house); sets the
  // house's building-capture notice.
  virtual bool is_allied(const Simulation& world, InternedId a, InternedId b) const = 0;
  virtual std::optional<bool> multiplay_passive(const Simulation& world, InternedId house) const = 0;
  virtual void set_building_capture_notified(Simulation& world, InternedId house) = 0;

  // Match settings: the network kind (0 when the match is no network game),
  // the game option `multi_engineer`, and whether the rule policy's
  // bootstrap profile uses multiplayer rules.
  virtual std::int32_t network_kind(const Simulation& world) const = 0;
  virtual bool multi_engineer(const Simulation& world) const = 0;
  virtual bool uses_multiplayer_rules(const Simulation& world) const = 0;

  // Orders: the Onyx engineer action on an enemy building (3 damages it);
  // the multi-engineer damage from the building's health, its type's
  // Strength and the capture level (none when it does not damage); the
  // capture announcement to the new owner.
  virtual std::int32_t onyx_engineer_enemy_building_action(const Simulation& world, std::uint64_t building) const = 0;
  virtual std::optional<std::int32_t> multi_engineer_damage(std::int32_t health, std::int32_t strength,
                                                            util::native_x87::NativeF32Bits capture_level) const = 0;
  virtual void announce_building_capture(Simulation& world, InternedId house, std::uint64_t building) = 0;

  // Combat commit: direct damage to the receiver with the rules' C4 warhead
  // and the source, with its consequences; the flag the commit reports.
  // Queues follow-ups.
  virtual StepResult<bool> commit_direct_damage(Simulation& world, FrameInputs& inputs, std::uint64_t receiver,
                                                std::uint64_t source, std::int32_t damage) = 0;
  // Gives the object to the house with every side effect of an owner
  // change. Queues follow-ups.
  virtual void change_owner(Simulation& world, FrameInputs& inputs, std::uint64_t object, InternedId house) = 0;

  // Onyx: the engineer rebuilds the building from its rubble (true when
  // rebuilt; queues follow-ups); switches the building online (true when
  // it changed).
  virtual bool onyx_engineer_rebuilds_rubble(Simulation& world, FrameInputs& inputs, std::uint64_t building,
                                             std::uint64_t engineer) = 0;
  virtual bool set_building_online(Simulation& world, std::uint64_t building) = 0;

  // Production: the engineer repairs the building to its full strength;
  // true when it was found and repaired.
  virtual bool engineer_repair(Simulation& world, FrameInputs& inputs, std::uint64_t building,
                               std::uint64_t engineer) = 0;

  // Lifecycle: removes the object from the game; queues follow-ups.
  virtual void uninit(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;

  // Commands: turns the infantryman away from the building; scatters it
  // from the building it stands at. Each queues follow-ups.
  virtual StepResult<> turn_away_from_building(Simulation& world, FrameInputs& inputs, std::uint64_t infantry,
                                               std::uint64_t building) = 0;
  virtual StepResult<> scatter_from_building(Simulation& world, FrameInputs& inputs, std::uint64_t infantry) = 0;
  // The null destination of the object's category; queues follow-ups.
  virtual void assign_null_destination(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  // Queues the mission exactly; queues follow-ups.
  virtual void mission_queue_exact(Simulation& world, FrameInputs& inputs, std::uint64_t id, std::int32_t mission) = 0;

  // Special abilities: rearms the C4 planter; queues a C4 blast with the
  // C4 warhead and the rules' C4 damage at the point, credited to the
  // planter or to nobody (queues follow-ups); whether the cell of the
  // object's NavCom is water.
  virtual void rearm_c4_planter(Simulation& world, FrameInputs& inputs, std::uint64_t planter) = 0;
  virtual void c4_cell_blast(Simulation& world, FrameInputs& inputs, WorldCoord at,
                             std::optional<std::uint64_t> planter) = 0;
  virtual bool nav_com_cell_is_water(const Simulation& world, std::uint64_t id) const = 0;

  // Whether the object has an invulnerability whose countdown has time
  // left at the frame.
  virtual bool invulnerable(const Simulation& world, std::uint64_t id, std::uint32_t frame) const = 0;
  // Building art: flashes the building for the frames from now.
  virtual void flash_building(Simulation& world, std::uint64_t building, std::int32_t frames, std::uint32_t now) = 0;
  // Weapons: starts the object uncloaking to fire.
  virtual void start_uncloaking_to_fire(Simulation& world, std::uint64_t id) = 0;

  // Scatter with forced and unconditional set: the infantry scatter away
  // from a point, and the scatter of any object from a point. Each queues
  // follow-ups.
  virtual StepResult<> infantry_scatter_from(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                             std::int32_t source_x, std::int32_t source_y) = 0;
  virtual StepResult<> scatter_from(Simulation& world, FrameInputs& inputs, std::uint64_t id, WorldCoord source) = 0;

  // Movement: the world side of the foot stop; puts the object's
  // occupation marks in its cell again.
  virtual movement::foot_path::FootStopWorld& stop_world(Simulation& world) = 0;
  virtual void foot_mark_put(Simulation& world, std::uint64_t id) = 0;
};

// Whether the infantry type holds C4 at the veterancy rank value (200
// elite, 100 veteran, else rookie): its C4 flag, or the C4 ability in its
// veteran list from veteran on or its elite list when elite.
bool holds_c4(std::int32_t rank_value, const rules::object_type::ObjectType& type);

// The Onyx engineer damage: Strength times EngineerDamage rounded to the
// nearest double, taken up to the next whole number; clamped to the 32-bit
// range.
std::int32_t onyx_engineer_damage(std::int32_t strength, util::native_x87::NativeF64Bits engineer_damage);

// The building entry after an admission to the building. Ends the arrival
// unless the engineer's building or its type is missing, or the
// infantryman's type does not resolve. An error of a step ends the entry
// and travels up unchanged.
StepResult<EntryOutcome> infantry_per_cell_building_entry(Simulation& world, FrameInputs& inputs,
                                                          std::uint64_t infantry, std::uint64_t building,
                                                          BuildingInfiltrationServices& services);

// The C4 sabotage of an infantryman whose effective mission is Sabotage and
// that holds C4, on its NavCom building or on the NavCom cell it stands in;
// nothing for any other. An error of a step ends it and travels up
// unchanged.
StepResult<EntryOutcome> infantry_per_cell_c4_sabotage(Simulation& world, FrameInputs& inputs, std::uint64_t infantry,
                                                       BuildingInfiltrationServices& services);

}  // namespace sim::world::building_infiltration

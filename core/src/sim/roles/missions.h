#pragma once

// What the object turn asks of unit AI and missions: the sleep gate, the AI
// visit, the steady shortcut, the mission duties after the move, and the
// mind control, missions and targets the owner change resets. Calls
// run on the simulation thread with exclusive access to the world, except
// the const questions, which may also be asked while plans are computed.
// Each takes an id the caller has just found stored and answers its
// neutral value for one that is gone. Calls marked "queues follow-ups" may
// leave follow-ups, which the caller applies next.

#include <cstdint>
#include <optional>

#include "sim/roles/forward.h"

namespace sim::roles {

class Missions {
 public:
  virtual ~Missions() = default;

  // The sleep gate and the AI visit of the AI stage.
  virtual world::object_turn::SleeperAnswer visit_sleeper(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  virtual void finish_sleep_check(Simulation& world, std::uint64_t id, const world::object_turn::SavedSleepCheck& check,
                                  std::optional<std::uint64_t> owner_hash) = 0;
  virtual std::uint64_t owner_state_hash(const Simulation& world, const FrameInputs& inputs) const = 0;
  virtual void sleep_after_turn(Simulation& world, std::uint64_t id) = 0;
  virtual StepResult<world::object_turn::ChangeFlags> ai_visit(Simulation& world, FrameInputs& inputs,
                                                               std::uint64_t id) = 0;
  // The steady shortcut.
  virtual bool steady_unchanged(const Simulation& world, std::uint64_t id) const = 0;
  virtual void count_steady(Simulation& world, world::object_turn::SteadyCount count) = 0;
  virtual std::uint64_t steady_check(Simulation& world, std::uint64_t id) = 0;
  virtual std::optional<world::object_turn::SavedSleepCheck> sleep_check(Simulation& world, std::uint64_t id,
                                                                         std::uint64_t steady) = 0;
  virtual void stage_step(Simulation& world, std::uint64_t id) = 0;
  // The mission leaf's idle-entry latch of a foot object.
  virtual void clear_foot_idle_entry_latch(Simulation& world, std::uint64_t id) = 0;

  // The mission duties after the move.
  virtual void foot_idle_scatter(Simulation& world, std::uint64_t id) = 0;
  virtual void unit_ai_clear_harvesting(Simulation& world, std::uint64_t id) = 0;
  // Queues follow-ups.
  virtual void unit_update_visceroid(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  // The spawn manager's stage of a drone.
  virtual void wrap_drone_stage(Simulation& world, std::uint64_t id) = 0;
  virtual void object_ai_post_movement_promote(Simulation& world, std::uint64_t id) = 0;
  // Both queue follow-ups.
  virtual void unit_ai_seek_repair(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  virtual void unit_ai_nudge_off_refinery_pad(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;

  // The owner change: the questions of the house-change routine. Calls
  // that take a house take its interned name.
  virtual std::optional<std::uint64_t> mind_controller(const Simulation& world, std::uint64_t id) const = 0;
  virtual void free_unit(Simulation& world, FrameInputs& inputs, std::uint64_t controller, std::uint64_t id) = 0;
  virtual void clear_original_owner(Simulation& world, std::uint64_t id) = 0;
  virtual void clear_house_controller(Simulation& world, std::uint64_t id) = 0;
  virtual bool unit_deploying(const Simulation& world, std::uint64_t id) const = 0;
  // Clears the attack target through the mission authority when its
  // preflight admits it.
  virtual void clear_target_through_authority(Simulation& world, std::uint64_t id) = 0;
  virtual void assign_null_destination(Simulation& world, std::uint64_t id) = 0;
  // Sets the target-changed mark and clears the base-defence archive target.
  virtual void mark_target_changed(Simulation& world, std::uint64_t id) = 0;
  virtual bool weapons_factory_unloading(const Simulation& world, std::uint64_t id) const = 0;
  virtual void mission_queue_exact(Simulation& world, std::uint64_t id, std::uint32_t mission,
                                   std::uint32_t binary_frame) = 0;
  virtual void mission_assign_exact(Simulation& world, std::uint64_t id, std::uint32_t mission) = 0;
  virtual bool has_weapons_factory_contact(const Simulation& world, std::uint64_t id) const = 0;
  virtual void enter_idle_mode(Simulation& world, std::uint64_t id) = 0;
  virtual bool has_spawn_manager(const Simulation& world, std::uint64_t id) const = 0;
  virtual void kill_all_spawns(Simulation& world, std::uint64_t id) = 0;
};

}  // namespace sim::roles

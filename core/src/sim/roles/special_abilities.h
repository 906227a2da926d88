#pragma once

// What the object turn, the owner change and the frame's bomb and kamikaze
// steps ask of the special unit abilities. Calls run on the simulation thread with exclusive
// access to the world; an id is one the caller has just found stored.

#include <cstdint>
#include <optional>

#include "sim/game_entity/combat/attack_target.h"
#include "sim/roles/forward.h"

namespace sim::roles {

class SpecialAbilities {
 public:
  virtual ~SpecialAbilities() = default;

  // A foot object's pending entry, then its parasite.
  virtual void foot_pending_entry_and_parasite(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                               bool row_flag) = 0;
  virtual StepResult<> update_unit_disguise(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  // The bomb list and the kamikaze steps.
  virtual StepResult<> bomb_list(Simulation& world, FrameInputs& inputs) = 0;
  virtual StepResult<> kamikaze(Simulation& world, FrameInputs& inputs) = 0;

  // The owner change: the questions of the house-change routine. Calls
  // that take a house take its interned name.
  virtual void clear_registered_jammers(Simulation& world, std::uint64_t id) = 0;
  virtual void unjam_all(Simulation& world, std::uint64_t id) = 0;
  virtual void bomb_defuse(Simulation& world, std::uint64_t id) = 0;
  virtual void remove_building_gap(Simulation& world, std::uint64_t id) = 0;
  virtual void reapply_building_gap_after_owner_change(Simulation& world, std::uint64_t id) = 0;
};

// The kamikaze tracker the spawn managers hand their children to. An id
// that names no stored object is ignored.
class KamikazeTracker {
 public:
  virtual ~KamikazeTracker() = default;
  // A child of a MissileSpawn type flies at the target's cell (the cell
  // ahead of it without a target) with its ammunition set to 1; any other
  // child crashes.
  virtual void push(Simulation& world, std::uint64_t child,
                    const std::optional<combat::attack_target::TargetKind>& target) = 0;
  virtual bool holds(const Simulation& world, std::uint64_t id) const = 0;
  // Removes the last node of the id; the nodes after it move down.
  virtual void remove(Simulation& world, std::uint64_t id) = 0;
  // The tracker's timer restarts at the current frame for the frames.
  virtual void restart_timer(Simulation& world, std::int32_t frames) = 0;
};

}  // namespace sim::roles

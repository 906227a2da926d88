#pragma once

// What the object turn, the owner change and the frame's bomb and kamikaze
// steps ask of the special unit abilities. Calls run on the simulation thread with exclusive
// access to the world; an id is one the caller has just found stored.

#include <cstdint>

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

}  // namespace sim::roles

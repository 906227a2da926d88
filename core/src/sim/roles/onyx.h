#pragma once

// What the object turn and the owner change ask of the Onyx extension
// features. Calls run on
// the simulation thread with exclusive access to the world; an id is one
// the caller has just found stored.

#include <cstdint>

#include "sim/roles/forward.h"

namespace sim::roles {

class Onyx {
 public:
  virtual ~Onyx() = default;

  // The foot duties before the movement stage: the firestorm (queues
  // follow-ups) and the tiberium heal.
  virtual void onyx_foot_firestorm(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  virtual void onyx_foot_tiberium_heal(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;

  // The owner change: the questions of the house-change routine. Calls
  // that take a house take its interned name.
  virtual void onyx_kick_out_hospital_armory(Simulation& world, std::uint64_t id) = 0;
  // True when the prism network changed.
  virtual bool onyx_prism_change_owner(Simulation& world, std::uint64_t id, intern::InternedId new_owner) = 0;
  virtual void onyx_sensor_array_dispatch(Simulation& world, std::uint64_t id) = 0;
  virtual void update_onyx_academy_membership(Simulation& world, std::uint64_t id, bool joining) = 0;
  virtual bool is_onyx_prerequisite_alternate(const Simulation& world, std::uint64_t id) const = 0;
  virtual void check_auto_death_owner_change(Simulation& world, std::uint64_t id, intern::InternedId new_owner) = 0;
  virtual void helios_tracking_change_owner(Simulation& world, std::uint64_t id, intern::InternedId old_owner,
                                            intern::InternedId new_owner) = 0;
  virtual void remove_old_owner_self_heal(Simulation& world, std::uint64_t id, intern::InternedId old_owner) = 0;
};

}  // namespace sim::roles

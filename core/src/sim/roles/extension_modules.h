#pragma once

// What the object pass, the movement batch and the owner change ask of the
// extension modules on the simulation side. The const questions only read,
// and may be asked on worker threads at the same time while plans are
// computed.

#include <cstdint>

#include "sim/roles/forward.h"

namespace sim::roles {

class ExtensionModules {
 public:
  virtual ~ExtensionModules() = default;

  // Projectiles are all refused while extension modules steer them.
  virtual bool modules_steer_projectiles(const Simulation& world) const = 0;
  // The modules watch objects, hold a queued push or a trigger for event
  // 1063: every mover runs serially.
  virtual bool modules_hold_movers(const Simulation& world) const = 0;
  // A module holds a trigger for event 1064.
  virtual bool modules_block_route_peek(const Simulation& world) const = 0;

  // The owner change: the questions of the house-change routine. Calls
  // that take a house take its interned name.
  virtual bool module_triggers_listen(const Simulation& world, std::uint32_t event) const = 0;
  virtual bool listed_in_array_order(const Simulation& world, intern::InternedId house) const = 0;
  virtual void raise_owner_change_event(Simulation& world, std::uint64_t id, bool old_owner_listed,
                                        bool mind_control) = 0;
};

}  // namespace sim::roles

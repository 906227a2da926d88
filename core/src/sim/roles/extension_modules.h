#pragma once

// What the object pass and the movement batch ask of the extension modules
// on the simulation side. Every question only reads, and may be asked on
// worker threads at the same time while plans are computed.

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
};

}  // namespace sim::roles

#pragma once

// What the frame's factory step and the owner change ask of production and
// factories, with the factory flags of an object's type. Calls run on the
// simulation thread with exclusive access to the world; the const questions
// only read.

#include <cstdint>
#include <optional>

#include "sim/roles/forward.h"

namespace sim::roles {

class Production {
 public:
  virtual ~Production() = default;

  virtual StepResult<> factories(Simulation& world, FrameInputs& inputs) = 0;

  // The owner change: the questions of the house-change routine. Calls
  // that take a house take its interned name.
  virtual world::owner_change::TypeFlags type_flags(const Simulation& world, std::uint64_t id) const = 0;
  virtual void remove_primary_factory(Simulation& world, std::uint64_t id) = 0;
  virtual void enable_building_after_owner_change(Simulation& world, std::uint64_t id,
                                                  intern::InternedId new_owner) = 0;
  // Abandons the production of a factory whose holder is the building.
  virtual void abandon_production(Simulation& world, std::uint64_t id) = 0;
  virtual std::optional<std::uint8_t> factory_slot(const Simulation& world, std::uint64_t id) const = 0;
  virtual void initialize_factory_primary(Simulation& world, std::uint64_t id, intern::InternedId new_owner) = 0;
  virtual void grand_opening(Simulation& world, std::uint64_t id) = 0;
  virtual std::optional<std::uint32_t> factory_category(const Simulation& world, std::uint64_t id) const = 0;
  virtual void queue_factory_update(Simulation& world, intern::InternedId house, std::uint32_t category) = 0;
  virtual void sell_after_owner_change(Simulation& world, std::uint64_t id) = 0;
};

}  // namespace sim::roles

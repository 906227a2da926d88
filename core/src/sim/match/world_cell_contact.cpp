/*
 * Looks up an object's type in the rules and combines its cloaking speed and stages, which sit in
 * separate parts of the type, into one answer.
 */
#include "sim/match/world_cell_contact.h"

#include "rules/object_type.h"
#include "sim/world/simulation.h"
#include "sim/world/world_reads.h"

namespace sim::match::world_cell_contact {

// No value means that no type was found, which differs from a type whose speed is zero.
std::optional<movement::cell_contact::CloakType> WorldCellContact::cloak_type(std::uint64_t object) const {
  const rules::object_type::ObjectType* type = world::world_reads::type_of(world_, rules_, object);
  if (type == nullptr) return std::nullopt;
  return movement::cell_contact::CloakType{.cloaking_speed = type->behaviour.cloaking_speed,
                                           .cloaking_stages = type->bound.cloak_power.cloak_stages};
}

}  // namespace sim::match::world_cell_contact

#pragma once

// The iron curtain on one object: infantry and organic units die, other
// units, aircraft and structures become invulnerable for a while.

#include <cstdint>
#include <optional>

#include "map/entities.h"
#include "sim/intern/intern.h"

namespace rules::object_type {
struct ObjectType;
}
namespace rules::ruleset {
class RuleSet;
}
namespace sim::game_entity {
struct GameEntity;
}
namespace sim::world {
class Simulation;
}

namespace sim::superweapon::iron_curtain {

// The duration after the type's Onyx modifier (the force shield's or the
// iron curtain's), truncated in the x87 emulation; the duration unchanged
// without a type or without the Onyx flag.
std::int32_t onyx_curtain_duration(const rules::object_type::ObjectType* type, std::int32_t duration, bool force_shield,
                                   bool onyx);

// Makes the object invulnerable from `now` for the (Onyx-scaled) duration,
// overwriting any earlier state; a structure's planted C4 is defused.
void techno_iron_curtain(game_entity::GameEntity& entity, const rules::object_type::ObjectType* type, std::int32_t now,
                         std::int32_t duration, bool force_shield, bool onyx);

// A kill the curtain leaves: the object's full strength as damage with the
// rules' C4 warhead, credited to a house or to none.
struct CurtainKill {
  std::uint64_t object = 0;
  std::int32_t damage = 0;
  intern::InternedId warhead;
  std::optional<intern::InternedId> house;
  // Set for infantry, clear for organic units.
  bool closing = false;
  friend bool operator==(const CurtainKill&, const CurtainKill&) = default;
};

// What the curtain leaves to the world.
class CurtainNeighbours {
 public:
  virtual ~CurtainNeighbours() = default;
  // Carries out the kill.
  virtual void kill(world::Simulation& world, const CurtainKill& kill) = 0;
  // Forces the parasite off its victim, its suppression running `frames`
  // from `now`.
  virtual void force_release(world::Simulation& world, std::uint64_t parasite, std::int32_t now,
                             std::int32_t frames) = 0;
};

// The curtain on one object by its category: infantry are killed (credited
// to `house` when `credit` is set); a unit or aircraft whose type resolves
// is killed without credit when its type is Organic, else freed of its
// parasite and its paralysis and made invulnerable; a structure is made
// invulnerable. A vanished object, or a unit or aircraft whose type does
// not resolve, is left alone.
void curtain_object(world::Simulation& world, const rules::ruleset::RuleSet& rules, std::int32_t now, std::uint64_t id,
                    map::entities::EntityCategory category, bool credit, std::optional<intern::InternedId> house,
                    std::int32_t duration, CurtainNeighbours& neighbours);

}  // namespace sim::superweapon::iron_curtain

#pragma once

// The world's side of the fire check: the facts of one firer and its target
// over read-only views of the world, and the query that answers the check's
// questions while it runs. Everything here only reads the world.

#include <cstdint>
#include <optional>

#include "sim/combat/fire_error.h"
#include "sim/game_entity/combat/attack_target.h"

namespace map::entities {
enum class EntityCategory : std::uint8_t;
}
namespace rules::object_type {
struct ObjectType;
}
namespace rules::weapon_type {
struct WeaponType;
}
namespace sim::combat::in_range {
struct RangeMemo;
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

namespace sim::combat::fire_error_world {

using attack_target::TargetKind;
using fire_error::FireError;

// One firer and its target; borrowed for one check.
struct FireSubject {
  const world::Simulation& world;
  const rules::ruleset::RuleSet& rules;
  const game_entity::GameEntity& firer;
  const rules::object_type::ObjectType& type;
  std::optional<TargetKind> target;
  std::uint32_t slot = 0;
  std::int32_t frame = 0;
};

// The firer's facts that do not depend on the target.
struct FirerPart {
  std::optional<std::uint64_t> container_id;
  std::optional<std::uint64_t> drain_target;
  fire_error::FirerFacts facts;
  fire_error::FirerTypeFacts type_facts;
  std::int32_t frame = 0;
  bool onyx = false;
  bool compatibility = false;
  bool zavido = false;
  bool helios = false;
  fire_error::FirerKind kind = fire_error::FirerKind::Unit;
  friend bool operator==(const FirerPart&, const FirerPart&) = default;
};

// A lepton point: x and y as cell x 256 + offset.
struct LeptonXy {
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(LeptonXy, LeptonXy) = default;
};

// The rule set's type of the object, by its interned name; none when the
// name names no type.
const rules::object_type::ObjectType* type_of(const world::Simulation& world, const rules::ruleset::RuleSet& rules,
                                              const game_entity::GameEntity& entity);

// The object's position in leptons; a structure's is the centre of its
// foundation.
LeptonXy entity_point(const rules::ruleset::RuleSet& rules, const world::Simulation& world,
                      const game_entity::GameEntity& entity);
// Where the target is: an entity of the store (alive or not) or a cell
// centre; none for an id the store does not hold.
std::optional<LeptonXy> target_point(const world::Simulation& world, const rules::ruleset::RuleSet& rules,
                                     const TargetKind& target);
// The 16-bit facing of the lepton delta from one point to another.
std::uint16_t facing_toward(LeptonXy from, LeptonXy to);

// The reach in leptons of the object's weapon at the index: its Range, or
// -512 untouched, widened by the object's first crate range level c as
// (c / 4 + 1) x Range (capped at 1073741823); 0 without a weapon.
// Extension-module range terms and open-topped passengers' ranges are not
// held by the world yet.
std::int32_t weapon_range(const rules::ruleset::RuleSet& rules, const game_entity::GameEntity& entity,
                          const rules::object_type::ObjectType& type, std::int32_t index);

// The fire check's kind of a target of the category.
fire_error::FireTargetKind target_kind_of(map::entities::EntityCategory category);
// The check's facts of a weapon; `verses_forbid` is set against the target
// type when one is given.
fire_error::WeaponFacts weapon_facts(const rules::ruleset::RuleSet& rules, const rules::weapon_type::WeaponType& weapon,
                                     const rules::object_type::ObjectType* target_type);
// The check's facts of a stored target entity of a known type at the frame.
fire_error::FireTargetFacts entity_target_facts(const game_entity::GameEntity& target,
                                                const rules::object_type::ObjectType& type, std::int32_t frame);
// Whether a cell between the firer's point and the target's (each at its
// height) stops the weapon's line of fire; a target with no point is blocked.
bool line_of_fire_blocked(const world::Simulation& world, const rules::ruleset::RuleSet& rules,
                          const game_entity::GameEntity& firer, const rules::weapon_type::WeaponType& weapon,
                          const TargetKind& target);
// Whether the weapon in the slot reaches the target from where the firer
// stands: in range, and its line of fire open.
bool weapon_reaches(const world::Simulation& world, const rules::ruleset::RuleSet& rules,
                    const game_entity::GameEntity& firer, const rules::object_type::ObjectType& firer_type,
                    std::int32_t slot, const rules::weapon_type::WeaponType& weapon, const TargetKind& target,
                    in_range::RangeMemo& memo);

FirerPart firer_part(const FireSubject& subject);
fire_error::FireFacts facts(const FireSubject& subject, const FirerPart& part);
FireError fire_error(const FireSubject& subject, bool check_range);
// Whether the weapon of the subject's slot reaches the target.
bool in_range(const FireSubject& subject);

}  // namespace sim::combat::fire_error_world

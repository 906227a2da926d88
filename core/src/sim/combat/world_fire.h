#pragma once

// The fire visit: once per frame every armed object that is due to fire
// turns its request into an attacker snapshot, decides whether it fires
// now, waits, turns or drops its target, hands an admitted shot to shot
// emission, and commits the visit's effects in order. Serial, on the
// simulation thread; the order of checks decides which facing writes and
// target changes happen in which frame.

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "sim/combat/shot_sink.h"
#include "sim/game_entity/combat/attack_target.h"
#include "sim/movement/scatter_cell.h"

namespace rules::ruleset {
class RuleSet;
}
namespace sim::world {
class Simulation;
}

namespace rules::object_type {
struct ObjectType;
}
namespace sim::game_entity {
struct GameEntity;
}
namespace sim::combat::infantry_fire {
class InfantryFireActions;
}
namespace sim::combat::limbo_launch {
struct LaunchServices;
}

namespace sim::combat::world_fire {

using attack_target::TargetKind;

enum class ChoiceMode : std::uint8_t { Index = 0, Slot = 1, Automatic = 2 };

struct WeaponChoice {
  ChoiceMode mode = ChoiceMode::Automatic;
  std::uint8_t slot = 0;
  std::uint32_t index = 0;
  friend bool operator==(const WeaponChoice&, const WeaponChoice&) = default;
};

// The weapon slot a slot byte picks: 0 and 2 the primary, 1 the secondary,
// 3 a slot that names no weapon.
std::int32_t slot_table(std::uint8_t slot);

struct PresetFire {
  std::uint64_t id = 0;
  WeaponChoice choice;
  std::optional<TargetKind> target;
};
struct UnitFire {
  std::uint64_t id = 0;
};
struct InfantryFire {
  std::uint64_t id = 0;
};
struct ForcedFire {
  std::uint64_t id = 0;
  std::uint32_t slot = 0;
  TargetKind target;
};
struct AircraftFire {
  std::uint64_t id = 0;
};
// Variant indexes 0 to 4 as listed.
using FireVisit = std::variant<PresetFire, UnitFire, InfantryFire, ForcedFire, AircraftFire>;

// What the decision reports; fire_error -1 when it decided nothing.
struct FireResolution {
  std::int32_t fire_error = -1;
  std::uint16_t turn_body = 0;
  std::uint16_t body_facing = 0;
  bool fire_frame_reached = false;
  friend bool operator==(const FireResolution&, const FireResolution&) = default;
};

// One fired shot as the visit records it, for the commit and the
// presentation.
struct FiredShotEntry {
  std::uint64_t firer = 0;
  std::uint64_t projectile = 0;
  TargetKind target;
  std::int32_t weapon_index = 0;
  friend bool operator==(const FiredShotEntry&, const FiredShotEntry&) = default;
};

// What a visit leaves for its commit: the attackers whose target is to be
// cleared once the visit is committed, and the shots that left.
struct VisitEmit {
  std::vector<std::uint64_t> target_drops;
  std::vector<FiredShotEntry> fired;
};

// The neighbours a visit reaches: the projectile store and, for an
// infantry's visit, its actions (without them infantry decide but never
// start their firing sequence).
struct FireServices {
  shot_sink::ShotSink& shots;
  infantry_fire::InfantryFireActions* infantry = nullptr;
  // None: a LimboLaunch firer stays where it is.
  limbo_launch::LaunchServices* launch = nullptr;
};

// The copy of the attacker the decision works on.
struct AttackerSnapshot {
  std::uint64_t id = 0;
  std::optional<TargetKind> target;
  WeaponChoice choice;
  std::uint16_t rank = 0;
};

// True when the visit was handled here (a unit that may not fire, or one
// without a target: only its tail runs); false to go on with visit_fire.
bool visit_without_target(world::Simulation& world, const rules::ruleset::RuleSet& rules, const FireVisit& visit);
void visit_fire(world::Simulation& world, const rules::ruleset::RuleSet& rules, const FireVisit& visit, VisitEmit& emit,
                FireServices services);
FireResolution resolve_attacker_fire(world::Simulation& world, const rules::ruleset::RuleSet& rules,
                                     const AttackerSnapshot& attacker, std::uint32_t frame, VisitEmit& emit,
                                     FireServices services);
// The unit's tail of the visit: its gattling spins up or decays with the
// fire error, and its body turns toward the target when the decision asked
// for it.
void unit_fire_tail(world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t id,
                    std::int32_t fire_error, std::uint16_t turn_body, std::uint16_t body_facing);
bool unit_reaches_fire_update(const world::Simulation& world, std::uint64_t id);

// Where an infantry's slow shot comes from and lands.
struct SlowShot {
  movement::scatter_cell::ScatterSource firer;
  movement::scatter_cell::ScatterSource target;
  friend bool operator==(const SlowShot&, const SlowShot&) = default;
};
// When the object still has a target with a point and its weapon of slot 0
// is slower than the rules' Incoming, the points its shot scatters from:
// whoever stands in the target's cell gets out of the way.
std::optional<SlowShot> slow_shot_scatter(const world::Simulation& world, const rules::ruleset::RuleSet& rules,
                                          std::uint64_t id);

// The weapon index an automatic choice picks for the attacker against the
// target; `allied` replaces the same-owner test of an object target.
std::int32_t automatic_weapon_index(const world::Simulation& world, const rules::ruleset::RuleSet& rules,
                                    const game_entity::GameEntity& attacker, const rules::object_type::ObjectType& type,
                                    std::uint16_t rank, const TargetKind& target,
                                    std::optional<bool> allied = std::nullopt);
bool unit_fire_visit_admitted(const world::Simulation& world, std::uint64_t id);

// The object pass's fire step for one object: the visit its category
// issues, resolved and committed.
void commit_fire_visit(world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t id,
                       FireServices services);

}  // namespace sim::combat::world_fire

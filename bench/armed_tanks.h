#pragma once

// The world of the target-scan benchmarks: rules of one tank type with a
// cannon, and tanks put straight into the store and the occupancy grid.

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "rules/object_type.h"
#include "rules/ruleset/rule_set.h"
#include "rules/warhead_type.h"
#include "rules/weapon_type.h"
#include "sim/game_entity/game_entity.h"
#include "sim/game_entity/motion/locomotor.h"
#include "sim/world/simulation.h"

namespace armed_tanks {

inline std::shared_ptr<rules::ruleset::RuleSet> armed_rules() {
  auto rules = std::make_shared<rules::ruleset::RuleSet>();
  rules::warhead_type::WarheadType warhead;
  warhead.name = "AP";
  rules->warheads.push_back(warhead);
  rules->warhead_names.insert_or_assign("AP", rules->issue<rules::ruleset::WarheadHandle>(0));
  rules::weapon_type::WeaponType cannon;
  cannon.name = "Cannon";
  cannon.rof = 20;
  cannon.damage = 50;
  cannon.range_leptons = 6 * 256;
  cannon.warhead = "AP";
  rules->weapons.push_back(cannon);
  rules->weapon_names.insert_or_assign("Cannon", rules->issue<rules::ruleset::WeaponHandle>(0));
  rules::object_type::ObjectType tank;
  tank.category = rules::object_type::ObjectCategory::Vehicle;
  tank.id = "TANK";
  tank.role.strength = 300;
  tank.weapon_names[0] = "Cannon";
  tank.projected.weapon_count = 1;
  rules->objects.push_back(tank);
  rules->type_handles.insert_or_assign("TANK", rules->issue<rules::ruleset::TypeHandle>(0));
  return rules;
}

// A live tank of the owner on the cell, its health a little below full by
// its id, on the mission given (none leaves the record's own).
inline void add_tank(sim::world::Simulation& world, std::uint64_t id, std::uint16_t x, std::uint16_t y,
                     std::string_view owner, std::optional<std::int32_t> mission = std::nullopt) {
  sim::entity_store::GameEntity e;
  e.stable_id = id;
  e.category = sim::entity_store::EntityCategory::Unit;
  e.owner = world.interner.intern(owner);
  e.type_ref = world.interner.intern("TANK");
  e.health.current = 300 - static_cast<std::int32_t>(id % 7);
  e.lifecycle.object_alive = true;
  e.lifecycle.in_limbo = false;
  e.lifecycle.cell_marked = true;
  e.position.rx = x;
  e.position.ry = y;
  if (mission) e.mission.current = *mission;
  world.substrate.store.insert_with_hot(std::move(e), sim::entity_store::HotRow{});
  world.substrate.occupancy.add(x, y, id, sim::movement::locomotor::MovementLayer::Ground, std::nullopt, false);
}

}  // namespace armed_tanks

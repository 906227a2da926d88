/*
 * Answers whether one unit or infantry may enter a cell by turning live world state into the plain
 * facts that occupant_entry judges. The mover, the cell's ground layer and each ground occupant
 * are copied into local structures, so the decision itself never touches the world's stores. House
 * ids and heights pass through the same helpers for mover and blockers, which keeps them
 * comparable. Broken world state comes back as an error, while a cell that does not exist is an
 * ordinary Blocked code.
 */
#include "sim/object_pass/object_entry/world_foot_entry.h"

#include <vector>

#include "rules/ruleset/rule_set.h"
#include "util/direction_tables/quantize.h"

#include "sim/game_entity/combat/combat_weapon.h"
#include "sim/game_entity/motion/ground_pose.h"
#include "sim/movement/motion_query.h"
#include "sim/object_pass/object_entry/foot_entry.h"
#include "sim/world/simulation.h"
#include "sim/world/world_reads.h"

namespace sim::world::object_entry {

namespace {

using entry_facts::BlockerFacts;
using game_entity::GameEntity;
using map::entities::EntityCategory;

constexpr std::int32_t kLeptonsPerLevel = 104;

std::int32_t house_key(intern::InternedId house) { return static_cast<std::int32_t>(house.value); }

// An exact height wins whenever it is present, even when it is 0. Otherwise the level is scaled,
// so level 2 gives 2 * 104 = 208 leptons.
std::int32_t height_of(const movement::ground_pose::Position& position) {
  return position.exact_z_leptons ? *position.exact_z_leptons : std::int32_t{position.z} * kLeptonsPerLevel;
}

// Facing and rotation are both taken at the current frame, so they describe the same moment of a
// turn.
BlockerFacts blocker_of(const Simulation& world, const rules::ruleset::RuleSet& rules, const GameEntity& e) {
  const auto xy = movement::ground_pose::position_world_xy(e.position);
  const std::int32_t frame = world_reads::frame_of(world);
  BlockerFacts b;
  b.id = e.stable_id;
  b.owner = house_key(e.owner);
  b.type_ref = e.type_ref.value;
  b.x = xy.x;
  b.y = xy.y;
  b.height = height_of(e.position);
  b.category = static_cast<std::uint8_t>(e.category);
  b.crushable = e.seldom->crushable_facts.crushable;
  b.crush_immune = e.seldom->native_crush_immunity.value != 0;
  b.cell_x = e.position.rx;
  b.facing = e.body_facing.reached(frame);
  b.moving = movement::motion_query::is_moving(e) == movement::motion_query::kTrue;
  b.has_destination = e.navigation.nav_com.has_value();
  b.rotating = !e.body_facing.resting_at(frame);
  b.being_warped_out = e.being_warped_out.value_or(false);
  // The type is looked up for structures only. Other categories, and a structure whose type is not
  // found, keep the defaults of these three flags.
  if (e.category == EntityCategory::Structure) {
    if (const auto* type = world_reads::object_type_of(world, rules, e)) {
      b.gate = type->building_services.gate;
      b.bridge_repair_hut = type->building_services.bridge_repair_hut;
      b.invisible_in_game = type->behaviour.invisible_in_game;
    }
  }
  return b;
}

}  // namespace

util::Result<std::uint8_t> foot_can_enter_live(const Simulation& world, const rules::ruleset::RuleSet& rules,
                                               std::uint64_t id, std::int32_t x, std::int32_t y) {
  const GameEntity* e = world.substrate.store.get(id);
  if (e == nullptr || (e->category != EntityCategory::Unit && e->category != EntityCategory::Infantry)) {
    return util::fail("Foot entry requires a live Infantry or Unit receiver");
  }
  const auto* terrain = world.resolved_terrain_grid();
  if (terrain == nullptr) return util::fail("Foot entry requires map cells");
  const auto* type = world_reads::object_type_of(world, rules, *e);
  if (type == nullptr) return util::fail("repair admission missing ObjectType");

  // An off-map cell has no speed row to enter by.
  if (x < 0 || y < 0 || x > 0xFFFF || y > 0xFFFF) return static_cast<std::uint8_t>(MoveCode::Blocked);
  // The range check above makes these casts lossless. Without it, x = 65536 would wrap to 0 and
  // the answer would be about another column.
  const auto cx = static_cast<std::uint16_t>(x);
  const auto cy = static_cast<std::uint16_t>(y);
  const auto* cell = terrain->cell(cx, cy);
  if (cell == nullptr) return static_cast<std::uint8_t>(MoveCode::Blocked);

  const std::int32_t frame = world_reads::frame_of(world);
  const auto xy = movement::ground_pose::position_world_xy(e->position);
  const std::uint16_t rank = combat::combat_weapon::rank_of(e->veterancy.raw.bits());
  EntryMover mover;
  mover.id = id;
  mover.owner = house_key(e->owner);
  mover.is_infantry = e->category == EntityCategory::Infantry;
  mover.crusher = type->movement.crusher;
  mover.omni_crusher = type->movement.omni_crusher;
  mover.is_train = type->movement.is_train;
  // Slot 0 is chosen by veterancy rank. If the slot is empty or its weapon does not resolve, the
  // mover counts as unarmed with damage 0.
  if (const auto record = combat::combat_weapon::weapon_for_index(*type, rank, 0)) {
    if (const auto* weapon = combat::combat_weapon::resolve(rules, *record)) {
      mover.has_weapon = true;
      mover.weapon_damage = weapon->damage;
      // Which projectile flag lets a unit shoot its way in is not read here:
      // a projectile refuses the cell.
      if (combat::combat_weapon::projectile_of(rules, *weapon) != nullptr) mover.projectile_flag = false;
    }
  }
  mover.x = xy.x;
  mover.y = xy.y;
  mover.height = height_of(e->position);
  mover.facing_direction = util::direction_tables::quantize::dir_from_facing16(e->body_facing.reached(frame));
  mover.tethered = e->seldom->tether.partner.has_value();
  const auto speed = static_cast<std::int32_t>(type->movement.speed_type);
  // A speed type outside 0 to 7 stays unset, and the cell's walkable flag then stands in for a
  // speed row.
  if (speed >= 0 && speed < 8) mover.speed_type = static_cast<std::uint8_t>(speed);

  FootCell target;
  target.x = x;
  target.y = y;
  const auto raw = world.substrate.raw_occupation.occupant_at(occupancy::RawCell::at(cx, cy),
                                                              movement::locomotor::MovementLayer::Ground);
  target.layer.occupation = raw.bits;
  if (raw.owner) target.layer.infantry_owner = house_key(*raw.owner);
  // A missing row stays unset, which differs from a row of cost zero: the first is unresolved, the
  // second is stored as false.
  for (std::size_t s = 0; s < entry_facts::kSpeedTypes; ++s) {
    if (const auto cost = cell->speed_costs.cost_for_speed_type(static_cast<rules::locomotor_type::SpeedType>(s))) {
      target.speed_rows[s] = !cost->is_zero();
    }
  }
  target.walkable = !cell->ground_walk_blocked;
  std::vector<BlockerFacts> blockers;
  if (const auto* occupants = world.substrate.occupancy.get(cx, cy)) {
    for (const auto& occupant : occupants->occupants()) {
      if (occupant.layer != movement::locomotor::MovementLayer::Ground) continue;
      const GameEntity* blocker = world.substrate.store.get(occupant.entity_id);
      // An id listed in the cell but absent from the store is an error, because skipping it would
      // make the cell look emptier than its list says.
      if (blocker == nullptr) {
        return util::fail("repair list has retired blocker {} at cell ({}, {})", occupant.entity_id, x, y);
      }
      blockers.push_back(blocker_of(world, rules, *blocker));
    }
  }
  // The target only borrows this list, so the vector must outlive the call below and must not grow
  // after this point.
  target.occupants = blockers;
  const auto code = occupant_entry(mover, target);
  if (!code) return std::unexpected(code.error());
  return static_cast<std::uint8_t>(*code);
}

}  // namespace sim::world::object_entry

/*
 * Runs a parasite's stay in a victim, from attach through the grapple to the exit or the
 * parasite's death. The link is stored twice, as the victim's parasite.eater and as the victim in
 * the parasite's own state; attach sets both and detach clears both. Exits go through
 * release_beside, which looks for a free cell and reveals the parasite there, and when that fails
 * the parasite is killed. Limbo, reveal and uninit are reached through the steps in Hold and can
 * change the entity store, so entities are looked up again by id after them. Random draws come
 * from the world's shared scenario generator, so their order is part of the behaviour.
 */
#include "sim/combat/parasite/hold.h"

#include <variant>

#include "map/resolved_terrain/grid.h"
#include "rules/object_type.h"
#include "rules/ruleset/rule_set.h"
#include "rules/warhead_type.h"
#include "rules/weapon_type.h"
#include "sim/combat/object_health/commit.h"
#include "sim/combat/parasite/grapple.h"
#include "sim/combat/veterancy/experience.h"
#include "sim/game_entity/game_entity.h"
#include "sim/lifecycle/limbo.h"
#include "sim/lifecycle/uninit.h"
#include "sim/world/simulation.h"
#include "util/direction_tables/quantize.h"
#include "util/panic.h"

namespace sim::combat::parasite {

using game_entity::GameEntity;
using map::entities::EntityCategory;
using util::direction_tables::quantize::dir_from_facing16;

namespace {

// How far around the exit cell a parasite looks for a free cell.
constexpr std::int32_t kSearchRings = 2;
// The frames a healing hit suppresses a parasite.
constexpr std::int32_t kHealSuppression = 50;
// The roll phases and their effect spread.
constexpr std::int32_t kWakeSpreadX = 180;
// Both spreads are half-widths: the wake offsets are drawn from -180 to 180 in x and from -64 to
// 64 in y.
constexpr std::int32_t kWakeSpreadY = 64;

std::int32_t now(const world::Simulation& world) { return static_cast<std::int32_t>(world.session.binary_frame); }

const rules::object_type::ObjectType* type_of(const world::Simulation& world, const rules::ruleset::RuleSet& rules,
                                              const GameEntity& e) {
  // An id the interner never issued has no name to look up, so it is turned away first. Callers
  // must expect null both for that and for a name the rules do not know.
  if (!world.interner.issued(e.type_ref)) return nullptr;
  return rules.object(world.interner.name(e.type_ref));
}

// Null means either no such entity or an entity without parasite state, so one test covers both.
// The state belongs to the entity, so the pointer must not be kept across a step that may remove
// it.
ParasiteState* state_of(world::Simulation& world, std::uint64_t id) {
  GameEntity* e = world.substrate.store.get_mut(id);
  return e != nullptr ? e->parasite.class_.get() : nullptr;
}

bool on_water(const world::Simulation& world, std::int32_t x, std::int32_t y) {
  const auto* grid = world.resolved_terrain_grid();
  // Without a terrain grid every place counts as water, so the naval test in can_infect refuses
  // nothing. cell_clear_for answers the other way and finds no cell clear.
  if (grid == nullptr) return true;
  return grid->native_cell_is_water_set_tile(
      grid->native_cell_identity(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)));
}

// The land types a parasite cannot come out on unless it is naval (Water,
// Rock, Beach), and the one a naval parasite needs (Water).
constexpr std::uint8_t kWaterLand = 2;
constexpr std::uint8_t kRockLand = 3;
constexpr std::uint8_t kBeachLand = 6;

// A cell a parasite may come out on: a cell of the map, of water for a
// naval parasite and of none of water, rock and beach for the others, with
// nobody in it. Without cells no cell is clear.
bool cell_clear_for(const world::Simulation& world, std::int32_t x, std::int32_t y, bool naval) {
  const auto* grid = world.resolved_terrain_grid();
  // The range is tested before the casts below; otherwise -1 would turn into 65535 and name a
  // different cell.
  if (grid == nullptr || x < 0 || y < 0 || x > 0xFFFF || y > 0xFFFF) return false;
  const auto* cell = grid->cell(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y));
  if (cell == nullptr) return false;
  const std::uint8_t land = cell->land_type;
  if (naval ? land != kWaterLand : (land == kWaterLand || land == kRockLand || land == kBeachLand)) return false;
  const auto* occupancy = world.substrate.occupancy.get(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y));
  // A cell without an occupancy record is as free as one whose record is empty.
  return occupancy == nullptr || occupancy->size() == 0;
}

// The exit cell when it is clear, else the first clear cell of the rings
// around it (row by row); none when there is none. A coordinate that
// cannot be found is none, never a fallback cell.
std::optional<std::array<std::int32_t, 2>> release_cell(const world::Simulation& world, std::int32_t x, std::int32_t y,
                                                        bool naval) {
  if (cell_clear_for(world, x, y, naval)) return std::array{x, y};
  // Nearer rings are used up first. Around (10, 10) the first ring starts at (9, 9), goes along
  // that row and ends at (11, 11); the second starts at (8, 8). With the exit cell itself, at most
  // 25 cells are tried.
  for (std::int32_t ring = 1; ring <= kSearchRings; ++ring) {
    for (std::int32_t dy = -ring; dy <= ring; ++dy) {
      for (std::int32_t dx = -ring; dx <= ring; ++dx) {
        // Skips the inside of the square, which the exit cell and the smaller rings have already
        // covered.
        if (dx != -ring && dx != ring && dy != -ring && dy != ring) continue;
        if (cell_clear_for(world, x + dx, y + dy, naval)) return std::array{x + dx, y + dy};
      }
    }
  }
  return std::nullopt;
}

// A cell's centre at the given level.
movement::ground_pose::Position cell_centre(std::array<std::int32_t, 2> cell, std::uint8_t level) {
  // A cell is 256 units wide, so 128 is its middle. The narrowing of the coordinates relies on
  // release_cell returning only cells that passed the range test.
  movement::ground_pose::Position at;
  at.rx = static_cast<std::uint16_t>(cell[0]);
  at.ry = static_cast<std::uint16_t>(cell[1]);
  at.z = level;
  at.sub_x = movement::ground_pose::FixedI32::from_int(128);
  at.sub_y = movement::ground_pose::FixedI32::from_int(128);
  return at;
}

// The parasite dies: no strength left, out of the world, unlinked.
void kill(Hold& hold, std::uint64_t parasite, std::uint64_t victim) {
  // The health goes to 0 before uninit, so the parasite already counts as having no strength while
  // it is taken out.
  if (GameEntity* p = hold.world.substrate.store.get_mut(parasite)) p->health.current = 0;
  hold.steps.uninit(hold.world, parasite);
  // detach works by id, so the victim's side of the link is cleared even when the parasite is no
  // longer stored.
  detach(hold.world, parasite, victim);
}

// Puts the parasite beside the cell facing the direction: its orders back
// and, on an exit, paralysed for `delay` frames; its grapple reset and
// unlinked. False when no place takes it.
bool release_beside(Hold& hold, std::uint64_t parasite, std::uint64_t victim, std::array<std::int32_t, 2> cell,
                    std::uint8_t level, std::uint8_t direction, std::optional<std::int32_t> delay, bool naval) {
  const auto found = release_cell(hold.world, cell[0], cell[1], naval);
  // Up to here nothing has changed, so on false the caller still has a linked parasite and decides
  // its fate. Both current callers kill it.
  if (!found || !hold.steps.reveal(hold.world, parasite, cell_centre(*found, level), direction)) return false;
  // Having a delay is what marks an exit, so a delay of 0 frames still drops the archive target as
  // well as the attack target.
  released_owner_orders(hold, parasite, delay.has_value());
  if (GameEntity* p = hold.world.substrate.store.get_mut(parasite); p != nullptr && delay) {
    p->parasite.paralysis = timer::CdTimer::started(now(hold.world), *delay);
  }
  // The reset and the unlinking wait until the reveal has succeeded; a failed release keeps the
  // link that the caller's kill then undoes.
  reset_grapple(hold.world, parasite);
  detach(hold.world, parasite, victim);
  return true;
}

void clear_target(world::Simulation& world, std::uint64_t id) {
  GameEntity* e = world.substrate.store.get_mut(id);
  // Without a target there is nothing to drop, and names_unread is left as it was. It is raised
  // only when a reference really goes away.
  if (e == nullptr || !e->attack_target.target) return;
  e->attack_target.target.reset();
  e->names_unread = true;
}

}  // namespace

bool ContextSteps::limbo(world::Simulation& world, std::uint64_t id) {
  auto context = context_.reborrow();
  return world::lifecycle::techno_limbo_with_context(world, id, context);
}

bool ContextSteps::reveal(world::Simulation& world, std::uint64_t id, const movement::ground_pose::Position& at,
                          std::uint8_t direction) {
  // The facing is set on a context made for this call. The direction is masked to 0 to 7 and
  // shifted to an 8-bit facing where 256 is a full turn, so direction 3 becomes 96.
  auto context = context_.reborrow();
  context.snap_facing = true;
  context.facing = static_cast<std::uint8_t>((direction & 7u) << 5);
  const world::lifecycle::RevealRequest request{.position = at};
  // Only the Revealed outcome is success. Every other one becomes false, on which the callers take
  // the parasite out of the world.
  return std::holds_alternative<world::lifecycle::Revealed>(
      world::lifecycle::entity_reveal(world, id, request, context));
}

void ContextSteps::uninit(world::Simulation& world, std::uint64_t id) {
  auto context = context_.reborrow();
  context.mode = 1;
  world::lifecycle::uninit_with_context(world, id, context);
}

std::optional<combat_weapon::SelectedWeapon> weapon_zero(const world::Simulation& world,
                                                         const rules::ruleset::RuleSet& rules,
                                                         const GameEntity& object) {
  const auto* type = type_of(world, rules, object);
  if (type == nullptr) return std::nullopt;
  // The rank picks the record, so the same object may get another weapon zero after a promotion.
  const auto record = combat_weapon::weapon_for_index(*type, combat_weapon::rank_of(object.veterancy.raw.bits()), 0);
  if (!record) return std::nullopt;
  return combat_weapon::selected_weapon(rules, 0, *record);
}

// Asks about a type at a given rank, with no entity needed. Structures are refused before any
// weapon is looked at; for the others the warhead of weapon index 0 decides.
bool type_allocates_parasite(const rules::ruleset::RuleSet& rules, const rules::object_type::ObjectType& type,
                             EntityCategory category, std::uint16_t rank) {
  if (category == EntityCategory::Structure) return false;
  const auto record = combat_weapon::weapon_for_index(type, rank, 0);
  if (!record) return false;
  const auto weapon = combat_weapon::selected_weapon(rules, 0, *record);
  return weapon && weapon->warhead != nullptr && weapon->warhead->parasite;
}

bool grapples(const rules::object_type::ObjectType& type) { return type.behaviour.naval && type.behaviour.underwater; }

// Changes nothing, so it can be asked at any time. An attacker that is missing or whose type does
// not resolve does not fail the test; it only escapes the water rule.
bool can_infect(const world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t attacker,
                std::uint64_t target) {
  const GameEntity* t = world.substrate.store.get(target);
  if (t == nullptr) return false;
  const auto* type = type_of(world, rules, *t);
  if (type == nullptr) return false;
  if (const GameEntity* a = world.substrate.store.get(attacker)) {
    const auto* attacker_type = type_of(world, rules, *a);
    // A naval parasite may only take a victim whose own cell is water.
    if (attacker_type != nullptr && attacker_type->behaviour.naval && !on_water(world, t->position.rx, t->position.ry))
      return false;
  }
  // A victim holds one parasite at a time, so one that already has an eater is refused, even if
  // the eater is this attacker.
  return t->category != EntityCategory::Structure && t->lifecycle.object_alive && !t->lifecycle.in_limbo &&
         t->health.current != 0 && !t->parasite.eater && type->behaviour.parasiteable;
}

std::array<std::int32_t, 3> victim_point(const GameEntity& victim) {
  const auto& p = victim.position;
  // Cell 10 with sub-position 128 lies at 10 * 256 + 128 = 2688. Without an exact height the level
  // counts 104 units, so level 2 gives 208.
  return {p.rx * 256 + p.sub_x.whole(), p.ry * 256 + p.sub_y.whole(),
          p.exact_z_leptons.value_or(static_cast<std::int32_t>(p.z) * 104)};
}

// Called without a victim, or with one that can_infect refuses, this instead puts the parasite
// back in the open, or takes it out of the world when it cannot be revealed.
void attach(Hold& hold, std::uint64_t parasite, std::optional<std::uint64_t> victim) {
  auto& store = hold.world.substrate.store;
  reset_grapple(hold.world, parasite);
  ParasiteState* state = state_of(hold.world, parasite);
  if (state == nullptr) return;
  // A timer of zero frames leaves no wait before the first damage.
  state->damage = timer::CdTimer::started(now(hold.world), 0);
  if (victim && can_infect(hold.world, hold.rules, parasite, *victim)) {
    // The parasite leaves the map for the inside of its victim (a parasite
    // launched out of limbo is off the map already) and goes where it is.
    hold.steps.limbo(hold.world, parasite);
    // Both pointers are fetched only after the limbo step, which works on the world and could make
    // earlier ones stale. If either entity is gone, no half link is left behind.
    GameEntity* p = store.get_mut(parasite);
    GameEntity* v = store.get_mut(*victim);
    if (p == nullptr || v == nullptr || !p->parasite.class_) return;
    p->position = v->position;
    v->names_unread = true;
    // Both sides are written together, since release_for_expired_victim frees a parasite only when
    // the two name each other.
    v->parasite.eater = parasite;
    p->parasite.class_->victim = *victim;
    p->names_unread = true;
    return;
  }
  const GameEntity* p = store.get(parasite);
  if (p == nullptr) return;
  // A parasite still on the map stays where it is; one in limbo comes out
  // where it stands or leaves the world.
  if (p->lifecycle.in_limbo) {
    // Position and direction are copied before the reveal gets to change the world.
    const auto at = p->position;
    const std::uint8_t direction = dir_from_facing16(p->body_facing_current(now(hold.world)));
    if (!hold.steps.reveal(hold.world, parasite, at, direction)) {
      hold.steps.uninit(hold.world, parasite);
      return;
    }
  }
  // Not by force: only the attack target is dropped, and the archive target stays.
  released_owner_orders(hold, parasite, false);
}

// Each side is handled on its own, so the call also works when one of the two is no longer stored,
// as can happen after uninit in kill.
void detach(world::Simulation& world, std::uint64_t parasite, std::uint64_t victim) {
  auto& store = world.substrate.store;
  if (GameEntity* v = store.get_mut(victim)) {
    if (v->rocking) v->rocking->angle_sideways = rocking::RockingFloat{};
    // A zero-frame timer ends the victim's paralysis at once, and the sideways roll left by the
    // grapple is levelled just before.
    v->parasite.paralysis = timer::CdTimer::started(now(world), 0);
    // The eater is cleared only when it is this parasite, so a link to another one survives.
    if (v->parasite.eater == parasite) {
      v->parasite.eater.reset();
      v->names_unread = true;
    }
  }
  if (ParasiteState* state = state_of(world, parasite); state != nullptr && state->victim) {
    state->victim.reset();
    // Needs no null test, because state_of has just found the same entity.
    store.get_mut(parasite)->names_unread = true;
  }
}

void exit_unit(Hold& hold, std::uint64_t parasite) {
  auto& store = hold.world.substrate.store;
  const GameEntity* p = store.get(parasite);
  if (p == nullptr || !p->parasite.class_ || !p->parasite.class_->victim) return;
  // Copied out, because detach later clears the field it came from.
  const std::uint64_t victim = *p->parasite.class_->victim;
  const std::int32_t frame = now(hold.world);
  const auto* type = type_of(hold.world, hold.rules, *p);
  const auto weapon = weapon_zero(hold.world, hold.rules, *p);
  // The paralysis after an exit lasts three times the weapon's rof, so a rof of 60 gives 180
  // frames. Without a weapon it is 0.
  const std::int32_t delay = weapon && weapon->weapon != nullptr
                                 ? static_cast<std::int32_t>(3u * static_cast<std::uint32_t>(weapon->weapon->rof))
                                 : 0;
  const GameEntity* v = store.get(victim);
  if (v == nullptr) {
    kill(hold, parasite, victim);
    return;
  }
  // The parasite leaves to the side: the victim's facing is turned about a quarter, and the
  // direction drawn from it serves both the naval step and the facing it is revealed with.
  const std::uint16_t facing = exit_facing(v->body_facing_current(frame));
  const std::uint8_t direction = dir_from_facing16(facing);
  std::array<std::int32_t, 2> cell{v->position.rx, v->position.ry};
  const std::uint8_t level = v->position.z;
  const bool naval = type != nullptr && type->behaviour.naval;
  // A naval parasite starts its search one cell away in the exit direction, so direction 2 turns
  // (10, 10) into (11, 10). Others start from the victim's own cell and move to the rings when it
  // is taken.
  if (naval) {
    const auto step = direction_step(direction);
    cell = {cell[0] + step[0], cell[1] + step[1]};
  } else if (p->parasite.class_->suppression.time_left(frame) > 0) {
    // Only a parasite that is not naval dies of suppression here; a naval one gets its chance to
    // come out.
    kill(hold, parasite, victim);
    return;
  }
  // The delay is passed as a value even when it is 0, so release_beside treats every call from
  // here as an exit.
  if (!release_beside(hold, parasite, victim, cell, level, direction, delay, naval)) kill(hold, parasite, victim);
}

void released_owner_orders(Hold& hold, std::uint64_t parasite, bool by_force) {
  GameEntity* p = hold.world.substrate.store.get_mut(parasite);
  if (p == nullptr) return;
  // Being forced out also costs the parasite its archived target, so it does not go back to it
  // afterwards.
  if (by_force) {
    p->names_unread = true;
    p->seldom->base_defense_response.archive_target.reset();
  }
  clear_target(hold.world, parasite);
}

// Handles what a hit on the victim means for the parasite inside. The victim's own damage is not
// applied here, and a victim without an eater is left alone.
void damage_prefix(Hold& hold, std::uint64_t victim, std::optional<std::uint64_t> attacker, std::int32_t damage,
                   std::string_view warhead) {
  auto& store = hold.world.substrate.store;
  const GameEntity* v = store.get(victim);
  if (v == nullptr || !v->parasite.eater) return;
  const std::uint64_t parasite = *v->parasite.eater;
  const auto* warhead_type = hold.rules.warhead(warhead);
  // A sonic warhead drives the parasite out whatever the damage, without starting a suppression.
  // One that is still running from an earlier hit counts in exit_unit all the same.
  if (warhead_type != nullptr && warhead_type->sonic) {
    exit_unit(hold, parasite);
    // The attacker's target is cleared too, so it stops firing at the victim it has just freed.
    if (attacker) clear_target(hold.world, *attacker);
    return;
  }
  const GameEntity* p = store.get(parasite);
  if (p == nullptr) return;
  const auto* type = type_of(hold.world, hold.rules, *p);
  const std::int32_t threshold = type != nullptr ? type->behaviour.suppression_threshold : 0;
  const std::int32_t frame = now(hold.world);
  // The parasite's own damage does not suppress it. A hit without an attacker differs from the
  // parasite's id and so counts as coming from outside.
  if (attacker != parasite) {
    if (const auto suppressed = suppression_for_damage(damage, threshold, frame)) {
      if (ParasiteState* state = state_of(hold.world, parasite)) state->suppression = *suppressed;
    }
  }
  // The suppression must be set before exit_unit, which reads it: healing the victim therefore
  // kills a parasite that is not naval, while a naval one is put out beside it. This applies
  // whoever did the healing.
  if (damage < 0) {
    if (ParasiteState* state = state_of(hold.world, parasite)) {
      state->suppression = timer::CdTimer::started(frame, kHealSuppression);
    }
    exit_unit(hold, parasite);
  }
}

bool advance_grapple_stage(world::Simulation& world, std::uint64_t parasite) {
  ParasiteState* state = state_of(world, parasite);
  // False also when there is no state, so a caller cannot tell that from a stage that is still
  // running.
  if (state == nullptr) return false;
  // The held animation would show grapple_frame(...); no animation is held
  // while the animations are not kept.
  return tick_grapple(state->grapple);
}

void start_grapple_roll(world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t parasite,
                        std::uint64_t victim) {
  (void)rules;
  ParasiteState* state = state_of(world, parasite);
  if (state == nullptr) return;
  // The draw picks the side of the roll: 0 gives phase 3 and 1 gives phase 2. Both run 4 frames
  // per stage and differ in their animation base.
  const std::int32_t side = world.scenario_rng.next_range_i32_inclusive(0, 1);
  state->grapple.phase = side == 0 ? 3 : 2;
  state->grapple.stage = 0;
  state->grapple.delay = 0;
  // The first frame is counted right away, leaving the delay at 1, so stage 1 comes on the third
  // tick after this one.
  advance_grapple_stage(world, parasite);
  const GameEntity* v = world.substrate.store.get(victim);
  const std::uint16_t facing = v != nullptr ? v->body_facing_current(now(world)) : 0;
  // The offsets are not used, but the draws advance the shared generator. Dropping them, or
  // swapping x and y, would shift every random number that follows.
  for (int wake = 0; wake < 3; ++wake) {
    const std::int32_t x = world.scenario_rng.next_range_i32_inclusive(-kWakeSpreadX, kWakeSpreadX);
    const std::int32_t y = world.scenario_rng.next_range_i32_inclusive(-kWakeSpreadY, kWakeSpreadY);
    // The wake at the victim's point plus the offset is an animation, which
    // is not kept yet.
    (void)rotate_grapple_offset(facing, x, y);
  }
}

void write_grapple_roll(world::Simulation& world, std::uint64_t victim, std::int32_t roll) {
  GameEntity* v = world.substrate.store.get_mut(victim);
  if (v == nullptr) return;
  // The rocking record is made on demand, so the roll also reaches a victim that was not rocking
  // before. detach sets the angle back to zero.
  if (!v->rocking) v->rocking.emplace();
  v->rocking->angle_sideways = rocking::single_from_fixed(roll);
}

void grapple_splashes(world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t victim) {
  const GameEntity* v = world.substrate.store.get(victim);
  const std::uint16_t facing = v != nullptr ? v->body_facing_current(now(world)) : 0;
  const auto count = static_cast<std::int32_t>(rules.combat_damage.splash_list.size());
  // For each of the three offsets the side is drawn first and the splash index second. These six
  // calls must stay in this order for the same reason as the wake draws.
  for (const std::int32_t x : {-128, 0, 128}) {
    const std::int32_t side = world.scenario_rng.next_range_i32_inclusive(0, 1);
    (void)rotate_grapple_offset(facing, x, side == 0 ? 64 : -64);
    const std::int32_t index = world.scenario_rng.next_range_i32_inclusive(0, count - 1);
    // A valid index names the splash animation, which is not kept yet.
    (void)index;
  }
}

bool grapple_cull_admitted(const world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t parasite,
                           std::uint64_t victim) {
  const GameEntity* v = world.substrate.store.get(victim);
  if (v == nullptr) return false;
  const auto* type = type_of(world, rules, *v);
  if (type == nullptr) return false;
  const GameEntity* p = world.substrate.store.get(parasite);
  // A parasite that is no longer stored counts as not elite, which leaves only red health as a
  // ground for the cull.
  const bool elite = p != nullptr && veterancy::rank_level(p->veterancy.raw) >= 2;
  // The Onyx cull rules are not read: the health category decides in every
  // play.
  const std::uint8_t category = object_health::health_category(
      v->health.current, type->role.strength, rules.general.condition_yellow, rules.general.condition_red);
  return culls_by_health(category, elite);
}

// Rewards the parasite for a finished grapple and lets it out. Both entities and both types must
// resolve, or nothing happens at all.
void grapple_cull(Hold& hold, std::uint64_t parasite, std::uint64_t victim) {
  auto& store = hold.world.substrate.store;
  const GameEntity* p = store.get(parasite);
  const GameEntity* v = store.get(victim);
  if (p == nullptr || v == nullptr) return;
  const auto* parasite_type = type_of(hold.world, hold.rules, *p);
  const auto* victim_type = type_of(hold.world, hold.rules, *v);
  if (parasite_type == nullptr || victim_type == nullptr) return;
  const std::int32_t parasite_cost = parasite_type->ownership.cost;
  const std::int32_t victim_cost = victim_type->ownership.cost;
  // An alliance withholds the experience only in Onyx play; elsewhere an allied victim counts like
  // any other.
  const bool allied_onyx =
      hold.rules.onyx_plays && hold.world.house_alliances.is_allied(hold.world.interner, p->owner, v->owner);
  if (!allied_onyx && parasite_type->ownership.trainable && parasite_cost > 0 && victim_cost > 0) {
    // The experience is given before exit_unit, because the exit may fail and remove the parasite.
    GameEntity* gainer = store.get_mut(parasite);
    gainer->veterancy.raw = veterancy::accumulate(gainer->veterancy.raw, parasite_cost, victim_cost,
                                                  hold.rules.general.veteran_ratio, hold.rules.general.veteran_cap);
    // The cached rank belonged to the old veterancy and is dropped together with it.
    gainer->veterancy.rank_cache = -1;
  }
  exit_unit(hold, parasite);
  // The living ship's sinking belongs to the ship's death frames, which do
  // not sink a living ship yet: the victim stays afloat.
  reset_grapple(hold.world, parasite);
  // exit_unit may have started a paralysis of three times the rof. After a cull it is replaced by
  // a zero-frame one, so the parasite can act at once, provided it survived the exit.
  if (GameEntity* after = store.get_mut(parasite))
    after->parasite.paralysis = timer::CdTimer::started(now(hold.world), 0);
}

void reset_grapple(world::Simulation& world, std::uint64_t parasite) {
  if (ParasiteState* state = state_of(world, parasite)) clear_grapple(state->grapple);
}

// Frees the parasite of a victim that is going away. Unlike exit_unit it keeps the victim's facing
// as it is, starts at the victim's own cell even for a naval parasite and gives no paralysis.
void release_for_expired_victim(Hold& hold, std::uint64_t expired, bool removing, bool onyx) {
  auto& store = hold.world.substrate.store;
  const GameEntity* v = store.get(expired);
  if (v == nullptr || !v->parasite.eater) return;
  const std::uint64_t parasite = *v->parasite.eater;
  const GameEntity* p = store.get(parasite);
  // In Onyx play only a removal releases the parasite; otherwise any expiry does. The parasite
  // must have strength left and must itself name this victim, so a one-sided link is not acted on.
  if (p == nullptr || p->health.current < 1 || !(removing || !onyx) || !p->parasite.class_ ||
      p->parasite.class_->victim != expired) {
    return;
  }
  const std::int32_t frame = now(hold.world);
  const bool suppressed = p->parasite.class_->suppression.time_left(frame) > 0;
  // No invulnerability record holds a timer yet: a suppressed parasite dies.
  if (suppressed) {
    // Suppression is fatal here for naval parasites too. The link is undone before uninit, the
    // reverse of the order in kill, so the parasite no longer holds its victim when it is taken
    // out.
    detach(hold.world, parasite, expired);
    hold.steps.uninit(hold.world, parasite);
    return;
  }
  const auto* type = type_of(hold.world, hold.rules, *p);
  const bool naval = type != nullptr && type->behaviour.naval;
  const std::uint16_t facing = v->body_facing_current(frame);
  const std::uint8_t direction = dir_from_facing16(facing);
  const std::array<std::int32_t, 2> cell{v->position.rx, v->position.ry};
  // Passing no delay means no paralysis is started and the archive target is kept.
  if (!release_beside(hold, parasite, expired, cell, v->position.z, direction, std::nullopt, naval)) {
    kill(hold, parasite, expired);
  }
  if (ParasiteState* state = state_of(hold.world, parasite); state != nullptr && state->victim) {
    state->victim.reset();
    store.get_mut(parasite)->names_unread = true;
  }
}

}  // namespace sim::combat::parasite

/*
 * Applies an EMP warhead's frames to the objects its spread catches, one victim at a time. For
 * each id the detonation runs a chain of exemption tests, stores the new frame count, and only
 * then calls the shared switching code, which reaches the world through WorldEmpSwitch. That host
 * holds no state of its own: it answers from the world and rules, or forwards to EmpNeighbours.
 * Events, switching and destruction can all change the entity store, so ids are carried across
 * those calls and entities are looked up afresh. A sparkle comes last, for victims that were not
 * destroyed here.
 */
#include "sim/combat/onyx_emp.h"

#include <algorithm>
#include <string>

#include "map/resolved_terrain/native_cell_query.h"
#include "rules/object_type.h"
#include "rules/ruleset/rule_set.h"
#include "rules/warhead_type.h"
#include "rules/weapon_type.h"
#include "sim/combat/fire_error_world.h"
#include "sim/combat/onyx_cell_spread.h"
#include "sim/entity_store/entity_store.h"
#include "sim/game_entity/emp_receiver.h"
#include "sim/game_entity/game_entity.h"
#include "sim/game_entity/motion/ground_pose.h"
#include "sim/locomotion/air_movement.h"
#include "sim/world/simulation.h"
#include "util/ascii.h"
#include "util/log.h"
#include "util/native_x87.h"
#include "util/panic.h"

namespace sim::combat::onyx_emp {

namespace {

using game_entity::GameEntity;
using map::resolved_terrain::native_cell::NativeCellQuery;
using rules::object_type::ObjectCategory;
namespace emp_switch = game_entity::emp_switch;
namespace receiver = game_entity::emp::receiver;

inline constexpr std::string_view kLogTarget = "tilmark_core::sim::game_entity::emp::receiver";

// |verses| below 0.001 (the double nearest to it) leaves the object alone.
constexpr std::uint64_t kLeastVerses = 0x3F50624DD2F1A9FCull;
// Masks off the sign bit of a double's bit pattern, which gives its absolute value without any
// floating-point arithmetic.
constexpr std::uint64_t kMagnitude = 0x7FFFFFFFFFFFFFFFull;

bool is_structure(const GameEntity& e) { return e.category == entity_store::EntityCategory::Structure; }

// Takes an id instead of a pointer because it is asked after events have run, when the entity may
// have left the store; a missing entity counts as not alive.
bool alive_in(const world::Simulation& world, std::uint64_t id) {
  const GameEntity* e = world.substrate.store.get(id);
  return e != nullptr && e->is_object_alive();
}

bool verses_reach(const rules::warhead_type::WarheadType& warhead, const rules::object_type::ObjectType& type) {
  using util::native_x87::X87Chop53;
  const auto magnitude = X87Chop53::load_f64(warhead.interaction(type.armor_id()).multiplier.bits() & kMagnitude);
  const auto least = X87Chop53::load_f64(kLeastVerses);
  return magnitude && least && X87Chop53::compare(*magnitude, *least) >= 0;
}

// Whether one of the object's weapons (the elite list from elite rank)
// carries EMP frames.
bool carries_emp_weapon(const rules::ruleset::RuleSet& rules, const rules::object_type::ObjectType& type,
                        const GameEntity& e) {
  // The elite list replaces the normal one and is not added to it: at rank value 200 or more, an
  // EMP weapon found only in the normal list no longer counts.
  const auto& names = e.veterancy_rank_value() >= 200 ? type.elite_weapon_names : type.weapon_names;
  for (const auto& name : names) {
    if (!name) continue;
    const auto* weapon = rules.weapon(*name);
    if (weapon == nullptr || !weapon->warhead) continue;
    const auto* warhead = rules.warhead(*weapon->warhead);
    if (warhead == nullptr) continue;
    // The same nonzero test that apply_onyx_emp_detonation uses to decide whether a warhead has
    // EMP frames at all; keep the two in step.
    if (const auto* onyx = warhead->onyx_combat(); onyx != nullptr && onyx->duration != 0) return true;
  }
  return false;
}

bool high_flying(const world::Simulation& world, const rules::ruleset::RuleSet& rules, const GameEntity& e) {
  // The optional owns the query for the length of the call, and a world without a terrain grid
  // passes a null pointer instead.
  std::optional<NativeCellQuery> query;
  if (const auto* grid = world.resolved_terrain_grid()) query.emplace(NativeCellQuery::canonical(*grid));
  return locomotion::air_movement::is_high_flying(e, query ? &*query : nullptr, &rules, world.interner);
}

std::optional<std::string> general_sparkle(const rules::ruleset::RuleSet& rules) {
  if (const auto* name = rules.type_references.pointer("EMPulseSparkles")) return *name;
  return std::nullopt;
}

}  // namespace

// The result borrows a pointer to the type's EMP rules, so it must not outlive the type. That
// pointer is null when the type has none.
game_entity::emp::ImmunityFacts immunity_facts(const rules::ruleset::RuleSet& rules,
                                               const rules::object_type::ObjectType& type) {
  game_entity::emp::ImmunityFacts facts;
  facts.rules = type.emp_rules() ? &*type.emp_rules() : nullptr;
  facts.category = type.category;
  facts.organic = type.role.organic;
  facts.cyborg = type.behaviour.cyborg;
  const auto& b = type.building_services;
  // A super weapon name counts only if the rules define it; a name that resolves to nothing does
  // not make the building prone.
  const auto resolves = [&](const std::optional<std::string>& name) {
    return name && rules.super_weapon(*name) != nullptr;
  };
  // Invisibility overrides everything else; otherwise one matching trait is enough. Being powered
  // counts only with a positive drain, so a powered building with drain 0 needs another trait,
  // such as radar, to be prone.
  facts.building_emp_prone = !type.behaviour.invisible_in_game &&
                             ((type.behaviour.powered && type.power_drain() > 0) || b.radar ||
                              resolves(b.super_weapon) || resolves(b.super_weapon2) || type.undeploys_into ||
                              type.powers_unit || b.sensors || b.laser_fence_post || b.gap_generator);
  // The three slots hold the immunity at rank values 0, 100 and 200, in that order. The field
  // keeps its default when the type has no promotion abilities.
  if (const auto& abilities = type.promotion_abilities()) {
    facts.promotion_emp_immune =
        std::array{abilities->emp_immune(0), abilities->emp_immune(100), abilities->emp_immune(200)};
  }
  return facts;
}

// --- the switching host ---

emp_switch::EmpTypeFacts WorldEmpSwitch::type_facts(const GameEntity& entity) const {
  emp_switch::EmpTypeFacts facts;
  const auto* type = fire_error_world::type_of(world_, rules_, entity);
  // An entity whose type cannot be resolved gets the default facts, not an error.
  if (type == nullptr) return facts;
  const auto& b = type->building_services;
  facts.radar = b.radar;
  facts.spy_sat = b.spy_sat;
  facts.laser_fence_post = b.laser_fence_post;
  facts.harvester = b.harvester;
  facts.resource_gatherer = type->combat.resource_gatherer;
  facts.insignificant = b.insignificant;
  facts.base_normal = type->ownership.base_normal;
  const auto [width, height] = rules::foundation::dimensions(type->projected.foundation);
  // Both sides of the foundation must be 1: a 1x2 building that undeploys does not qualify.
  facts.small_undeployer = width == 1 && height == 1 && type->undeploys_into.has_value();
  return facts;
}

std::int32_t WorldEmpSwitch::current_fly_height(const GameEntity& entity) const {
  std::optional<NativeCellQuery> query;
  if (const auto* grid = world_.resolved_terrain_grid()) query.emplace(NativeCellQuery::canonical(*grid));
  return locomotion::air_movement::current_fly_height(entity, query ? &*query : nullptr);
}

bool WorldEmpSwitch::is_human(intern::InternedId house) const {
  const auto* state = world_.houses.get(house);
  return state != nullptr && state->is_human;
}

// Wider than is_human: a house under player control also counts, but only when the session's rule
// policy says so. An unknown house is not human under either test.
bool WorldEmpSwitch::counts_as_human(intern::InternedId house) const {
  const auto* state = world_.houses.get(house);
  if (state == nullptr) return false;
  return state->is_human || (world_.session.rule_policy.counts_player_control_as_human() && state->player_control);
}

std::optional<std::int32_t> WorldEmpSwitch::ai_recover_mission() const {
  // None both when Onyx is not in play and when the rules leave the mission unset.
  if (!rules_.onyx_plays || !rules_.onyx_globals.emp_ai_recover_mission) return std::nullopt;
  return rules_.onyx_emp_ai_recover_mission();
}

std::int32_t WorldEmpSwitch::building_operational_state(std::uint64_t id) const {
  return neighbours_.building_operational_state(world_, id);
}
void WorldEmpSwitch::run_follow_ups() { neighbours_.run_follow_ups(world_); }
// Sets the flag on the house at once and ignores an unknown house, unlike queue_tech_recheck,
// which hands the request to the neighbours as a follow-up.
void WorldEmpSwitch::set_tech_recheck(intern::InternedId house) {
  if (auto* state = world_.houses.get_mut(house)) state->tech_recheck = true;
}
// Only marks the house's power state as dirty; invalidate_house_power is a separate request that
// goes to the neighbours.
void WorldEmpSwitch::mark_power_dirty(intern::InternedId house) {
  world_.power_states.house_mut(house).power_dirty = true;
}
void WorldEmpSwitch::invalidate_house_power(intern::InternedId house) {
  neighbours_.invalidate_house_power(world_, house);
}
void WorldEmpSwitch::mark_radar_dirty(intern::InternedId house) { neighbours_.mark_radar_dirty(world_, house); }
void WorldEmpSwitch::set_building_stuff_enabled(std::uint64_t id, bool enabled) {
  neighbours_.set_building_stuff_enabled(world_, id, enabled);
}
void WorldEmpSwitch::temporal_release_if_warping(std::uint64_t id) {
  neighbours_.temporal_release_if_warping(world_, id);
}
void WorldEmpSwitch::release_lifted_target(std::uint64_t id) { neighbours_.release_lifted_target(world_, id); }
void WorldEmpSwitch::leave_team(std::uint64_t id) { neighbours_.leave_team(world_, id); }
void WorldEmpSwitch::deactivate_with_reselection(std::uint64_t id) {
  neighbours_.deactivate_with_reselection(world_, id);
}
void WorldEmpSwitch::techno_deactivate(std::uint64_t id) { neighbours_.techno_deactivate(world_, id); }
bool WorldEmpSwitch::techno_reactivate(std::uint64_t id) { return neighbours_.techno_reactivate(world_, id); }
void WorldEmpSwitch::free_all_captures(std::uint64_t id) { neighbours_.free_all_captures(world_, id); }
void WorldEmpSwitch::update_spawn_manager(std::uint64_t id, std::optional<std::uint64_t> firer) {
  neighbours_.update_spawn_manager(world_, id, firer);
}
void WorldEmpSwitch::suspend_slaves(std::uint64_t id) { neighbours_.suspend_slaves(world_, id); }
void WorldEmpSwitch::resume_slaves(std::uint64_t id) { neighbours_.resume_slaves(world_, id); }
void WorldEmpSwitch::submit_under_attack_warning(intern::InternedId house, std::uint16_t cell_x, std::uint16_t cell_y,
                                                 std::int32_t kind) {
  neighbours_.submit_under_attack_warning(world_, house, cell_x, cell_y, kind);
}
void WorldEmpSwitch::notify_house_under_attack(std::uint64_t id, intern::InternedId house, std::int32_t kind) {
  neighbours_.notify_house_under_attack(world_, id, house, kind);
}
void WorldEmpSwitch::release_sparkle(std::uint64_t anim) { neighbours_.release_sparkle(world_, anim); }
void WorldEmpSwitch::mission_queue_exact(std::uint64_t id, std::optional<std::int32_t> mission, bool forced) {
  neighbours_.mission_queue_exact(world_, id, mission, forced);
}
// The stash is taken by value and moved on, so ownership passes to the neighbours with the queued
// follow-up.
void WorldEmpSwitch::queue_finish_recovery(std::optional<base_defense_response::BaseDefenseResponseState> stash,
                                           std::uint64_t id, std::int32_t mission, bool retire) {
  neighbours_.queue_finish_recovery(world_, std::move(stash), id, mission, retire);
}
void WorldEmpSwitch::queue_reactivate(std::uint64_t id) { neighbours_.queue_reactivate(world_, id); }
void WorldEmpSwitch::queue_tech_recheck(intern::InternedId house) { neighbours_.queue_tech_recheck(world_, house); }

// --- the detonation ---

void onyx_emp_sparkle(world::Simulation& world, std::uint64_t id, const std::optional<std::string>& name,
                      EmpNeighbours& neighbours, emp_switch::EmpSwitchHost& host) {
  entity_store::EntityStore& store = world.substrate.store;
  const GameEntity* e = store.get(id);
  if (e == nullptr) return;
  // Tested before the name, so that an object with no frames left has its sparkle retired even
  // when there is no name to spawn.
  if (e->emp->remaining <= 0) {
    emp_switch::retire_onyx_emp_sparkle(store, id, host);
    return;
  }
  // A sparkle already held stays as it is, even if this detonation names a different one.
  if (!name || e->emp->sparkle) return;
  // Names are upper-cased before interning so that spellings differing only in case share one id.
  const intern::InternedId anim = world.interner.intern(util::ascii::uppercase(*name));
  const auto xy = movement::ground_pose::position_world_xy(e->position);
  // The exact height wins when it is recorded; otherwise the level is scaled, so level 3 gives 312
  // leptons. Converting back, 250 gives level 2, while -1 floors to -1 and is then clamped to 0.
  const std::int32_t z =
      e->position.exact_z_leptons ? *e->position.exact_z_leptons : static_cast<std::int32_t>(e->position.z) * 104;
  // floor(z / 104), kept to a byte.
  const std::int32_t level = std::clamp(z >= 0 ? z / 104 : -((-z + 103) / 104), 0, 255);
  const SparklePlace at{xy.x, xy.y, static_cast<std::uint8_t>(level), is_structure(*e) ? -1024 : 0};
  // The object holds the sparkle only if one was spawned. After a failed spawn the slot stays
  // empty, so a later call can try again.
  if (const auto sparkle = neighbours.spawn_sparkle(world, id, anim, at)) store.hold_emp_sparkle(id, *sparkle);
}

void apply_onyx_emp_detonation(world::Simulation& world, const rules::ruleset::RuleSet& rules,
                               const EmpDetonation& detonation, const rules::warhead_type::WarheadType& warhead,
                               EmpNeighbours& neighbours) {
  const auto* onyx = warhead.onyx_combat();
  if (onyx == nullptr || onyx->duration == 0) return;
  entity_store::EntityStore& store = world.substrate.store;
  // The victims are fixed before anything is changed. Switching or destroying one can still affect
  // those after it, which is why the loop looks up each id again and skips any that are gone.
  const auto ids = onyx_cell_spread::onyx_cell_spread_items(world, rules, {detonation.x, detonation.y, detonation.z},
                                                            warhead.cell_spread);
  WorldEmpSwitch host(world, rules, neighbours);
  for (const std::uint64_t id : ids) {
    const GameEntity* e = store.get(id);
    if (e == nullptr) continue;
    const auto* type = fire_error_world::type_of(world, rules, *e);
    if (type == nullptr || !type->emp_rules()) continue;
    const rules::onyx_emp::EmpTypeRules& emp_rules = *type->emp_rules();
    // The firer as it is now: one that left the store affects every house.
    const GameEntity* firer = detonation.firer ? store.get(*detonation.firer) : nullptr;
    // False without a living entry for the firer, which also turns off the type immunity test
    // further down.
    const bool same = firer != nullptr && firer->owner == e->owner;
    if (firer != nullptr) {
      const bool allied = same || world.house_alliances.is_allied(world.interner, firer->owner, e->owner);
      if (!onyx->can_affect_house(true, same, allied, warhead.affects_allies)) continue;
    }
    if (!warhead.penetrates_bunker && neighbours.in_tank_bunker(world, id)) continue;
    if (e->being_warped_out.value_or(false) || neighbours.invulnerable(world, id)) continue;
    if (!e->is_object_alive() || e->in_limbo()) continue;
    // A module override replaces the object's own immunity entirely. Only bit 5 is read: 32 or 33
    // makes it immune, while 31 or 64 does not, and then onyx_emp_immune is not consulted.
    if (const auto immunity = neighbours.module_immunity(world, id)) {
      if (((*immunity >> 5) & 1) != 0) continue;
    } else if (e->onyx_emp_immune(immunity_facts(rules, *type))) {
      continue;
    }
    // Type immunity protects only objects of the firer's own house, and only if the victim itself
    // carries an EMP weapon at its present rank.
    if (same && type->combat.type_immune && carries_emp_weapon(rules, *type, *e)) continue;
    if (!verses_reach(warhead, *type)) continue;
    if (!is_structure(*e) && !e->locomotor) {
      util::log::debug(kLogTarget, "Onyx EMP victim {} requires a later dependency chain", id);
      continue;
    }
    // Asked of vehicles only; one still in contact with its factory is passed over for this
    // detonation.
    if (e->category == entity_store::EntityCategory::Unit && neighbours.war_factory_contact(world, id)) continue;

    const std::int32_t delta = receiver::duration_delta(onyx->duration, emp_rules.modifier);
    const std::int32_t before = e->emp->remaining;
    const std::int32_t total = receiver::accumulated_remaining(before, delta, onyx->cap);
    // Storage never goes below 0, but the signed total still drives the branches. From 0 to 120 is
    // newly caught; from 120 to -30 stores 0 and is a removal; from 120 to 200 only extends.
    const std::int32_t stored = std::max(total, 0);
    const bool newly = before < 1 && total > 0;
    // The frames are written before any switching call, since the later steps, such as
    // onyx_emp_sparkle, read the stored count and not these locals.
    if (stored != before) {
      GameEntity* m = store.get_mut(id);
      util::check_invariant(m != nullptr, "live EMP target");
      m->emp.write().remaining = stored;
    }
    // Events name the firer only while it is still in the store, whereas enable_onyx_emp is given
    // the id as the detonation stated it.
    const std::optional<std::uint64_t> source = firer != nullptr ? detonation.firer : std::nullopt;
    // Follow-ups run straight after the destruction, so that what it queued is applied before the
    // next victim is examined.
    const auto destroy = [&] {
      neighbours.destroy(world, rules, id);
      host.run_follow_ups();
    };
    bool threshold = false;
    if (before >= 1 && total < 1) {
      emp_switch::disable_onyx_emp(store, id, host);
      host.run_follow_ups();
      neighbours.raise_event(world, id, kEventRemovedFromEmpByHouse, source);
      // The first event may itself kill or remove the object, so the general one is raised only if
      // it is still alive.
      if (alive_in(world, id)) neighbours.raise_event(world, id, kEventRemovedFromEmp, std::nullopt);
    } else if (newly) {
      // The verdict is kept until the events have been raised, so the object's tag hears of the
      // EMP before the object is destroyed.
      const bool destroys = emp_switch::enable_onyx_emp(store, id, detonation.firer, host);
      if (alive_in(world, id)) {
        neighbours.raise_event(world, id, kEventUnderEmpByHouse, source);
        if (alive_in(world, id)) neighbours.raise_event(world, id, kEventUnderEmp, std::nullopt);
      }
      if (destroys) {
        destroy();
        continue;
      }
      threshold = true;
    } else {
      // An unchanged count, for instance one already at its cap, ends here with no threshold test
      // and no sparkle.
      if (stored == before) continue;
      threshold = total > 0;
    }
    if (threshold) {
      // Looked up again because the events above may have removed the object. The flying state is
      // also taken now, after switching.
      const GameEntity* now = store.get(id);
      if (now != nullptr &&
          receiver::onyx_emp_threshold_exceeded(*now, emp_rules.threshold, high_flying(world, rules, *now))) {
        destroy();
        continue;
      }
    }
    // A newly caught object always goes on to the choice of sparkle; one whose frames merely
    // changed does so only when the warhead names its own.
    if (!newly && !onyx->sparkles) continue;
    // The warhead's sparkle, else the type's when it states one (an empty
    // value naming none), else the general one.
    std::optional<std::string> name = onyx->sparkles;
    if (!name) name = emp_rules.sparkles ? *emp_rules.sparkles : general_sparkle(rules);
    onyx_emp_sparkle(world, id, name, neighbours, host);
  }
}

}  // namespace sim::combat::onyx_emp

/*
 * Swaps a vehicle for the building it deploys into, and a building for the unit it undeploys into.
 * Both directions copy state from the old object, construct the new one in limbo, place it, hand
 * over health, group, veterancy, selection and attackers, and uninitialise the old object near the
 * end. They differ on failure: deploy_mcv keeps the vehicle until the building stands, while
 * finish_undeploy puts the building in limbo first and removes it even if the unit finds no place.
 * undeploy_building only decides whether a building may start to leave, and DeployHost supplies
 * the effects outside this code.
 */
#include "sim/world/world_spawn/vehicle_deploy.h"

#include <algorithm>
#include <string>
#include <variant>
#include <vector>

#include "rules/foundation.h"
#include "rules/object_type.h"
#include "rules/ruleset/rule_set.h"
#include "sim/components/conversion_health.h"
#include "sim/lifecycle/limbo.h"
#include "sim/lifecycle/uninit.h"
#include "sim/lifecycle/uninit_context.h"
#include "sim/lifecycle/unlimbo.h"
#include "sim/world/simulation.h"
#include "sim/world/world_reads.h"
#include "sim/world/world_spawn/construction.h"
#include "util/ascii.h"
#include "util/log.h"
#include "util/panic.h"

namespace sim::world::world_spawn::vehicle_deploy {

namespace {

using combat::attack_target::EntityTarget;
using combat::attack_target::TargetKind;
using entity_store::EntityCategory;
using rules::object_type::ObjectCategory;
using rules::object_type::ObjectType;

constexpr std::string_view kLogTarget = "tilmark_core::sim::world::world_spawn::vehicle_deploy";
constexpr std::int32_t kLevelLeptons = 104;

// The search is limited to the building category; null means the rules hold no such building.
const ObjectType* building_type_named(const rules::ruleset::RuleSet& rules, std::string_view name) {
  return rules.object_in_category(static_cast<std::uint32_t>(ObjectCategory::Building), name);
}

// An unregistered owner counts as not human, and deploy_mcv then treats it like a computer house
// when it clears ground and marks the building repairable.
bool counts_as_human(const Simulation& world, intern::InternedId owner) {
  const auto* house = world.houses.get(owner);
  if (house == nullptr) return false;
  return house->is_human || (house->player_control && world.session.rule_policy.counts_player_control_as_human());
}

// An object can still be stored while dead or waiting for deletion, so presence in the store is
// not enough.
bool removed(const Simulation& world, std::uint64_t id) {
  const auto* object = world.substrate.store.get(id);
  return object == nullptr || !object->is_object_alive() || lifecycle::object_is_pending_delete(world, id);
}

// Every other live object whose attack target is the object, in the
// store's order.
std::vector<std::uint64_t> targeting(const Simulation& world, std::uint64_t target) {
  // The ids are gathered into a list first, so callers can change targets while walking it.
  std::vector<std::uint64_t> ids;
  const TargetKind aimed = EntityTarget{target};
  for (const std::uint64_t id : world.substrate.store.keys_sorted()) {
    if (id == target || removed(world, id)) continue;
    const auto* object = world.substrate.store.get(id);
    if (object->attack_target.target == aimed) ids.push_back(id);
  }
  return ids;
}

// The exact height wins when there is one; otherwise the level is scaled, so level 2 gives 208
// leptons.
movement::ground_pose::WorldCoord coordinate_of(const game_entity::GameEntity& object) {
  const auto xy = movement::ground_pose::position_world_xy(object.position);
  return {xy.x, xy.y,
          object.position.exact_z_leptons.value_or(static_cast<std::int32_t>(object.position.z) * kLevelLeptons)};
}

void set_pending(Simulation& world, std::uint64_t vehicle, bool pending) {
  // An id that is no longer stored is ignored.
  if (auto* object = world.substrate.store.get_mut(vehicle)) object->seldom->mcv_deploy_pending = pending;
}

// What a deploy takes from the vehicle before anything changes.
struct DeployPlan {
  intern::InternedId owner;
  // Already shifted for a large building, so it can differ from the vehicle's own cell.
  Cell origin;
  std::uint8_t level = 0;
  std::string building;
  // The direction the vehicle must face before the conversion goes on; facing holds its present
  // one.
  std::uint8_t direction = 0;
  std::uint8_t facing = 0;
  bool construction_yard = false;
  std::optional<std::string> sound;
  // Kept by value because the sound may be played after the vehicle has been uninitialised.
  movement::ground_pose::WorldCoord sound_at;
  // A resource gatherer is refused without the notice to its owner.
  bool gatherer = false;
};

// Reads everything and changes nothing. The result is empty when the type does not deploy or its
// building is not in the rules.
std::optional<DeployPlan> plan_deploy(const Simulation& world, const game_entity::GameEntity& vehicle,
                                      const ObjectType& type, const rules::ruleset::RuleSet& rules) {
  if (!type.deploys_into) return std::nullopt;
  const ObjectType* building = building_type_named(rules, *type.deploys_into);
  if (building == nullptr) return std::nullopt;
  const auto [width, height] = rules::foundation::dimensions(building->projected.foundation);
  // One side above 2 is enough to move the origin one cell up and left, which puts the vehicle's
  // cell inside the foundation. A 3 by 3 building from cell (50, 40) starts at (49, 39); a 2 by 2
  // one starts at (50, 40).
  const bool large = width > 2 || height > 2;
  DeployPlan plan;
  plan.owner = vehicle.owner;
  plan.origin = Cell{static_cast<std::int16_t>(vehicle.position.rx - (large ? 1 : 0)),
                     static_cast<std::int16_t>(vehicle.position.ry - (large ? 1 : 0))};
  plan.level = vehicle.position.z;
  plan.building = building->id;
  plan.direction = building->combat.deploy_facing;
  plan.facing = vehicle.body_facing_dir(world_reads::frame_of(world));
  plan.construction_yard = building->building_services.construction_yard;
  plan.sound = type.behaviour.deploy_sound;
  plan.sound_at = coordinate_of(vehicle);
  plan.gatherer = type.combat.resource_gatherer;
  return plan;
}

// Ends a deploy attempt by clearing the pending flag, and with guard also gives the vehicle a
// mission to fall back on. Plain false returns in deploy_mcv leave the flag as it was.
bool refuse(Simulation& world, std::uint64_t vehicle, bool guard, DeployHost& host) {
  set_pending(world, vehicle, false);
  if (guard) host.queue_mission(world, vehicle, kMissionGuard);
  return false;
}

// The placement of a constructed object, as the constructed-object unlimbo
// answers it.
bool placed(const lifecycle::RevealOutcome& outcome) {
  // Absorption counts as success although the new object may not remain stored, which is why
  // deploy_mcv looks the building up before each write.
  return std::holds_alternative<lifecycle::Revealed>(outcome) || std::holds_alternative<lifecycle::Absorbed>(outcome);
}

}  // namespace

// True means that the building stands or that the vehicle has been told to turn; in the second
// case another call is needed once the facing matches. False means no conversion took place.
// Checks that can refuse come before the building is constructed, apart from the placement itself.
bool deploy_mcv(Simulation& world, std::uint64_t vehicle, const DeploySwitches& switches,
                lifecycle::UninitContext& context, const lifecycle::UnlimboHosts& hosts, DeployHost& host) {
  if (context.rules == nullptr) util::invariant_failed("a deploy is given its rules");
  const rules::ruleset::RuleSet& rules = *context.rules;
  // 1, 2, 3.
  if (removed(world, vehicle) || world.substrate.store.get(vehicle)->in_limbo()) return false;
  if (!host.can_deploy(world, vehicle)) return refuse(world, vehicle, false, host);
  const auto* object = world.substrate.store.get(vehicle);
  // A vehicle on its way is turned down without touching its pending flag or mission.
  if (object->navigation.nav_com.has_value() || host.is_moving(world, vehicle)) return false;
  // 4.
  const ObjectType* type = world_reads::type_named(world, rules, *object);
  if (type == nullptr) return false;
  const auto plan = plan_deploy(world, *object, *type, rules);
  if (!plan) return false;
  // Target, selection, group and veterancy are copied by value here, because later steps change
  // the store and this object pointer is not used after them.
  const TargetKind* target = object->attack_target.target ? &*object->attack_target.target : nullptr;
  const std::optional<TargetKind> carried_target = target ? std::optional(*target) : std::nullopt;
  const bool selected = object->seldom->selection;
  const std::int32_t group = object->seldom->object_group;
  const combat::veterancy::Veterancy veterancy = object->veterancy;
  const ObjectType* building_type = building_type_named(rules, plan->building);
  // 5, 6.
  host.lift_marks(world, vehicle);
  // Asked between lift_marks and put_marks, so the vehicle's own marks are off the map while the
  // site is tested.
  const bool placeable = host.can_place_building_at(world, *building_type, plan->owner, plan->origin);
  // Clearing the site does not change the answer already taken: this call is still refused, and a
  // later one tests the ground again.
  if (!placeable && !counts_as_human(world, plan->owner)) {
    host.flush_for_placement(world, *building_type, plan->owner, plan->origin);
  }
  host.put_marks(world, vehicle);
  // 7.
  if (!placeable) {
    util::log::info(kLogTarget, "MCV deploy blocked at origin ({}, {})", plan->origin.x, plan->origin.y);
    if (!plan->gatherer) host.refused_deploy_notice(world, plan->owner);
    return refuse(world, vehicle, true, host);
  }
  // 8.
  if (plan->facing != plan->direction) {
    // A vehicle already in motion is not given a second turn order. The 8-bit direction becomes
    // the high byte of a 16-bit facing, so 64 becomes 16384.
    if (!host.is_moving_now(world, vehicle)) {
      host.start_turn(world, vehicle, static_cast<std::uint16_t>(plan->direction << 8));
    }
    host.transmit_to_contact(world, vehicle, kRadioOverAndOut);
    // The flag records that the deploy is still wanted after the turn; refuse clears it.
    set_pending(world, vehicle, true);
    return true;
  }
  // 9.
  if (!host.deploy_allowed(world, vehicle)) return refuse(world, vehicle, true, host);
  // 10.
  const auto* house = world.houses.get(plan->owner);
  // True for a construction yard of a registered house that is not human, and that the policy does
  // not count as human through player control, when the policy also uses managed AI bases. An
  // unregistered owner gives false.
  const bool computer_base = plan->construction_yard && house != nullptr && !house->is_human &&
                             !(world.session.rule_policy.counts_player_control_as_human() && house->player_control) &&
                             world.session.rule_policy.uses_managed_ai_base();
  // An empty base plan has to be recalculated before anything is built, so a failure here leaves
  // the vehicle standing with its marks in place.
  if (computer_base && host.base_plan_empty(world, plan->owner)) {
    if (!house->country) return refuse(world, vehicle, false, host);
    if (!host.preflight_recalc(world, plan->owner)) {
      util::log::warn(kLogTarget, "MCV deploy refused: no usable AI base plan for {}",
                      world.interner.name(*house->country));
      return refuse(world, vehicle, false, host);
    }
  }
  // 11.
  const std::int32_t health = conversion_health::ConversionHealth::capture(
      *world.substrate.store.get(vehicle), type->role.strength, building_type->role.strength, false);
  // 12.
  host.lift_marks(world, vehicle);
  // The vehicle's marks are off again from here. Each failure below puts them back, while success
  // ends with the vehicle uninitialised. The facing is 0 whatever direction the vehicle had to
  // take.
  const construction::Placement at{.cell_x = static_cast<std::uint16_t>(plan->origin.x),
                                   .cell_y = static_cast<std::uint16_t>(plan->origin.y),
                                   .z = plan->level,
                                   .facing = 0};
  auto built = construction::construct_runtime_techno(world, std::string_view(plan->building), plan->owner, at, rules);
  if (!built) util::invariant_failed("fresh Techno constructor initialization cannot fail");
  // The outer result reports a broken constructor, which is fatal; an empty inner value means no
  // object was made, and this is an ordinary refusal.
  if (!*built) {
    host.put_marks(world, vehicle);
    return refuse(world, vehicle, false, host);
  }
  // 13.
  const movement::ground_pose::Position position = (*built)->position;
  // The position was copied just above because this move empties the constructed value.
  const std::uint64_t building = construction::store_spawned_limbo(world, std::move(**built));
  host.carry_limpets(world, vehicle, building);
  world.substrate.store.get_mut(building)->seldom->selection = selected;
  // Queued while the building is still in limbo, so it enters the map with its construction
  // mission already waiting.
  host.queue_mission(world, building, kMissionConstruction);
  const auto outcome = lifecycle::unlimbo_constructed_parent(world, building, position, false, context, hosts);
  // The building is discarded and the vehicle stays, with its marks back and its pending flag
  // cleared.
  if (!placed(outcome.outcome)) {
    construction::discard_constructed_limbo(world, building, context);
    host.put_marks(world, vehicle);
    return refuse(world, vehicle, false, host);
  }
  // 14. The building takes the vehicle's health ratio as it stands.
  if (world.substrate.store.contains(building)) {
    conversion_health::ConversionHealth::apply_in_store(health, world.substrate.store, building);
  }
  host.transmit_to_contact(world, vehicle, kRadioOverAndOut);
  // Objects aiming at the vehicle are redirected while it is still stored, so none is left aiming
  // at an object about to go.
  for (const std::uint64_t id : targeting(world, vehicle)) {
    const auto* attacker = world.substrate.store.get(id);
    const ObjectType* attacker_type = world_reads::type_named(world, rules, *attacker);
    const bool thief = attacker->category == EntityCategory::Infantry && attacker_type != nullptr &&
                       attacker_type->transport.vehicle_thief;
    // Infantry that steals vehicles loses its target when the result is a construction yard. Other
    // attackers, and thieves facing any other building, go on to aim at the building.
    if (plan->construction_yard && thief) {
      host.assign_target(world, id, std::nullopt);
    } else {
      host.assign_target(world, id, EntityTarget{building});
    }
  }
  if (auto* standing = world.substrate.store.get_mut(building)) {
    standing->seldom->object_group = group;
    standing->veterancy = veterancy;
  }
  // The switch chooses one of two moments: here with the owner, or after the vehicle is gone with
  // no owner. At most one of them plays.
  if (switches.deploy_sound && plan->sound) host.deploy_sound(world, *plan->sound, plan->sound_at, plan->owner);
  if (!counts_as_human(world, plan->owner)) host.mark_ai_repairable(world, building);
  // Runs even when the vehicle had no target, in which case an empty target is assigned.
  host.assign_target(world, building, carried_target);
  host.discover(world, building);
  if (auto* standing = world.substrate.store.get_mut(building)) {
    auto* leaf = std::get_if<mission::leaf::BuildingMissionLeaf>(&standing->mission_leaf);
    if (leaf == nullptr) util::invariant_failed("Building Mission leaf writer used for another category");
    leaf->ready_latch = 1;
  }
  host.initialize_cloak(world, building);
  host.set_grand_opening(world);
  // The owner is looked up again because many host calls have had the world since computer_base
  // was worked out.
  if (computer_base) {
    if (world.houses.get(plan->owner) == nullptr) util::invariant_failed("qualifying deploy owner remains registered");
    // The last argument is the switch reversed: keeping ground forces passes false.
    host.base_deployed(world, plan->owner, plan->origin, !switches.keep_ground_forces);
  }
  // Standing and conversion events need both ids, so they come before the vehicle is
  // uninitialised.
  host.transfer_standing(world, vehicle, building, true);
  host.raise_conversion_events(world, vehicle, building);
  lifecycle::uninit_with_context(world, vehicle, context);
  if (!switches.deploy_sound && plan->sound) host.deploy_sound(world, *plan->sound, plan->sound_at, std::nullopt);
  return true;
}

// Puts the unit where the building stood. An unknown building, a type that does not undeploy or a
// missing unit type returns without a change; past those checks the building is removed on every
// path.
void finish_undeploy(Simulation& world, std::uint64_t building, const DeploySwitches& switches,
                     lifecycle::UninitContext& context, const lifecycle::UnlimboHosts& hosts, DeployHost& host) {
  if (context.rules == nullptr) util::invariant_failed("an undeploy is given its rules");
  const rules::ruleset::RuleSet& rules = *context.rules;
  // 1.
  const auto* object = world.substrate.store.get(building);
  if (object == nullptr) return;
  const ObjectType* type = world_reads::type_named(world, rules, *object);
  if (type == nullptr || !type->undeploys_into) return;
  const ObjectType* unit_type = rules.object(*type->undeploys_into);
  if (unit_type == nullptr) return;
  // 2. A building of 3 by 3 or more leaves its unit one cell right and down.
  const auto [width, height] = rules::foundation::dimensions(type->projected.foundation);
  // Both sides must reach 3 here, whereas plan_deploy shifts when either side does, so a 4 by 2
  // building counts as large there but not here.
  const bool large = width >= 3 && height >= 3;
  // For a 3 by 3 building at (49, 39) this gives (50, 40), the cell its vehicle deployed from. The
  // sum is capped, so 65535 stays 65535.
  const auto step = [&](std::uint16_t cell) {
    return large ? static_cast<std::uint16_t>(std::min<std::uint32_t>(cell + 1u, 0xFFFF)) : cell;
  };
  const intern::InternedId owner = object->owner;
  const construction::Placement at{.cell_x = step(object->position.rx),
                                   .cell_y = step(object->position.ry),
                                   .z = object->position.z,
                                   .facing = type->combat.deploy_facing};
  // Selection, health, target, group and veterancy are read before the building goes into limbo.
  const bool selected = object->seldom->selection;
  const intern::InternedId unit_name = world.interner.intern(util::ascii::uppercase(unit_type->id));
  // 3.
  const std::int32_t health =
      conversion_health::ConversionHealth::capture(*object, type->role.strength, unit_type->role.strength, false);
  const std::optional<TargetKind> target = object->attack_target.target;
  const std::int32_t group = object->seldom->object_group;
  const combat::veterancy::Veterancy veterancy = object->veterancy;
  // 4.
  auto built = construction::construct_runtime_techno(world, unit_name, owner, at, rules);
  if (!built) util::invariant_failed("fresh Techno constructor initialization cannot fail");
  // With no unit to place, the building still goes, and no refund is paid.
  if (!*built) {
    lifecycle::uninit_with_context(world, building, context);
    return;
  }
  // 5.
  const movement::ground_pose::Position position = (*built)->position;
  const std::uint64_t unit = construction::store_spawned_limbo(world, std::move(**built));
  host.carry_limpets(world, building, unit);
  // The refund is worked out while the building still stands, though it is paid only if the unit
  // cannot be placed.
  const std::int32_t refund = host.techno_refund(world, building);
  host.light_off(world, building);
  // Recorded before the building enters limbo; the same list is handed to the unit near the end.
  const std::vector<std::uint64_t> attackers = targeting(world, building);
  // 6.
  lifecycle::techno_limbo_with_context(world, building, context);
  // The building is in limbo by now, so its cells can be offered to the unit.
  const auto outcome = lifecycle::unlimbo_constructed_parent(world, unit, position, rules.onyx_plays, context, hosts);
  // 7.
  if (std::holds_alternative<lifecycle::NotInLimbo>(outcome.outcome) ||
      std::holds_alternative<lifecycle::Refused>(outcome.outcome)) {
    // A unit that cannot be placed costs the owner the building; the refund makes up for it when
    // onyx_plays is false. The unit itself is uninitialised when undeploy_cleanup is set.
    if (!rules.onyx_plays) host.add_credits(world, owner, refund);
    lifecycle::uninit_with_context(world, building, context);
    if (switches.undeploy_cleanup) lifecycle::uninit_with_context(world, unit, context);
    return;
  }
  // 8.
  host.initialize_cloak(world, unit);
  // The outcome may be an absorbed unit, so the copied state is written only if the unit is still
  // stored.
  if (world.substrate.store.contains(unit)) {
    conversion_health::ConversionHealth::apply_in_store(health, world.substrate.store, unit);
    auto& standing = *world.substrate.store.get_mut(unit);
    standing.seldom->selection = selected;
    standing.seldom->object_group = group;
    standing.veterancy = veterancy;
  }
  host.transfer_standing(world, building, unit, false);
  // 9.
  if (target && !host.set_unit_destination(world, unit, *target)) {
    const std::string aimed = std::visit(
        [](const auto& t) {
          // The log text names an object by its id and any other target by its cell.
          if constexpr (std::is_same_v<std::decay_t<decltype(t)>, EntityTarget>) {
            return "object " + std::to_string(t.id);
          } else {
            return "cell (" + std::to_string(t.x) + ", " + std::to_string(t.y) + ")";
          }
        },
        *target);
    util::log::debug(kLogTarget, "undeployed unit {} refused its archive {}", unit, aimed);
  }
  host.queue_mission(world, unit, kMissionMove);
  // 10.
  for (const std::uint64_t id : attackers) host.assign_target(world, id, EntityTarget{unit});
  host.raise_conversion_events(world, building, unit);
  // The building leaves last, after the standing transfer and the events that name it.
  lifecycle::uninit_with_context(world, building, context);
}

// Decides whether a building may leave and passes the work to leave_sell_back, whose answer is
// returned. by_policy marks a request from the rules and not from a command, and it selects both
// the construction yard test and the reason handed on.
bool undeploy_building(Simulation& world, std::uint64_t building, bool by_policy, const rules::ruleset::RuleSet& rules,
                       DeployHost& host) {
  const auto* object = world.substrate.store.get(building);
  if (object == nullptr || object->category != EntityCategory::Structure) return false;
  const std::int32_t mission = object->mission.current_or_queued();
  // A building still going up or already being sold cannot undeploy, even if that mission is just
  // queued.
  if (mission == kMissionConstruction || mission == kMissionSelling) return false;
  const ObjectType* type = world_reads::type_named(world, rules, *object);
  if (type == nullptr || !type->undeploys_into || rules.object(*type->undeploys_into) == nullptr) return false;
  if (type->building_services.construction_yard) {
    // A request by policy needs the policy's consent, and a command needs a house that is itself
    // human; player control does not count here.
    if (by_policy) {
      if (!world.session.rule_policy.allows_construction_yard_redeploy()) return false;
    } else {
      const auto* house = world.houses.get(object->owner);
      if (house == nullptr || !house->is_human) return false;
    }
    // Both kinds of request also need the game option, and the host can still forbid this
    // building.
    if (!world.session.game_options.mcv_redeploy || host.no_redeploy(world, building)) return false;
  }
  return host.leave_sell_back(world, building, by_policy ? kUndeployByPolicy : kUndeployByCommand);
}

// Begins the building's body and returns the mission that suits it, without queuing it. A missing
// object or one that is not a structure gives an empty result.
std::optional<std::int32_t> building_enter_idle_mode(Simulation& world, bool build_up, bool bypass, std::uint32_t frame,
                                                     std::uint64_t building) {
  const auto* b = world.substrate.store.get(building);
  if (b == nullptr || b->category != EntityCategory::Structure) return std::nullopt;
  // The build-up plays only outside set-up: at a depth of 1, as when map objects are spawned, the
  // building goes straight to guard even if build_up is true.
  const bool plays = build_up && world.scenario_init_depth == 0 && !bypass;
  // A building without a body part has no body to begin.
  if (b->building->building_body.has_value()) world.substrate.store.begin_building_body(building, plays ? 0 : 1, frame);
  return plays ? kMissionConstruction : kMissionGuard;
}

}  // namespace sim::world::world_spawn::vehicle_deploy

/*
 * Carries a new attack target or destination into an object in two steps: a read-only preflight
 * asks whether the setters can take the change, then an apply step relies on that answer and fails
 * an invariant where it is contradicted. A target is first reduced to what may be stored, by
 * looking at the live store, and then written together with its effects on burst, ammo and fire
 * particles. A destination is split by category between the building's archive target and the
 * movement setters. The assign functions run both steps in order; whoever calls the apply methods
 * directly must run the preflight first on the same world state.
 */
#include "sim/mission/effects.h"

#include <algorithm>
#include <array>

#include "rules/ruleset/rule_set.h"
#include "sim/entity_store/entity_store.h"
#include "sim/game_entity/game_entity.h"
#include "sim/game_entity/motion/navcom.h"
#include "sim/mission/type_of.h"
#include "sim/world/simulation.h"
#include "sim/world_movers/track_arming.h"
#include "util/panic.h"

namespace sim::mission::effects {
namespace {

using authority::AuthorityResult;
using authority::MissionAuthorityError;
using combat::attack_target::CellTarget;
using combat::attack_target::EntityTarget;
using game_entity::GameEntity;
using map::entities::EntityCategory;

// Infantry actions during which an infantryman cannot be taken as a target.
constexpr std::array<std::int32_t, 10> kUntargetableDoings = {11, 12, 13, 14, 15, 20, 21, 34, 35, 36};

Target target_of(const RepresentedChange& change) {
  if (const auto* t = std::get_if<TargetOnly>(&change)) return t->target;
  if (const auto* both = std::get_if<TargetAndDestination>(&change)) return both->target;
  return std::nullopt;
}

// Nullopt both for a change without a destination part and for one that clears the destination.
// Preflight can treat the two alike because `destination_available` accepts null at once.
Destination destination_of(const RepresentedChange& change) {
  if (const auto* d = std::get_if<DestinationOnly>(&change)) return d->destination;
  if (const auto* both = std::get_if<TargetAndDestination>(&change)) return both->destination;
  return std::nullopt;
}

bool type_resolves(const world::Simulation& world, const rules::ruleset::RuleSet& rules, const GameEntity& e) {
  return mission::type_of(world, rules, e) != nullptr;
}

std::optional<std::uint64_t> object_of(const components::NavTargetRef& target) {
  if (const auto* object = std::get_if<components::NavObject>(&target.value)) return object->id;
  return std::nullopt;
}

// The leaf is tested as well as the category, so an infantry record holding another kind of leaf
// counts as not busy.
bool infantry_busy(const GameEntity& e) {
  if (e.category != EntityCategory::Infantry) return false;
  const auto* leaf = std::get_if<leaf::InfantryMissionLeaf>(&e.mission_leaf);
  return leaf != nullptr && std::ranges::find(kUntargetableDoings, leaf->doing) != kUntargetableDoings.end();
}

}  // namespace

// A null destination passes before the receiver is used. Any other needs the receiver in the
// store, or the invariant below fails, which is why preflight tests for its presence first.
bool destination_available(const rules::ruleset::RuleSet& rules, const DestinationSetters& setters,
                           const world::Simulation& world, std::uint64_t id, const Destination& destination) {
  if (!destination) return true;
  const GameEntity* r = world.substrate.store.get(id);
  const std::optional<std::uint64_t> object = object_of(*destination);
  // The world keeps no terrain objects apart from its entities, so an
  // object destination the store does not hold names nothing.
  if (object && !world.substrate.store.contains(*object)) {
    // A building may still take the missing object: its setter records the id as archive target
    // without looking the object up.
    if (r != nullptr && r->category != EntityCategory::Structure) return false;
  }
  if (r == nullptr) util::invariant_failed("present receiver");
  if ((r->category == EntityCategory::Unit || r->category == EntityCategory::Infantry) &&
      !type_resolves(world, rules, *r)) {
    return false;
  }
  // The position is asked for only where a class setter will run. A unit without one just has its
  // destination published by `apply_destination`, so it passes here, as infantry without one do
  // further down.
  if (object && (r->category == EntityCategory::Aircraft ||
                 (r->category == EntityCategory::Unit && setters.unit_setter_receiver(world, id)))) {
    if (!setters.object_coordinate_available(world, *object)) return false;
  }
  if (r->category == EntityCategory::Infantry && setters.infantry_setter_receiver(world, id)) {
    return setters.infantry_destination_inputs_available(world, id, *destination);
  }
  return true;
}

bool class_setter_represents(const rules::ruleset::RuleSet&, const DestinationSetters& setters,
                             const world::Simulation& world, std::uint64_t id) {
  const GameEntity* r = world.substrate.store.get(id);
  if (r == nullptr) return false;
  switch (r->category) {
    case EntityCategory::Structure:
    case EntityCategory::Aircraft:
      return true;
    case EntityCategory::Infantry:
      return setters.infantry_setter_receiver(world, id);
    case EntityCategory::Unit:
      return setters.unit_setter_receiver(world, id);
  }
  return false;
}

Target assign_target_stored(const world::Simulation& world, const rules::ruleset::RuleSet&, std::uint64_t id,
                            const Target& requested) {
  // Clearing the target and aiming at a cell need no lookup and are stored as requested.
  if (!requested || std::holds_alternative<CellTarget>(*requested)) return requested;
  // Bunker links hold no bunker yet, so a target stays itself.
  const std::uint64_t x = std::get<EntityTarget>(*requested).id;
  // This comes before the tests for a live target, so a dead receiver also gets its cell. Receiver
  // 7 standing at (40, 52) and asked for entity 7 stores cell (40, 52); if 7 is not in the store,
  // the lookup below gives none.
  if (x == id) {
    if (const GameEntity* r = world.substrate.store.get(id)) {
      return CellTarget{r->position.rx, r->position.ry};
    }
  }
  const GameEntity* target = world.substrate.store.get(x);
  if (target == nullptr) return std::nullopt;
  // Health of zero or less rules the target out even while `object_alive` is still set.
  if (!target->lifecycle.object_alive || target->health.current <= 0 || target->sinking.is_active() ||
      infantry_busy(*target)) {
    return std::nullopt;
  }
  return requested;
}

bool represented_assign_target_admitted(GameEntity& e, const Target& requested, const Target& stored, bool onyx,
                                        bool npatch) {
  // The request is compared, not the value to be stored. With no current target, a request for a
  // dead entity 9 therefore passes this test, stores none again, may reset the burst and returns
  // true.
  if (requested == e.attack_target.target) return false;
  Target value = stored;
  // A spawned non-missile aircraft on Attack, in handler state 5 to 9 with ammo left, does not
  // take a new target: it loses both its ammo and its target. In state 6 with 2 rounds, a request
  // for entity 9 ends with ammo 0 and no target. A request to clear the target skips this block
  // and keeps the ammo.
  if (requested && e.seldom->type_facts.spawned_non_missile_aircraft && e.category == EntityCategory::Aircraft &&
      e.mission.current == static_cast<std::int32_t>(rules::mission_data::MissionType::Attack)) {
    const std::uint32_t stage = std::min<std::uint32_t>(e.mission.handler_state, 255);
    if (stage >= 5 && stage <= 9 && e.seldom->ammo && e.seldom->ammo->current > 0) {
      e.seldom->ammo->current = 0;
      value = std::nullopt;
    }
  }
  e.names_unread = true;
  // Looks at the final value, so the aircraft case above resets the burst too. `onyx` skips the
  // reset outright, and `npatch` skips it for a nonzero index, the one case where it would matter.
  // With neither, a burst at index 1 goes back to 0.
  if (!value && !onyx && !(npatch && e.seldom->weapon_burst.index != 0)) e.seldom->weapon_burst.index = 0;
  e.attack_target.target = value;
  if (!value) e.release_fire_particle_system();
  return true;
}

// The error for a missing receiver depends on the change: the destination setter for a destination
// alone, the target setter for the other two. For a present receiver a target alone always passes,
// since its destination part reads as null.
AuthorityResult<> RepresentedConcreteMissionEffects::preflight(const world::Simulation& world, std::uint64_t id,
                                                               const RepresentedChange& change) const {
  if (!world.substrate.store.contains(id)) {
    return std::unexpected(std::holds_alternative<DestinationOnly>(change)
                               ? MissionAuthorityError::destination_setter(id)
                               : MissionAuthorityError::target_setter(id));
  }
  if (!destination_available(rules, setters, world, id, destination_of(change))) {
    return std::unexpected(MissionAuthorityError::destination_setter(id));
  }
  // No infiltrator target leads into a building yet, so the target itself
  // asks nothing of the setters.
  (void)target_of(change);
  return {};
}

void RepresentedConcreteMissionEffects::apply_target(world::Simulation& world, std::uint64_t id,
                                                     const Target& target) const {
  const GameEntity* r = world.substrate.store.get(id);
  if (r == nullptr) util::invariant_failed("preflight guaranteed receiver");
  if (r->category == EntityCategory::Infantry) {
    // Actions 27 to 30 hold the present target unless the type has `deploy_fire`. The request is
    // dropped without an error, so `assign_target_represented` still reports success.
    if (const auto* leaf = std::get_if<leaf::InfantryMissionLeaf>(&r->mission_leaf);
        leaf != nullptr && leaf->doing >= 27 && leaf->doing <= 30) {
      const auto* type = mission::type_of(world, rules, *r);
      if (type == nullptr || !type->transport.deploy_fire) return;
    }
  }
  const Target stored = assign_target_stored(world, rules, id, target);
  if (r->category == EntityCategory::Infantry) world::track_arming::clear_path_head(world.substrate, id);
  GameEntity* e = world.substrate.store.get_mut(id);
  // The answer is ignored on purpose of order: for infantry the path head is cleared before the
  // comparison and the charger is switched off after it, even when the same target is requested
  // again.
  represented_assign_target_admitted(*e, target, stored, rules.onyx_form(), rules.npatch_plays);
  if (e->category != EntityCategory::Infantry) return;
  e->seldom->tesla_charger.active = false;
}

bool RepresentedConcreteMissionEffects::apply_destination(world::Simulation& world, std::uint64_t id,
                                                          const Destination& destination) const {
  const GameEntity* r = world.substrate.store.get(id);
  if (r == nullptr) util::invariant_failed("preflight guaranteed receiver");
  // Buildings leave before the null test, so a null destination reaches their own setter and
  // clears the archive target instead of going to the movement setters.
  if (r->category == EntityCategory::Structure) {
    set_building_destination(world, rules, id, destination);
    return true;
  }
  if (!destination) {
    setters.assign_null_destination(world, id);
    return true;
  }
  if (!class_setter_represents(rules, setters, world, id)) {
    // Without a class setter the destination is only published, and the false tells the caller so.
    if (GameEntity* e = world.substrate.store.get_mut(id)) movement::navcom::publish_nav_com(*e, *destination);
    return false;
  }
  switch (r->category) {
    case EntityCategory::Aircraft:
      setters.assign_aircraft_destination(world, id, *destination);
      break;
    case EntityCategory::Infantry:
      // Preflight has already asked `infantry_destination_inputs_available`, so a refusal here
      // means that the world changed in between or that the two setter methods disagree.
      if (!setters.assign_infantry_destination(world, id, *destination)) {
        util::invariant_failed("represented Infantry destination dependencies must be available");
      }
      break;
    case EntityCategory::Unit:
      setters.set_unit_destination(world, id, *destination, !keep_queue);
      break;
    case EntityCategory::Structure:
      util::invariant_failed(
          "internal error: entered unreachable code: the Building setter took the destination above");
  }
  return true;
}

AuthorityResult<> assign_target_represented(world::Simulation& world, const RepresentedConcreteMissionEffects& effects,
                                            std::uint64_t id, const Target& target) {
  // Tested here so that the caller gets MissingReceiver; preflight by itself would answer
  // TargetSetter for the same id.
  if (!world.substrate.store.contains(id)) return std::unexpected(MissionAuthorityError::missing_receiver(id));
  if (auto passed = effects.preflight(world, id, TargetOnly{target}); !passed) return passed;
  effects.apply_target(world, id, target);
  return {};
}

namespace {

AuthorityResult<> assign_destination(world::Simulation& world, const rules::ruleset::RuleSet& rules,
                                     DestinationSetters& setters, std::uint64_t id, const Destination& destination,
                                     bool keep_queue) {
  if (!world.substrate.store.contains(id)) return std::unexpected(MissionAuthorityError::missing_receiver(id));
  const RepresentedConcreteMissionEffects effects{rules, setters, keep_queue};
  if (auto passed = effects.preflight(world, id, DestinationOnly{destination}); !passed) return passed;
  // The result is dropped, so a destination that was only published also counts as success.
  effects.apply_destination(world, id, destination);
  return {};
}

}  // namespace

AuthorityResult<> assign_destination_represented(world::Simulation& world, const rules::ruleset::RuleSet& rules,
                                                 DestinationSetters& setters, std::uint64_t id,
                                                 const Destination& destination) {
  return assign_destination(world, rules, setters, id, destination, false);
}

// Differs from `assign_destination_represented` for units alone, because only the unit setter is
// handed the queue flag.
AuthorityResult<> assign_destination_keeping_queue(world::Simulation& world, const rules::ruleset::RuleSet& rules,
                                                   DestinationSetters& setters, std::uint64_t id,
                                                   const Destination& destination) {
  return assign_destination(world, rules, setters, id, destination, true);
}

// Every refusal is silent: a missing or selling receiver, another category, an unresolved type, or
// a type with neither rally line nor construction yard leaves the old archive target in place.
void set_building_destination(world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t id,
                              const Destination& destination) {
  const GameEntity* r = world.substrate.store.get(id);
  if (r == nullptr || r->mission.current == static_cast<std::int32_t>(rules::mission_data::MissionType::Selling)) {
    return;
  }
  const auto* type = r->category == EntityCategory::Structure ? mission::type_of(world, rules, *r) : nullptr;
  if (type == nullptr || !(type->has_rally_line() || type->building_services.construction_yard)) return;
  GameEntity* e = world.substrate.store.get_mut(id);
  e->names_unread = true;
  // Stays empty for a null destination, so the assignment at the end clears the archive target.
  std::optional<combat::attack_target::TargetKind> archive;
  if (destination) {
    if (const auto object = object_of(*destination)) {
      archive = EntityTarget{*object};
    } else {
      const auto& cell = std::get<components::NavCell>(destination->value);
      archive = CellTarget{cell.rx, cell.ry};
    }
  }
  e->seldom->base_defense_response.archive_target = archive;
}

}  // namespace sim::mission::effects

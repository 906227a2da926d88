/*
 * Works out which superweapons a house's buildings support and brings its instances in line with
 * that. provider_supers scans the live buildings; run_owned_supers_walk uses the result to lose,
 * suspend or resume active instances, and grant_provided_supers passes the provided ones to the
 * charge module. Both finish with sync_building_charges, since their changes decide which
 * instances may carry per-building charges. The house's own entry in the superweapon store is the
 * shared state. Changes made by the walk set tech_recheck and are announced as sound events.
 */
#include "sim/house/house_supers.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "rules/object_type.h"
#include "rules/ruleset/rule_set.h"
#include "rules/superweapon_type.h"
#include "sim/house/houses.h"
#include "sim/superweapon/charge.h"
#include "sim/world/frame_effects.h"
#include "sim/world/map_stores.h"
#include "sim/world/simulation.h"
#include "sim/world/world_spawn/construction.h"

namespace sim::house::house_supers {

namespace {

using game_entity::GameEntity;
using rules::superweapon_type::SuperWeaponType;
using superweapon::registry::SuperWeaponInstance;

// Signed because the walk stores it in charge_start_tick, where -1 marks a stopped clock.
std::int32_t frame_of(const world::Simulation& world) { return static_cast<std::int32_t>(world.session.binary_frame); }

bool online(const GameEntity& building) {
  return building.building->building_online.online == building_power::OnlineLatch::Online;
}

// The names a building's own type provides: SuperWeapon, SuperWeapon2,
// then its additional list.
std::vector<std::string> definitions(const rules::object_type::ObjectType& type) {
  // Repeated names are kept. The sets in provider_supers absorb them, while the lists in
  // sync_building_charges get the building once per mention.
  std::vector<std::string> names;
  if (type.building_services.super_weapon) names.push_back(*type.building_services.super_weapon);
  if (type.building_services.super_weapon2) names.push_back(*type.building_services.super_weapon2);
  for (const std::string& name : type.additional_super_weapons()) names.push_back(name);
  return names;
}

// The house's live buildings in its building list order, with their types.
template <class Visit>
void each_live_building(const world::Simulation& world, const rules::ruleset::RuleSet& rules, InternedId house,
                        Visit&& visit) {
  const auto& store = world.substrate.store;
  for (const std::uint64_t id : store.owned_ids(house, game_entity::EntityCategory::Structure)) {
    const GameEntity* building = store.get(id);
    if (building == nullptr || !building->is_active()) continue;
    const auto* type = world::world_spawn::construction::entity_object_type(world.interner, *building, rules);
    if (type != nullptr) visit(id, *building, *type);
  }
}

void push_state_changed(world::Simulation& world, InternedId house, InternedId type) {
  world::frame_effects::SimSoundEvent event;
  event.kind = superweapon::charge::kSuperStateChangedEvent;
  event.payload = world::frame_effects::SuperWeaponAnnounced{static_cast<std::int32_t>(house.value), type};
  world.sound_events.emit(std::move(event));
}

// A house without a power record counts as not being low on power.
bool low_power_of(const world::Simulation& world, InternedId house) {
  const auto* power = world.power_states.get(house);
  return power != nullptr && power->low_power();
}

enum class Verdict : std::uint8_t { None, Lose, Suspend, Resume };

}  // namespace

SuperProviders provider_supers(const world::Simulation& world, const rules::ruleset::RuleSet& rules, InternedId house) {
  SuperProviders providers;
  each_live_building(world, rules, house, [&](std::uint64_t, const GameEntity& building, const auto& type) {
    const bool is_online = online(building);
    for (const std::string& name : definitions(type)) {
      const auto id = world.interner.get(name);
      if (!id) continue;
      providers.provided.insert(*id);
      // One online building is enough: with one provider online and another offline, the type is
      // in both sets.
      if (is_online) providers.powered.insert(*id);
    }
  });
  return providers;
}

bool super_weapon_available(const world::Simulation& world, const rules::ruleset::RuleSet& rules, InternedId house,
                            std::string_view name) {
  const SuperWeaponType* type = rules.super_weapon(name);
  if (type == nullptr) return false;
  // Comes before the house lookup, so a type without AuxBuilding is available even for an
  // unregistered house.
  if (!type->aux_building) return true;
  const HouseState* state = world.houses.get(house);
  const auto building = world.interner.get(*type->aux_building);
  if (state == nullptr || !building) return false;
  const auto row = static_cast<std::uint32_t>(rules::object_type::ObjectCategory::Building);
  // An interned name may belong to something other than a building, so the rules must list it in
  // the Building category.
  if (rules.object_in_category(row, *type->aux_building) == nullptr) return false;
  return state->tracking.active_count(static_cast<std::uint8_t>(game_entity::EntityCategory::Structure), *building) > 0;
}

void run_owned_supers_walk(world::Simulation& world, const rules::ruleset::RuleSet& rules, InternedId house) {
  const HouseState* state = world.houses.get(house);
  if (state == nullptr) return;
  auto& supers = world.map_stores->super_weapons;
  // Taken before the loop because losing or suspending an instance clears its paid_selection.
  const auto snapshot = supers.paid_selection(house);
  const bool defeated = state->is_defeated;
  const bool low_power = low_power_of(world, house);
  const SuperProviders providers = provider_supers(world, rules, house);
  const std::int32_t now = frame_of(world);
  for (const std::string& name : rules.super_weapon_type_names()) {
    const auto id = world.interner.get(name);
    const SuperWeaponType* type = rules.super_weapon(name);
    if (!id || type == nullptr) continue;
    SuperWeaponInstance* instance = supers.instance_mut(house, *id);
    // An already lost instance is skipped, so its loss is not announced again on the next walk.
    if (instance == nullptr || !instance->is_active) continue;
    SuperWeaponInstance& s = *instance;
    // With superweapons switched off in the game options, a disableable type counts as disabled
    // even while its building stands.
    const bool disabled = (!world.session.game_options.super_weapons && type->disableable_from_shell) ||
                          !providers.provided.contains(*id);
    const bool powered = !low_power && providers.powered.contains(*id);
    Verdict verdict = Verdict::None;
    // Defeat is tested first, so it also takes one-time instances and those with can_lose unset,
    // which the next branch protects from the other verdicts.
    if (defeated) {
      verdict = Verdict::Lose;
    } else if (s.one_time || !s.can_lose) {
      verdict = Verdict::None;
    } else if (disabled) {
      verdict = Verdict::Lose;
    } else if (powered) {
      verdict = Verdict::Resume;
    } else if (type->is_powered) {
      // On low power a type with is_powered is suspended; one without it gets no verdict and keeps
      // its current state.
      verdict = Verdict::Suspend;
    }
    if (verdict == Verdict::None) continue;
    if (verdict == Verdict::Lose) {
      s.paid_selection.reset();
      s.is_active = false;
      s.is_ready = false;
      s.charge_owner.reset();
      s.building_charges.clear();
    } else {
      const bool suspend = verdict == Verdict::Suspend;
      // Being in the wanted state already ends the pass here; otherwise repeated walks would redo
      // the clock and send the event each time.
      if (s.one_time || !s.can_lose || s.is_suspended == suspend) continue;
      if (suspend) {
        // The remainder is read before the start tick is cleared. With 300 frames left, the
        // duration becomes 300, and a resume at frame 900 starts those 300 from 900.
        s.charge_duration = s.charge_remaining(now);
        s.charge_start_tick = -1;
        s.is_suspended = true;
        s.paid_selection.reset();
      } else {
        if (!type->manual_control) {
          if (s.charge_start_tick == -1) s.charge_start_tick = now;
        } else {
          // A manually controlled type comes back with its clock still stopped; its remaining time
          // is kept as the duration.
          s.charge_duration = s.charge_remaining(now);
          s.charge_start_tick = -1;
        }
        s.is_suspended = false;
      }
    }
    world.houses.at_mut(house).tech_recheck = true;
    push_state_changed(world, house, *id);
  }
  if (snapshot) {
    const auto now_held = supers.paid_selection(house);
    if (!now_held || *now_held != *snapshot) {
      // The selection links two types: the source's animation is dropped, while the destination is
      // announced although its own instance may not have changed.
      if (auto* source = supers.instance_mut(house, snapshot->source)) source->placement_anim.reset();
      push_state_changed(world, house, snapshot->destination);
    }
  }
  sync_building_charges(world, rules, house);
}

void grant_provided_supers(world::Simulation& world, const rules::ruleset::RuleSet& rules, InternedId house) {
  const HouseState* state = world.houses.get(house);
  if (state == nullptr || state->is_defeated) return;
  const bool low_power = low_power_of(world, house);
  const SuperProviders providers = provider_supers(world, rules, house);
  const superweapon::charge::GrantHouse grantee{house, state->multiplay_passive};
  auto& supers = world.map_stores->super_weapons;
  for (const std::string& name : rules.super_weapon_type_names()) {
    const auto id = world.interner.get(name);
    // Grants work on instances the house's store already has; a provided type without one is
    // skipped.
    if (!id || supers.instance(house, *id) == nullptr || !providers.provided.contains(*id)) continue;
    const SuperWeaponType* type = rules.super_weapon(name);
    // Matches the walk's option test; without it a type taken away there would be granted again
    // here.
    if (type == nullptr || (!world.session.game_options.super_weapons && type->disableable_from_shell)) continue;
    superweapon::charge::grant_super(world.interner, supers, rules, grantee, *id, false, low_power, frame_of(world));
  }
  sync_building_charges(world, rules, house);
}

void sync_building_charges(world::Simulation& world, const rules::ruleset::RuleSet& rules, InternedId house) {
  std::map<InternedId, std::vector<std::uint64_t>> lists;
  each_live_building(world, rules, house, [&](std::uint64_t id, const GameEntity&, const auto& type) {
    if (!type.building_services.super_weapon_per_building) return;
    for (const std::string& name : definitions(type)) {
      if (const auto interned = world.interner.get(name)) lists[*interned].push_back(id);
    }
  });
  auto& supers = world.map_stores->super_weapons;
  const auto* mine = supers.get(house);
  if (mine == nullptr) return;
  const std::vector<std::uint64_t> none;
  for (const auto& [type_id, held] : *mine) {
    const SuperWeaponType* type = superweapon::charge::type_of(world.interner, rules, type_id);
    if (type == nullptr) continue;
    SuperWeaponInstance& s = *supers.instance_mut(house, type_id);
    // These instances are handed the empty list even when providing buildings exist, so no
    // building is counted for them.
    const bool listless =
        !s.is_active || s.one_time || type->manual_control || type->use_charge_drain || type->post_click;
    const auto found = lists.find(type_id);
    const auto& buildings = listless || found == lists.end() ? none : found->second;
    superweapon::charge::set_building_count(s, buildings, superweapon::charge::recharge_of(s, *type), frame_of(world));
  }
}

}  // namespace sim::house::house_supers

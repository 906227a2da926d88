/*
 * Connects the world to the power rules: it reads each structure into a fact record, feeds the
 * records to the assessments and marks accounts dirty when something changes. Events either set
 * dirty flags or, for a newly revealed structure, adjust the drain directly until the next
 * recomputation replaces it. The power assessment should precede the radar one, which relies on
 * its low-power flag. Looking up an account for writing creates it, so the event hooks first check
 * that the house exists.
 */
#include "sim/house/power_world.h"

#include "rules/ruleset/rule_set.h"
#include "sim/game_entity/game_entity.h"
#include "sim/world/simulation.h"
#include "sim/world/world_spawn/construction.h"

namespace sim::house::power_world {

using game_entity::BuildingPart;
using game_entity::GameEntity;
using map::entities::EntityCategory;
using power_system::PowerBuilding;

namespace {

constexpr std::int32_t kMissionSelling = 19;

// Reads the building part, so it may be called for structures only.
bool online(const GameEntity& building) {
  return building.building->building_online.online == building_power::OnlineLatch::Online;
}

}  // namespace

power_system::PowerRules power_rules(const rules::ruleset::RuleSet& rules) {
  const auto& general = rules.general;
  return {.onyx_form = rules.onyx_form(),
          .surplus_scaling =
              rules.helios_plays && general.enable_power_surplus && general.power_surplus_scale_to_drain_amount >= 1};
}

// The discovery restriction of a campaign's human house is not applied: the
// world keeps no per-object discovered-by-current-house flag yet, and such a
// house discovers its own buildings as they are placed. Drain links and radar
// jammers are not held yet either: no building is drained or jammed.
PowerBuilding building_facts(const world::Simulation& world, const rules::ruleset::RuleSet& rules,
                             const GameEntity& building, intern::InternedId house) {
  PowerBuilding b;
  const auto* type = world::world_spawn::construction::entity_object_type(world.interner, building, rules);
  b.being_warped_out = building.being_warped_out.value_or(false);
  b.qualifies = building.lifecycle.cell_marked && !building.lifecycle.in_limbo && type != nullptr && online(building);
  b.health = building.health.current;
  b.emp_remaining = building.emp->remaining;
  b.owned_by_house = building.owner == house;
  b.dying = building.death.dying;
  // A queued sale already counts as selling, which takes the building out of the radar scan before
  // the mission begins.
  b.selling = building.mission.current == kMissionSelling || building.mission.queued == kMissionSelling;
  // Without a type the remaining facts stay 0 or false, and qualifies is already false, so the
  // record adds neither output, drain nor radar.
  if (type == nullptr) return b;
  b.power = type->ownership.power;
  b.extra_output = type->projected.extra_power.output;
  b.extra_drain = type->projected.extra_power.drain;
  b.absorbs_passengers = type->transport.infantry_absorb;
  b.passengers = static_cast<std::int32_t>(passenger::PassengerRole::passenger_count(*building.passenger_role));
  b.strength = type->role.strength;
  b.radar = type->building_services.radar;
  const BuildingPart& part = *building.building;
  b.supercharged = part.gap_generator.supercharged;
  if (part.building_upgrades.count != 0) {
    for (const auto& slot : part.building_upgrades.types) {
      // The id is checked before its name is looked up. An empty slot, an unissued id or a name
      // with no building type adds no entry.
      if (!slot || !world.interner.issued(*slot)) continue;
      const auto* upgrade = rules.object_in_category(
          static_cast<std::uint32_t>(rules::object_type::ObjectCategory::Building), world.interner.name(*slot));
      if (upgrade != nullptr) b.upgrade_powers.push_back(upgrade->ownership.power);
    }
  }
  return b;
}

std::vector<PowerBuilding> house_buildings(const world::Simulation& world, const rules::ruleset::RuleSet& rules,
                                           intern::InternedId house) {
  std::vector<PowerBuilding> buildings;
  const auto& store = world.substrate.store;
  for (const std::uint64_t id : store.owned_ids(house, EntityCategory::Structure)) {
    // The store's order is kept, and the radar scan depends on it because its first match decides.
    if (const GameEntity* building = store.get(id)) buildings.push_back(building_facts(world, rules, *building, house));
  }
  return buildings;
}

void invalidate_house_power(world::Simulation& world, intern::InternedId house, bool radar) {
  // Without this check an unknown house would gain an account, which would then be hashed and
  // saved.
  if (!world.houses.contains(house)) return;
  power_system::PowerState& state = world.power_states.house_mut(house);
  state.power_dirty = true;
  // Radar need not be marked for a plain power change, since the recomputation does that. The flag
  // asks for a radar check in its own right.
  if (radar) state.radar_dirty = true;
}

void sample_building_health_for_house_update(world::Simulation& world, std::uint64_t id) {
  GameEntity* building = world.substrate.store.get_mut(id);
  if (building == nullptr || building->category != EntityCategory::Structure) return;
  const auto health = static_cast<std::uint32_t>(building->health.current);
  // Output scales with health, so a change since the last sample makes the account stale. With a
  // sample of 300, health 300 does nothing, while 250 is stored as the new sample and marks both
  // power and radar.
  if (building->building->building_power_health_sample == health) return;
  building->building.write().building_power_health_sample = health;
  invalidate_house_power(world, building->owner, true);
}

void building_removed(world::Simulation& world, std::uint64_t id) {
  const GameEntity* building = world.substrate.store.get(id);
  if (building == nullptr || building->category != EntityCategory::Structure) return;
  // Marks power only when health has moved since the last sample, as with a sample of 300 and
  // health 0. A structure leaving the game through object_leaves_game marks it whatever its
  // health.
  if (building->building->building_power_health_sample == static_cast<std::uint32_t>(building->health.current)) return;
  if (world.houses.contains(building->owner)) world.power_states.house_mut(building->owner).power_dirty = true;
}

void structure_added_to_game(world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t id,
                             intern::InternedId house) {
  const GameEntity* building = world.substrate.store.get(id);
  if (building == nullptr || building->category != EntityCategory::Structure || !world.houses.contains(house)) return;
  // Only drain is added, not output, and the account is not marked dirty. With output 100 and
  // drain 80, a building that drains 50 raises the drain to 130 and makes the house low on power
  // at once. A building being warped out adds 0.
  PowerBuilding facts = building_facts(world, rules, *building, house);
  // The drain asks only for a resolved type and an online building.
  facts.qualifies = world::world_spawn::construction::entity_object_type(world.interner, *building, rules) != nullptr &&
                    online(*building);
  power_system::PowerState& state = world.power_states.house_mut(house);
  state.total_drain = static_cast<std::int32_t>(static_cast<std::uint32_t>(state.total_drain) +
                                                static_cast<std::uint32_t>(power_system::building_power_drain(facts)));
  state.is_low_power = state.total_drain > 0 && state.total_output < state.total_drain;
}

bool assess_power(world::Simulation& world, const rules::ruleset::RuleSet& rules, intern::InternedId house) {
  power_system::PowerState& state = world.power_states.house_mut(house);
  const auto frame = static_cast<std::int32_t>(world.session.binary_frame);
  // The buildings are read only for a recomputation: a dirty account, or a
  // blackout that ends now.
  const bool recomputes = state.power_dirty || state.blackout_timer.time_left(frame) == 1;
  // This condition must cover every case in which assess_house_power recomputes. If it missed one,
  // the empty list would be taken for a house without buildings and the totals would lose their
  // share.
  const auto buildings = recomputes ? house_buildings(world, rules, house) : std::vector<PowerBuilding>{};
  return power_system::assess_house_power(state, buildings, power_rules(rules), frame);
}

std::optional<bool> assess_radar(world::Simulation& world, const rules::ruleset::RuleSet& rules,
                                 intern::InternedId house) {
  power_system::PowerState& state = world.power_states.house_mut(house);
  if (!state.radar_dirty) return std::nullopt;
  const bool network = scenario_session::is_network_mode(world.session.game_mode);
  // In a network game each house is judged by its own defeat; otherwise the local view's house
  // decides for whichever house is assessed. When that house is defeated, the dirty flag is
  // dropped and radar_available keeps its last value.
  const auto watched = network ? std::optional(house) : world.match_outcome.current_house;
  if (watched) {
    const HouseState* defeated = world.houses.get(*watched);
    if (defeated != nullptr && defeated->is_defeated) {
      state.radar_dirty = false;
      return std::nullopt;
    }
  }
  power_system::assess_house_radar_projection(state, house_buildings(world, rules, house), power_rules(rules),
                                              world.session.free_radar,
                                              static_cast<std::int32_t>(world.session.binary_frame));
  // An empty result means that nothing was assessed, while false means that the house was assessed
  // and has no radar.
  return state.radar_available;
}

void settle_power_totals(world::Simulation& world, intern::InternedId house) {
  power_system::PowerState& state = world.power_states.house_mut(house);
  // Wrapping sums can leave a total negative. Once both are at least 0, output below drain already
  // implies a drain above 0, so the flag needs no separate test for that.
  if (state.total_output < 0) state.total_output = 0;
  if (state.total_drain < 0) state.total_drain = 0;
  state.is_low_power = state.total_output < state.total_drain;
}

}  // namespace sim::house::power_world

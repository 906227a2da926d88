/*
 * Implements both house roles by looking up the HouseState in the world's registry on each call
 * and reading or changing it there. No house data is cached between calls, so answers follow the
 * world that is passed in. The direct updates use get_mut and do nothing when the house is
 * missing; the matching queries then give false or an empty optional. Entering play, leaving play
 * and moving a registration are handed on to the object tracking functions, the first two together
 * with the rule set given at construction.
 */
#include "sim/house/world_houses.h"

#include <algorithm>

#include "rules/ini_value.h"
#include "sim/game_entity/game_entity.h"
#include "sim/house/object_tracking.h"
#include "sim/house/power_world.h"
#include "sim/world/simulation.h"
#include "sim/world_movers/unit_cell_entry.h"
#include "util/wrapping.h"

namespace sim::house {

namespace {

// Goes from the object id to its entity and from there to the owner's house. A missing object and
// a missing house both give null, so callers need only one check.
const HouseState* owner_of(const world::Simulation& world, std::uint64_t id) {
  const auto* entity = world.substrate.store.get(id);
  return entity == nullptr ? nullptr : world.houses.get(entity->owner);
}

}  // namespace

rules::ini_value::Rgb WorldHouses::house_colour(const roles::Simulation&, const roles::FrameInputs&,
                                                intern::InternedId) const {
  return {};
}

std::optional<intern::InternedId> WorldHouses::local_view(const roles::Simulation& world) const {
  return world.match_outcome.current_house;
}

// Gives the same value as local_view: both read the match outcome's current house, which may be
// empty.
std::optional<intern::InternedId> WorldHouses::native_current_player(const roles::Simulation& world) const {
  return world.match_outcome.current_house;
}

// Looks at the is_human flag alone; player_control plays no part here, unlike in
// WorldMovementHouses::owner_is_human.
bool WorldHouses::is_human(const roles::Simulation& world, intern::InternedId house) const {
  const HouseState* state = world.houses.get(house);
  return state != nullptr && state->is_human;
}

void WorldHouses::remove_display_production_to(roles::Simulation&, std::uint64_t, intern::InternedId) {}

void WorldHouses::flush_bounty_display(roles::Simulation&, std::uint64_t) {}

void WorldHouses::request_tech_tree_recheck(roles::Simulation& world, intern::InternedId house) {
  world.houses.request_house_tech_tree_recheck(house);
}

void WorldHouses::produce_cash_on_owner_change(roles::Simulation&, std::uint64_t, intern::InternedId) {}

void WorldHouses::remove_build_const_from_owner(roles::Simulation& world, std::uint64_t id,
                                                intern::InternedId old_owner) {
  // Erases every occurrence of the id, not just the first, and keeps the remaining entries in
  // their order. An id that is not in the list changes nothing.
  if (HouseState* state = world.houses.get_mut(old_owner)) std::erase(state->build_const_order, id);
}

void WorldHouses::leave_house_base_lists(roles::Simulation&, std::uint64_t, intern::InternedId) {}

bool WorldHouses::begin_house_removed_from_game(roles::Simulation& world, std::uint64_t id, intern::InternedId) {
  return world.substrate.store.contains(id);
}

// The house passed on is the caller's old_owner; the entity's current owner field is not consulted
// here. A caller may therefore run this step before or after changing that field, as long as it
// names the right house.
void WorldHouses::finish_house_removed_from_game(roles::Simulation& world, std::uint64_t id,
                                                 intern::InternedId old_owner) {
  object_leaves_game(world, &rules_, id, old_owner);
}

void WorldHouses::house_added_to_game(roles::Simulation& world, std::uint64_t id, intern::InternedId new_owner) {
  object_enters_game(world, &rules_, id, new_owner);
}

std::int32_t WorldHouses::cost_of(const roles::Simulation&, std::uint64_t, intern::InternedId) const { return 0; }

void WorldHouses::add_score(roles::Simulation& world, intern::InternedId house, std::int32_t amount) {
  if (HouseState* state = world.houses.get_mut(house)) {
    // The wrapping add keeps an overflow defined: a score of 2147483647 plus 1 becomes
    // -2147483648, where a plain signed addition would be undefined behaviour. A negative amount
    // lowers the score.
    state->economy.set_score(util::wrapping::add(state->economy.score(), amount));
  }
}

void WorldHouses::transfer_registration(roles::Simulation& world, std::uint64_t id, intern::InternedId old_owner,
                                        intern::InternedId new_owner) {
  // The house:: qualifier selects the free function. Without it the name would resolve to this
  // member, which takes the same arguments, and the call would recurse without end.
  house::transfer_registration(world, id, old_owner, new_owner);
}

// Reads the flag from the facts stored with the entity instead of looking its type up in the
// rules. An object that is not in the store gives false.
bool WorldHouses::dont_score(const roles::Simulation& world, std::uint64_t id) const {
  const auto* entity = world.substrate.store.get(id);
  return entity != nullptr && entity->seldom->tracking_facts.dont_score;
}

void WorldHouses::count_kill(roles::Simulation& world, intern::InternedId house, bool building) {
  if (HouseState* state = world.houses.get_mut(house)) {
    // Each call raises exactly one of the two counters, chosen by the caller's flag alone:
    // whatever is not reported as a building counts as a unit.
    if (building) {
      ++state->stats.buildings_killed;
    } else {
      ++state->stats.units_killed;
    }
  }
}

void WorldHouses::move_house_base_tracking(roles::Simulation&, std::uint64_t, intern::InternedId, intern::InternedId) {}

// Overwrites the previous record; an empty optional clears it.
void WorldHouses::set_lost_building(roles::Simulation& world, intern::InternedId house,
                                    std::optional<std::uint64_t> building) {
  if (HouseState* state = world.houses.get_mut(house)) state->lost_building = building;
}

std::optional<std::uint64_t> WorldHouses::lost_building(const roles::Simulation& world,
                                                        intern::InternedId house) const {
  const HouseState* state = world.houses.get(house);
  // An empty result has two causes the caller cannot tell apart: the house is missing, or it has
  // no lost building recorded.
  return state == nullptr ? std::nullopt : state->lost_building;
}

void WorldHouses::adjust_factories(roles::Simulation& world, intern::InternedId house, std::uint8_t slot,
                                   std::int32_t by) {
  HouseState* state = world.houses.get_mut(house);
  // The slot is a plain number from the caller, so it is checked against the array before use. The
  // last valid slot is size() - 1; a slot equal to size() is ignored, just like a missing house.
  if (state == nullptr || slot >= state->tracking.factories.size()) return;
  // The signed amount lets one method count factories in and out, for example by 1 and later by
  // -1. The sum is not clamped at 0, so the calls have to balance.
  state->tracking.factories[slot] = util::wrapping::add(state->tracking.factories[slot], by);
}

void WorldHouses::adjust_airport_docks(roles::Simulation& world, intern::InternedId house, std::int32_t by) {
  if (HouseState* state = world.houses.get_mut(house)) {
    state->tracking.airport_docks = util::wrapping::add(state->tracking.airport_docks, by);
  }
}

void WorldHouses::set_owned_by_current_house(roles::Simulation&, std::uint64_t, bool) {}

void WorldHouses::append_build_const_order(roles::Simulation& world, intern::InternedId house, std::uint64_t id) {
  if (HouseState* state = world.houses.get_mut(house)) state->append_build_const(id);
}

void WorldHouses::recalculate_house_base_geometry(roles::Simulation&, intern::InternedId) {}

void WorldHouses::append_base_membership(roles::Simulation&, intern::InternedId, std::uint64_t) {}

// Makes the same registry request as request_tech_tree_recheck, so a change to one normally
// belongs in the other too.
void WorldHouses::set_tech_recheck(roles::Simulation& world, intern::InternedId house) {
  world.houses.request_house_tech_tree_recheck(house);
}

// An unissued id is allied only with itself: two equal ids give true and two different ones false,
// without the alliance table being asked.
bool WorldMovementHouses::allied(const world::Simulation& world, intern::InternedId a, intern::InternedId b) {
  // An id the interner never issued names no house.
  if (!world.interner.issued(a) || !world.interner.issued(b)) return a == b;
  return world.house_alliances.is_allied(world.interner, a, b);
}

std::optional<intern::InternedId> WorldMovementHouses::local_player_house(const world::Simulation& world) const {
  return world.match_outcome.current_house;
}

bool WorldMovementHouses::is_selected(const world::Simulation&, std::uint64_t) const { return false; }

bool WorldMovementHouses::house_is_human_player(const world::Simulation& world, intern::InternedId house) const {
  const HouseState* state = world.houses.get(house);
  return state != nullptr && state->is_human;
}

void WorldMovementHouses::deselect(world::Simulation&, std::uint64_t) {}

// Hands out just the two flags instead of the house's state, so callers cannot change the house
// through the result.
std::optional<world::unit_cell_entry::OwnerHouse> WorldMovementHouses::house(const world::Simulation& world,
                                                                             intern::InternedId house) const {
  const HouseState* state = world.houses.get(house);
  if (state == nullptr) return std::nullopt;
  return world::unit_cell_entry::OwnerHouse{.is_human = state->is_human, .player_control = state->player_control};
}

// The rule policy is the world's; these inputs do not carry it.
bool WorldMovementHouses::counts_player_control_as_human(const world::frame_inputs::FrameInputs&) const {
  return false;
}

// A missing object or house gives false, so "not dead" does not prove that an owner exists.
bool WorldMovementHouses::owner_is_dead(const world::Simulation& world, std::uint64_t id) const {
  const HouseState* state = owner_of(world, id);
  return state != nullptr && state->is_defeated;
}

bool WorldMovementHouses::owner_is_warping(const world::Simulation&, std::uint64_t) const { return false; }

std::optional<std::uint8_t> WorldMovementHouses::house_waypoint_edge(const world::Simulation& world,
                                                                     intern::InternedId owner) const {
  const HouseState* state = world.houses.get(owner);
  if (state == nullptr) return std::nullopt;
  return state->waypoint_edge;
}

bool WorldMovementHouses::owner_is_human(const world::Simulation& world, const world::frame_inputs::FrameInputs&,
                                         std::uint64_t id) const {
  const HouseState* state = owner_of(world, id);
  if (state == nullptr) return false;
  // A human house passes at once. A house with is_human false and player_control true passes only
  // when the session's rule policy counts player control as human. That policy is read from the
  // world; the frame inputs go unused.
  return state->is_human || (world.session.rule_policy.counts_player_control_as_human() && state->player_control);
}

std::uint32_t WorldMovementHouses::airstrike_word(const world::Simulation&, std::uint64_t) const { return 0; }

bool WorldMovementHouses::has_powered_center(const world::Simulation&, intern::InternedId) const { return false; }

}  // namespace sim::house

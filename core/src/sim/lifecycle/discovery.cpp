/*
 * Records which houses have discovered an object in a network game and works out what follows from
 * it. A human house is turned into one bit of a 32-bit mask, while houses without a bit share a
 * single flag. player_discovery_viewer picks a house and mask of the kind
 * discover_techno_with_tail takes; that call updates the record, may wake an ambusher, and then
 * either defers or goes on to the owner's flag and the building tail. After a deferral those last
 * two steps are left to the follow-up.
 */
#include "sim/lifecycle/discovery.h"

#include <algorithm>
#include <memory>
#include <string>

#include "rules/object_type.h"
#include "rules/ruleset/rule_set.h"
#include "sim/house/houses.h"
#include "sim/world/simulation.h"
#include "sim/world/world_spawn/construction.h"
#include "util/panic.h"

namespace sim::world::lifecycle {

util::Result<std::optional<std::uint32_t>> network_discovery_view_bit(bool network_game,
                                                                      std::span<const bool> human_houses,
                                                                      std::size_t house) {
  if (!network_game || house >= human_houses.size() || !human_houses[house]) return std::nullopt;
  // Counts the human houses ahead of this one, itself excluded: with human, computer, human,
  // human, house 3 has two before it and gets bit 4.
  const auto before = static_cast<std::size_t>(std::ranges::count(human_houses.first(house), true));
  // Also guards the shift below, which is undefined for a 32-bit value from 32 on. Only a house
  // past the limit fails; the first 32 human houses still get their bits.
  if (before >= kNetworkHumanDiscoveryBits) {
    return std::unexpected(util::Error("more than 32 human houses are admitted: the network discovery mask holds 32")
                               .context("house " + std::to_string(house)));
  }
  return std::uint32_t{1} << before;
}

util::Result<std::optional<std::uint32_t>> network_discovery_view_bit(const Simulation& world,
                                                                      intern::InternedId house) {
  const auto index = world.houses.index_of(house);
  if (!index) return std::nullopt;
  const auto order = world.houses.order();
  // Not a std::vector<bool>: the flags are handed on as a span.
  const auto human = std::make_unique<bool[]>(order.size());
  // Filled in house order, the order the index above refers to, so the count of earlier humans
  // matches on every peer with the same list.
  for (std::size_t i = 0; i < order.size(); ++i) human[i] = world.houses.at(order[i]).is_human;
  return network_discovery_view_bit(scenario_session::is_network_mode(world.session.game_mode),
                                    std::span<const bool>(human.get(), order.size()), *index);
}

namespace discovery {

namespace {

using game_entity::GameEntity;
using map::entities::EntityCategory;

constexpr std::size_t kBuildingSlot = 3;

bool network_game(const Simulation& world) { return scenario_session::is_network_mode(world.session.game_mode); }

// Wider than the test for a mask bit, which reads is_human alone: a house under player control can
// count as human here and still have no bit.
bool human_controlled(const Simulation& world, const house::HouseState& house) {
  return house.is_human || (world.session.rule_policy.counts_player_control_as_human() && house.player_control);
}

// Retreat (4), the paradrop runs (26, 27) and the spy plane runs (30, 31).
bool aircraft_run(std::int32_t mission) {
  return mission == 4 || mission == 26 || mission == 27 || mission == 30 || mission == 31;
}

// A computer house's discovery wakes an object lying in ambush.
void wake_from_ambush(Simulation& world, std::uint64_t id) {
  // The object must be in the store; the caller has checked it.
  const GameEntity& e = *world.substrate.store.get(id);
  if (e.mission.current_or_queued() != kAmbush) return;
  // An aircraft already on one of these runs keeps its mission, unless it has an airstrike.
  if (e.category == EntityCategory::Aircraft && !e.seldom->airstrike.is_present() && aircraft_run(e.mission.current)) {
    return;
  }
  const std::int32_t current = e.mission.current;
  if (current == kSelling || (current == kHunt && (e.mission.queued == -1 || e.mission.queued == kHunt))) return;
  // Only the queue changes; the current mission number is left as it is.
  auto& mission = world.substrate.store.get_mut(id)->mission;
  mission.queued = kHunt;
  mission.movement_bypass_latch = 0;
}

}  // namespace

util::Result<bool> techno_discovered_by_viewer(const Simulation& world, std::uint64_t id, intern::InternedId house) {
  const GameEntity* e = world.substrate.store.get(id);
  if (e == nullptr || !network_game(world)) return false;
  auto bit = network_discovery_view_bit(world, house);
  if (!bit) return std::unexpected(std::move(bit.error()));
  const auto& history = e->seldom->discovery;
  // Houses without a bit are not told apart: once one computer house has discovered the object,
  // this answers true for the others as well.
  return *bit ? (history.network_human_discovery & **bit) != 0 : history.network_other_discovery;
}

util::Result<std::optional<Viewer>> player_discovery_viewer(const Simulation& world, std::uint64_t id) {
  const GameEntity* e = world.substrate.store.get(id);
  if (e == nullptr || !network_game(world)) return std::nullopt;
  std::optional<Viewer> viewer;
  bool viewer_owns = false;
  for (const intern::InternedId house : world.houses.order()) {
    if (!world.houses.at(house).is_human) continue;
    auto seen = techno_discovered_by_viewer(world, id, house);
    if (!seen) return std::unexpected(std::move(seen.error()));
    if (*seen) continue;
    auto bit = network_discovery_view_bit(world, house);
    if (!bit) return std::unexpected(std::move(bit.error()));
    // Cannot be empty here: the game is a network game and the house is registered and human,
    // which is all a bit needs.
    if (!*bit) util::invariant_failed("represented human");
    // The first undiscovered house is taken provisionally and gives way once, to the first
    // non-owner. With owner A, then B and C, none of which has seen the object, A is replaced by B
    // and the mask becomes 1 + 2 + 4 = 7.
    if (!viewer) {
      viewer = Viewer{house, 0};
      viewer_owns = house == e->owner;
    } else if (viewer_owns && house != e->owner) {
      viewer->house = house;
      viewer_owns = false;
    }
    viewer->mask |= **bit;
  }
  return viewer;
}

util::Result<DiscoveryTail> discover_techno_with_tail(Simulation& world, std::uint64_t id, intern::InternedId house,
                                                      std::uint32_t mask, bool listens,
                                                      const rules::ruleset::RuleSet& rules) {
  const GameEntity* e = world.substrate.store.get(id);
  if (e == nullptr || !network_game(world)) return NothingHappened{};
  auto bit = network_discovery_view_bit(world, house);
  if (!bit) return std::unexpected(std::move(bit.error()).context("cannot discover object " + std::to_string(id)));
  const auto& history = e->seldom->discovery;
  // A given mask decides alone, and one missing bit is enough to go on: mask 6 against a history
  // of 2 leaves 4, so the discovery is new. With mask 0 the house's own bit or the shared flag
  // decides.
  const bool already = mask != 0 ? (mask & ~history.network_human_discovery) == 0
                       : *bit    ? (history.network_human_discovery & **bit) != 0
                                 : history.network_other_discovery;
  if (already) return NothingHappened{};
  const house::HouseState* discoverer = world.houses.get(house);
  if (discoverer == nullptr) return NothingHappened{};
  const bool human = human_controlled(world, *discoverer);
  const bool owned = e->owner == house;
  const bool viewing = bit->has_value();
  {
    // Written before any deferral, so a repeated call for the same discovery answers
    // NothingHappened instead of raising the event twice.
    auto& record = world.substrate.store.get_mut(id)->seldom->discovery;
    if (mask != 0) {
      record.network_human_discovery |= mask;
    } else if (*bit) {
      record.network_human_discovery |= **bit;
    } else {
      record.network_other_discovery = true;
    }
  }
  if (!human) wake_from_ambush(world, id);
  if (viewing && world.scenario_init_depth == 0 && !owned && listens) return DeferredDiscovery{house, id};
  // An owner discovering its own object, or a house without a bit, leaves the owner's flag alone.
  finish_techno_discovery_body(world, id, viewing && !owned);
  if (auto opening = building_discovery_tail(world, id, house, world.scenario_init_depth != 0, rules)) {
    return *opening;
  }
  return Discovered{};
}

void finish_techno_discovery_body(Simulation& world, std::uint64_t id, bool mark) {
  const GameEntity* e = world.substrate.store.get(id);
  if (e == nullptr || !mark) return;
  if (house::HouseState* owner = world.houses.get_mut(e->owner)) owner->discovered_by_current_house = true;
}

std::optional<GrandOpening> building_discovery_tail(Simulation& world, std::uint64_t id, intern::InternedId house,
                                                    bool during_set_up, const rules::ruleset::RuleSet& rules) {
  const GameEntity* e = world.substrate.store.get(id);
  if (e == nullptr || e->category != EntityCategory::Structure) return std::nullopt;
  const auto& slots = e->seldom->radio_contacts->slots;
  // One occupied radio slot is enough to hold back the opening, though not the bookkeeping below.
  const bool quiet = std::ranges::none_of(slots, [](const auto& slot) { return slot.has_value(); });
  house::HouseState* owner = world.houses.get_mut(e->owner);
  if (!during_set_up && owner != nullptr) {
    // A type the rules lack (a restored object) records nothing.
    const auto* type = world_spawn::construction::entity_object_type(world.interner, *e, rules);
    if (type != nullptr && type->projected.type_array_index >= 0) {
      owner->last_built_types[kBuildingSlot] = type->projected.type_array_index;
    }
  }
  const bool not_constructing = e->mission.current_or_queued() != kConstruction;
  const bool not_constructing_at_all = not_constructing && e->mission.queued != kConstruction;
  // A human owner's building must have Construction neither current nor queued. For a computer
  // owner only the first test counts, and the discovering house must be the owner; an owner that
  // is not registered is treated the same way.
  const bool condition = owner != nullptr && human_controlled(world, *owner) ? not_constructing_at_all
                                                                             : not_constructing && house == e->owner;
  // Set during set-up too, and whether or not the building opens.
  if (owner != nullptr) owner->tech_recheck = true;
  if (quiet && condition) return GrandOpening{during_set_up, id};
  return std::nullopt;
}

}  // namespace discovery

}  // namespace sim::world::lifecycle

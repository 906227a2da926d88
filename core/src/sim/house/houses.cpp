/*
 * Keeps the houses in two containers that must name the same set: order_ holds the fixed index
 * order and states_ the records, keyed by each record's name. register_house fills both together,
 * and from_saved refuses saved data in which they differ. Lookups come as get, which returns null
 * for an unknown id, and at, which ends in invariant_failed. add_house registers through the world
 * so that a power account goes with the house.
 */
#include "sim/house/houses.h"

#include <algorithm>
#include <set>
#include <string>
#include <utility>

#include "sim/world/simulation.h"
#include "util/panic.h"

namespace sim::house {

namespace {

void size_threat(HouseState& house, bool large) {
  // Clears the accumulated threat even when the size stays the same; the raised revision marks the
  // change.
  house.spatial_threat.assign(spatial_threat_len(large), 0);
  ++house.spatial_threat_revision;
}

}  // namespace

util::Result<HouseState*> Houses::register_house(HouseState state) {
  // Copied out first, as state is moved from below.
  const intern::InternedId key = state.name;
  if (states_.contains(key)) return std::unexpected(util::Error("House " + key.debug() + " is already registered"));
  size_threat(state, large_cell_grid_);
  order_.push_back(key);
  // Map entries do not move when others are inserted, so the returned pointer outlives later
  // registrations.
  return &states_.emplace(key, std::move(state)).first->second;
}

const HouseState* Houses::get(intern::InternedId id) const {
  const auto found = states_.find(id);
  return found == states_.end() ? nullptr : &found->second;
}

HouseState* Houses::get_mut(intern::InternedId id) {
  const auto found = states_.find(id);
  return found == states_.end() ? nullptr : &found->second;
}

const HouseState& Houses::at(intern::InternedId id) const {
  const HouseState* house = get(id);
  if (house == nullptr) util::invariant_failed("no entry found for key");
  return *house;
}

HouseState& Houses::at_mut(intern::InternedId id) {
  HouseState* house = get_mut(id);
  if (house == nullptr) util::invariant_failed("no entry found for key");
  return *house;
}

std::optional<std::size_t> Houses::index_of(intern::InternedId id) const {
  const auto found = std::ranges::find(order_, id);
  if (found == order_.end()) return std::nullopt;
  return static_cast<std::size_t>(found - order_.begin());
}

void Houses::configure_cell_grid(bool large) {
  large_cell_grid_ = large;
  for (auto& [id, house] : states_) size_threat(house, large);
}

void Houses::request_house_tech_tree_recheck(intern::InternedId id) {
  if (HouseState* house = get_mut(id)) house->tech_recheck = true;
}

std::vector<intern::InternedId> Houses::seat_module_houses(std::span<const std::size_t> seats) {
  std::vector<intern::InternedId> seated;
  for (const std::size_t seat : seats) {
    if (seat < order_.size()) seated.push_back(order_[seat]);
  }
  // The same houses in the same order count as no change.
  if (seated == module_seats_) return {};
  std::vector<intern::InternedId> fresh;
  for (const auto id : seated) {
    // With houses A and B seated before and B and C now, only C is returned; A leaves unreported.
    if (std::ranges::find(module_seats_, id) == module_seats_.end()) fresh.push_back(id);
  }
  module_seats_ = std::move(seated);
  return fresh;
}

util::Result<Houses> Houses::from_saved(std::map<intern::InternedId, HouseState> states,
                                        std::vector<intern::InternedId> order) {
  std::set<intern::InternedId> seen;
  for (const auto id : order) {
    if (!seen.insert(id).second || !states.contains(id)) {
      return std::unexpected(util::Error("House array order names " + id.debug() + " twice or without a House"));
    }
  }
  // Every id in seen has a state by now, so equal sizes mean equal sets.
  if (seen.size() != states.size()) return std::unexpected(util::Error("House array order omits a registered House"));
  for (const auto& [key, house] : states) {
    // The name must equal the key, as register_house uses the name for its key.
    if (house.name != key) {
      return std::unexpected(util::Error("House " + key.debug() + " is saved under another House's name"));
    }
  }
  Houses houses;
  houses.order_ = std::move(order);
  houses.states_ = std::move(states);
  return houses;
}

util::Result<HouseState*> add_house(world::Simulation& world, HouseState state) {
  auto added = world.houses.register_house(std::move(state));
  // The house joins the game with its power account.
  if (added) world.power_states.house_mut((*added)->name);
  return added;
}

const HouseState* house_state_for_owner(const Houses& houses, std::string_view owner,
                                        const intern::StringInterner& interner) {
  const auto id = interner.get(owner);
  // A known string that names no house also gives null.
  return id ? houses.get(*id) : nullptr;
}

}  // namespace sim::house

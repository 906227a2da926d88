/*
 * Keeps a house's chosen enemy in step with its grudges. update_anger_nodes first adds the anger,
 * then runs over the houses in order and stores the best candidate; centre_of and distance_squared
 * serve only to break ties between equal scores. Alliances are read from the world during the
 * call, so a caller that changes them must do so beforehand to have them count.
 */
#include "sim/house/anger.h"

#include <optional>

#include "sim/world/simulation.h"

namespace sim::house {

namespace {

struct Centre {
  std::int64_t x = 0;
  std::int64_t y = 0;
};

// The house's centre in leptons, none without a base position. The height
// of the centre cell is not held: centres compare on the plane.
std::optional<Centre> centre_of(const HouseState& house, bool base_game) {
  // The base game takes base_center as it stands; otherwise cell 0, 0 counts as unset, and the
  // alternate centre comes first.
  std::optional<Cell> cell;
  if (base_game) {
    cell = house.base_center;
  } else if (house.alternate_base_center != Cell{0, 0}) {
    cell = house.alternate_base_center;
  } else if (house.base_center && *house.base_center != Cell{0, 0}) {
    cell = house.base_center;
  }
  if (!cell) return std::nullopt;
  // The middle of the cell: 10 gives 10 * 256 + 128 = 2688.
  return Centre{std::int64_t{cell->first} * 256 + 128, std::int64_t{cell->second} * 256 + 128};
}

std::int64_t distance_squared(const Centre& a, const Centre& b) {
  const std::int64_t dx = a.x - b.x;
  const std::int64_t dy = a.y - b.y;
  return dx * dx + dy * dy;
}

}  // namespace

void update_anger_nodes(world::Simulation& world, intern::InternedId house, intern::InternedId target,
                        std::int32_t amount, bool onyx_form, std::uint8_t centre_mode) {
  HouseState* state = world.houses.get_mut(house);
  const HouseState* aimed = world.houses.get(target);
  const bool refused =
      onyx_form && world.session.rule_policy.runs_ai_strategy() && aimed != nullptr && aimed->multiplay_passive;
  // A refusal stops only the added anger; the enemy is still chosen again below.
  if (!refused && target != house && state != nullptr) state->add_anger(target, amount);
  if (state == nullptr) return;

  std::optional<Centre> own;
  if (centre_mode != kCentreIgnored) own = centre_of(*state, centre_mode == kCentreNearestBaseGame);
  std::optional<intern::InternedId> best;
  std::int32_t best_score = 0;
  std::optional<std::int64_t> best_distance;
  for (const auto id : world.houses.order()) {
    if (id == house) continue;
    const HouseState& other = world.houses.at(id);
    const auto found = state->grudge_scores.find(id);
    const std::int32_t score = found == state->grudge_scores.end() ? 0 : found->second;
    if (score <= 0 || other.is_defeated || world.house_alliances.is_allied(world.interner, house, id)) continue;
    std::optional<std::int64_t> distance;
    if (own) {
      const auto theirs = centre_of(other, centre_mode == kCentreNearestBaseGame);
      // A house without a centre is measured as if at 0, 0.
      distance = distance_squared(*own, theirs.value_or(Centre{}));
    }
    const bool nearer = distance && best_distance && *distance < *best_distance;
    if (!best || score > best_score || (score == best_score && nearer)) {
      best = id;
      best_score = score;
      best_distance = distance;
    }
  }
  // Assigned even when empty, so a house with no candidate left loses its former enemy.
  state->enemy_house = best;
}

}  // namespace sim::house

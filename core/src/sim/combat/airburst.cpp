/*
 * Builds the child projectiles of a bursting detonation and admits them to the world. children
 * resolves the projectile, its type, the airburst weapon and that weapon's projectile and warhead
 * into a Burst, then hands it to retail_children or onyx_children, depending on whether Onyx is in
 * play. Both pick targets, take a native id and a launch velocity per child, and return bullets
 * without admitting them; emit does that afterwards. The scenario generator and the id cursor are
 * shared world state, so the order and number of draws are part of the result and must stay fixed
 * for runs to repeat.
 */
#include "sim/combat/airburst.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <variant>

#include "map/resolved_terrain/grid.h"
#include "map/resolved_terrain/native_cell_query.h"
#include "rules/projectile_type.h"
#include "rules/ruleset/rule_set.h"
#include "rules/warhead_type.h"
#include "rules/weapon_type.h"
#include "sim/combat/in_range.h"
#include "sim/game_entity/game_entity.h"
#include "sim/locomotion/air_movement.h"
#include "sim/projectile/flight.h"
#include "sim/projectile/launch.h"
#include "sim/projectile/store.h"
#include "sim/projectile/terrain_view.h"
#include "sim/world/simulation.h"
#include "util/panic.h"

namespace sim::combat::airburst {

namespace {

using projectile::CellTarget;
using projectile::DummyCellTarget;
using projectile::EntityTarget;
using projectile::NoTarget;
using projectile::ProjectileCoord;
using projectile::ProjectileTarget;
using projectile_delivery::FiredBullet;

// Squared three-dimensional reach of a splitting burst: 1,280 leptons.
constexpr std::int64_t kSplitReachSquared = 1'638'400;
// Passed to FiredBullet::launched for retail children, whose velocity is still drawn from the
// weapon's own speed. Onyx children use the weapon's speed in both places.
constexpr std::int32_t kRetailLaunchSpeed = 50;
// The eight neighbours from north clockwise, then the burst cell.
constexpr std::array<std::array<std::int32_t, 2>, 9> kRetailRing{
    {{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, 0}}};

// The resolved parts of one burst, borrowed from the rules and the projectile store. children
// checks all five pointers before passing the struct on, so the helpers dereference them without
// tests.
struct Burst {
  const rules::projectile_type::ProjectileType* type = nullptr;
  const rules::weapon_type::WeaponType* weapon = nullptr;
  const rules::projectile_type::ProjectileType* child_type = nullptr;
  const rules::warhead_type::WarheadType* warhead = nullptr;
  const projectile::Projectile* projectile = nullptr;
};

const map::resolved_terrain::grid::ResolvedTerrainGrid* grid_of(const world::Simulation& world) {
  return world.resolved_terrain_grid();
}

// Without a grid any coordinate counts as known. With one, the range test must precede the
// narrowing to 16 bits: 65541 would otherwise wrap to 5 and pass for a real cell.
bool grid_knows(const world::Simulation& world, std::int32_t x, std::int32_t y) {
  const auto* grid = grid_of(world);
  if (grid == nullptr) return true;
  if (x < INT16_MIN || x > INT16_MAX || y < INT16_MIN || y > INT16_MAX) return false;
  return grid->native_fixed_cell_index(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)).has_value();
}

// A cell the grid does not know becomes a dummy target instead of being dropped, so a burst at the
// map's edge keeps its number of children and draws.
ProjectileTarget cell_or_dummy(const world::Simulation& world, std::int32_t x, std::int32_t y) {
  if (!grid_knows(world, x, y)) return DummyCellTarget{};
  return CellTarget{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)};
}

// Damage and warhead come from the airburst weapon, not from the projectile that burst. The bright
// flag and the range are copied only under the Onyx conditions below; otherwise they keep their
// payload defaults.
projectile::ProjectilePayload child_payload(world::Simulation& world, const rules::ruleset::RuleSet& rules,
                                            const Burst& burst) {
  projectile::ProjectilePayload payload;
  payload.projectile_type = world.interner.intern(burst.child_type->name);
  payload.warhead = world.interner.intern(burst.warhead->name);
  payload.base_damage = burst.weapon->damage;
  payload.damage_multiplier = 256;
  if (rules.onyx_plays) {
    payload.bright = burst.weapon->bright;
    if (rules.onyx_form() && burst.child_type->ranged) payload.onyx_range = burst.weapon->projectile_range;
  }
  return payload;
}

// Every successful call advances the shared cursor, so ids follow the order of the calls, and an
// id taken for a child that then fails to launch is not given back.
std::uint32_t next_native_id(world::Simulation& world) {
  if (!world.native_unique_ids) {
    util::invariant_failed("runtime constructor requires the admitted Scenario native-ID cursor");
  }
  return static_cast<std::uint32_t>(world.native_unique_ids->take_next());
}

// Division truncates toward zero: 2600 leptons give cell 10, while -100 gives cell 0, not -1.
std::int32_t cell_of(std::int32_t leptons) { return leptons / 256; }

// A burst at (2600, 1300) lies in cell (10, 5), so the first child aims at (10, 4) and the last at
// (10, 5) itself. Without terrain there are no children, and no id or random number is used.
std::vector<FiredBullet> retail_children(world::Simulation& world, const rules::ruleset::RuleSet& rules,
                                         const Burst& burst) {
  std::vector<FiredBullet> out;
  if (grid_of(world) == nullptr) return out;
  const ProjectileCoord at = burst.projectile->position;
  const std::uint64_t source = burst.projectile->source_id;
  const projectile::ProjectilePayload payload = child_payload(world, rules, burst);
  for (const auto& [dx, dy] : kRetailRing) {
    const ProjectileTarget target = cell_or_dummy(world, cell_of(at.x) + dx, cell_of(at.y) + dy);
    // The id and the velocity are taken before the launch can decline, so all nine ring entries
    // use up their share even when a child is not produced.
    const std::uint32_t native_id = next_native_id(world);
    const auto velocity = projectile::launch::airburst_launch_velocity(burst.weapon->speed, world.scenario_rng);
    if (auto child =
            FiredBullet::launched(world, rules, target, payload, at, velocity, native_id, kRetailLaunchSpeed)) {
      // The launch call is not given the source, so it is set on the finished child.
      child->source_id = source;
      out.push_back(*child);
    }
  }
  return out;
}

// The burst point of an Onyx burst around its target.
ProjectileCoord around_point(const world::Simulation& world, const rules::ruleset::RuleSet& rules,
                             const ProjectileTarget& target, const ProjectileCoord& position) {
  if (const auto* entity = std::get_if<EntityTarget>(&target)) {
    const game_entity::GameEntity* e = world.entities().get(entity->id);
    // A target that has left the store falls back to the projectile's own position.
    if (e == nullptr) return position;
    const in_range::Coord c = in_range::entity_center(world, rules, *e);
    return {c.x, c.y, c.z};
  }
  if (const auto* cell = std::get_if<CellTarget>(&target)) {
    return projectile::TerrainView(world.resolved_terrain_grid()).cell_ground_coord(cell->rx, cell->ry);
  }
  // The world holds no terrain objects: a terrain target has no position.
  if (std::holds_alternative<projectile::TerrainTarget>(target)) return {};
  return position;
}

// The cells within the spread, row by row.
std::vector<ProjectileTarget> spread_cells(const world::Simulation& world, double spread, std::int32_t cx,
                                           std::int32_t cy) {
  std::vector<ProjectileTarget> out;
  // Rounds the spread up to whole cells, except for fractions below about 0.01: 1.5 gives 2 and
  // 1.0 gives 1.
  const double r = std::floor(spread + 0.99);
  // The negated comparison also catches NaN, which would pass a plain r < 0 test. A reach of zero
  // is allowed and leaves the centre cell.
  if (!(r >= 0.0) || std::isinf(r) || (r != 0.0 && !std::isnormal(r))) return out;
  // The cap comes before the conversion to an integer and bounds the loops for a huge spread.
  const auto reach = static_cast<std::int64_t>(std::min(r, 512.0));
  const auto* grid = grid_of(world);
  // Without a grid the scan assumes cells 0 to 511 on both axes.
  const std::int64_t last_x = grid != nullptr ? std::int64_t{grid->width} - 1 : 511;
  const std::int64_t last_y = grid != nullptr ? std::int64_t{grid->height} - 1 : 511;
  const double limit = spread * spread;
  // The row order matters, because onyx_children uses the entries from the front when the cluster
  // is smaller than the list.
  for (std::int64_t y = std::max<std::int64_t>(cy - reach, 0); y <= std::min<std::int64_t>(cy + reach + 1, last_y);
       ++y) {
    for (std::int64_t x = std::max<std::int64_t>(cx - reach, 0); x <= std::min<std::int64_t>(cx + reach + 1, last_x);
         ++x) {
      // Distance is counted between cell indexes, and the limit itself is included. A spread of
      // 1.5 gives a limit of 2.25: diagonal neighbours at 2 stay and cells two away at 4 go, which
      // leaves nine cells away from the map's edges.
      const auto d2 = static_cast<double>((y - cy) * (y - cy) + (x - cx) * (x - cx));
      if (d2 > limit) continue;
      if (!grid_knows(world, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y))) continue;
      out.push_back(CellTarget{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)});
    }
  }
  return out;
}

// The objects in reach of a splitting burst, then random cells up to the
// cluster size.
std::vector<ProjectileTarget> split_candidates(world::Simulation& world, const rules::ruleset::RuleSet& rules,
                                               const Burst& burst, const ProjectileCoord& point,
                                               std::optional<intern::InternedId> source_house,
                                               std::uint64_t source_object, std::int32_t cluster) {
  std::vector<ProjectileTarget> out;
  const auto& ext = burst.type->onyx_ext;
  const rules::onyx_warhead::OnyxWarheadRules defaults{};
  const auto* onyx_rules = burst.warhead->onyx_combat();
  // A warhead without Onyx combat rules is judged by default ones. The reference may point at the
  // local defaults, so it must not leave this function.
  const rules::onyx_warhead::OnyxWarheadRules& house_rules = onyx_rules != nullptr ? *onyx_rules : defaults;
  std::optional<map::resolved_terrain::native_cell::NativeCellQuery> query;
  if (const auto* g = grid_of(world)) query = map::resolved_terrain::native_cell::NativeCellQuery::canonical(*g);
  const auto* q = query ? &*query : nullptr;
  // The store's id order fixes the order of the candidates, and with it which target a later
  // random index selects.
  for (const std::uint64_t id : world.entities().columns().ids) {
    const game_entity::GameEntity* e = world.entities().get(id);
    if (e == nullptr || !e->in_playfield.value || !e->lifecycle.cell_marked || e->health.current <= 0) continue;
    // The object that fired is a candidate only when the type allows retargeting itself.
    if (id == source_object && !ext.retarget_self) continue;
    // With no source house both flags are false, and the house check is told separately that the
    // house is unknown.
    const bool same = source_house && *source_house == e->owner;
    const bool allied =
        source_house && (same || world.house_alliances.is_allied(world.interner, *source_house, e->owner));
    if (!house_rules.can_affect_house(source_house.has_value(), same, allied, burst.warhead->affects_allies)) continue;
    const in_range::Coord c = in_range::entity_center(world, rules, *e);
    const std::int64_t dx = std::int64_t{c.x} - point.x;
    const std::int64_t dy = std::int64_t{c.y} - point.y;
    const std::int64_t dz = std::int64_t{c.z} - point.z;
    // The sum is taken in 64 bits so that far objects cannot overflow it. The limit is excluded:
    // offsets of 1024 and 768 give exactly 1,638,400 and are out of reach.
    if (dx * dx + dy * dy + dz * dz >= kSplitReachSquared) continue;
    // A child that cannot hit air targets is not offered high-flying objects.
    if (!burst.child_type->aa && locomotion::air_movement::is_high_flying(*e, q, &rules, world.interner)) continue;
    out.push_back(EntityTarget{id});
  }
  const std::int32_t cx = cell_of(point.x);
  const std::int32_t cy = cell_of(point.y);
  // Random cells only fill the gap: a cluster of 5 with two objects in reach adds three cells, and
  // five or more objects add none. The cells come from the 7 by 7 block around the burst point,
  // and one cell can come up twice.
  while (static_cast<std::int64_t>(out.size()) < std::max(cluster, 0)) {
    // The x offset is drawn before the y offset; swapping the two would change the cells chosen
    // from the same random sequence.
    const std::int32_t dx = world.scenario_rng.next_range_i32_inclusive(-3, 3);
    const std::int32_t dy = world.scenario_rng.next_range_i32_inclusive(-3, 3);
    out.push_back(cell_or_dummy(world, cx + dx, cy + dy));
  }
  return out;
}

// A draw in 1 to 2^31 - 1 as a fraction of 2^31.
double unit_draw(world::Simulation& world) {
  return static_cast<double>(world.scenario_rng.next_range_i32_inclusive(1, INT32_MAX)) / 2147483648.0;
}

std::vector<FiredBullet> onyx_children(world::Simulation& world, const rules::ruleset::RuleSet& rules,
                                       const Burst& burst, const projectile::ProjectileDetonation& detonation) {
  // Target and source are taken from this looked-up detonation, not from the argument.
  const projectile::ProjectileDetonation current = world.substrate.projectiles.current_detonation(detonation);
  const std::uint64_t source_object = current.source_id;
  std::optional<intern::InternedId> source_house;
  // If the source is gone its house stays empty, but its id is still used for the candidates and
  // for the children.
  if (const game_entity::GameEntity* source = world.entities().get(source_object)) source_house = source->owner;
  const auto& ext = burst.type->onyx_ext;
  const bool splits = ext.splits;
  const ProjectileCoord position = burst.projectile->position;
  // An explicit around_target setting wins. When it is unset, splitting bursts centre on the
  // target and spread bursts on the projectile.
  const ProjectileCoord point =
      ext.around_target.value_or(splits) ? around_point(world, rules, current.target, position) : position;
  // A spread burst is limited by its cells: a cluster of 20 over nine cells emits nine children. A
  // splitting burst keeps the full cluster, because its candidate list is filled to at least that
  // size and loses at most one entry per child. A negative cluster counts as zero.
  const std::int32_t cluster = burst.type->cluster;
  std::vector<ProjectileTarget> candidates =
      splits
          ? split_candidates(world, rules, burst, point, source_house, source_object, cluster)
          : spread_cells(world, std::bit_cast<double>(ext.airburst_spread.bits()), cell_of(point.x), cell_of(point.y));
  // A cluster larger than the cells in the spread emits one child per cell.
  const std::int32_t count =
      splits ? std::max(cluster, 0) : std::min<std::int64_t>(std::max(cluster, 0), candidates.size());
  const double accuracy = std::bit_cast<double>(ext.retarget_accuracy.bits());
  const projectile::ProjectilePayload payload = child_payload(world, rules, burst);
  std::vector<FiredBullet> out;
  for (std::int32_t i = 0; i < count; ++i) {
    ProjectileTarget target = NoTarget{};
    if (!splits) {
      target = candidates[static_cast<std::size_t>(i)];
    } else {
      const bool none = std::holds_alternative<NoTarget>(current.target);
      // unit_draw lies strictly between 0 and 1, so an accuracy of 1 always keeps the original
      // target and an accuracy of 0 never does. When there is no target the test stops early and
      // spends no draw.
      if (!none && accuracy >= unit_draw(world)) {
        target = current.target;
      } else if (!candidates.empty()) {
        const auto last = static_cast<std::int32_t>(candidates.size()) - 1;
        std::int32_t k = world.scenario_rng.next_range_i32_inclusive(0, last);
        const auto is_source = [&](std::int32_t at) {
          const auto* e = std::get_if<EntityTarget>(&candidates[static_cast<std::size_t>(at)]);
          return e != nullptr && e->id == source_object;
        };
        // A pick of the source itself is drawn again about half the time. The second pick is
        // final, even if it is the source once more. The extra draws happen only in this case.
        if (is_source(k) && unit_draw(world) > 0.5) k = world.scenario_rng.next_range_i32_inclusive(0, last);
        target = candidates[static_cast<std::size_t>(k)];
        // The chosen entry is overwritten by the last one and the list shortened, so no entry is
        // picked twice. This also reorders the list, which affects what later indexes select.
        candidates[static_cast<std::size_t>(k)] = candidates.back();
        candidates.pop_back();
      }
    }
    // Skipped before the id and velocity are taken, so a child without a target uses up neither.
    if (std::holds_alternative<NoTarget>(target)) continue;
    const std::uint32_t native_id = next_native_id(world);
    const auto velocity = projectile::launch::onyx_airburst_launch_velocity(burst.weapon->speed, world.scenario_rng);
    // Children start from the burst point, which can be the target's position, whereas retail
    // children start where the projectile is.
    if (auto child =
            FiredBullet::launched(world, rules, target, payload, point, velocity, native_id, burst.weapon->speed)) {
      child->source_id = source_object;
      out.push_back(*child);
    }
  }
  return out;
}

}  // namespace

bool armed(const rules::projectile_type::ProjectileType& type) { return type.airburst || type.onyx_ext.splits; }

std::vector<FiredBullet> children(world::Simulation& world, const rules::ruleset::RuleSet& rules,
                                  const projectile::ProjectileDetonation& detonation) {
  Burst burst;
  burst.projectile = world.substrate.projectiles.get(detonation.id);
  if (burst.projectile == nullptr) return {};
  const auto& named = burst.projectile->payload.projectile_type;
  // The id is confirmed as issued before its name is asked for; an unknown one ends the burst
  // quietly, like the other failed lookups here.
  if (!named || !world.interner.issued(*named)) return {};
  burst.type = rules.projectile(world.interner.name(*named));
  if (burst.type == nullptr) return {};
  const bool bursts = rules.onyx_plays ? armed(*burst.type) : burst.type->airburst;
  if (!bursts || !burst.type->airburst_weapon) return {};
  burst.weapon = rules.weapon(*burst.type->airburst_weapon);
  if (burst.weapon == nullptr || !burst.weapon->projectile || !burst.weapon->warhead) return {};
  burst.child_type = rules.projectile(*burst.weapon->projectile);
  burst.warhead = rules.warhead(*burst.weapon->warhead);
  if (burst.child_type == nullptr || burst.warhead == nullptr) return {};
  // Tested before either builder runs, so a missing cursor stops the program even for a burst that
  // would produce no child, such as one with a cluster of zero.
  if (!world.native_unique_ids) {
    util::invariant_failed("runtime constructor requires the admitted Scenario native-ID cursor");
  }
  return rules.onyx_plays ? onyx_children(world, rules, burst, detonation) : retail_children(world, rules, burst);
}

void emit(world::Simulation& world, const rules::ruleset::RuleSet& rules,
          const projectile::ProjectileDetonation& detonation) {
  // The whole list is built before the first child is admitted, so admission cannot affect the
  // draws or the projectile the burst is read from.
  for (const FiredBullet& child : children(world, rules, detonation)) {
    projectile_delivery::admit_bullet(world, rules, child);
  }
}

}  // namespace sim::combat::airburst

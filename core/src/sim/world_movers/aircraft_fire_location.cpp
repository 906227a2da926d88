/*
 * Chooses cells for aircraft: one to fire from on rings around a target, or a free one at or near
 * an attack target. The fire search walks inward from the weapon range and the attack search
 * outward from the centre; both filter candidates through the playfield test and then
 * aircraft_cell_free_for_landing. That test gathers the cells other objects hold or head for on
 * first need, and the caller's optional carries them through the rest of the search. Both searches
 * draw from the caller's random generator, so changing when a ring draws changes every later draw.
 */
#include "sim/world_movers/aircraft_fire_location.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <variant>

#include "map/resolved_terrain/native_cell_query.h"
#include "rules/foundation.h"
#include "sim/game_entity/game_entity.h"
#include "sim/game_entity/motion/ground_pose.h"
#include "sim/occupancy/cell_reference.h"
#include "sim/rng/sim_rng.h"
#include "sim/world/simulation.h"
#include "sim/world/world_reads.h"
#include "sim/world_movers/fly_landing.h"
#include "util/native_trig.h"
#include "util/native_x87/sqrt_approx.h"
#include "util/panic.h"
#include "util/wrapping.h"

namespace sim::world::aircraft_fire_location {

namespace {

using game_entity::GameEntity;
using map::entities::EntityCategory;
using map::resolved_terrain::native_cell::NativeCellQuery;

constexpr std::int32_t kLeptonsPerCell = 256;
// The fire location's rings start one cell inside the range and stop at
// this distance.
constexpr std::int32_t kInnermostRing = 256;
// Sixteen steps of 4096 and eight steps of 8192 both add up to 65536, one full turn of a 16-bit
// facing.
constexpr std::int32_t kFireDirections = 16;
constexpr std::uint16_t kFireFacingStep = 4096;
constexpr std::int32_t kAttackDirections = 8;
constexpr std::uint16_t kAttackFacingStep = 8192;
// A ring's draw picks the runner-up from this value up.
constexpr std::int32_t kRunnerUpDraw = 50;
// From this size on a distance takes the three-component form.
constexpr std::int64_t kWideComponent = std::int64_t{1} << 25;

bool cell_less(const CellXy& a, const CellXy& b) { return a < b; }

CellXy cell_xy(std::int32_t x, std::int32_t y) { return map::cell_grid::packed_cell_coord(x, y); }

std::int32_t planar_distance(std::int32_t dx, std::int32_t dy) {
  // The absolute values are taken in 64 bits so that the lowest 32-bit value has one. The third
  // component is zero, so the wide form changes only the way the length is computed, not what is
  // measured.
  if (std::abs(std::int64_t{dx}) >= kWideComponent || std::abs(std::int64_t{dy}) >= kWideComponent) {
    return util::native_x87::sqrt_approx_length(std::array<std::int32_t, 3>{dx, dy, 0});
  }
  return util::native_x87::sqrt_approx_length(std::array<std::int32_t, 2>{dx, dy});
}

// Callers must have made sure the aircraft's type resolves; the fire search does so before its
// first ring. A missing type panics here.
const rules::object_type::ObjectType& resolved_type(const Simulation& world, const rules::ruleset::RuleSet& rules,
                                                    const GameEntity& aircraft) {
  const auto* type = world_reads::object_type_of(world, rules, aircraft);
  if (type == nullptr) util::invariant_failed("an aircraft asking for a landing cell has a type");
  return *type;
}

bool in_playfield(const Simulation& world, std::int32_t x, std::int32_t y) {
  return occupancy::cell_is_in_playfield_height_aware(x, y, world.playfield_bounds, world.resolved_terrain_grid());
}

// The object of the cell's occupancy nearest to the cell's corner offset
// (0, 0); structures measure from their foundation centre.
std::optional<std::uint64_t> nearest_cell_object(const Simulation& world, const rules::ruleset::RuleSet& rules,
                                                 CellXy cell) {
  // A negative coordinate would turn into a large unsigned one in the lookup below, -1 into 65535,
  // and name a different cell.
  if (cell.first < 0 || cell.second < 0) return std::nullopt;
  const auto* occupants =
      world.substrate.occupancy.get(static_cast<std::uint16_t>(cell.first), static_cast<std::uint16_t>(cell.second));
  if (occupants == nullptr) return std::nullopt;
  std::vector<occupancy::SpotCandidate> candidates;
  for (const auto& occupant : occupants->occupants()) {
    const GameEntity* e = world.substrate.store.get(occupant.entity_id);
    if (e == nullptr) continue;
    const auto xy = movement::ground_pose::position_world_xy(e->position);
    occupancy::SpotCandidate candidate{e->stable_id, xy.x, xy.y, std::nullopt};
    if (e->category == EntityCategory::Structure) {
      // A structure whose type does not resolve stays a candidate but is measured from its
      // position instead of its foundation centre.
      if (const auto* type = world_reads::object_type_of(world, rules, *e)) {
        candidate.structure_size = rules::foundation::dimensions(type->projected.foundation);
      }
    }
    candidates.push_back(candidate);
  }
  return occupancy::nearest_eligible_in_order(0, 0, candidates);
}

bool type_is_spawned(const Simulation& world, const rules::ruleset::RuleSet& rules, const GameEntity& object) {
  const auto* type = world_reads::object_type_of(world, rules, object);
  return type != nullptr && type->building_services.spawned;
}

// Collects from the whole store the cells objects stand on and the cells they are heading for.
// Destinations that are objects claim nothing here. With include_self the asking aircraft's own
// cell and destination count as well, provided it is marked; the expected cargo is left out in
// either case.
LandingCellClaims build_claims(const Simulation& world, std::uint64_t aircraft, bool include_self,
                               std::optional<std::uint64_t> expected_cargo) {
  const auto* grid = world.resolved_terrain_grid();
  LandingCellClaims claims;
  std::vector<CellXy> occupied;
  std::vector<CellXy> claimed;
  for (const auto item : world.substrate.store.stored()) {
    const GameEntity& e = item.entity;
    if (expected_cargo && e.stable_id == *expected_cargo) continue;
    if (e.stable_id == aircraft && !include_self) continue;
    // Structures are left out, so a building alone does not make a cell occupied for this test.
    if (!e.lifecycle.cell_marked || e.in_limbo() || e.category == EntityCategory::Structure) continue;
    occupied.push_back(cell_xy(e.position.rx, e.position.ry));
    const auto* nav = e.navigation.nav_com ? std::get_if<NavTargetRef::Cell>(&e.navigation.nav_com->value) : nullptr;
    if (nav == nullptr) continue;
    const CellXy cell = cell_xy(nav->rx, nav->ry);
    // Without a grid a claim is kept as packed coordinates. With one it is kept as the cell's
    // index, and a destination that has no index raises a single flag, so one such claim takes
    // every cell without an index.
    if (grid == nullptr) {
      claimed.push_back(cell);
    } else if (const auto index = grid->native_fixed_cell_index(cell.first, cell.second)) {
      claims.claimed_indices.push_back(*index);
    } else {
      claims.dummy_claimed = true;
    }
  }
  // The landing test searches this list by bisection, which needs it sorted.
  std::ranges::sort(claims.claimed_indices);
  claims.claimed_indices.erase(std::ranges::unique(claims.claimed_indices).begin(), claims.claimed_indices.end());
  claims.occupied = CellSet(std::move(occupied));
  claims.claimed_cells = CellSet(std::move(claimed));
  return claims;
}

// The best candidate of a ring and the one it replaced.
struct RingChoice {
  std::optional<CellXy> best;
  std::int32_t best_distance = 0;
  std::optional<CellXy> runner_up;

  // The runner-up is the best that was displaced, not the second nearest. Distances 500, 300, 400
  // leave 300 as best and 500 as runner-up, because 400 is refused; if the nearest comes first
  // there is no runner-up. An equal distance keeps the earlier cell.
  void offer(CellXy cell, std::int32_t distance) {
    if (best && distance >= best_distance) return;
    runner_up = best;
    best = cell;
    best_distance = distance;
  }
};

// The box of packed cells the playfield test can accept: x + y and x - y
// inside the diamond's sums, its base lifted by any cell level (-128 to 127)
// and a slope step. Empty without bounds. None when a sum of the bounds
// leaves the 32-bit range for some level: its comparisons then wrap and no
// box is assumed.
struct CellBox {
  // The defaults make an empty box, which ends the fire search at once. No box at all is a
  // different answer: the search then tests the cells of each ring without skipping.
  std::int32_t x0 = 0;
  std::int32_t x1 = -1;
  std::int32_t y0 = 0;
  std::int32_t y1 = -1;
  bool empty() const { return x0 > x1 || y0 > y1; }
};

// Rounds down where plain division would round toward zero: -3 gives -2 rather than -1, and 7
// gives 3.
std::int64_t floor_half(std::int64_t v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); }

std::optional<CellBox> playfield_cell_box(const Simulation& world) {
  if (!world.playfield_bounds) return CellBox{};
  const auto& b = *world.playfield_bounds;
  const auto fits = [](std::int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; };
  // With base 10, off_100 and off_fc 0, off_108 20 and off_104 30, s runs from -118 to 180 and d
  // from -10 to 50. The box is then x from -64 to 116 and y from -84 to 96, wider than the diamond
  // itself, so in_playfield still has to decide about cells inside it.
  const std::int64_t base_low = std::int64_t{b.base} - 128;
  const std::int64_t base_high = std::int64_t{b.base} + 128;
  const std::int64_t s_low = base_low + 2 * std::int64_t{b.off_100};
  const std::int64_t s_high = base_high + 2 * (std::int64_t{b.off_100} + b.off_108) + 2;
  const std::int64_t d_low = 2 * std::int64_t{b.off_fc} - b.base;
  const std::int64_t d_high = 2 * (std::int64_t{b.off_fc} + b.off_104) - b.base;
  for (const std::int64_t v : {base_low, base_high, s_low, base_high + 2 * std::int64_t{b.off_100},
                               base_low + 2 * (std::int64_t{b.off_100} + b.off_108) + 2, s_high, d_low, d_high}) {
    if (!fits(v)) return std::nullopt;
  }
  // s in (s_low, s_high] and d in (d_low, d_high) put x = (s + d) / 2 and
  // y = (s - d) / 2 inside these limits (a cell wider, clamped to 16 bits).
  const auto clamp16 = [](std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT16_MIN, INT16_MAX));
  };
  return CellBox{.x0 = clamp16(floor_half(s_low + d_low)),
                 .x1 = clamp16(floor_half(s_high + d_high) + 1),
                 .y0 = clamp16(floor_half(s_low - d_high)),
                 .y1 = clamp16(floor_half(s_high - d_low) + 1)};
}

// Cells a wrapped 16-bit coordinate must move, either way round, to enter
// [lo, hi]; 0 inside.
std::int64_t wrapped_gap(std::int32_t w, std::int32_t lo, std::int32_t hi) {
  if (lo <= w && w <= hi) return 0;
  // The remainder of a negative number is negative, so 65536 is added before the second remainder.
  // With w 32767, lo -32760 and hi 0 the gap is 9, reached by wrapping past the top; with w 10, lo
  // 20 and hi 30 it is 10.
  const auto around = [](std::int64_t v) { return ((v % 65536) + 65536) % 65536; };
  return std::min(around(std::int64_t{lo} - w), around(std::int64_t{w} - hi));
}

// Each fire direction's step entries bounded from above: |entry| <
// speed / 2^kSpeedShift, read from one step of 2^kSpeedShift leptons from
// the origin (a single truncation).
constexpr int kSpeedShift = 30;

// One bound per axis, scaled so that 2^30 stands for a lepton of movement per lepton of ring
// distance.
struct DirectionSpeed {
  std::int64_t x = 0;
  std::int64_t y = 0;
};

std::array<DirectionSpeed, kFireDirections> fire_direction_speeds() {
  std::array<DirectionSpeed, kFireDirections> speeds{};
  for (std::int32_t i = 0; i < kFireDirections; ++i) {
    const auto q = util::native_trig::facing_step_world_xy({0, 0}, static_cast<std::uint16_t>(i * kFireFacingStep),
                                                           std::int32_t{1} << kSpeedShift);
    // The added 1 makes up for the truncated step and keeps the value above zero, as
    // distance_off_box divides by it.
    speeds[static_cast<std::size_t>(i)] = {std::abs(std::int64_t{q[0]}) + 1, std::abs(std::int64_t{q[1]}) + 1};
  }
  return speeds;
}

// How far the ring distance may shrink with the cell of a point, now
// `gap` cells off the box on one axis, staying off it: a point moves less
// than |change| x |entry| + 1 leptons and its cell less than a 256th of
// that plus 1, so it stays off while that is at most 256 (gap - 1).
std::int64_t distance_off_box(std::int64_t gap, std::int64_t speed) {
  // A gap of 5 cells at speed 2^30 allows 4 x 256 - 1 = 1023 leptons, and at half that speed 2046.
  // The 1 taken off covers the truncation of the point. Gaps stay below 65536, so the product fits
  // in 64 bits.
  if (gap <= 1) return 0;
  return ((gap - 1) * kLeptonsPerCell - 1) * (std::int64_t{1} << kSpeedShift) / speed;
}

// The filter needs campaign discovery in use, a mode other than 1 and 2, and an aircraft that is
// not mission-only.
bool discovery_filter_on(const Simulation& world, const GameEntity& aircraft,
                         const AircraftFireLocationServices& services) {
  if (!services.uses_campaign_discovery()) return false;
  const std::int32_t mode = services.discovery_mode(world);
  return mode != 1 && mode != 2 && !aircraft.is_mission_only();
}

}  // namespace

// Stores the cells as a bitmap over their bounding box when that box is small enough, and as a
// sorted list otherwise, so a few far-apart cells do not cost a huge bitmap. Duplicates vanish in
// both forms, and an empty input ends as an empty sorted list.
CellSet::CellSet(std::vector<CellXy> cells) {
  if (!cells.empty()) {
    std::int32_t min_x = cells.front().first;
    std::int32_t max_x = min_x;
    std::int32_t min_y = cells.front().second;
    std::int32_t max_y = min_y;
    for (const auto& [x, y] : cells) {
      min_x = std::min<std::int32_t>(min_x, x);
      max_x = std::max<std::int32_t>(max_x, x);
      min_y = std::min<std::int32_t>(min_y, y);
      max_y = std::max<std::int32_t>(max_y, y);
    }
    const auto width = static_cast<std::uint64_t>(std::int64_t{max_x} - min_x + 1);
    const auto height = static_cast<std::uint64_t>(std::int64_t{max_y} - min_y + 1);
    if (width * height <= kDenseCellLimit) {
      dense_ = true;
      min_x_ = min_x;
      min_y_ = min_y;
      width_ = width;
      height_ = height;
      // The word count is rounded up: a box of 10 by 10 has 100 bits and takes 2 words. Bits run
      // row by row, so with the corner at (3, 5) and width 10 the cell (4, 7) is bit 21.
      bits_.assign((width * height + 63) / 64, 0);
      for (const auto& [x, y] : cells) {
        const std::uint64_t bit = static_cast<std::uint64_t>(y - min_y) * width + static_cast<std::uint64_t>(x - min_x);
        bits_[bit / 64] |= std::uint64_t{1} << (bit % 64);
      }
      return;
    }
  }
  std::ranges::sort(cells, cell_less);
  cells.erase(std::ranges::unique(cells).begin(), cells.end());
  sorted_ = std::move(cells);
}

bool CellSet::contains(std::int32_t x, std::int32_t y) const {
  if (!dense_) {
    // Wider coordinates are refused before the narrowing below, which would otherwise wrap them
    // onto some other cell in the list.
    if (x < INT16_MIN || x > INT16_MAX || y < INT16_MIN || y > INT16_MAX) return false;
    return std::ranges::binary_search(sorted_, CellXy{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)},
                                      cell_less);
  }
  const std::int64_t dx = std::int64_t{x} - min_x_;
  const std::int64_t dy = std::int64_t{y} - min_y_;
  // The width has to be checked on its own: an x past the row's end would otherwise read a bit of
  // the next row.
  if (dx < 0 || dy < 0 || static_cast<std::uint64_t>(dx) >= width_ || static_cast<std::uint64_t>(dy) >= height_) {
    return false;
  }
  const std::uint64_t bit = static_cast<std::uint64_t>(dy) * width_ + static_cast<std::uint64_t>(dx);
  return (bits_[bit / 64] >> (bit % 64) & 1) != 0;
}

// Orders real cells by index and puts the dummy last, with two dummies equivalent. Sorting and
// searching the claims must both use this order.
bool identity_less(NativeCellIdentity a, NativeCellIdentity b) {
  if (a.is_dummy() != b.is_dummy()) return b.is_dummy();
  return a.real_index().value_or(0) < b.real_index().value_or(0);
}

// Relies on the list being sorted by identity_less, as aircraft_nav_claims leaves it; the object
// list below likewise has to be in ascending order.
bool AircraftNavClaims::claims_cell(NativeCellIdentity cell) const {
  return std::ranges::binary_search(cells, cell, identity_less);
}

bool AircraftNavClaims::claims_object(std::uint64_t id) const { return std::ranges::binary_search(objects, id); }

// The division rounds toward zero, so 700 leptons is cell 2, -300 is cell -1, and -100 is cell 0.
CellXy cell_of_leptons(std::int32_t x, std::int32_t y) { return cell_xy(x / kLeptonsPerCell, y / kLeptonsPerCell); }

// Answers the coordinate carried by the cell the grid finds, which can differ from the one asked
// for; without a grid the input comes back unchanged.
CellXy canonical_cell(const Simulation& world, CellXy cell) {
  const auto* grid = world.resolved_terrain_grid();
  if (grid == nullptr) return cell;
  const NativeCellQuery query = NativeCellQuery::canonical(*grid);
  return query.coord(query.lookup(cell.first, cell.second));
}

std::optional<DriveCoord> fire_location_center(const Simulation& world, const rules::ruleset::RuleSet& rules,
                                               const NavTargetRef& target) {
  const auto* grid = world.resolved_terrain_grid();
  if (const auto* cell = std::get_if<NavTargetRef::Cell>(&target.value)) {
    if (grid == nullptr) return movement::foot_coordinate::target_cell_coord(cell->rx, cell->ry, nullptr);
    const NativeCellQuery query = NativeCellQuery::canonical(*grid);
    return movement::foot_coordinate::target_cell_coord(cell->rx, cell->ry, &query);
  }
  const GameEntity* e = world.substrate.store.get(std::get<NavTargetRef::Object>(target.value).id);
  if (e == nullptr) return std::nullopt;
  movement::ground_pose::PoseFacts facts{e->position, e->on_bridge.value, e->category};
  // The foundation size feeds the coordinate calculation for structures. If the type does not
  // resolve, the coordinates are computed without it.
  if (e->category == EntityCategory::Structure) {
    if (const auto* type = world_reads::object_type_of(world, rules, *e)) {
      const auto [width, height] = rules::foundation::dimensions(type->projected.foundation);
      facts.foundation_width = static_cast<std::uint8_t>(width);
      facts.foundation_height = static_cast<std::uint8_t>(height);
    }
  }
  const auto at = movement::ground_pose::object_get_coords(facts, grid);
  return DriveCoord{at.x, at.y, at.z};
}

// Walks rings from one cell inside the weapon range down and ends at the first ring with a usable
// cell. A range of 1536 tries 1280, 1024, 768 and 512; a range of 512 tries none, since a ring
// must be wider than 256. A strafing aircraft gets the target itself, without a draw.
std::optional<NavTargetRef> aircraft_find_fire_location(const Simulation& world, const rules::ruleset::RuleSet& rules,
                                                        std::uint64_t aircraft,
                                                        const std::optional<NavTargetRef>& target, rng::SimRng& rng,
                                                        AircraftFireLocationServices& services) {
  if (!target) return std::nullopt;
  const GameEntity* e = world.substrate.store.get(aircraft);
  if (e == nullptr || world_reads::object_type_of(world, rules, *e) == nullptr) return std::nullopt;
  if (services.aircraft_strafes(world, aircraft, e->veterancy_rank_value())) return target;

  const std::int32_t range = services.weapon_range(world, aircraft, 0);
  const auto centre = fire_location_center(world, rules, *target);
  if (!centre) return std::nullopt;

  const DriveCoord own = movement::foot_coordinate::current_coordinate(*e);
  // Ring points are ranked by their distance to this reference. It is the aircraft's own position,
  // unless the target is a non-structure with a NavCom: then it is where the target is heading,
  // which favours cells on that side.
  std::array<std::int32_t, 2> reference{own.x, own.y};
  if (const auto* object = std::get_if<NavTargetRef::Object>(&target->value)) {
    const GameEntity* t = world.substrate.store.get(object->id);
    if (t != nullptr && t->category != EntityCategory::Structure && t->navigation.nav_com) {
      const auto heading = fire_location_center(world, rules, *t->navigation.nav_com);
      if (heading && *heading != DriveCoord{}) reference = {heading->x, heading->y};
    }
  }

  const bool discovery = discovery_filter_on(world, *e, services);
  std::optional<LandingCellClaims> claims;
  // Rings so wide that a point leaves the 32-bit lepton range name no cell;
  // the search starts at the first ring inside it.
  std::int64_t d = std::int64_t{range} - kLeptonsPerCell;
  const std::int64_t widest =
      std::int64_t{INT32_MAX} - std::max(std::abs(std::int64_t{centre->x}), std::abs(std::int64_t{centre->y}));
  // Whole cells are taken off, rounded up, so the rings keep their spacing: an excess of 300
  // leptons takes off 512. Afterwards the distance also fits the 32-bit cast in the loop.
  if (d > widest) d -= (d - widest + kLeptonsPerCell - 1) / kLeptonsPerCell * kLeptonsPerCell;
  // Rings whose cells all lie off the playfield's box (their packed cells
  // wrapped or not) offer no candidate and draw nothing: after such a ring
  // the search skips the rings no point can bring back onto the box, so a
  // huge range costs the rings that cross the box rather than its length.
  const std::optional<CellBox> box = playfield_cell_box(world);
  if (box && box->empty()) return std::nullopt;
  // Computed once for the whole run, as it depends on constants alone.
  static const std::array<DirectionSpeed, kFireDirections> speeds = fire_direction_speeds();
  for (; d > kInnermostRing; d -= kLeptonsPerCell) {
    RingChoice ring;
    std::int64_t skippable = INT64_MAX;
    for (std::int32_t i = 0; i < kFireDirections; ++i) {
      const auto q = util::native_trig::facing_step_world_xy(
          {centre->x, centre->y}, static_cast<std::uint16_t>(i * kFireFacingStep), static_cast<std::int32_t>(d));
      const CellXy cell = cell_of_leptons(q[0], q[1]);
      if (box) {
        const std::int64_t gap_x = wrapped_gap(cell.first, box->x0, box->x1);
        const std::int64_t gap_y = wrapped_gap(cell.second, box->y0, box->y1);
        const DirectionSpeed& speed = speeds[static_cast<std::size_t>(i)];
        // A point misses the box as long as one axis stays off it, hence the larger of the two
        // distances. The ring can be skipped only while all its points miss, hence the smallest
        // over the directions; a point inside the box brings it to 0.
        skippable = std::min(skippable, std::max(distance_off_box(gap_x, speed.x), distance_off_box(gap_y, speed.y)));
        if (gap_x != 0 || gap_y != 0) continue;
      }
      // This has to come before the landing test, which answers true for cells outside the
      // playfield.
      if (!in_playfield(world, cell.first, cell.second)) continue;
      if (discovery && !services.player_sees_cell(world, cell.first, cell.second)) continue;
      if (!aircraft_cell_free_for_landing(world, rules, aircraft, cell.first, cell.second, true, claims)) continue;
      ring.offer(cell,
                 planar_distance(util::wrapping::sub(q[0], reference[0]), util::wrapping::sub(q[1], reference[1])));
    }
    if (!ring.best) {
      // Rounded down to whole cells, and the loop's own step follows. A skippable distance of 1023
      // takes off 768 here and 256 there, so the next ring tried is 1024 further in, the first one
      // not proved to miss. The cap at d keeps the distance from going negative.
      if (box) d -= std::min(skippable, d) / kLeptonsPerCell * kLeptonsPerCell;
      continue;
    }
    // The draw is made even when there is no runner-up, so a search that finds a ring consumes
    // exactly one number. Values 0 to 49 take the best cell, 50 to 99 the runner-up if there is
    // one.
    const std::int32_t draw = rng.next_range_i32_inclusive(0, 99);
    const CellXy chosen = canonical_cell(world, ring.runner_up && draw >= kRunnerUpDraw ? *ring.runner_up : *ring.best);
    return NavTargetRef::cell(static_cast<std::uint16_t>(chosen.first), static_cast<std::uint16_t>(chosen.second));
  }
  return std::nullopt;
}

// Cells outside the playfield count as free, so callers that care must test that themselves. The
// claims are built once and then reused as they are: one optional may serve only calls with the
// same aircraft and the same include_self, with no change to the world in between.
bool aircraft_cell_free_for_landing(const Simulation& world, const rules::ruleset::RuleSet& rules,
                                    std::uint64_t aircraft, std::int32_t x, std::int32_t y, bool include_self,
                                    std::optional<LandingCellClaims>& claims) {
  if (!in_playfield(world, x, y)) return true;
  const GameEntity* e = world.substrate.store.get(aircraft);
  if (e == nullptr) util::invariant_failed("an aircraft asking for a landing cell is stored");
  const auto& type = resolved_type(world, rules, *e);

  // A spawned aircraft may share a cell whose nearest object has a spawn manager or is itself of a
  // spawned type; the claims are not consulted then.
  if (type.building_services.spawned) {
    const auto nearest = nearest_cell_object(world, rules, canonical_cell(world, cell_xy(x, y)));
    const GameEntity* occupant = nearest ? world.substrate.store.get(*nearest) : nullptr;
    if (occupant != nullptr && (occupant->spawn_manager.has_value() || type_is_spawned(world, rules, *occupant))) {
      return true;
    }
  }
  // Airport-bound types get a yes here without a look at other objects or their destinations.
  if (type.movement.airport_bound) return true;

  std::optional<std::uint64_t> expected_cargo;
  // The unit a carryall is heading for is left out of the claims; otherwise its own cell would
  // count as occupied and the carryall could not land on it.
  if (type.movement.carryall && e->navigation.nav_com) {
    if (const auto* object = std::get_if<NavTargetRef::Object>(&e->navigation.nav_com->value)) {
      const GameEntity* cargo = world.substrate.store.get(object->id);
      if (cargo != nullptr && cargo->category == EntityCategory::Unit) expected_cargo = object->id;
    }
  }
  if (!claims) claims = build_claims(world, aircraft, include_self, expected_cargo);

  if (claims->occupied.contains(x, y)) return false;
  const auto* grid = world.resolved_terrain_grid();
  if (grid == nullptr) return !claims->claimed_cells.contains(x, y);
  // Standing objects are compared by coordinate, but destinations by grid cell, so different
  // coordinates that resolve to the same cell conflict. A cell without an index is free only while
  // no destination without an index has been claimed.
  const auto identity = grid->native_cell_identity(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y));
  if (const auto index = identity.real_index()) return !std::ranges::binary_search(claims->claimed_indices, *index);
  return !claims->dummy_claimed;
}

// Looks at other living aircraft outside limbo only and, unlike the landing claims, asks for no
// cell mark and keeps object destinations too. Without a grid each cell destination becomes the
// dummy identity.
AircraftNavClaims aircraft_nav_claims(const Simulation& world, std::uint64_t aircraft) {
  const auto* grid = world.resolved_terrain_grid();
  AircraftNavClaims claims;
  for (const GameEntity& e : world.substrate.store.values_of_category(EntityCategory::Aircraft)) {
    if (e.stable_id == aircraft || !e.is_object_alive() || e.in_limbo() || !e.navigation.nav_com) continue;
    if (const auto* cell = std::get_if<NavTargetRef::Cell>(&e.navigation.nav_com->value)) {
      const auto x = static_cast<std::int16_t>(cell->rx);
      const auto y = static_cast<std::int16_t>(cell->ry);
      claims.cells.push_back(grid != nullptr ? grid->native_cell_identity(x, y) : NativeCellIdentity::dummy());
    } else {
      claims.objects.push_back(std::get<NavTargetRef::Object>(e.navigation.nav_com->value).id);
    }
  }
  std::ranges::sort(claims.cells, identity_less);
  claims.cells.erase(std::ranges::unique(claims.cells).begin(), claims.cells.end());
  std::ranges::sort(claims.objects);
  claims.objects.erase(std::ranges::unique(claims.objects).begin(), claims.objects.end());
  return claims;
}

// None means the aircraft is not stored or has no NavCom. A NavCom that yields no coordinate is a
// broken invariant and panics.
std::optional<CellXy> aircraft_nav_cell(const Simulation& world, std::uint64_t aircraft,
                                        AircraftFireLocationServices& services) {
  const GameEntity* e = world.substrate.store.get(aircraft);
  if (e == nullptr || !e->navigation.nav_com) return std::nullopt;
  const auto* grid = world.resolved_terrain_grid();
  std::optional<NativeCellQuery> query;
  if (grid != nullptr) query = NativeCellQuery::canonical(*grid);
  const auto at = movement::foot_coordinate::nav_target_coordinate(*e->navigation.nav_com, world.substrate.store,
                                                                   query ? &*query : nullptr,
                                                                   services.nav_coordinate_host(), aircraft);
  if (!at) util::invariant_failed("live aircraft NavCom coordinate");
  return cell_of_leptons(at->x, at->y);
}

// The caller must know that the aircraft has a NavCom, or this panics. The claims are gathered
// anew at each call and include the aircraft itself.
bool aircraft_nav_cell_free(const Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t aircraft,
                            AircraftFireLocationServices& services) {
  const auto cell = aircraft_nav_cell(world, aircraft, services);
  if (!cell) util::invariant_failed("Mission_Move asks with a NavCom");
  std::optional<LandingCellClaims> claims;
  return aircraft_cell_free_for_landing(world, rules, aircraft, cell->first, cell->second, true, claims);
}

// Falls back to the target wherever no better cell is found, so none comes back only when none was
// passed in.
std::optional<NavTargetRef> aircraft_find_attack_cell(const Simulation& world, const rules::ruleset::RuleSet& rules,
                                                      std::uint64_t aircraft, const std::optional<NavTargetRef>& target,
                                                      std::uint32_t scenario_init, rng::SimRng& rng,
                                                      AircraftFireLocationServices& services) {
  if (!target) return std::nullopt;
  if (scenario_init != 0 || services.team_moving_outside_playfield(world, aircraft)) return target;
  if (!world.substrate.store.contains(aircraft)) return target;

  const auto* grid = world.resolved_terrain_grid();
  std::optional<AircraftNavClaims> nav_claims;
  if (grid != nullptr) nav_claims = aircraft_nav_claims(world, aircraft);
  const AircraftNavClaims* claimed = nav_claims ? &*nav_claims : nullptr;
  const auto* overlays = services.overlays();

  // Shared by the test of the target itself and the ring search. Both pass include_self as false,
  // which is what lets one gathered set serve them all.
  std::optional<LandingCellClaims> claims;
  if (fly_landing::foot_land_zone_clear(world, rules, overlays, aircraft, *target, claimed)) {
    std::optional<NativeCellQuery> query;
    if (grid != nullptr) query = NativeCellQuery::canonical(*grid);
    const auto at = movement::foot_coordinate::nav_target_coordinate(
        *target, world.substrate.store, query ? &*query : nullptr, services.nav_coordinate_host(), aircraft);
    if (!at) util::invariant_failed("live Find_Attack_Cell target");
    const CellXy cell = cell_of_leptons(at->x, at->y);
    if (aircraft_cell_free_for_landing(world, rules, aircraft, cell.first, cell.second, false, claims)) return target;
  }

  const auto centre = fire_location_center(world, rules, *target);
  if (!centre) util::invariant_failed("live Find_Attack_Cell target");
  const CellXy centre_cell = cell_of_leptons(centre->x, centre->y);
  if (!world.playfield_bounds) {
    // No cell can pass without bounds, yet one number per ring is still drawn, so the generator
    // moves on exactly as after a full search that found nothing.
    for (std::int32_t ring = 0; ring < kAttackRings; ++ring) rng.next_range_i32_inclusive(0, kAttackDirections - 1);
    return target;
  }

  for (std::int32_t ring = 0; ring < kAttackRings; ++ring) {
    // Each ring begins at a random direction and then goes once around. A hit on the third ring
    // has used three draws.
    const std::int32_t start = rng.next_range_i32_inclusive(0, kAttackDirections - 1);
    CellXy previous{0, 0};
    for (std::int32_t j = 0; j < kAttackDirections; ++j) {
      // The product wraps at 16 bits, which closes the circle: start 6 and j 3 give 9 x 8192 =
      // 73728, which becomes 8192, direction 1.
      const auto facing = static_cast<std::uint16_t>(static_cast<std::uint32_t>(start + j) * kAttackFacingStep);
      // Origin and distance are in cells here, not in leptons as in the fire search.
      const auto stepped =
          util::native_trig::facing_step_world_xy({centre_cell.first, centre_cell.second}, facing, ring);
      const CellXy cell = cell_xy(stepped[0], stepped[1]);
      if (!in_playfield(world, cell.first, cell.second)) continue;
      // On short rings neighbouring directions land on the same cell. Ring 0 yields the centre
      // cell eight times, and this spares the repeated tests.
      if (cell == previous) continue;
      previous = cell;
      const CellXy canonical = canonical_cell(world, cell);
      const auto candidate =
          NavTargetRef::cell(static_cast<std::uint16_t>(canonical.first), static_cast<std::uint16_t>(canonical.second));
      // The land zone is tested on the canonical cell that would be returned, while the landing
      // test gets the stepped coordinate.
      if (fly_landing::foot_land_zone_clear(world, rules, overlays, aircraft, candidate, claimed) &&
          aircraft_cell_free_for_landing(world, rules, aircraft, cell.first, cell.second, false, claims)) {
        return candidate;
      }
    }
  }
  // With all rings exhausted the target is returned although it failed the tests above.
  return target;
}

}  // namespace sim::world::aircraft_fire_location

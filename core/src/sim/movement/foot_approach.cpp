/*
 * Decides which cell a mover should head for to attack its target, reading the world through the
 * view. The planner gathers range, mission and NavCom facts and keeps the course where those
 * suffice. Otherwise it searches rings round the target, from the approach distance inward, for a
 * cell that passes the reach, playfield, passability and zone cost tests, and falls back to a
 * passable cell near the last candidate. The no-op check reuses the same facts. An empty plan
 * means no answer for that mover, which is not the same as a plan to keep course.
 */
#include "sim/movement/foot_approach.h"

#include <algorithm>
#include <cstdlib>

#include "sim/game_entity/combat/range_geometry.h"
#include "sim/movement/foot_approach/approach_cells.h"
#include "sim/movement/foot_approach/approach_head.h"
#include "util/direction.h"
#include "util/direction_tables/native_angle.h"
#include "util/native_trig.h"
#include "util/native_x87/sqrt_approx.h"

namespace sim::movement::foot_approach {

namespace {

// Division truncates toward zero, so leptons -255 to 255 all fall in cell 0.
std::int32_t cell_of(std::int32_t lepton) { return lepton / 256; }

std::optional<std::uint64_t> object_target(const TargetKind& target) {
  if (const auto* e = std::get_if<EntityTarget>(&target)) return e->id;
  return std::nullopt;
}

NavTargetRef as_reference(const TargetKind& target) {
  if (const auto* e = std::get_if<EntityTarget>(&target)) return NavTargetRef::object(e->id);
  const auto& c = std::get<CellTarget>(target);
  return NavTargetRef::cell(c.x, c.y);
}

// Cells are kept as signed 16-bit pairs, so larger coordinates are narrowed here.
CellXy cell_xy(std::int32_t x, std::int32_t y) { return {static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)}; }

std::int32_t chebyshev(CellXy a, CellXy b) {
  return std::max(std::abs(a.first - b.first), std::abs(a.second - b.second));
}

// Range with the 512/128 adjustment, and whether the mover can fire from
// where it stands; none when a cell target's answer is undecidable.
struct RangeFacts {
  std::int32_t range = 0;
  bool in_range = false;
};

// Without a weapon the range still counts but `in_range` stays false. The adjustment makes a range
// of 512 into 384, while 511 stays 511.
std::optional<RangeFacts> range_facts(const ApproachView& view, const ApproachObject& m, const WeaponChoice& choice) {
  RangeFacts f;
  f.range = view.weapon_range(m.id, choice.index);
  if (f.range >= 512) f.range -= 128;
  if (!choice.weapon) return f;
  if (const auto target = object_target(*m.attack_target)) {
    f.in_range = view.can_fire_at_object(m.id, *target, choice);
  } else {
    const std::uint8_t answer = view.cell_target_in_range(m.id, std::get<CellTarget>(*m.attack_target), choice);
    // An answer of 2 is neither yes nor no, so the caller must not take it for out of range.
    if (answer == 2) return std::nullopt;
    f.in_range = answer == 1;
  }
  return f;
}

// Whether the mission lets the mover approach.
bool mission_allows(const ApproachView& view, const ApproachObject& m, const ApproachType& type, bool in_range) {
  // A mover already in range passes under any mission, including the sticky one refused below.
  if (in_range) return true;
  const std::optional<std::uint8_t> mission = m.current_mission();
  const bool passive = view.rules().onyx_form && m.passive_scan != 0;
  const bool self_approach =
      type.can_approach_target && !m.drain && !m.bunker_occupied && !passive && !m.inside_open_topped;
  // Comes before the self-approach test, so a type that may approach on its own is still held by
  // this mission.
  if (mission == kMissionSticky) return false;
  if (mission == kMissionAttack || self_approach) return true;
  const bool human = owner_counts_as_human(view, m.owner);
  // Outside the attack mission and self-approach, a human-owned mover may approach only on area
  // guard and another owner's only on hunt.
  return (human && mission == kMissionAreaGuard) || (!human && mission == kMissionHunt);
}

// Whether the NavCom is to be cleared: the target has moved further from it
// than the reset multiplier's ranges. None when a centre fails.
std::optional<bool> nav_com_reset(const ApproachView& view, const ApproachObject& m, const ApproachType& type,
                                  const RangeFacts& range) {
  if (!m.nav_com || range.in_range || !type.can_recalc_approach_target) return false;
  const util::Result<DriveCoord> target = approach_nav_center(view, as_reference(*m.attack_target));
  if (!target) return std::nullopt;
  const util::Result<DriveCoord> nav = approach_nav_center(view, *m.nav_com);
  if (!nav) return std::nullopt;
  const std::int32_t distance =
      util::native_x87::distance_3d_leptons({target->x, target->y, target->z}, {nav->x, nav->y, nav->z});
  // The product is taken in 64 bits so that a large multiplier cannot overflow. With multiplier 2
  // and range 1280, the limit is 2560 leptons and a distance of 2561 is the first to reset.
  const std::int64_t limit =
      static_cast<std::int64_t>(view.rules().approach_target_reset_multiplier) * static_cast<std::int64_t>(range.range);
  return limit < distance;
}

// The approach distance from the adjusted range.
std::int32_t approach_distance(const ApproachView& view, const ApproachObject& m, std::int32_t range) {
  // For a non-infantry mover with range 1280 against a 3 by 2 structure, 64 * 5 is added to give
  // 1600, and taking off 180 leaves 1420.
  std::int64_t d = range;
  if (const auto target = object_target(*m.attack_target)) {
    if (const std::optional<ApproachObject> o = view.object(*target); o && o->category == EntityCategory::Structure) {
      if (const std::optional<ApproachType> t = view.type_of(o->type_ref)) {
        d += 64 * (static_cast<std::int64_t>(t->foundation_width) + t->foundation_height);
      }
    }
  }
  const std::int64_t constant = m.is_infantry() ? 281 : 179;
  // "The range was greater" reads the distance so far, structure size included.
  d -= d > constant ? constant + 1 : constant;
  // A small positive distance is raised to one full cell, while zero or less becomes 0, which
  // makes the planner skip the ring search.
  if (d >= 1 && d <= 256) return 256;
  if (d <= 0) return 0;
  return static_cast<std::int32_t>(std::min<std::int64_t>(d, INT32_MAX));
}

// Everything the ring search reads once.
struct Ring {
  // These references point at the planner's locals, so a Ring must not outlive the call that
  // builds it.
  const ApproachView& view;
  const ApproachObject& mover;
  const ApproachType& type;
  const TargetKind& target;
  const WeaponChoice& choice;
  DriveCoord centre;
  std::int32_t base_facing = 0;
  CellXy target_cell;
  bool target_bridge = false;
  CellXy own_cell;
  bool own_on_deck = false;
  std::uint32_t zone = 0;
  bool jumpjet = false;
  // Null when the planner was given no cache; it is handed on to each zone cost estimate.
  pathfinding::zone_hierarchy::ThreatPrecheckMemo* memo = nullptr;
};

// `last` starts as the target's cell and then follows the latest candidate that was in reach but
// refused, so the fallback has a place to search round even if no ring point was in reach.
struct RingResult {
  std::optional<CellXy> found;
  CellXy last;
  bool verdict_four_seen = false;
};

// The pointer refers to the argument itself, so the choice must outlive the test that holds it.
// Null makes the test skip the weapon question.
const WeaponChoice* weapon_of(const WeaponChoice& choice) { return choice.weapon ? &choice : nullptr; }

// One cheap leg is enough: candidate to target, or the mover's own cell to candidate. Each may
// cost at most the straight cell distance plus 8, so a candidate at (10, 10) for a target at (14,
// 12) passes with a cost up to 12. Jumpjets skip the estimate.
util::Result<bool> zone_cost_accepts(const Ring& r, CellXy current) {
  if (r.jumpjet) return true;
  const bool current_bridge = r.view.cell_bridge_bit(current.first, current.second).value_or(false);
  util::Result<std::int32_t> to_target =
      r.view.estimate_zone_cost(r.mover.id, current, current_bridge, r.target_cell, r.target_bridge, r.memo);
  if (!to_target) return std::unexpected(to_target.error());
  if (*to_target <= chebyshev(current, r.target_cell) + 8) return true;
  util::Result<std::int32_t> from_own =
      r.view.estimate_zone_cost(r.mover.id, r.own_cell, r.own_on_deck, current, current_bridge, r.memo);
  if (!from_own) return std::unexpected(from_own.error());
  return *from_own <= chebyshev(r.own_cell, current) + 8;
}

// Within a ring the first accepted candidate in `kAngleSteps` order wins, and an outer ring is
// finished before a nearer one is tried. An error from any test ends the whole search, which the
// planner turns into no answer.
util::Result<RingResult> ring_search(const Ring& r, std::int32_t distance) {
  RingResult out{std::nullopt, r.target_cell, false};
  // One test serves all rings, so a weapon reach it has fetched is reused for later points.
  ApproachTest test(r.view, r.mover.id, r.target, weapon_of(r.choice), std::nullopt);
  const auto pass = [&](CellXy c) {
    const std::uint8_t v =
        approach_cell_passability_with_zone(r.view, r.type.speed_type, r.type.movement_zone, r.zone, c.first, c.second);
    // Verdict 4 refuses the cell but is remembered, because a found answer reports whether it was
    // met on the way.
    if (v == 4) out.verdict_four_seen = true;
    return v <= 1;
  };
  for (std::int32_t d = distance;;) {
    for (const std::int32_t step : kAngleSteps) {
      // Adding 128 and clearing the low byte rounds the facing to the nearest multiple of 256:
      // 0x127F becomes 0x1200 and 0x1280 becomes 0x1300. Unsigned arithmetic lets the sum wrap
      // round the circle.
      const std::uint32_t turned =
          static_cast<std::uint32_t>(r.base_facing) + 128u + static_cast<std::uint32_t>(step) * 256u;
      const auto facing = static_cast<std::uint16_t>(turned & ~0xFFu);
      const util::native_trig::Point p = util::native_trig::facing_step_world_xy({r.centre.x, r.centre.y}, facing, d);
      const CellXy cell = cell_xy(cell_of(p[0]), cell_of(p[1]));
      // The reach test uses a point rebuilt from the cell, not the raw ring point, since the
      // answer is a cell.
      DriveCoord point =
          DriveCoord::cell(static_cast<std::uint16_t>(cell.first), static_cast<std::uint16_t>(cell.second), 0);
      const std::optional<std::int32_t> z = r.view.ground_target_z(point);
      if (!z) return util::fail("no ground height");
      point.z = *z;
      util::Result<bool> accepted = test.accepts(point);
      if (!accepted) return std::unexpected(accepted.error());
      // A point out of reach leaves `last` alone, so the fallback is not drawn toward it.
      if (!*accepted) continue;
      if (!r.view.in_playfield(cell.first, cell.second)) {
        out.last = cell;
        continue;
      }
      std::optional<CellXy> current;
      if (pass(cell)) {
        current = cell;
      } else if (!r.mover.is_infantry()) {
        std::int32_t wx = cell.first;
        std::int32_t wy = cell.second;
        // The offsets add up, so each probe starts from the one before it. The walk stops at the
        // first cell that is both in reach and passable; infantry does not take it.
        for (std::uint8_t i = 0; i < 8 && !current; ++i) {
          const util::direction::CellDelta delta = util::direction::cell_delta_unchecked(i);
          wx += delta[0];
          wy += delta[1];
          const DriveCoord centre{wx * 256 + 128, wy * 256 + 128, 0};
          util::Result<bool> ok = test.accepts(centre);
          if (!ok) return std::unexpected(ok.error());
          // Reach is asked first, so a probe out of reach cannot set the verdict 4 flag.
          if (*ok && pass(cell_xy(wx, wy))) current = cell_xy(wx, wy);
        }
      }
      if (!current) {
        out.last = cell;
        continue;
      }
      util::Result<bool> cost_ok = zone_cost_accepts(r, *current);
      if (!cost_ok) return std::unexpected(cost_ok.error());
      if (*cost_ok) {
        out.found = current;
        return out;
      }
      // This may be a probed cell and not the ring cell, which moves the fallback's starting place
      // with it.
      out.last = *current;
    }
    // Tested after the ring has run, so at least one ring is always tried. A start of 1420 gives
    // rings at 1420, 1164, 908, 652 and 396, then ends.
    if (d <= 460) return out;
    d -= 256;
  }
}

}  // namespace

// The one-off form of the reach test, which asks the view afresh on every call. A point passes by
// weapon reach or by lying less than 308 leptons from the proximity point, height ignored; with
// neither given it is refused.
util::Result<bool> approach_accepts(const ApproachView& view, std::uint64_t mover, const DriveCoord& point,
                                    const TargetKind& target, const WeaponChoice* weapon,
                                    const std::optional<DriveCoord>& proximity) {
  if (!view.object(mover)) return util::fail("Approach actor retired");
  if (!view.has_terrain_grid()) return util::fail("Approach requires map cells");
  if (weapon != nullptr && view.weapon_reaches_from(mover, target, *weapon, point)) return true;
  if (!proximity) return false;
  return util::native_x87::sqrt_approx_length(
             std::array<std::int32_t, 2>{point.x - proximity->x, point.y - proximity->y}) < 308;
}

// Only the `Within` kind measures anything. The minimum range is checked first, so a point too
// close is refused even though it lies within the maximum reach.
bool reach_admits(const WeaponReach& reach, const DriveCoord& point) {
  switch (reach.kind) {
    case WeaponReach::Kind::Nowhere:
      return false;
    case WeaponReach::Kind::Anywhere:
      return true;
    case WeaponReach::Kind::Within:
      break;
  }
  const combat::in_range::Coord from{point.x, point.y, point.z};
  const combat::in_range::Coord at{reach.at[0], reach.at[1], reach.at[2]};
  if (combat::in_range::minimum_range_blocks(reach.minimum_range, from, at)) return false;
  return combat::in_range::direct_reaches(from, at, reach.reach, false);
}

// Gives the answer of `approach_accepts` for many points, fetching the weapon's reach at the first
// one. A test object therefore belongs to one unchanged view of the world.
util::Result<bool> ApproachTest::accepts(const DriveCoord& point) {
  if (!view_.holds_object(mover_)) return util::fail("Approach actor retired");
  if (!view_.has_terrain_grid()) return util::fail("Approach requires map cells");
  if (weapon_ != nullptr) {
    // The outer optional records that the view was asked; an empty inner one means it has no
    // reusable reach, and every point is then asked separately.
    if (!reach_) reach_ = view_.weapon_reach(mover_, target_, *weapon_);
    const bool reaches =
        *reach_ ? reach_admits(**reach_, point) : view_.weapon_reaches_from(mover_, target_, *weapon_, point);
    if (reaches) return true;
  }
  // Reached also when the weapon refused the point, so proximity alone can still accept it.
  if (!proximity_) return false;
  return util::native_x87::sqrt_approx_length(
             std::array<std::int32_t, 2>{point.x - proximity_->x, point.y - proximity_->y}) < 308;
}

// Looks for a passable cell near the last candidate, using the zone the mover itself stands in.
// Failing to establish the mover's type, position or zone is an error, while finding no cell is a
// normal answer.
util::Result<std::pair<std::uint16_t, CellXy>> approach_fallback(const ApproachView& view, const ApproachBounds& bounds,
                                                                 std::uint64_t mover, CellXy last_candidate) {
  const std::optional<ApproachObject> m = view.object(mover);
  if (!m) return util::fail("Approach actor retired");
  const std::optional<ApproachType> type = view.type_of(m->type_ref);
  if (!type) return util::fail("Approach mover type absent");
  const util::Result<DriveCoord> navigation = view.foot_navigation_coordinate(mover);
  if (!navigation) return std::unexpected(navigation.error());
  const bool last_bridge = view.cell_bridge_bit(last_candidate.first, last_candidate.second).value_or(false);
  const util::Result<bool> on_deck = view.should_be_on_bridge(mover, *navigation);
  if (!on_deck) return std::unexpected(on_deck.error());
  if (!view.has_zone_grids()) return util::fail("Approach requires zones");
  const std::optional<std::uint32_t> zone =
      view.zone_id(cell_of(navigation->x), cell_of(navigation->y), type->movement_zone, *on_deck ? 1 : 0);
  if (!zone) return util::fail("Approach source zone absent");
  if (!view.map_size()) return util::fail("Approach requires map dimensions");
  if (const std::optional<CellXy> near = view.nearby_passable_cell(mover, last_candidate, last_bridge, type->speed_type,
                                                                   type->movement_zone, *zone, bounds.a, bounds.b)) {
    return std::pair{kExhaustedFallback, *near};
  }
  // The cell here is only a filler; the decision code tells the caller that none was found.
  return std::pair{kExhaustedNoCell, CellXy{0, 0}};
}

// Every early empty return hands back no decision at all, while an answer always carries its key
// and the NavCom reset flag. The checks run from cheap object facts to the ring search.
std::optional<BatchedApproach> plan_foot_approach_readonly(const ApproachView& view, const PlanMemos& memos,
                                                           const ApproachBounds& bounds,
                                                           const ApproachCandidate& candidate) {
  const std::uint64_t id = candidate.id;
  if (unit_approach_head(view, id)) return std::nullopt;
  const std::optional<ApproachObject> found = view.object(id);
  // Slot and generation must both match, so an id that now belongs to another object than the
  // candidate's is refused.
  if (!found || found->slot != candidate.slot || found->generation != candidate.generation) return std::nullopt;
  const ApproachObject& m = *found;
  // The target is tested first because the lines below dereference it.
  if (!m.attack_target || (m.is_infantry() && m.infantry_deploy_doing) || !m.nav_queue_empty) return std::nullopt;
  const TargetKind& target = *m.attack_target;
  const std::optional<std::uint64_t> target_object = object_target(target);
  if (target_object && m.lift_object == target_object) return std::nullopt;

  const std::optional<ApproachType> type = view.type_of(m.type_ref);
  if (!type || !type->object_type || type->close_range || type->hunter_seeker) return std::nullopt;
  if (m.is_infantry() && type->vehicle_thief) return std::nullopt;
  const auto* target_cell = std::get_if<CellTarget>(&target);
  if (target_cell && view.is_destroyable_cliff(target_cell->x, target_cell->y)) return std::nullopt;
  if (!m.is_foot() || !m.locomotor_kind) return std::nullopt;
  if (target_object && !view.object(*target_object) && !view.terrain_object(*target_object)) return std::nullopt;

  const std::optional<WeaponChoice> choice = foot_target_weapon(view, id, target);
  if (!choice) return std::nullopt;
  if (view.rules().onyx_plays && choice->weapon && view.projectile_flags(*choice->weapon).subject_to_buildings) {
    return std::nullopt;
  }
  // Read here but judged only once a search is needed, so an absent bridge bit does not stop a
  // keep-course answer.
  const std::optional<bool> cell_bridge =
      target_cell ? view.cell_bridge_bit(target_cell->x, target_cell->y) : std::optional<bool>();
  const std::optional<RangeFacts> range = range_facts(view, m, *choice);
  if (!range || !mission_allows(view, m, *type, range->in_range)) return std::nullopt;
  const std::optional<bool> reset = nav_com_reset(view, m, *type, *range);
  if (!reset) return std::nullopt;
  const std::optional<ApproachKey> key = build_approach_key(view, m, *type, target);
  if (!key) return std::nullopt;

  // Starts as keep course, which the two returns below use unchanged; only a search result
  // replaces the decision.
  BatchedApproach answer{*key, kKeepCourse, {0, 0}, *reset, false};
  // A NavCom that needs no reset is left to run its course, unless the flight predicate holds.
  if (!*reset && m.nav_com && !view.flight_predicate(id)) return answer;
  if (range->in_range && m.in_playfield != 0) return answer;

  std::int32_t distance = approach_distance(view, m, range->range);
  const util::Result<DriveCoord> centre = approach_nav_center(view, as_reference(target));
  if (!centre) return std::nullopt;
  // Taken from the target's centre to the mover, because the ring points are stepped out from that
  // same centre.
  const std::int32_t base_facing =
      util::direction_tables::native_angle::facing16_between({centre->x, centre->y}, {m.x, m.y});

  bool target_bridge = false;
  if (target_cell) {
    if (!cell_bridge) return std::nullopt;
    target_bridge = *cell_bridge;
  } else if (const std::optional<ApproachObject> o = view.object(*target_object)) {
    // Structures count as off the bridge, and a target known only as a terrain object leaves the
    // flag false.
    target_bridge = o->category != EntityCategory::Structure && o->on_bridge != 0;
  }
  if (!view.range_coords_resolve(target)) return std::nullopt;
  const CellXy tcell = cell_xy(cell_of(centre->x), cell_of(centre->y));

  // Starts at 524544 leptons and saves walking rings that lie wholly beyond the map.
  if ((distance >> 8) >= 2049) {
    const std::optional<std::pair<std::int32_t, std::int32_t>> size = view.map_size();
    if (!size) return std::nullopt;
    const std::int64_t tx = tcell.first;
    const std::int64_t ty = tcell.second;
    const std::int64_t span =
        std::max(std::abs(tx), std::abs(size->first - tx)) + std::max(std::abs(ty), std::abs(size->second - ty));
    // Keeps the low byte of the distance, so the remaining rings have the same radii as without
    // the clamp. On a 100 by 80 map with the target at (30, 70) the span is 70 + 70, giving 35840
    // plus that byte plus 512.
    const std::int64_t clamp = ((span * 256) | (distance & 0xFF)) + 512;
    distance = static_cast<std::int32_t>(std::min<std::int64_t>(distance, clamp));
  }

  const util::Result<DriveCoord> navigation = view.foot_navigation_coordinate(id);
  if (!navigation) return std::nullopt;
  const CellXy own = cell_xy(cell_of(navigation->x), cell_of(navigation->y));
  const util::Result<bool> on_deck = view.should_be_on_bridge(id, *navigation);
  if (!on_deck) return std::nullopt;
  const std::optional<std::uint32_t> zone = view.zone_id(own.first, own.second, type->movement_zone, m.on_bridge);
  if (!zone) return std::nullopt;
  pathfinding::zone_hierarchy::ThreatPrecheckMemo* memo =
      memos.cache ? memos.cache->get_prepared(memos.revisions, threat_memo_key(view, m, *type)) : nullptr;

  CellXy last = tcell;
  // An approach distance of 0 skips the rings, and the fallback then searches round the target's
  // own cell.
  if (distance >= 205) {
    const Ring ring{view,
                    m,
                    *type,
                    target,
                    *choice,
                    *centre,
                    base_facing,
                    tcell,
                    target_bridge,
                    own,
                    *on_deck,
                    *zone,
                    m.locomotor_kind == kLocomotorJumpjet,
                    memo};
    const util::Result<RingResult> searched = ring_search(ring, distance);
    if (!searched) return std::nullopt;
    if (searched->found) {
      answer.decision = kApproachCell;
      answer.cell = *searched->found;
      answer.verdict_four_seen = searched->verdict_four_seen;
      return answer;
    }
    // Hands the search's last refused candidate to the fallback.
    last = searched->last;
  }
  const util::Result<std::pair<std::uint16_t, CellXy>> fallback = approach_fallback(view, bounds, id, last);
  if (!fallback) return std::nullopt;
  answer.decision = fallback->first;
  answer.cell = fallback->second;
  return answer;
}

// Repeats the planner's early checks without searching. True means the approach would change
// nothing; a case that cannot be settled here, such as an undecided range, answers false so that
// the approach still runs.
bool approach_target_is_noop(const ApproachView& view, std::uint64_t mover, bool skip) {
  if (skip) return false;
  if (unit_approach_head(view, mover)) return false;
  const std::optional<ApproachObject> found = view.object(mover);
  if (!found || !found->attack_target) return true;
  const ApproachObject& m = *found;
  if (m.is_infantry() && m.infantry_deploy_doing) return false;
  const std::optional<ApproachType> type = view.type_of(m.type_ref);
  if (!type || !type->object_type || !m.is_foot() || !m.locomotor_kind) return true;
  const std::optional<std::uint64_t> target_object = object_target(*m.attack_target);
  if (target_object && !view.object(*target_object) && !view.terrain_object(*target_object)) return true;
  if (!view.has_terrain_grid() || !view.has_zone_grids()) return true;
  if (target_object && m.lift_object == target_object) return true;
  const std::optional<WeaponChoice> choice = foot_target_weapon(view, mover, *m.attack_target);
  if (!choice) return true;
  const std::optional<RangeFacts> range = range_facts(view, m, *choice);
  if (!range || !mission_allows(view, m, *type, range->in_range)) return false;
  const std::optional<bool> reset = nav_com_reset(view, m, *type, *range);
  // A due reset changes the NavCom, so it can never count as a no-op.
  if (!reset || *reset) return false;
  const bool standing_in_range = range->in_range && m.in_playfield != 0;
  // Without a NavCom only a mover standing in range inside the playfield has nothing to do;
  // otherwise it would need a cell to go to.
  if (!m.nav_com) return standing_in_range;
  return !view.flight_predicate(mover) || standing_in_range;
}

}  // namespace sim::movement::foot_approach

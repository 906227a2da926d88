/*
 * Plans approaches for many movers in parallel ahead of their use, then hands each one out only if
 * it still holds. answer_batched_approaches filters the candidates, prepares their threat memos,
 * plans on detached views and stores the answers sorted by id with the world's revision stamps.
 * take_validated_batched_approach later finds an answer by id and checks it against those stamps,
 * the current head and a freshly built key. It returns none whenever a check fails.
 */
#include "sim/movement/foot_approach/batched.h"

#include <algorithm>

#include "sim/movement/foot_approach/approach_cells.h"
#include "sim/movement/foot_approach/approach_head.h"
#include "sim/parallel/operations.h"

namespace sim::movement::foot_approach {

namespace {

// A seeking mission counts only when its handler is due and no mission is queued. Failing that,
// the object must have neither a NavCom nor a team.
bool mission_collects(const ApproachObject& o) {
  const std::optional<std::uint8_t> mission = o.current_mission();
  const bool seeking = mission == kMissionAttack || mission == kMissionAreaGuard || mission == kMissionHunt ||
                       mission == kMissionRescue || mission == kMissionPatrol;
  if (!o.mission_queued && o.mission_handler_due && seeking) return true;
  return !o.nav_com && !o.in_team;
}

// The candidate's memo key when it is likely to approach this frame.
std::optional<ThreatMemoKey> collect(const ApproachView& view, const ApproachObject& o) {
  if (!o.is_foot() || !o.attack_target || !o.active || o.in_limbo) return std::nullopt;
  if ((o.is_infantry() && o.infantry_deploy_doing) || !o.nav_queue_empty) return std::nullopt;
  // An absent lift object compares unequal to the target id, so only a mover whose lift state
  // names its own target is left out.
  if (const auto* target = std::get_if<EntityTarget>(&*o.attack_target); target && o.lift_object == target->id) {
    return std::nullopt;
  }
  if (!mission_collects(o)) return std::nullopt;
  const std::optional<ApproachType> type = view.type_of(o.type_ref);
  if (!type || type->close_range || type->hunter_seeker || (o.is_infantry() && type->vehicle_thief)) {
    return std::nullopt;
  }
  if (const auto* cell = std::get_if<CellTarget>(&*o.attack_target);
      cell && view.is_destroyable_cliff(cell->x, cell->y)) {
    return std::nullopt;
  }
  return threat_memo_key(view, o, *type);
}

// Every stamp but the passability occupancy's.
bool same_world(const ApproachRevisions& a, const ApproachRevisions& b) {
  return a.zones == b.zones && a.range_view == b.range_view && a.grid_list_count == b.grid_list_count &&
         a.substrate == b.substrate && a.alliance == b.alliance && a.entity == b.entity;
}

}  // namespace

void ApproachBatch::answer_batched_approaches(const ApproachBatchHost& host, ApproachThreatMemoCache& memos,
                                              const ApproachBounds& bounds, std::span<const std::uint64_t> candidates,
                                              bool enabled) {
  // Old answers go first, so that an early return leaves nothing to take.
  answers_ = {};
  const ApproachView& view = host.view();
  if (candidates.empty() || !enabled || host.approach_point_hooked() || !view.has_terrain_grid() ||
      !view.has_zone_grids()) {
    return;
  }
  std::vector<ApproachCandidate> collected;
  std::vector<ThreatMemoKey> keys;
  for (const std::uint64_t id : candidates) {
    const std::optional<ApproachObject> o = view.object(id);
    if (!o) continue;
    const std::optional<ThreatMemoKey> key = collect(view, *o);
    if (!key) continue;
    collected.push_back({o->generation, o->slot, id});
    if (std::find(keys.begin(), keys.end(), *key) == keys.end()) keys.push_back(*key);
  }
  if (collected.empty()) return;

  const ZoneRevisions zones = host.revisions().zones;
  // The map must be filled before the plans start, since it may change only on the simulation
  // thread; the plans then share the memos it holds.
  memos.prepare_keys(zones, keys);
  const PlanMemos plan_memos{&memos, zones};
  std::vector<Answer> planned =
      parallel::filter_map_indices(collected.size(), [&](std::size_t i) -> std::optional<Answer> {
        // Each plan gets a detached view of its own, and its answer is dropped if that view
        // reports its dummy restamped.
        const std::unique_ptr<DetachedApproachView> detached = host.detach();
        std::optional<BatchedApproach> answer =
            plan_foot_approach_readonly(detached->view(), plan_memos, bounds, collected[i]);
        if (!answer || detached->dummy_restamped()) return std::nullopt;
        return Answer{collected[i].id, std::move(answer)};
      });
  // Ids are unique, so any sort gives this order.
  std::sort(planned.begin(), planned.end(), [](const Answer& a, const Answer& b) { return a.first < b.first; });
  answers_ = std::move(planned);
  stamps_ = host.revisions();
}

std::optional<TakenApproach> ApproachBatch::take_validated_batched_approach(const ApproachBatchHost& host,
                                                                            std::uint64_t id) {
  // The binary search relies on the ascending id order that the sort after planning sets up.
  const auto it = std::lower_bound(answers_.begin(), answers_.end(), id,
                                   [](const Answer& a, std::uint64_t key) { return a.first < key; });
  if (it == answers_.end() || it->first != id || !it->second) return std::nullopt;
  // The answer is consumed before it is validated, so a rejected one cannot be taken later and a
  // second call for the same id returns none.
  const BatchedApproach answer = std::move(*it->second);
  it->second.reset();

  const ApproachView& view = host.view();
  if (host.approach_point_hooked() || !view.has_terrain_grid() || !view.has_zone_grids()) return std::nullopt;
  const ApproachRevisions now = host.revisions();
  // The occupancy stamp is left out of this test because its effect depends on the decision, which
  // the switch below handles.
  if (!same_world(now, stamps_)) return std::nullopt;
  // A direct head takes precedence over a planned approach, even if it arose after the batch ran.
  if (unit_approach_head(view, id)) return std::nullopt;
  const std::optional<ApproachObject> m = view.object(id);
  if (!m || !m->attack_target || (m->is_infantry() && m->infantry_deploy_doing)) return std::nullopt;
  const std::optional<ApproachType> type = view.type_of(m->type_ref);
  if (!type) return std::nullopt;
  // The key is rebuilt from current facts and compared in full, so one differing field, such as x
  // going from 2688 to 2700, discards the answer.
  const std::optional<ApproachKey> key = build_approach_key(view, *m, *type, *m->attack_target);
  if (!key || !(*key == answer.key)) return std::nullopt;

  const TakenApproach taken{answer.decision, answer.cell, answer.reset_nav_com, answer.verdict_four_seen};
  const bool occupancy_same = now.passability_occupancy == stamps_.passability_occupancy;
  switch (answer.decision) {
    case kKeepCourse:
      // Keeping course has no destination cell to recheck, so changed occupancy does not matter
      // here.
      return TakenApproach{kKeepCourse, answer.cell, false, false};
    case kExhaustedNoCell:
    case kExhaustedFallback:
      // Exhaustion describes a whole search, so a changed occupancy voids it and no single cell
      // test can renew it.
      if (!occupancy_same) return std::nullopt;
      return taken;
    default:
      if (occupancy_same) return taken;
      // After an occupancy change, a verdict 4 seen during the search discards the answer without
      // testing the cell.
      if (answer.verdict_four_seen) return std::nullopt;
      // Otherwise the chosen cell alone is tested again, and an error from the test counts as not
      // clear.
      if (const util::Result<bool> clear = approach_cell_is_clear(view, id, answer.cell); clear && *clear) return taken;
      return std::nullopt;
  }
}

}  // namespace sim::movement::foot_approach

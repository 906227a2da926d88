/*
 * Carries one path search from its request to the installed path, with the goal, a claimed batch
 * failure and the last direction kept between calls. The order therefore matters:
 * take_ready_answer comes before core_search, and install_path before follower_paths. Errors from
 * the follow-ups, requests, followers and timer go through keep, while an ordinary search failure
 * is returned to the caller.
 */
#include "sim/match/world_find_path.h"

#include <utility>

#include "rules/ruleset/rule_set.h"
#include "sim/game_entity/game_entity.h"
#include "sim/world/simulation.h"
#include "sim/world_movers/foot_path_steps.h"

namespace sim::match::world_find_path {

namespace steps = world::foot_path_search;

std::optional<map::entities::EntityCategory> WorldFindPath::category(std::uint64_t id) const {
  const auto* e = world_.substrate.store.get(id);
  if (e == nullptr) return std::nullopt;
  return e->category;
}

void WorldFindPath::infantry_stop_driver(std::uint64_t id) { services_.stop_world().infantry_stop_driver(id); }

void WorldFindPath::locomotor_stop_moving(std::uint64_t id) { services_.stop_world().locomotor_stop_moving(id); }

void WorldFindPath::put_stop_marker(std::uint64_t id) {
  if (auto* e = world_.substrate.store.get_mut(id)) e->navigation.path_replay.clear_live_head();
}

void WorldFindPath::keep(util::Error error) {
  // Later errors are dropped, so failure() names the step that first went wrong.
  if (!failure_) failure_ = std::move(error);
}

void WorldFindPath::apply_follow_ups() {
  if (auto applied = steps::apply_follow_ups(world_, inputs_); !applied) keep(applied.error());
}

void WorldFindPath::lift_marks(std::uint64_t id) {
  auto marks = steps::mark_world(world_, services_);
  movement::foot_mark::foot_mark_remove_with(marks, id, false);
}

void WorldFindPath::put_marks(std::uint64_t id) { steps::put_marks_back(world_, services_, id); }

std::optional<std::vector<std::int32_t>> WorldFindPath::take_ready_answer(std::uint64_t id) {
  // There are three outcomes: no batched answer, a path that is moved out, or a failure. The
  // failure is stored with its id, since none alone would let core_search search again.
  auto taken = steps::take_batched_answer(world_, inputs_, services_, id, false);
  if (!taken) return std::nullopt;
  if (*taken) return std::move(**taken);
  claimed_failure_.emplace(id, std::move(*taken));
  return std::nullopt;
}

FootSearchResult WorldFindPath::core_search(std::uint64_t id, Goal goal) {
  // Recorded before a claimed failure is answered, so the followers use this goal either way.
  goal_ = goal;
  // The failure goes once to the id that claimed it; another id searches and leaves it stored.
  if (claimed_failure_ && claimed_failure_->first == id) {
    FootSearchResult claimed = std::move(claimed_failure_->second);
    claimed_failure_.reset();
    return claimed;
  }
  const auto request = steps::request_toward(world_, inputs_, id, {goal.x, goal.y, goal.z});
  if (!request) {
    keep(request.error());
    return std::unexpected(
        movement::foot_path::PathSearchFailure::of(movement::foot_path::PathSearchFailure::Kind::NoPath));
  }
  return steps::own_search(world_, services_, *request, goal);
}

void WorldFindPath::install_path(std::uint64_t id, const std::vector<std::int32_t>& directions) {
  // An empty path leaves no last direction, which makes follower_paths do nothing; without the
  // reset an earlier path's direction would linger.
  last_direction_.reset();
  if (!directions.empty()) last_direction_ = static_cast<std::uint8_t>(directions.back());
  if (auto* e = world_.substrate.store.get_mut(id)) e->navigation.path_replay.install_directions(directions, false);
}

void WorldFindPath::follower_paths(std::uint64_t id) {
  if (!last_direction_) return;
  const auto request = steps::request_toward(world_, inputs_, id, {goal_.x, goal_.y, goal_.z});
  if (!request) return keep(request.error());
  // A follower's own outcome is not the driver's.
  const auto followed =
      steps::continue_unit_follower_paths(world_, inputs_, *request, goal_, *last_direction_, services_);
  if (!followed) keep(followed.error());
}

void WorldFindPath::start_path_timer(std::uint64_t id) {
  if (auto started = steps::start_movement_timer(world_, id, inputs_.rules.general.path_delay_ticks()); !started) {
    keep(started.error());
  }
}

}  // namespace sim::match::world_find_path

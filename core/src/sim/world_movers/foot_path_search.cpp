/*
 * Answers one path request for a ground mover, from the check of its target to installed
 * directions or a refusal. foot_find_path settles the goal, lifts the mover's occupation marks,
 * takes a batched answer or runs its own search, installs the result and puts the marks back. The
 * last direction then goes to continue_unit_follower_paths, which calls foot_find_path again for
 * the units lined up behind a leader. The steps share the world's entity store, so movers are
 * looked up again by id after callbacks that may have removed them. Follow-ups queued by the
 * services are applied between steps, before later steps read the world.
 */
#include "sim/world_movers/foot_path_search.h"
#include "sim/movement/path_batch.h"
#include "sim/world_movers/foot_path_steps.h"

#include "sim/world/world_reads.h"

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "map/resolved_terrain/native_cell_query.h"
#include "sim/game_entity/game_entity.h"
#include "sim/game_entity/motion/ground_pose.h"
#include "sim/movement/path_finishing.h"
#include "sim/world/frame_hosts.h"
#include "sim/world/simulation.h"
#include "util/log.h"
#include "util/panic.h"

namespace sim::world::foot_path_search {

namespace {

namespace foot_path = movement::foot_path;
namespace foot_mark = movement::foot_mark;
namespace movement_tick = movement::movement_tick;
namespace path_batch = movement::path_batch;
using components::DriveCoord;
using components::FootPathQueue;
using game_entity::GameEntity;
using map::entities::EntityCategory;
using pathfinding::zone_search::PathSearchFailure;

constexpr std::string_view kLogTarget = "tilmark_core::sim::world::foot_path_search";
// Returned both when the grid is absent before the marks are lifted and when the search itself
// reports NoPathGrid. Either way the caller gets an error, not a Refused outcome.
constexpr std::string_view kNoPathGrid = "Find_Path core requires PathGrid; no native failure inferred";

util::Error error(std::string_view text) { return util::Error(std::string(text)); }

using world_reads::frame_of;

// The cell of a lepton coordinate, 256 leptons a cell, truncating.
foot_path::Cell cell_of(std::int32_t x, std::int32_t y) { return foot_path::coord_cell(x, y); }

// The refusal reason of a failure that is not an error; none for the two
// plain no-path kinds.
std::optional<std::string_view> refusal_reason(PathSearchFailure::Kind kind) {
  // The text only feeds a debug log; these kinds take the same refusal steps as a plain no-path.
  // Stopped, Message and NoPathGrid also fall to the default, but foot_find_path has returned an
  // error for them before it asks.
  switch (kind) {
    case PathSearchFailure::Kind::NoHierarchyZone:
      return "MissingHierarchyCell";
    case PathSearchFailure::Kind::EntryZonesDiffer:
      return "CompatibilityZoneRejected";
    case PathSearchFailure::Kind::NativeWalkFailed:
      return "unrepresented train prefix";
    default:
      return std::nullopt;
  }
}

// The two plain no-path kinds: no path, and a goal the search cannot reach.
bool plain_no_path(const foot_path::FootSearchResult& result) {
  // Besides a found path, these are the only results put to the extension modules. Any other
  // failure kind skips them and keeps its own handling.
  return !result && (result.error().kind == PathSearchFailure::Kind::NoPath ||
                     result.error().kind == PathSearchFailure::Kind::Unreachable);
}

// An answer that is not a Route is read as a PathSearchFailure; std::get would throw on any
// further alternative. The answer is taken by value so that its contents can be moved out.
foot_path::FootSearchResult from_answer(path_batch::SearchAnswer answer) {
  if (auto* route = std::get_if<path_batch::Route>(&answer)) return std::move(*route);
  return std::unexpected(std::move(std::get<PathSearchFailure>(answer)));
}

}  // namespace

// Narrows the frame error to its message, since the Find_Path steps report util::Error. Call it
// after a service call that may queue follow-ups and before code that depends on their effects.
std::expected<void, util::Error> apply_follow_ups(Simulation& world, frame_inputs::FrameInputs& inputs) {
  const auto applied = frame_hosts::apply_pending_follow_ups(world, inputs);
  if (!applied) return std::unexpected(util::Error(applied.error().message()));
  return {};
}

// Lifting and putting back both build their view here, so they work on the same store, occupancy
// and terrain.
foot_mark::MarkWorld mark_world(Simulation& world, FootPathSearchServices& services) {
  return foot_mark::MarkWorld{world.substrate.store, world.substrate.occupancy, world.resolved_terrain_grid(),
                              services.mark_host()};
}

// Does nothing for a mover that is gone, in limbo or still marked, so it can be called after a
// search without knowing whether the marks were really lifted.
void put_marks_back(Simulation& world, FootPathSearchServices& services, std::uint64_t id) {
  auto& store = world.substrate.store;
  const GameEntity* e = store.get(id);
  if (e == nullptr || e->in_limbo() || e->lifecycle.cell_marked) return;
  // The flag is set before the marking calls, and a second call then stops at the check above
  // instead of marking the cells twice.
  store.get_mut(id)->lifecycle.cell_marked = true;
  auto marks = mark_world(world, services);
  foot_mark::techno_mark_after_object(marks, id);
  foot_mark::foot_place_down(marks, id, false);
}

std::optional<FootSearchResult> take_batched_answer(Simulation& world, frame_inputs::FrameInputs& inputs,
                                                    FootPathSearchServices& services, std::uint64_t id, bool keep) {
  path_searches::WorldPathBatchHost batch_host(world, inputs.rules, services);
  // A world without a batch passes null on. The empty result that comes back for an unanswered
  // mover tells the caller to run its own search.
  auto* batch = world.path_batch ? &*world.path_batch : nullptr;
  auto taken = path_batch::take_batched_search(batch, batch_host, id, keep);
  if (!taken) return std::nullopt;
  return from_answer(std::move(*taken));
}

FootSearchResult own_search(Simulation& world, FootPathSearchServices& services, const FootPathRequest& request,
                            Goal goal) {
  if (services.path_grid() == nullptr)
    return std::unexpected(PathSearchFailure::of(PathSearchFailure::Kind::NoPathGrid));
  // The refresh has to come before the search, which reads blockers from the plane. The grid is
  // asked for again afterwards, so the search uses the pointer that holds after the refresh and
  // not the one tested above.
  const bool refreshed = services.refresh_blocker_plane();
  const auto* grid = services.path_grid();
  if (grid == nullptr) util::invariant_failed("checked above");
  if (!refreshed) util::invariant_failed("blocker plane refreshed before search");
  const auto* terrain = world.resolved_terrain_grid();
  const movement::path_finishing::SearchContext context{grid, world.zone_grid ? &*world.zone_grid : nullptr, terrain,
                                                        world.playfield_bounds, nullptr};
  foot_path::CoreSearchOptions options;
  options.chains =
      foot_path::Code2ChainQuery{terrain, &world.substrate.occupancy, services.chain_world(), std::nullopt};
  return foot_path::foot_core_search(services.core_search_world(), request, goal, frame_of(world), options,
                                     foot_path::CoreSearchViews{&world.substrate.store, &context});
}

// Overwrites whatever timer was running, counting from the current frame. foot_find_path starts it
// with 0 once a search is over and again with the path delay when the search was refused.
std::expected<void, util::Error> start_movement_timer(Simulation& world, std::uint64_t id, std::int32_t duration) {
  GameEntity* e = world.substrate.store.get_mut(id);
  if (e == nullptr) return std::unexpected(error("retired Find_Path core receiver"));
  e->navigation.path_runtime.movement_timer = timer::CdTimer::started(frame_of(world), duration);
  return {};
}

std::expected<FootPathRequest, util::Error> request_toward(Simulation& world, frame_inputs::FrameInputs& inputs,
                                                           std::uint64_t id, DriveCoord destination) {
  const auto snapshot = movement_tick::snapshot_mover(world.substrate.store, id, true);
  const GameEntity* searching = world.substrate.store.get(id);
  // The snapshot and the entity are both needed: the first supplies the plan's bytes, the second
  // the type used for the crawl flag.
  if (!snapshot || searching == nullptr) return std::unexpected(error("retired Find_Path follower search receiver"));
  FootPathRequest request;
  request.mover = id;
  request.plan.snapshot = snapshot->bytes();
  request.plan.crawl =
      movement_tick::crawl_flag(*searching, path_searches::mover_type(world, inputs.rules, searching->type_ref));
  request.destination = destination;
  // The follower's old path is dropped, not extended: with this flag false, foot_find_path clears
  // the live head before it searches.
  request.walk_existing_first = false;
  return request;
}

std::expected<FindPathOutcome, util::Error> foot_find_path(Simulation& world, frame_inputs::FrameInputs& inputs,
                                                           const FootPathRequest& request,
                                                           FootPathSearchServices& services) {
  const std::uint64_t id = request.mover;
  const bool keep = request.walk_existing_first;
  auto& store = world.substrate.store;
  if (store.get(id) == nullptr) return std::unexpected(error("retired Find_Path requester"));
  // Without a step to keep, the old live head goes before the target is even checked, so a later
  // error cannot leave the mover on its former path.
  if (!keep) store.get_mut(id)->navigation.path_replay.clear_live_head();

  const auto& host = services.foot_path_host();
  const Goal goal{request.destination.x, request.destination.y, request.destination.z};
  const auto target = foot_path::find_path_target_answer(host, id, goal);
  if (!target) return std::unexpected(target.error());
  // An unreachable target ends the request before the marks are lifted, so there is nothing to put
  // back. The live head is cleared here even when the request asked to keep its current step.
  if (!target->reachable) {
    if (GameEntity* e = store.get_mut(id)) e->navigation.path_replay.clear_live_head();
    return FindPathOutcome::Unreachable;
  }
  // The goal may differ from the requested destination. The search, the follower line and the
  // failure finishing all use this value, so they agree on one goal.
  const auto search_goal =
      foot_path::find_path_goal_for_answer(host, services.foot_path_actions(), id, goal, target->entry_code);
  if (!search_goal) return std::unexpected(search_goal.error());
  if (auto applied = apply_follow_ups(world, inputs); !applied) return std::unexpected(applied.error());

  if (services.path_grid() == nullptr) return std::unexpected(error(kNoPathGrid));
  // Pinned: lifting and putting back the marks leaves the track cell as it
  // is (no recalculation).
  auto marks = mark_world(world, services);
  // The mover's own marks are lifted so that it does not count as an occupant during the search.
  // Up to put_marks_back the only early return is for a mover no longer in the store, which has no
  // marks to restore; a new return in between would leave the mover unmarked.
  foot_mark::foot_mark_remove_with(marks, id, false);
  if (!keep) services.clear_path_head(id);

  // A starting value only; one of the two branches below replaces it.
  foot_path::FootSearchResult found = std::unexpected(PathSearchFailure::of(PathSearchFailure::Kind::NoPath));
  if (auto taken = take_batched_answer(world, inputs, services, id, keep)) {
    found = std::move(*taken);
  } else {
    found = own_search(world, services, request, *search_goal);
  }

  // Modules are not asked when the current step is kept, nor about failures other than the two
  // plain ones.
  if (!keep && (found || plain_no_path(found))) {
    // The answer has two layers. No outer value leaves the result alone, an outer value without a
    // list turns it into NoPath, and a list replaces it, even where the search had failed.
    if (auto answer = services.path_found(id, found)) {
      // A list such as 0, 7 is accepted, while 3, 8 is ignored as a whole and the search's own
      // result stands. An empty list passes the test and counts as a found path with no
      // directions.
      if (*answer && !std::ranges::all_of(**answer, [](std::int32_t d) { return d >= 0 && d <= 7; })) {
        // A direction past 7 would index past the neighbour table later.
        util::log::warn(kLogTarget, "Find_Path for {}: a module's path holds a direction outside 0 to 7; ignored", id);
      } else if (*answer) {
        found = std::move(**answer);
      } else {
        found = std::unexpected(PathSearchFailure::of(PathSearchFailure::Kind::NoPath));
      }
    }
  }

  if (found) {
    GameEntity* e = store.get_mut(id);
    if (e == nullptr) return std::unexpected(error("retired Find_Path direction receiver"));
    e->navigation.path_replay.install_directions(*found, keep);
  }
  // Runs for success and failure alike, and ahead of the error returns below, so that a failed
  // search does not leave the mover missing from its cells.
  put_marks_back(world, services, id);
  // Only Message carries a text of its own and is passed up as an error at once, before the timer
  // is touched.
  if (!found && found.error().kind == PathSearchFailure::Kind::Message) {
    return std::unexpected(util::Error(found.error().text));
  }
  // A zero duration applies to both results here; a refusal replaces it with the path delay
  // further down.
  if (auto started = start_movement_timer(world, id, 0); !started) return std::unexpected(started.error());

  // The direction the followers line up against: the final one of a new path, or, when the search
  // failed but the current step is kept, the direction at the queue's cursor. A found but empty
  // path leaves it unset and the followers are not touched.
  std::optional<std::uint8_t> last;
  if (found && !found->empty()) {
    last = static_cast<std::uint8_t>(found->back());
  } else if (const GameEntity* e = store.get(id); !found && keep && e != nullptr) {
    const auto& queue = e->navigation.path_replay;
    // The cursor is valid as an index only while directions remain, hence the test before the
    // read.
    if (!movement_tick::path_used_up(queue)) last = queue.directions[queue.cursor];
  }
  // Pinned: the followers line up from the goal searched for, a redirect's
  // cell centre when there was one.
  if (last) {
    auto followers = continue_unit_follower_paths(world, inputs, request, *search_goal, *last, services);
    if (!followers) return std::unexpected(followers.error());
    if (*followers) return **followers;
  }

  if (found) {
    // The follower callbacks can remove the mover, so the pointer is fetched anew.
    GameEntity* e = store.get_mut(id);
    if (e == nullptr) return std::unexpected(error("Find_Path initiator retired during follower callbacks"));
    const auto xy = movement::ground_pose::position_world_xy(e->position);
    // Records the cell the mover stands in now, not the goal: at 256 leptons a cell, x 700 lies in
    // column 2.
    e->navigation.path_replay.reference_cell = cell_of(xy.x, xy.y);
    return FindPathOutcome::Found;
  }

  const PathSearchFailure& failure = found.error();
  // A stopped result cannot be answered by a refusal, since no search has decided anything about
  // the path.
  if (failure.kind == PathSearchFailure::Kind::Stopped) {
    return std::unexpected(error("Find_Path's own search stopped; only batched searches stop"));
  }
  if (failure.kind == PathSearchFailure::Kind::NoPathGrid) return std::unexpected(error(kNoPathGrid));
  if (const auto reason = refusal_reason(failure.kind)) {
    util::log::debug(kLogTarget, "Find_Path core: TILM-only refusal {} for {}", *reason, id);
  }
  // The refusal restarts the timer with the configured delay, in place of the 0 set after the
  // search.
  if (auto started = start_movement_timer(world, id, inputs.rules.general.path_delay_ticks()); !started) {
    return std::unexpected(started.error());
  }
  if (auto stopped = foot_path::foot_stop_driver(services.stop_world(), id); !stopped) {
    return std::unexpected(stopped.error());
  }
  // Follow-ups from stopping the driver are applied before the failure is finished, and those from
  // the finishing before the outcome is returned.
  if (auto applied = apply_follow_ups(world, inputs); !applied) return std::unexpected(applied.error());
  if (auto finished = foot_path::finish_find_path_failure(host, services.foot_path_actions(), id, *search_goal);
      !finished) {
    return std::unexpected(finished.error());
  }
  if (auto applied = apply_follow_ups(world, inputs); !applied) return std::unexpected(applied.error());
  // A refusal is a normal value, so a follower that gets one does not break off the walk along its
  // chain.
  return FindPathOutcome::Refused;
}

std::expected<std::optional<FindPathOutcome>, util::Error> continue_unit_follower_paths(
    Simulation& world, frame_inputs::FrameInputs& inputs, const FootPathRequest& request, Goal goal,
    std::uint8_t last_direction, FootPathSearchServices& services) {
  auto& store = world.substrate.store;
  const std::uint64_t initiator = request.mover;
  const GameEntity* leader = store.get(initiator);
  if (leader == nullptr) return std::unexpected(error("retired Find_Path follower initiator"));
  // Only a Unit that leads, has path left and has a follower goes on. A unit marked as a follower
  // gets an empty answer, which keeps the nested foot_find_path calls from walking the chain
  // again.
  if (leader->category != EntityCategory::Unit || movement_tick::path_used_up(leader->navigation.path_replay) ||
      leader->seldom->is_unit_follower || !leader->seldom->unit_follower) {
    return std::optional<FindPathOutcome>{};
  }
  const std::uint64_t first = *leader->seldom->unit_follower;
  // Turns the direction by half a circle, so the line extends back from the goal: 2 gives 6, and 6
  // gives 10 % 8 = 2.
  const std::size_t line = (std::size_t{last_direction} + 4) % 8;
  foot_path::Cell cell = cell_of(goal.x, goal.y);

  // A first pass checks the chain before any follower is given an order, so a loop or a missing
  // unit found here leaves them all unmoved. The initiator is in the set from the start, so a link
  // back to it also counts as a loop.
  std::set<std::uint64_t> visited = {initiator};
  for (std::uint64_t at = first;;) {
    if (!visited.insert(at).second) {
      util::log::warn(kLogTarget, "Unit {} heads a cyclic FOLLOWS chain (repeats at {}); its followers are not routed",
                      initiator, at);
      return std::optional<FindPathOutcome>{};
    }
    const GameEntity* follower = store.get(at);
    if (follower == nullptr || follower->category != EntityCategory::Unit) {
      return std::unexpected(error("Find_Path follower reference names a missing Unit"));
    }
    if (!follower->seldom->unit_follower) break;
    at = *follower->seldom->unit_follower;
  }

  // The set starts over for the second pass, because callbacks during the walk can change the
  // links that the first pass checked.
  visited = {initiator};
  for (std::uint64_t at = first;;) {
    if (!visited.insert(at).second) {
      util::log::warn(kLogTarget, "Unit follower chain closed on {} during its walk; ended there", at);
      return std::optional<FindPathOutcome>{};
    }
    const auto* terrain = world.resolved_terrain_grid();
    if (terrain == nullptr) return std::unexpected(error("Find_Path followers require map cells"));
    const auto [dx, dy] = FootPathQueue::kDirectionOffsets[line];
    // The cell moves on before the follower is handled, so the first one gets the cell next to the
    // goal and not the goal itself. With an offset of (-1, 0) and goal cell (10, 10), the
    // followers get (9, 10), then (8, 10). A follower already heading to its cell still uses up
    // its place.
    cell = foot_path::Cell{static_cast<std::int16_t>(cell.first + dx), static_cast<std::int16_t>(cell.second + dy)};

    const GameEntity* follower = store.get(at);
    if (follower == nullptr) return std::unexpected(error("Find_Path follower reference names a retired Unit"));
    bool heading_there = false;
    // A follower without a navigation target counts as not heading there and is given the order.
    if (follower->navigation.nav_com) {
      const auto query = map::resolved_terrain::native_cell::NativeCellQuery::canonical(*terrain);
      const auto coordinate = movement::foot_coordinate::nav_target_coordinate(
          *follower->navigation.nav_com, store, &query, services.nav_coordinate_host(), at);
      if (!coordinate) return std::unexpected(coordinate.error());
      // Compared by cell, so a target anywhere inside the cell is enough to leave the follower's
      // present order alone.
      heading_there = cell_of(coordinate->x, coordinate->y) == cell;
    }
    if (!heading_there) {
      if (store.get(at) == nullptr) return std::unexpected(error("retired Find_Path follower queue receiver"));
      // The move mission and the new destination come first and their follow-ups are applied, so
      // the search below starts from the follower's updated state.
      if (auto queued = services.queue_mission_deferred(at, kMoveMission); !queued) {
        return std::unexpected(queued.error());
      }
      if (auto redirected = foot_path::redirect_find_path_destination(services.foot_path_actions(), at, cell);
          !redirected) {
        return std::unexpected(redirected.error());
      }
      if (auto applied = apply_follow_ups(world, inputs); !applied) return std::unexpected(applied.error());
      // Aims at the cell's centre: column 9 gives 9 * 256 + 128 = 2432.
      const auto follow =
          request_toward(world, inputs, at,
                         DriveCoord{std::int32_t{cell.first} * 256 + 128, std::int32_t{cell.second} * 256 + 128, 0});
      if (!follow) return std::unexpected(follow.error());
      const auto outcome = foot_find_path(world, inputs, *follow, services);
      // Only an error ends the walk; a Refused or Unreachable follower still lets the next one be
      // placed.
      if (!outcome) return std::unexpected(outcome.error());
    }

    // The next link is read after the callbacks, so a follower that was detached meanwhile ends
    // the line here.
    const GameEntity* after = store.get(at);
    if (after == nullptr) return std::unexpected(error("Find_Path follower retired during its callbacks"));
    if (!after->seldom->unit_follower) return std::optional<FindPathOutcome>{};
    at = *after->seldom->unit_follower;
  }
}

std::expected<void, util::Error> find_path_failure_tail(Simulation&, std::uint64_t id, std::uint32_t value,
                                                        FootPathSearchServices& services) {
  // Any value other than 0 becomes true, so the queued number serves as a plain flag.
  return foot_path::find_path_failure_tail(services.foot_path_actions(), id, value != 0);
}

}  // namespace sim::world::foot_path_search

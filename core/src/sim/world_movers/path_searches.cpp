/*
 * Ties the simulation world to the path batch: it turns a waiting mover into a search over the
 * world's grids, describes that mover by a key, and reads out the batch's statistics. A pass
 * enters through answer_with, which wraps the world, rules and services in a WorldPathBatchHost
 * and hands it to the batch. The host's queries share one chain: heading gives the destination,
 * SearchStart the starting coordinate, and core_search_cells turns both into cells, so the
 * own-cell test and the key describe a trip in the same way. The queries leave the world's store
 * as it is, while start_blocked_timer writes to it. The blocker plane has to be refreshed before a
 * pass that searches.
 */
#include "sim/world_movers/path_searches.h"

#include "sim/movement/path_batch.h"
#include "sim/world/world_reads.h"

#include <algorithm>
#include <utility>

#include "sim/game_entity/game_entity.h"
#include "sim/game_entity/motion/ground_pose.h"
#include "sim/locomotion/movement_tick.h"
#include "sim/movement/path_finishing.h"
#include "sim/world/simulation.h"
#include "util/panic.h"

namespace sim::world::path_searches {

namespace {

namespace foot_path = movement::foot_path;
namespace movement_tick = movement::movement_tick;
namespace path_batch = movement::path_batch;
namespace rp = locomotion::runtime_payload;
using components::DriveCoord;
using game_entity::GameEntity;
using map::entities::EntityCategory;
using pathfinding::zone_search::PathSearchFailure;
using rules::locomotor_type::LocomotorKind;

constexpr std::int32_t kEnterMission = 7;
constexpr std::int32_t kEatenMission = 9;
constexpr std::int32_t kAreaGuardMission = 11;

// The coordinate the mover's locomotor heads for: the selected drive
// track's destination for Drive and Ship, the walk destination for Walk and
// Mech. A ladder request takes the zero coordinate when there is none; any
// other request has no heading then. Other kinds have none.
std::optional<DriveCoord> heading(const GameEntity& e, bool ladder) {
  if (!e.locomotor) return std::nullopt;
  const auto& locomotor = *e.locomotor;
  std::optional<DriveCoord> destination;
  // The payload is read only when it belongs to the current kind. On a mismatch the destination
  // stays empty, and the ladder rule at the end decides the answer.
  const bool matches = locomotor.runtime_payload.matches(locomotor.kind);
  switch (locomotor.kind) {
    case LocomotorKind::Drive:
    case LocomotorKind::Ship:
      if (matches) {
        const auto track = locomotor.track_destination(locomotor.kind == LocomotorKind::Ship);
        // Both levels of the optional must hold a value: either one being empty leaves the mover
        // without a destination.
        if (track && *track) destination = **track;
      }
      break;
    case LocomotorKind::Walk:
    case LocomotorKind::Mech:
      if (const auto* walk = matches ? locomotor.runtime_payload.get_if<rp::WalkRuntime>() : nullptr) {
        destination = walk->destination;
      }
      break;
    default:
      return std::nullopt;
  }
  // This line is reached only by the four kinds handled above, so a mover without a locomotor, or
  // with another kind, has no heading even for a ladder request.
  if (!destination && ladder) destination = DriveCoord{0, 0, 0};
  return destination;
}

// Answers only the start of a search: the core search world's start.
class SearchStart final : public movement_tick::FootPathSearchHost {
 public:
  // Adapts the core search world to the interface core_search_cells expects. It keeps a reference,
  // so it must not outlive that world; the callers build it on the stack for one call.
  explicit SearchStart(const foot_path::FootCoreSearchWorld& world) : world_(world) {}
  std::optional<DriveCoord> navigation_coordinate(const GameEntity& mover) override {
    return world_.search_start(mover);
  }
  bool has_search_context() const override { return false; }
  movement_tick::MovePathResult find_move_path(const movement_tick::MovePathQuery&) override {
    // Working out cells needs just the start, and has_search_context answers false, so a call
    // arriving here is a programming error rather than a search without a path.
    util::invariant_failed("the search start runs no search");
  }

 private:
  const foot_path::FootCoreSearchWorld& world_;
};

// All three grids are needed together. answer_with tests this for the whole pass and
// batched_search again for each request, so the terrain and path grid pointers passed to the
// search are never null.
bool searchable(const Simulation& world, const PathSearchesServices& services) {
  return services.path_grid() != nullptr && services.has_overlay_grid() && world.resolved_terrain_grid() != nullptr;
}

using world_reads::frame_of;

// Whether the mover's search reads its navigation target: Enter and Eaten
// for vehicles; the infantry-type test for infantry, where a type that is
// not found (2) counts as not reading it.
bool reads_target(const GameEntity& e, const OwnedKeyFacts& owned) {
  if (e.category == EntityCategory::Infantry) return owned.infantry_reads_target == 1;
  const std::int32_t mission = e.mission.current_or_queued();
  return mission == kEnterMission || mission == kEatenMission;
}

}  // namespace

// The limits are matched by position to urgency2, other_urgency, crowded_limit and
// crowded_threshold. Reordering the struct's fields would swap budgets without a compile error.
PathSearchBudget budget_of(const target_scans::PathSearchLimits& limits) {
  return {limits.limits[0], limits.limits[1], limits.limits[2], limits.limits[3]};
}

// Only these four budgets are set; whatever else PassBudgets holds keeps its default.
path_batch::PassBudgets pass_budgets(const PathSearchBudget& budget) {
  path_batch::PassBudgets budgets;
  budgets.urgent_ladder_steps = budget.urgency2;
  budgets.ladder_steps = budget.other_urgency;
  budgets.crowded_step_limit = budget.crowded_limit;
  budgets.crowded_threshold = budget.crowded_threshold;
  return budgets;
}

// Compares cells, not coordinates, so a destination elsewhere in the mover's present cell still
// counts as its own cell. An absent mover, a missing heading or a missing start answers false.
bool WorldPathBatchHost::heads_for_own_cell(std::uint64_t id, std::uint8_t kind) const {
  const GameEntity* e = world_.substrate.store.get(id);
  if (e == nullptr) return false;
  const auto toward = heading(*e, kind == path_batch::kCode2Ladder);
  if (!toward) return false;
  if (!services_.core_search_world().search_start(*e)) return false;
  SearchStart start(services_.core_search_world());
  const auto cells = movement_tick::core_search_cells(*e, {toward->x, toward->y}, start);
  return cells.start_x == cells.goal_x && cells.start_y == cells.goal_y;
}

// Pinned: the body facing is quantised by rounding to the nearest of eight
// directions ((facing + 0x1000) >> 13, modulo 8), and only for vehicles;
// a cell navigation target is not part of the key, only an object's id.
std::optional<FootSearchKey> WorldPathBatchHost::foot_search_key(std::uint64_t id) const {
  const auto& store = world_.substrate.store;
  const GameEntity* e = store.get(id);
  // A mover whose type does not resolve gets no key, and batched_search then gives up its result
  // as well.
  if (e == nullptr || mover_type(world_, rules_, e->type_ref) == nullptr) return std::nullopt;
  const auto owned = services_.owned_key_facts(id);
  if (!owned) return std::nullopt;
  const auto& core = services_.core_search_world();
  const auto start = core.search_start(*e);
  const auto snapshot = movement_tick::snapshot_mover(store, id, true);
  if (!start || !snapshot) return std::nullopt;
  // The ladder form is used whatever the request was, because the key is asked for by id alone. A
  // mover without a heading is therefore keyed with the zero coordinate instead of being refused.
  const DriveCoord toward = heading(*e, true).value_or(DriveCoord{0, 0, 0});
  SearchStart search_start(core);
  const auto cells = movement_tick::core_search_cells(*e, {toward.x, toward.y}, search_start);

  FootSearchKey key;
  key.owner_house = e->owner.value;
  key.object_type = e->type_ref.value;
  key.category = static_cast<std::uint8_t>(e->category);
  key.mission = e->mission.current_or_queued();
  // The archive target enters the key only during area guard; under any other mission two movers
  // may differ in it and still get equal keys.
  if (key.mission == kAreaGuardMission && e->archive_target()) {
    if (const auto* target = std::get_if<combat::attack_target::EntityTarget>(&*e->archive_target())) {
      key.area_guard_response = target->id;
    }
  }
  if (e->attack_target.target) {
    if (const auto* target = std::get_if<combat::attack_target::EntityTarget>(&*e->attack_target.target)) {
      key.attack_target = target->id;
    }
  }
  if (reads_target(*e, *owned) && e->navigation.nav_com) {
    if (const auto* target = std::get_if<components::NavTargetRef::Object>(&e->navigation.nav_com->value)) {
      key.nav_target = target->id;
    }
  }
  key.start_x = static_cast<std::int16_t>(cells.start_x);
  key.start_y = static_cast<std::int16_t>(cells.start_y);
  key.goal_x = static_cast<std::int16_t>(cells.goal_x);
  key.goal_y = static_cast<std::int16_t>(cells.goal_y);
  const auto xy = movement::ground_pose::position_world_xy(e->position);
  // Keeps the position inside the 256-unit cell, from 0 to 255: x = 1000 gives 232, since 3 × 256
  // = 768. Going through unsigned makes a negative coordinate wrap into the same range, so -1
  // gives 255.
  key.fine_x = static_cast<std::int32_t>(static_cast<std::uint32_t>(xy.x) & 0xFF);
  key.fine_y = static_cast<std::int32_t>(static_cast<std::uint32_t>(xy.y) & 0xFF);
  if (e->category == EntityCategory::Unit) {
    const std::uint32_t facing = e->body_facing_current(frame_of(world_));
    // Adding half a step before the shift makes it round: 0x2FFF becomes 0x3FFF and gives 1, while
    // 0x3000 becomes 0x4000 and gives 2. The mask folds the top of the circle back, so 0xF000
    // gives 8 and then 0.
    key.facing8 = static_cast<std::uint8_t>(((facing + 0x1000) >> 13) & 7);
  }
  key.veterancy = static_cast<std::uint8_t>(e->veterancy_rank_value());
  key.on_bridge = e->on_bridge.value;
  key.in_playfield = e->in_playfield.value;
  const auto leaves = foot_path::foot_allows_outside_playfield(core.reach_world(), id, false);
  // When the reach test has no answer, the mover is keyed as one that may not leave the playfield.
  key.may_leave_playfield = leaves.value_or(false);
  key.threat_coefficient = foot_path::foot_path_threat_coefficient(core.threat_world(), id);
  // Empty slots are dropped but slot order is kept, so gaps between contacts do not show in the
  // key while their order does.
  for (const auto& contact : e->seldom->radio_contacts->slots) {
    if (contact) key.radio_contacts.push_back(*contact);
  }
  key.slave_link = e->seldom->slave->owner;
  key.parasite_link = e->parasite.eater;
  key.weapon = owned->weapon;
  key.turret = owned->turret;
  key.movement_zone = static_cast<std::int8_t>(snapshot->bytes()[6]);
  return key;
}

// An empty result means the batch gets no answer for this request. A search that ran and failed is
// different: its failure is stored as the answer, except when there was no path grid.
std::optional<BatchedSearch> WorldPathBatchHost::batched_search(std::uint64_t id, const WaitingRequest& request,
                                                                std::uint64_t step_limit) const {
  if (!searchable(world_, services_)) return std::nullopt;
  const auto& store = world_.substrate.store;
  const GameEntity* e = store.get(id);
  if (e == nullptr) return std::nullopt;
  const auto toward = heading(*e, path_batch::request_kind(request) == path_batch::kCode2Ladder);
  if (!toward) return std::nullopt;
  const auto snapshot = movement_tick::snapshot_mover(store, id, true);
  if (!snapshot) return std::nullopt;
  const auto& core = services_.core_search_world();
  if (!core.search_start(*e)) return std::nullopt;

  const auto& host = services_.foot_path_host();
  const foot_path::Goal toward_goal{toward->x, toward->y, toward->z};
  const auto target = foot_path::find_path_target_answer(host, id, toward_goal);
  if (!target || !target->reachable) return std::nullopt;
  // The redirect needs the entry code found for the target, so the target has to be answered
  // first. An empty outer result ends the attempt; an empty inner one keeps the heading as the
  // goal.
  const auto redirect = foot_path::find_path_redirect(host, id, toward_goal, target->entry_code);
  if (!redirect) return std::nullopt;
  foot_path::Goal goal = toward_goal;
  if (*redirect) {
    const foot_path::Cell cell = **redirect;
    const auto owned = services_.owned_key_facts(id);
    // A redirected goal is not searched when the key facts are missing, the cell is (0, 0), or the
    // mover's search reads its navigation target.
    if (!owned || cell == foot_path::Cell{0, 0} || reads_target(*e, *owned)) return std::nullopt;
    // Aims at the middle of the cell: cell 10 becomes 10 × 256 + 128 = 2688. The height is set to
    // 0.
    goal = foot_path::Goal{std::int32_t{cell.first} * 256 + 128, std::int32_t{cell.second} * 256 + 128, 0};
  }

  movement_tick::FootPathRequest search_request;
  search_request.mover = id;
  // The request keeps the original heading even after a redirect; the redirected goal travels
  // separately as an argument of foot_core_search.
  search_request.destination = *toward;
  search_request.plan.snapshot = snapshot->bytes();
  search_request.plan.crawl = movement_tick::crawl_flag(*e, mover_type(world_, rules_, e->type_ref));

  const auto* terrain = world_.resolved_terrain_grid();
  const movement::path_finishing::SearchContext context{services_.path_grid(),
                                                        world_.zone_grid ? &*world_.zone_grid : nullptr, terrain,
                                                        world_.playfield_bounds, nullptr};
  // Workers share the world's grid read-only while the batch searches.
  const occupancy::OccupancyGrid& occupancy = world_.substrate.occupancy;
  foot_path::CoreSearchOptions options;
  options.marks_in_place = true;
  options.chains = foot_path::Code2ChainQuery{terrain, &occupancy, services_.chain_world(), std::nullopt};
  const std::uint64_t before = pathfinding::core::search_steps();
  // The counter is not reset for a search, so the limit applies to its growth since `before`: from
  // 10000 with a limit of 4096, the search may go on while the counter is below 14096. A limit of
  // 0 refuses at the first question.
  options.keep_searching = [before, step_limit] { return pathfinding::core::search_steps() - before < step_limit; };
  auto found = foot_path::foot_core_search(core, search_request, goal, frame_of(world_), options,
                                           foot_path::CoreSearchViews{&store, &context});
  const std::uint64_t steps = pathfinding::core::search_steps() - before;
  if (!found && found.error().kind == PathSearchFailure::Kind::NoPathGrid) return std::nullopt;
  // The key is read from the live mover after the search, so nothing may change the mover in
  // between, or the key would describe a different state from the one searched.
  auto key = foot_search_key(id);
  if (!key) return std::nullopt;

  BatchedSearch search;
  search.key = std::move(*key);
  if (found) {
    search.answer = path_batch::Route(std::move(*found));
  } else {
    search.answer = std::move(found.error());
  }
  search.steps = steps;
  // Reaching the limit exactly counts as AtLimit, even when a route was found: with a limit of
  // 4096, 4095 steps end as Done and 4096 as AtLimit.
  search.end = steps >= step_limit ? path_batch::SearchEnd::AtLimit : path_batch::SearchEnd::Done;
  return search;
}

void WorldPathBatchHost::start_blocked_timer(std::uint64_t id) {
  GameEntity* e = world_.substrate.store.get_mut(id);
  if (e == nullptr) return;
  // Replaces whatever timer was there, counting the rules' blockage delay from the current frame.
  e->navigation.path_runtime.blocked_timer =
      timer::CdTimer::started(frame_of(world_), rules_.general.blockage_path_delay);
}

const rules::object_type::ObjectType* mover_type(const Simulation& world, const rules::ruleset::RuleSet& rules,
                                                 intern::InternedId type) {
  // The id is checked before its name is looked up, so name is asked only for ids this world's
  // interner has issued.
  if (!world.interner.issued(type)) return nullptr;
  return rules.object(world.interner.name(type));
}

void batch_path_searches(Simulation& world) { path_batch::batch_path_searches(world.path_batch.slot()); }

namespace detail {

// The result tells the caller whether `beside` was handed to the batch. Each path that returns
// false leaves it unused, so answer_path_searches_within can return none and the scans are not run
// twice.
bool answer_with(Simulation& world, const rules::ruleset::RuleSet& rules, const PathSearchBudget& budget,
                 PathSearchesServices& services, const std::function<void()>& beside) {
  if (!world.path_batch) return false;
  WorldPathBatchHost host(world, rules, services);
  const path_batch::PassBudgets budgets = pass_budgets(budget);
  // Without a grid to search every taken request is answered without a
  // path, and the caller runs its scans itself.
  if (world.path_batch->pending.empty() || !searchable(world, services)) {
    path_batch::answer_path_searches(*world.path_batch, host, budgets);
    return false;
  }
  // Must come before the pass, because the searches read this plane. A refusal stops the program
  // instead of searching against stale blockers.
  if (!services.refresh_blocker_plane()) util::invariant_failed("blocker plane refreshed before search");
  path_batch::answer_path_searches(*world.path_batch, host, budgets, beside);
  return true;
}

}  // namespace detail

std::optional<PathBatchStats> path_batch_stats(const Simulation& world) {
  if (!world.path_batch) return std::nullopt;
  const auto& batch = *world.path_batch;
  PathBatchStats stats = batch.stats;
  // Clamped at zero: 12 waiting and 9 answered leave 3 out, while 5 waiting and 7 answered leave
  // 0.
  stats.left_out = stats.waiting > stats.answered ? stats.waiting - stats.answered : 0;
  const auto& ring = batch.samples_ms;
  stats.samples = ring.size();
  stats.last_ms = 0;
  stats.mean_ms = 0;
  stats.peak_ms = 0;
  // With no samples the zeros set above stand; going on would divide by zero in the mean and in
  // the ring index.
  if (ring.empty()) return stats;
  double total = 0;
  for (const double sample : ring) {
    total += sample;
    stats.peak_ms = std::max(stats.peak_ms, sample);
  }
  stats.mean_ms = total / static_cast<double>(ring.size());
  // The newest sample sits just before next_sample. Adding the size first keeps the index from
  // dropping below zero: with 60 samples and next_sample 0 it is 59. While the ring still fills,
  // size 3 and next_sample 3 give 2.
  stats.last_ms = ring[(batch.next_sample + ring.size() - 1) % ring.size()];
  return stats;
}

std::vector<std::uint64_t> pending_path_search_actor_ids(const Simulation& world) {
  return path_batch::pending_path_search_actor_ids(world.path_batch.slot());
}

}  // namespace sim::world::path_searches

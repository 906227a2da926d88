// The serial mover.

#include "sim/locomotion/movement_tick.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <variant>

#include "map/resolved_terrain/tubes_in_grid.h"
#include "rules/object_type.h"
#include "sim/components/timer.h"
#include "sim/entity_store/entity_store.h"
#include "sim/game_entity/game_entity.h"
#include "sim/locomotion/walk_step.h"
#include "util/native_x87/sqrt_approx.h"
#include "util/panic.h"
#include "util/wrapping.h"

namespace sim::movement::movement_tick {
namespace {

using game_entity::GameEntity;
using locomotion::runtime_payload::HoverRuntime;
using locomotion::runtime_payload::WalkRuntime;
using locomotion::track_process::TrackProgress;
using map::entities::EntityCategory;
using rules::locomotor_type::LocomotorKind;

// Takes one ground mover through one frame and reports what is left for the caller. begin_movement
// sorts by locomotor: a track mover just gets a request in the outcome, a walker with a head or
// destination goes to advance_ordinary_mover, and the rest get at most an idle finish.
// advance_ordinary_mover builds a WalkPlan or resumes a given one, then stops at the first thing
// that holds the mover up, or writes the walk step into the entity. A plan leaves inside a path
// request or deferred plan and comes back as the argument, so state saved in it outlives the call.
constexpr std::int32_t kWalkReach = 17;
// Both reaches are compared with a strict less-than, so at a distance of 16 a Walk mover has
// arrived and a Mech mover has not.
constexpr std::int32_t kMechReach = 16;
// The Doing codes of Walk, Crawl and Swim.
constexpr std::array<std::int32_t, 3> kMovingDoings = {3, 6, 17};

bool is_track_kind(LocomotorKind kind) { return kind == LocomotorKind::Drive || kind == LocomotorKind::Ship; }
bool is_walk_kind(LocomotorKind kind) { return kind == LocomotorKind::Walk || kind == LocomotorKind::Mech; }

std::optional<LocomotorKind> kind_of(const GameEntity& e) {
  if (!e.locomotor) return std::nullopt;
  return e.locomotor->kind;
}

// A retained track that continues: the selected runtime holds a track
// state, its `track_valid` is set and a track runs (the progress's turn
// row is not the all-ones none).
bool track_continues(const GameEntity& e, bool ship) {
  // The locomotor is read without a test, so call this just for a mover whose kind is already
  // known to be Drive or Ship.
  const auto selected = e.locomotor->selected_track_runtime(ship);
  return selected &&
         std::visit([](const auto* s) { return s->track_valid && s->track.turn_index != TrackProgress::kNone; },
                    *selected);
}

// Whether walk_step::finish_idle would change the walker.
bool idle_finish_writes(const GameEntity& e) {
  if (!e.locomotor || !is_walk_kind(e.locomotor->kind)) return false;
  if (const auto* walk = e.locomotor->runtime_payload.get_if<WalkRuntime>()) {
    // A walker that still has a head or a destination is under way, so its speed fraction and
    // latch must not be finished off.
    if (walk->head || walk->destination) return false;
  }
  return idle_finish_changes(e);
}

void run_idle_finish(entity_store::EntityStore& store, std::uint64_t id) {
  const GameEntity* e = store.get(id);
  // The tests run on the const entity first, so get_mut is reached just when the finish has
  // something to write.
  if (e == nullptr || !e->is_active() || !idle_finish_writes(*e)) return;
  locomotion::walk_step::finish_idle(*store.get_mut(id));
}

const WalkRuntime* walk_runtime(const GameEntity& e) {
  if (!e.locomotor || !is_walk_kind(e.locomotor->kind)) return nullptr;
  return e.locomotor->runtime_payload.get_if<WalkRuntime>();
}

// Whether the mover's runtime can take a step now: a Hover runtime with its
// head, or a walk runtime of a Walk or Mech mover with its head. A mover
// without a locomotor cannot either.
bool can_step(const GameEntity& e) {
  if (!e.locomotor) return false;
  const auto& payload = e.locomotor->runtime_payload;
  // For a Hover mover the Hover runtime alone decides; the walk test below is not a fallback for
  // it.
  if (e.locomotor->kind == LocomotorKind::Hover) {
    const auto* hover = payload.get_if<HoverRuntime>();
    return hover != nullptr && hover->head.has_value();
  }
  const auto* walk = payload.get_if<WalkRuntime>();
  return walk != nullptr && is_walk_kind(e.locomotor->kind) && walk->head.has_value();
}

// Division rounds toward zero, so 300 gives cell 1, -300 gives -1, and -255 to 255 all give cell
// 0.
std::int32_t truncated_cell(std::int32_t leptons) { return leptons / 256; }

}  // namespace

bool idle_finish_changes(const GameEntity& e) {
  // The double is judged by its bits as an unsigned integer. A set sign bit or a NaN lies above
  // the bits of infinity and plus zero is 0, so those values fail, while 1.0 passes.
  const std::uint64_t bits = e.foot_speed.native_applied_fraction();
  const bool positive = bits != 0 && bits <= util::native_x87::kF64ExponentMask;
  return positive || e.navigation.path_runtime.scold_latch != 0;
}

bool path_used_up(const components::FootPathQueue& path) {
  // The size test must come first, since a cursor at the end of the list may not be used as an
  // index.
  return path.cursor >= path.directions.size() || path.directions[path.cursor] == components::FootPathQueue::kEnd;
}

// A true result also proves that the mission leaf holds an InfantryMissionLeaf, which
// advance_ordinary_mover needs for its std::get.
bool walking_doing(const GameEntity& e) {
  const auto* leaf = std::get_if<mission::leaf::InfantryMissionLeaf>(&e.mission_leaf);
  return e.category == EntityCategory::Infantry && leaf != nullptr &&
         std::ranges::find(kMovingDoings, leaf->doing) != kMovingDoings.end();
}

bool body_turning(const facing_class::FacingClass& facing, std::int32_t frame) {
  // The low 16 bits of the rate are read as signed, so 0x8000 counts as negative and means no
  // turn. The start frame is tested here because the next statement dereferences it.
  if (static_cast<std::int16_t>(facing.rot_per_frame) <= 0 || !facing.start_frame) return false;
  return timer::CdTimer::started(static_cast<std::int32_t>(*facing.start_frame), facing.duration_frames)
             .time_left(frame) > 0;
}

std::uint8_t crawl_flag(const GameEntity& e, const rules::object_type::ObjectType* type) {
  // The result is kept in the plan and later reaches both the path query and the walk step, so a
  // mover that changes its stance between request and resume still steps with the older flag.
  if (!e.infantry || !e.infantry->is_prone || type == nullptr) return locomotion::walk_step::kCrawlUnset;
  return type->infantry_art.crawls ? locomotion::walk_step::kCrawlTrue : locomotion::walk_step::kCrawlFalse;
}

MoverSnapshot MoverSnapshot::from_bytes(const std::array<std::uint8_t, 7>& b) {
  // Each byte is widened to 64 bits before its shift, because shifting an int by 32 or more is
  // undefined. Bits 56 to 63 stay zero, so comparing two snapshots compares just the seven bytes.
  // A kind byte of 3 is stored as 3 << 40 and kind() reads 3 back.
  return MoverSnapshot{std::uint64_t{b[0]} | std::uint64_t{b[1]} << 8 | std::uint64_t{b[2]} << 16 |
                       std::uint64_t{b[3]} << 24 | std::uint64_t{b[4]} << 32 | std::uint64_t{b[5]} << 40 |
                       std::uint64_t{b[6]} << 48};
}

std::array<std::uint8_t, 7> MoverSnapshot::bytes() const {
  std::array<std::uint8_t, 7> b{};
  for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(bits >> (8 * i));
  return b;
}

std::optional<MoverSnapshot> snapshot_mover(const entity_store::EntityStore& store, std::uint64_t mover,
                                            bool read_in_playfield) {
  const GameEntity* e = store.get(mover);
  if (e == nullptr) return std::nullopt;
  // The crusher flags live in the store's hot record and the rest in the entity, so a mover
  // lacking either has no snapshot.
  const auto hot = store.hot_of(mover);
  if (!hot) return std::nullopt;
  std::array<std::uint8_t, 7> b{};
  b[0] = hot->mover_facts.omni_crusher ? 1 : 0;
  b[1] = hot->mover_facts.regular_crusher ? 1 : 0;
  b[2] = read_in_playfield ? (e->in_playfield.value ? 1 : 0) : 1;
  b[3] = static_cast<std::uint8_t>(e->category);
  b[4] = e->locomotor ? static_cast<std::uint8_t>(e->locomotor->speed_type) : MoverSnapshot::kNoSpeedType;
  b[5] = e->locomotor ? static_cast<std::uint8_t>(e->locomotor->kind) : MoverSnapshot::kNoKind;
  b[6] = e->locomotor ? static_cast<std::uint8_t>(e->locomotor->movement_zone) : 0;
  return MoverSnapshot::from_bytes(b);
}

SearchCells core_search_cells(const GameEntity& mover, std::array<std::int32_t, 2> destination,
                              FootPathSearchHost& host) {
  const auto start = host.navigation_coordinate(mover);
  if (!start) util::invariant_failed("a path requester has its active locomotor");
  // The cast to 16 bits wraps negative cells: -300 leptons give cell -1, kept as 65535. search
  // casts the start back to signed before walking the prefix.
  return SearchCells{static_cast<std::uint16_t>(truncated_cell(start->x)),
                     static_cast<std::uint16_t>(truncated_cell(start->y)),
                     static_cast<std::uint16_t>(truncated_cell(destination[0])),
                     static_cast<std::uint16_t>(truncated_cell(destination[1]))};
}

MovePathResult search(const FootPathRequest& request, std::array<std::int32_t, 2> destination,
                      const entity_store::EntityStore& store, const ground_pose::ResolvedTerrainGrid* terrain,
                      FootPathSearchHost& host, std::uint32_t search_flags) {
  const GameEntity* mover = store.get(request.mover);
  if (mover == nullptr) util::invariant_failed("live suspended mover");
  SearchCells cells = core_search_cells(*mover, destination, host);
  if (request.walk_existing_first) {
    // The context is tested before the terrain, so a request that lacks both fails with
    // kNoSearchContext. A request without the prefix walk skips these tests and leaves the answer
    // to the finder.
    if (!host.has_search_context()) return std::unexpected(kNoSearchContext);
    // The first stored direction is the one at the cursor; the walk needs the
    // terrain, and without it the prefix cannot be walked.
    if (terrain == nullptr) return std::unexpected(kPrefixNotWalkable);
    const auto& path = mover->navigation.path_replay;
    std::vector<std::int32_t> first;
    // With the stored path used up the list stays empty, and the walk is still made from the start
    // cell.
    if (!path_used_up(path)) first.push_back(path.directions[path.cursor]);
    const auto end = map::resolved_terrain::tubes_in_grid::walk_native_path(
        *terrain, static_cast<std::int16_t>(cells.start_x), static_cast<std::int16_t>(cells.start_y), first);
    if (!end) return std::unexpected(kPrefixNotWalkable);
    // The start alone moves to the end of the prefix; the goal stays as it was.
    cells.start_x = static_cast<std::uint16_t>(end->first);
    cells.start_y = static_cast<std::uint16_t>(end->second);
  }
  MovePathQuery query;
  query.cells = cells;
  query.on_bridge = mover->on_bridge.value;
  // The zone comes from the snapshot taken when the plan was made, while the bridge flag above is
  // read from the mover as it is now.
  query.movement_zone = static_cast<std::int8_t>(request.plan.snapshot[6]);
  // Crawl is at most 2 and fits the low byte; the top eight bits of the search flags are shifted
  // out. Flags 3 with crawl 2 give 0x302.
  query.flags = (search_flags << 8) | request.plan.crawl;
  return host.find_move_path(query);
}

MovementTickOutcome begin_movement(entity_store::EntityStore& store, std::uint64_t mover, std::int32_t frame,
                                   const StepContext& context, const SpeedInputs& speed) {
  MovementTickOutcome outcome;
  const GameEntity* e = store.get(mover);
  if (e == nullptr) return outcome;
  const auto kind = kind_of(*e);
  if (kind && is_track_kind(*kind)) {
    // Set here because a track mover does not pass through advance_ordinary_mover, which raises
    // the count for walkers. A mover that gets just the idle finish leaves it at 0.
    outcome.advance_count = 1;
    const bool ship = *kind == LocomotorKind::Ship;
    if (track_continues(*e, ship)) {
      outcome.track_continuation = TrackContinuation{mover, ship, true};
    } else {
      outcome.track_mover = TrackMover{mover, ship};
    }
    return outcome;
  }
  if (!kind) {
    run_idle_finish(store, mover);
    return outcome;
  }
  const WalkRuntime* walk = walk_runtime(*e);
  // A destination without a head is enough to count as walking, since that is the state in which a
  // path gets requested.
  const bool walking = walk != nullptr && (walk->head || walk->destination);
  if (walking) {
    advance_ordinary_mover(store, mover, context, frame, speed, outcome, EntryPlan{});
  } else {
    run_idle_finish(store, mover);
  }
  return outcome;
}

void advance_ordinary_mover(entity_store::EntityStore& store, std::uint64_t mover, const StepContext& context,
                            std::int32_t frame, const SpeedInputs& speed, MovementTickOutcome& outcome,
                            const MoverPlan& given) {
  const GameEntity* e = store.get(mover);
  const auto kind = e != nullptr ? kind_of(*e) : std::nullopt;
  // Just the entry plan tests for a running track and counts the advance; the other two plans come
  // from a caller that is already past that point.
  if (std::holds_alternative<EntryPlan>(given)) {
    if (kind && is_track_kind(*kind) && track_continues(*e, *kind == LocomotorKind::Ship)) {
      if (store.get(mover) == nullptr) util::invariant_failed("live retained track");
      outcome.track_continuation = TrackContinuation{mover, *kind == LocomotorKind::Ship, true};
      outcome.raise_count();
      return;
    }
    outcome.raise_count();
  }

  WalkPlan plan;
  if (const auto* walk_plan = std::get_if<WalkPlan>(&given)) {
    // A resumed plan goes straight to the step and skips the request test below, so a search that
    // yielded no head ends in a deferred plan instead of another request.
    plan = *walk_plan;
  } else {
    if (e == nullptr) return;
    if (kind && is_track_kind(*kind)) {
      outcome.track_mover = TrackMover{mover, *kind == LocomotorKind::Ship};
      return;
    }
    // A fresh plan is made for walk kinds alone. A Hover mover gets past this point just with a
    // WalkPlan handed in.
    if (!kind || !is_walk_kind(*kind)) return;
    const auto snapshot = snapshot_mover(store, mover, context.read_in_playfield);
    if (!snapshot) return;
    // Saved before the step, because a cell crossing puts this position back and takes its height
    // from it. A Mech plan carries none.
    if (snapshot->kind() == static_cast<std::uint8_t>(LocomotorKind::Walk)) plan.position = e->position;
    plan.snapshot = snapshot->bytes();
    plan.crawl = crawl_flag(*e, speed.host.object_type(*e));

    const WalkRuntime* walk = e->locomotor->runtime_payload.get_if<WalkRuntime>();
    // A path is needed when the stored one is used up, no head is left to walk to and a
    // destination remains. A mover with a head keeps walking even on an empty path.
    if (walk != nullptr && path_used_up(e->navigation.path_replay) && !walk->head && walk->destination) {
      // While the movement timer runs no request is made; the mover waits, and an infantry caught
      // in a moving Doing has it set to -1.
      if (e->navigation.path_runtime.movement_timer.time_left(frame) > 0) {
        const GameEntity* waiting = store.get(mover);
        if (waiting == nullptr) util::invariant_failed("same mover request");
        if (walking_doing(*waiting)) {
          std::get<mission::leaf::InfantryMissionLeaf>(store.get_mut(mover)->mission_leaf).doing = -1;
        }
        return;
      }
      outcome.path_request = FootPathRequest{plan, mover, *walk->destination, false};
      return;
    }
  }

  GameEntity* w = store.get_mut(mover);
  if (w == nullptr) return;
  if (!can_step(*w)) {
    // Without a head there is nothing to step toward, so the plan goes back to the caller
    // untouched for a later resume.
    outcome.deferred_plan = DeferredPlan{mover, plan};
    return;
  }
  // Infantry may step while the body turns; other movers lose this frame's step until the turn is
  // over.
  if (w->category != EntityCategory::Infantry && body_turning(w->body_facing, frame)) return;

  const LocomotorKind step_kind = w->locomotor->kind;
  auto* walk = w->locomotor->runtime_payload.get_if<WalkRuntime>();
  if (is_walk_kind(step_kind) && walk != nullptr && walk->head) {
    std::int32_t reach = kMechReach;
    if (step_kind == LocomotorKind::Walk) {
      walk->animation_moving = true;
      reach = kWalkReach;
    }
    const auto here = ground_pose::position_world_xy(w->position);
    // Height plays no part in the distance. Wrapping subtraction keeps the differences defined for
    // coordinates far apart.
    const std::int32_t distance = util::native_x87::sqrt_approx_length(
        std::array{util::wrapping::sub(here.x, walk->head->x), util::wrapping::sub(here.y, walk->head->y)});
    if (distance < reach) {
      // The position is not moved onto the head and the head is not cleared here; the caller
      // receives the point and acts on it.
      outcome.step_reached = StepReached{mover, *walk->head};
      return;
    }
  }

  // The web's end frame is compared as a plain number with the frame.
  if (w->infantry && w->infantry->webbed && std::int64_t{w->seldom->web} > std::int64_t{frame} &&
      step_kind == LocomotorKind::Walk) {
    // The reach test above has just set this flag, so the web must clear it again. A walker within
    // reach of its head has already returned, webbed or not.
    if (walk != nullptr) walk->animation_moving = false;
    w->navigation.path_runtime.scold_latch = 0;
    return;
  }

  const rules::object_type::ObjectType* type = speed.host.object_type(*w);
  locomotion::walk_step::StepInputs inputs;
  inputs.speed = foot_speed::adjusted_speed(*w, type, speed.host, speed.rules_speed);
  inputs.crawl = plan.crawl;
  inputs.rate_mode = static_cast<std::uint8_t>(plan.kind);
  inputs.rate_factor = plan.speed_factor;
  // Without a modifier the factor is one, which leaves the speed unscaled.
  inputs.modifier = speed.host.speed_modifier(*w).value_or(foot_speed::kF64One);
  const auto step = locomotion::walk_step::advance_pure(*w, inputs, frame, context.terrain, context.path_grid);
  // Written after the speed and the step were worked out, so both were given the mover with its
  // earlier speed fraction.
  w->foot_speed.set_speed_fraction(65536);
  w->navigation.path_runtime.path_blocked = false;
  w->body_facing = step.facing;
  w->position = step.position;

  const auto reached = ground_pose::position_world_xy(w->position);
  // The step moves the world point but the cell fields must still match it. With rx 5 the range is
  // 1280 to 1535: at 1535 the mover stays, while 1540 / 256 is 6 and counts as a crossing.
  if (truncated_cell(reached.x) == w->position.rx && truncated_cell(reached.y) == w->position.ry) return;
  if (!plan.position) util::invariant_failed("only Walk can suspend a boundary");
  const std::int32_t height = plan.position->exact_z_leptons
                                  ? *plan.position->exact_z_leptons
                                  : std::int32_t{plan.position->z} * ground_pose::kLevelLeptons;
  // The mover stays in its old cell until the caller performs the crossing, so the position goes
  // back after the reached point was read. Facing, speed fraction and the cleared blocked flag
  // keep their new values.
  w->position = *plan.position;
  outcome.boundary_crossing = BoundaryCrossing{mover, DriveCoord{reached.x, reached.y, height}};
}

}  // namespace sim::movement::movement_tick

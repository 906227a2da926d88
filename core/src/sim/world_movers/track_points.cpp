// The drive-track point runner and the placement of a unit on a point.

#include "sim/world_movers/track_points.h"

#include <limits>
#include <span>
#include <variant>

#include "map/resolved_terrain/grid.h"
#include "map/resolved_terrain/native_cell_query.h"
#include "rules/object_type.h"
#include "rules/ruleset/rule_set.h"
#include "sim/entity_store/entity_store.h"
#include "sim/game_entity/game_entity.h"
#include "sim/game_entity/motion/ground_pose.h"
#include "sim/game_entity/motion/movement_bridge.h"
#include "sim/locomotion/drive_track.h"
#include "sim/locomotion/track_process.h"
#include "sim/movement/foot_mark.h"
#include "sim/movement/track_host.h"
#include "sim/occupancy/occupancy_grid.h"
#include "sim/pathfinding/core.h"
#include "sim/world/simulation.h"
#include "sim/world/world_reads.h"
#include "util/direction.h"
#include "util/panic.h"
#include "util/wrapping.h"

namespace sim::world::track_points {
namespace {

using game_entity::GameEntity;
using locomotion::track_process::PaidPoint;
using locomotion::track_process::ProcessPhase;
using locomotion::track_process::TrackProcess;
using locomotion::track_process::TrackProgress;
using map::entities::EntityCategory;
using movement::ground_pose::kLevelLeptons;
using movement::locomotor::MovementLayer;
using rules::locomotor_type::LocomotorKind;
namespace dt = locomotion::drive_track;
namespace th = movement::track_host;
namespace tp = locomotion::track_process;

constexpr std::int32_t kMissionMove = 2;
// Where a partial step of this much budget or more hops to the point.
constexpr std::int32_t kHopResidual = 4;

std::int32_t cell_of(std::int32_t leptons) { return leptons / 256; }

using track_marks::track_state;

std::size_t row_limit(bool ship) { return ship ? dt::kFromToRows : dt::kTrackControlRows; }

track_marks::MarkPlace mark_place(const Simulation& world, const TrackPointsServices& services, bool onyx) {
  return {.bridges = services.bridges(), .map = world.resolved_terrain_grid(), .onyx_form = onyx};
}

movement::foot_mark::MarkWorld mark_world(Simulation& world, TrackPointsServices& services) {
  return {world.substrate.store, world.substrate.occupancy, world.resolved_terrain_grid(), services.foot_mark_host()};
}

bool alive(const Simulation& world, std::uint64_t id) {
  const GameEntity* e = world.substrate.store.get(id);
  return e != nullptr && e->lifecycle.object_alive;
}

// The object a run holds for writing: its last store act was a recorded
// write of it and nothing has touched the store since, so another write
// access would record nothing new. Null when none is held.
using Writable = GameEntity*;

// The object for writing: the held one, else through the store (which
// records the write).
GameEntity* writable_of(Simulation& world, std::uint64_t id, Writable held) {
  return held != nullptr ? held : world.substrate.store.get_mut(id);
}

struct StoredProgress {
  // The object written to, null for an absent id.
  Writable entity = nullptr;
  bool stored = false;
};

// Stores the progress in the selected runtime (down the piggyback stash when
// another kind is in force). A closed point is stored in an active runtime
// of the kind only while that runtime has a destination.
StoredProgress store_progress(Simulation& world, std::uint64_t id, bool ship, const TrackProgress& progress,
                              bool closing = false, Writable held = nullptr) {
  // An absent id records no write.
  GameEntity* e = writable_of(world, id, held);
  if (e == nullptr) return {};
  if (!e->locomotor) util::invariant_failed("a track's progress is stored in an installed locomotor");
  auto& loco = *e->locomotor;
  const LocomotorKind kind = ship ? LocomotorKind::Ship : LocomotorKind::Drive;
  // The destination is read from the runtime the progress goes to.
  const auto selected = loco.selected_track_runtime(ship);
  if (!selected) return {e, false};
  const bool stored = std::visit(
      [&](auto* s) {
        if (closing && loco.kind == kind && !s->destination) return false;
        s->track = progress;
        return true;
      },
      *selected);
  return {e, stored};
}

void clear_head(Simulation& world, std::uint64_t id, bool ship, bool valid) {
  th::set_head(world.substrate.store, id, ship, std::nullopt);
  th::set_track_valid(world.substrate.store, id, ship, valid);
}

void count_point(TrackRunReport& report) {
  if (report.points != std::numeric_limits<std::uint32_t>::max()) ++report.points;
}

// Sets the location with the cell-marked bit held clear, so no mark moves;
// one recorded write covers the three changes.
void set_location_unmarked(GameEntity* e, const DriveCoord& at) {
  if (e == nullptr) util::invariant_failed("marked Foot exists");
  const bool marked = e->lifecycle.cell_marked;
  e->lifecycle.cell_marked = false;
  e->position.put_location({at.x, at.y, at.z});
  e->lifecycle.cell_marked = marked;
}

// track_place with the object held when the caller holds it; answers the
// object still held when the place stayed within its cell, else null.
Writable place(Simulation& world, TrackPointsServices& services, std::uint64_t id, const DriveCoord& at,
               std::int32_t old_cell_x, std::int32_t old_cell_y, bool set_height, std::uint8_t layer_hint,
               FrameInputs& inputs, Writable held);

// The same cell: the native identity with a map, else the coordinates.
bool same_cell(const Simulation& world, std::int32_t ax, std::int32_t ay, std::int32_t bx, std::int32_t by) {
  const bool same_coords = cell_of(ax) == cell_of(bx) && cell_of(ay) == cell_of(by);
  const auto* map = world.resolved_terrain_grid();
  if (map == nullptr) return same_coords;
  const auto identity = [&](std::int32_t x, std::int32_t y) {
    return map->native_cell_identity(static_cast<std::int16_t>(cell_of(x)), static_cast<std::int16_t>(cell_of(y)));
  };
  // One lookup answers equal coordinates; it stamps an off-map dummy with
  // the coordinate the second would have stamped.
  if (same_coords) {
    identity(ax, ay);
    return true;
  }
  return identity(ax, ay) == identity(bx, by);
}

// Moves part of the way to the next point with the budget left; `read` is
// the track state when the caller read it with no write since.
void residual_step(Simulation& world, TrackPointsServices& services, const TrackMover& mover,
                   const TrackProcess& process, FrameInputs& inputs,
                   const std::optional<track_marks::TrackState>& read = std::nullopt, Writable held = nullptr) {
  auto state = read ? read : track_state(world, mover.id, mover.ship);
  if (!state) return;
  state->progress.residual = process.budget;
  // Nothing below writes the store before the place.
  held = store_progress(world, mover.id, mover.ship, state->progress, false, held).entity;
  const DriveCoord& here = state->position;
  const auto step = state->progress.residual_step(mover.ship, {here.x, here.y, here.z}, {state->head.x, state->head.y});
  if (!step) return;
  DriveCoord to{step->after[0], step->after[1], step->after[2]};
  if (!same_cell(world, to.x, to.y, here.x, here.y) &&
      !same_cell(world, to.x, to.y, step->target[0], step->target[1])) {
    // The partial position would land in a third cell.
    to = process.budget >= kHopResidual ? DriveCoord{step->target[0], step->target[1], step->target[2]} : here;
  }
  place(world, services, mover.id, to, cell_of(here.x), cell_of(here.y), false, kNoTrackPoint, inputs, held);
}

// The terminal point: the unit is put on the head-to coordinate and its
// arrival runs.
StepResult<TrackRunReport> run_terminal(Simulation& world, TrackPointsServices& services, const TrackMover& mover,
                                        TrackProcess& process, TrackRunReport report, FrameInputs& inputs) {
  const auto state = track_state(world, mover.id, mover.ship);
  if (!state) return report;
  process.adjust_terminal_budget({state->position.x, state->position.y}, {state->head.x, state->head.y});
  auto& store = world.substrate.store;
  store.resume_foot_occupation(mover.id);
  services.clear_at_rest(world, mover.id);
  track_place(world, services, mover.id, state->head, cell_of(state->position.x), cell_of(state->position.y), true,
              kNoTrackPoint, inputs);
  count_point(report);
  process.phase = ProcessPhase::Ready;

  clear_head(world, mover.id, mover.ship, false);
  if (const auto now = track_state(world, mover.id, mover.ship)) {
    TrackProgress ended = now->progress;
    ended.turn_index = TrackProgress::kNone;
    ended.cursor = 0;
    store_progress(world, mover.id, mover.ship, ended);
  }
  const auto reached = services.track_reached_destination(world, mover.id, mover.ship);
  if (!reached) return std::unexpected(reached.error());
  if (*reached && store.contains(mover.id)) {
    if (auto& loco = store.get_mut(mover.id)->locomotor) loco->store_track_destination(mover.ship, std::nullopt);
  }
  const auto flags = services.per_cell_process(world, inputs, mover.id, 1);
  if (!flags) return std::unexpected(flags.error());
  report.arrival_flags |= *flags;
  if (!th::track_survives(store, mover.id)) {
    report.stop = true;
    return report;
  }
  if (*reached) {
    GameEntity* e = store.get_mut(mover.id);
    e->navigation.nav_com.reset();
    e->navigation.clear_nav_com_aux();
    e->navigation.path_replay.clear_live_head();
    e->navigation.pending_destination_setter = false;
    e->names_unread = true;
    const std::int32_t mission = e->mission.current >= 0 ? e->mission.current : e->mission.queued;
    if (mission == kMissionMove && services.enter_idle_mode(world, inputs, mover.id)) {
      report.stop = true;
      return report;
    }
  }
  if (th::track_navigation_idles(store, mover.id) && services.enter_idle_mode(world, inputs, mover.id)) {
    report.stop = true;
    return report;
  }
  if (alive(world, mover.id)) residual_step(world, services, mover, process, inputs);
  return report;
}

// What the chain point asks of the cell ahead; whether to chain.
StepResult<bool> chain_verdict(Simulation& world, TrackPointsServices& services, std::uint64_t id, std::int32_t cell_x,
                               std::int32_t cell_y, std::uint8_t facing, FrameInputs& inputs) {
  const GameEntity* e = world.substrate.store.get(id);
  const auto query = map::resolved_terrain::native_cell::NativeCellQuery::canonical(*world.resolved_terrain_grid());
  const std::int32_t level = movement::ground_pose::query_object_cell_height(
      query, movement::ground_pose::position_world_xy(e->position), e->on_bridge.value);
  const auto verdict = services.foot_can_enter(world, id, cell_x, cell_y, facing, level);
  if (!verdict) return std::unexpected(verdict.error());
  switch (*verdict) {
    case 0:
    case 2: {
      const auto* type = world_reads::object_type_of(world, inputs.rules, *e);
      return type != nullptr && type->movement.passive;
    }
    case 1:
      if (auto uncloaked = services.uncloak_contacts_at_cell(world, inputs, id, cell_x, cell_y); !uncloaked) {
        return std::unexpected(uncloaked.error());
      }
      return false;
    case 3:
      services.request_gate_open_for_cell(world, id, cell_x, cell_y);
      return false;
    case 6:
      services.scatter_blocked_track_list(world, id, cell_x, cell_y);
      if (auto applied = frame_hosts::apply_pending_follow_ups(world, inputs); !applied) {
        return std::unexpected(applied.error());
      }
      return false;
    default:
      return false;
  }
}

enum class ChainEnd : std::uint8_t { NotChained, Chained, RunEnds };

// Chains into the next curve at the chain point when the path turns there.
StepResult<ChainEnd> try_chain(Simulation& world, TrackPointsServices& services, const TrackMover& mover,
                               TrackProcess& process, std::uint8_t next_direction, TrackRunReport& report,
                               FrameInputs& inputs, bool overlays) {
  const auto selected = dt::select_drive_track(process.end_facing, static_cast<std::uint8_t>(next_direction * 32), 0);
  if (!selected || dt::raw_track_points(dt::kTrackControl[selected->turn_index].track).empty() ||
      world.resolved_terrain_grid() == nullptr) {
    return ChainEnd::NotChained;
  }
  auto& store = world.substrate.store;
  const DriveCoord head = th::head(store, mover.id, mover.ship);
  const auto offset = components::FootPathQueue::kDirectionOffsets[next_direction];
  const DriveCoord next{util::wrapping::add(head.x, offset.first * 256),
                        util::wrapping::add(head.y, offset.second * 256), head.z};
  const std::uint64_t fraction = store.get(mover.id)->foot_speed.native_applied_fraction();
  const std::int32_t cx = cell_of(next.x);
  const std::int32_t cy = cell_of(next.y);
  const auto chain =
      chain_verdict(world, services, mover.id, cx, cy, static_cast<std::uint8_t>(next_direction * 32), inputs);
  if (!chain) return std::unexpected(chain.error());
  if (!*chain) return ChainEnd::NotChained;

  auto state = track_state(world, mover.id, mover.ship);
  if (!state || !process.accept_chain(state->progress, selected->turn_index)) return ChainEnd::NotChained;
  store_progress(world, mover.id, mover.ship, state->progress);
  clear_head(world, mover.id, mover.ship, true);
  const auto flags = services.per_cell_process(world, inputs, mover.id, 1);
  if (!flags) return std::unexpected(flags.error());
  th::set_track_valid(store, mover.id, mover.ship, false);
  const bool survives = th::track_survives(store, mover.id);
  if (survives) {
    clear_head(world, mover.id, mover.ship, true);
    const DriveCoord centre{cx * 256 + 128, cy * 256 + 128, next.z};
    th::set_head(store, mover.id, mover.ship, centre);
    const bool goes_on = !overlays || services.pickup_crate(world, inputs, cx, cy, mover.id);
    const GameEntity* e = store.get(mover.id);
    if (e != nullptr && goes_on) {
      if (e->lifecycle.in_limbo) {
        if (e->lifecycle.object_alive) clear_head(world, mover.id, mover.ship, false);
      } else {
        track_marks::track_apply_occupation(world, services, mark_place(world, services, inputs.rules.reads_onyx_way),
                                            mover.id, mover.ship, true);
        GameEntity* w = store.get_mut(mover.id);
        w->foot_speed.set_speed_fraction_native_bits(fraction);
        auto& path = w->navigation.path_replay;
        if (path.cursor < path.directions.size() && path.cursor < 0xFFFF) ++path.cursor;
      }
    } else if (e != nullptr && e->lifecycle.object_alive) {
      clear_head(world, mover.id, mover.ship, false);
    }
  }
  report.arrival_flags |= *flags;
  return th::track_survives(store, mover.id) ? ChainEnd::Chained : ChainEnd::RunEnds;
}

}  // namespace

StepResult<TrackRunReport> try_run_track_points_observed(Simulation& world, TrackPointsServices& services,
                                                         const TrackMover& mover, std::int32_t budget,
                                                         FrameInputs& inputs, bool overlays) {
  TrackRunReport report;
  const auto start = track_state(world, mover.id, mover.ship);
  if (!start) return report;
  const bool onyx = inputs.rules.reads_onyx_way;
  const track_marks::MarkPlace marks_at = mark_place(world, services, onyx);

  TrackProcess process;
  process.budget =
      mover.residual_only ? start->progress.residual : util::wrapping::add(start->progress.residual, budget);
  process.ground_rows = mover.ship;
  const TrackProgress& p0 = start->progress;
  if (process.budget >= TrackProcess::kPointCost + 1 && p0.turn_index < row_limit(mover.ship)) {
    const dt::TrackControlRow& row = dt::kTrackControl[p0.turn_index];
    if (const std::uint8_t track = row.column(p0.reversed ? 1 : 0); track != 0) {
      process.track = track;
      process.end_facing = row.end_facing;
    }
  }
  std::optional<std::uint8_t> next_direction;
  {
    const auto& path = world.substrate.store.get(mover.id)->navigation.path_replay;
    if (path.cursor < path.directions.size() && path.directions[path.cursor] != components::FootPathQueue::kEnd &&
        path.directions[path.cursor] < 8) {
      next_direction = path.directions[path.cursor];
    }
  }
  const bool turns_after =
      next_direction && *next_direction != util::direction::direction_from_facing(process.end_facing);
  bool chained = false;
  auto& store = world.substrate.store;

  // The state each round starts from: nothing is written between the first
  // read and the first round, nor after a round's closing store, so the
  // known state stands in for a fresh read.
  std::optional<track_marks::TrackState> state = start;
  // The object held from the last round's closing store.
  Writable held = nullptr;
  for (;;) {
    if (!state) return report;
    // Without a raw track a budget of 8 or more pays no point and ends the
    // run; a smaller one takes the residual step.
    const PaidPoint paid = process.pay_current(state->progress);
    if (paid.outcome == tp::kShortOfBudget) {
      residual_step(world, services, mover, process, inputs, state, held);
      return report;
    }
    if (paid.outcome == tp::kNoPoint) return report;
    if (paid.outcome == tp::kPaidTerminal) return run_terminal(world, services, mover, process, report, inputs);

    // Nothing is written between the two reads unless the mark is lifted.
    std::optional<track_marks::TrackState> now = state;
    if (th::track_occupation_enabled(store, mover.id)) {
      track_marks::track_raw_mark(world, services, marks_at, mover.id, false);
      store.suspend_foot_occupation(mover.id);
      services.clear_at_rest(world, mover.id);
      now = track_state(world, mover.id, mover.ship);
      held = nullptr;
    }
    if (!now) return report;
    const TrackProgress& progress = now->progress;
    if (progress.turn_index >= row_limit(mover.ship)) return report;
    const dt::TrackControlRow& row = dt::kTrackControl[progress.turn_index];
    DriveCoord old_at = now->position;
    if (const auto points = process.track ? dt::raw_track_points(*process.track) : std::span<const dt::TrackPoint>{};
        progress.cursor > 0 && progress.cursor <= points.size()) {
      const dt::TrackPoint& previous = points[progress.cursor - 1];
      const dt::TrackPoint moved = dt::transform_track_point(previous.x, previous.y, 0, row.flags);
      old_at = {util::wrapping::add(now->head.x, moved.x), util::wrapping::add(now->head.y, moved.y), 0};
    }
    // Raw offsets are signed 16-bit values already; the transform keeps them so.
    const dt::TrackPoint moved = dt::transform_track_point(paid.x, paid.y, paid.facing, row.flags);
    const DriveCoord at{util::wrapping::add(now->head.x, moved.x), util::wrapping::add(now->head.y, moved.y),
                        mover.ship ? 0 : now->position.z};
    held = place(world, services, mover.id, at, cell_of(old_at.x), cell_of(old_at.y), false,
                 mover.ship ? kShipPoint : kDrivePoint, inputs, held);
    // Within the cell the place writes only the position.
    const bool within_cell = held != nullptr;
    count_point(report);

    if (!alive(world, mover.id)) return report;
    {
      // The height is set with the cell mark lifted, then the mark put
      // back; one recorded write covers the three changes.
      GameEntity* e = writable_of(world, mover.id, held);
      held = e;
      const bool marked = e->lifecycle.cell_marked;
      e->lifecycle.cell_marked = false;
      e->position.set_height(e->on_bridge.value, 0, world.resolved_terrain_grid(), services.bridges());
      e->lifecycle.cell_marked = marked;
      e->body_facing.snap(static_cast<std::uint16_t>(moved.facing << 8),
                          static_cast<std::int32_t>(world.session.binary_frame));
    }

    // Within the cell the place, the height and the turn wrote only the
    // position and facings, so the round's state holds with the new position.
    std::optional<track_marks::TrackState> after;
    if (within_cell) {
      after = now;
      after->position = track_marks::track_position(*held);
    } else {
      after = track_state(world, mover.id, mover.ship);
    }
    if (process.phase != ProcessPhase::PointCallbacks)
      util::invariant_failed("the jump point is tested on a paid point");
    // The closing read sees what `after` saw unless the handoff mark or the
    // chain wrote in between.
    bool written = false;
    if (after && process.track &&
        after->progress.cursor == static_cast<std::uint32_t>(dt::kTrackSpans[*process.track].handoff)) {
      held = nullptr;
      track_marks::track_raw_mark(world, services, marks_at, mover.id, false);
      written = true;
    }

    if (!chained && turns_after && process.track && after &&
        after->progress.cursor == static_cast<std::uint32_t>(dt::kTrackSpans[*process.track].chain_check)) {
      written = true;
      held = nullptr;
      const auto chain = try_chain(world, services, mover, process, *next_direction, report, inputs, overlays);
      if (!chain) return std::unexpected(chain.error());
      if (*chain == ChainEnd::RunEnds) return report;
      chained = *chain == ChainEnd::Chained;
    }

    if (process.phase != ProcessPhase::PointCallbacks) util::invariant_failed("a closed point was paid");
    process.phase = ProcessPhase::Ready;
    auto closing = written ? track_state(world, mover.id, mover.ship) : after;
    if (!closing) return report;
    ++closing->progress.cursor;
    // A stored close is what the next read would see; a refused one is read
    // again (the report returns there when the track state is gone).
    const StoredProgress closed = store_progress(world, mover.id, mover.ship, closing->progress, true, held);
    held = closed.entity;
    if (closed.stored) {
      state = closing;
    } else {
      state = track_state(world, mover.id, mover.ship);
    }
  }
}

void track_place(Simulation& world, TrackPointsServices& services, std::uint64_t id, const DriveCoord& at,
                 std::int32_t old_cell_x, std::int32_t old_cell_y, bool set_height, std::uint8_t layer_hint,
                 FrameInputs& inputs) {
  place(world, services, id, at, old_cell_x, old_cell_y, set_height, layer_hint, inputs, nullptr);
}

namespace {

Writable place(Simulation& world, TrackPointsServices& services, std::uint64_t id, const DriveCoord& at,
               std::int32_t old_cell_x, std::int32_t old_cell_y, bool set_height, std::uint8_t layer_hint,
               FrameInputs& inputs, Writable held) {
  auto& store = world.substrate.store;
  const GameEntity* e = held != nullptr ? held : store.get(id);
  if (e == nullptr) return nullptr;
  const auto* map = world.resolved_terrain_grid();
  const std::int32_t cx = cell_of(at.x);
  const std::int32_t cy = cell_of(at.y);
  const bool new_cell = cx != e->position.rx || cy != e->position.ry;
  const auto put_height = [&](GameEntity* w) {
    w->position.set_height(w->on_bridge.value, 0, map, services.bridges());
  };
  // Within the cell no mark moves, and the object stays held.
  if (!new_cell) {
    GameEntity* w = writable_of(world, id, held);
    set_location_unmarked(w, at);
    if (set_height) put_height(w);
    return w;
  }
  auto marks = mark_world(world, services);
  bool map_cell = false;
  {
    movement::foot_mark::foot_mark_remove_with(marks, id, true);
    store.get_mut(id)->position.put_location({at.x, at.y, at.z});
    if (layer_hint == kDrivePoint && map != nullptr) {
      map_cell = !map->native_cell_identity(static_cast<std::int16_t>(cx), static_cast<std::int16_t>(cy)).is_dummy();
    }
    GameEntity* w = store.get_mut(id);
    const auto* bridges = services.bridges();
    if (!set_height) {
      const std::uint8_t answer = movement::movement_bridge::resolve_cell_transition_bridge_state(
          w->position, bridges, map, old_cell_x, old_cell_y, cx, cy, w->on_bridge.value);
      if (answer == movement::movement_bridge::kOntoDeck) w->on_bridge.value = true;
      if (answer == movement::movement_bridge::kOffBridge) w->on_bridge.value = false;
      if (w->locomotor) {
        w->locomotor->layer = w->on_bridge.value ? MovementLayer::Bridge : MovementLayer::Ground;
      }
    } else if (bridges != nullptr && cx >= 0 && cy >= 0 && cx < 65536 && cy < 65536) {
      if (const auto cell = bridges->cell(static_cast<std::uint16_t>(cx), static_cast<std::uint16_t>(cy))) {
        std::int32_t level = cell->level;
        if (w->on_bridge.value) {
          level += 4;
          if (map != nullptr) {
            if (const auto index = movement::ground_pose::pose_cell_index(*map, {at.x, at.y})) {
              if (const auto deck = movement::ground_pose::corrected_deck_z(*map, *index))
                level = *deck / kLevelLeptons;
            }
          }
        }
        w->position.z = static_cast<std::uint8_t>(level);
      }
    }
    if (layer_hint != kNoTrackPoint) {
      track_marks::track_train_smash(world, services, mark_place(world, services, false), id,
                                     static_cast<std::uint16_t>(cx), static_cast<std::uint16_t>(cy), inputs.rules);
      if (!alive(world, id)) return nullptr;
    }
  }
  if (set_height) put_height(store.get_mut(id));
  if (!store.get(id)->lifecycle.in_limbo) {
    store.get_mut(id)->lifecycle.cell_marked = true;
    movement::foot_mark::techno_mark_after_object(marks, id);
    movement::foot_mark::foot_place_down(marks, id, true);
  }
  // Crushing on entry.
  const GameEntity* now = store.get(id);
  if (!map_cell || now == nullptr || !now->locomotor) return nullptr;
  if (!now->locomotor->track_destination(false).value_or(std::nullopt) ||
      !now->locomotor->drive_straight().value_or(false)) {
    return nullptr;
  }
  const auto* type = world_reads::object_type_of(world, inputs.rules, *now);
  if (type == nullptr) return nullptr;
  const auto x = static_cast<std::uint16_t>(cx);
  const auto y = static_cast<std::uint16_t>(cy);
  const bool wall = services.cell_overlay_is_wall(world, x, y);
  std::optional<std::uint64_t> vehicle;
  if (type->movement.movement_zone == rules::locomotor_type::MovementZone::CrusherAll) {
    vehicle =
        world.substrate.occupancy.first_category_on_layer(x, y, MovementLayer::Ground, EntityCategory::Unit, store);
  }
  if (vehicle) {
    services.set_vehicle_crush(world, id);
    if (type->movement.tilts_when_crushes) services.tilt_forward(world, id);
  } else if (type->movement.tilts_when_crushes && wall && services.is_crusher(world, id)) {
    services.tilt_forward(world, id);
  }
  return nullptr;
}

}  // namespace

}  // namespace sim::world::track_points

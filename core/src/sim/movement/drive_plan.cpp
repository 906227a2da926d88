#include "sim/movement/drive_plan.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>

#include "map/bridge_facts.h"
#include "map/resolved_terrain/grid.h"
#include "map/resolved_terrain/native_cell_query.h"
#include "rules/object_type.h"
#include "rules/overlay_types.h"
#include "sim/game_entity/motion/movement_bridge.h"
#include "sim/locomotion/drive_locomotion.h"
#include "sim/locomotion/drive_track.h"
#include "sim/locomotion/movement_tick.h"
#include "sim/locomotion/slope_transition.h"
#include "sim/locomotion/track_fresh.h"
#include "sim/locomotion/track_head.h"
#include "sim/movement/foot_coordinate.h"
#include "sim/movement/foot_path_steps.h"
#include "sim/movement/locomotor_owner.h"
#include "sim/movement/motion_query.h"
#include "sim/movement/pass_crossing.h"
#include "sim/movement/path_batch.h"
#include "sim/movement/track_path.h"
#include "sim/movement/track_raw_mark.h"
#include "sim/subsystem_records/passenger.h"
#include "util/direction.h"
#include "util/native_x87/sqrt_approx.h"
#include "util/panic.h"
#include "util/wrapping.h"

namespace sim::movement::drive_plan {

namespace {

using components::DriveCoord;
using game_entity::GameEntity;
using locomotion::track_process::PaidPoint;
using locomotion::track_process::ProcessPhase;
using locomotion::track_process::TrackProcess;
using locomotion::track_process::TrackProgress;
using parallel_pass::MoverSlot;
using parallel_pass::plan::RawTrackMark;
using parallel_pass::plan::TrackMarks;
using rules::locomotor_type::LocomotorKind;
namespace dt = locomotion::drive_track;
namespace plan = parallel_pass::plan;
namespace tp = locomotion::track_process;

constexpr std::int32_t kMissionGuard = 5;
constexpr std::int32_t kMissionMove = 2;
constexpr std::int32_t kMissionUnload = 16;
constexpr std::int32_t kMissionEnter = 7;
// Where a partial step of this much budget or more hops to the point.
constexpr std::int32_t kHopResidual = 4;
constexpr std::uint8_t kLatchUnchanged = 2;
// The dispatch's actions for a free cell and for a cell to wait for.
constexpr std::uint8_t kDispatchAccept = 2;
constexpr std::uint8_t kDispatchBlocked = 5;
// From this distance to its destination a fresh start without a further
// path step searches a path first.
constexpr std::int32_t kFarFromDestination = 513;
// The tracks whose occupation marks a handoff point before the head.
constexpr std::uint8_t kFirstHandoffTrack = 3;
constexpr std::uint8_t kLastHandoffTrack = 6;
// Raw occupant bits: the infantry spots, and those with the vehicle bit.
constexpr std::uint8_t kInfantryBits = 0x1F;
constexpr std::uint8_t kOccupantBits = 0x3F;
constexpr std::uint8_t kNoDirection = 8;
constexpr std::uint32_t kLastFromToRow = 63;

// What the fresh start is given of the next cell: the direction it lies
// in, its centre at the mover's height, its native cell and the level of
// the move into it.
struct FreshEntry {
  std::uint8_t direction = 0;
  DriveCoord next;
  map::cell_grid::NativeCellIdentity cell;
  std::int32_t level = 0;
};
// The code-2 ladder's urgency: the blocked timer has run out, or not.
constexpr std::uint8_t kUrgent = 2;
constexpr std::uint8_t kNotUrgent = 1;

MoverSlot slot_of(const MovementJob& job) { return {job.generation, job.slot}; }

// The hot values a plan reads, at the job's slot, where the gate found the
// mover.
struct MoverHot {
  const mover_facts::MoverFacts& facts;
  bool foot_occupation_enabled = false;
  std::int8_t ion_blast_lift = 0;
};
MoverHot hot_at(const ParallelMoveView& view, const MovementJob& job) {
  const auto& hot = view.store.columns().hot;
  return {hot.mover_facts[job.slot], hot.foot_occupation_enabled[job.slot] != 0, hot.ion_blast_lift[job.slot]};
}

locomotor::MovementLayer layer_of(std::uint8_t layer) {
  return layer != 0 ? locomotor::MovementLayer::Bridge : locomotor::MovementLayer::Ground;
}

std::size_t row_limit(bool ship) { return ship ? dt::kFromToRows : dt::kTrackControlRows; }

// The lepton point and the stored height (else the level).
DriveCoord coord_of(const ground_pose::Position& p) {
  const auto xy = ground_pose::position_world_xy(p);
  return {xy.x, xy.y, p.exact_z_leptons ? *p.exact_z_leptons : std::int32_t{p.z} * ground_pose::kLevelLeptons};
}

bool in_cell(const ground_pose::Position& p, std::int32_t x, std::int32_t y) {
  return x >= 0 && y >= 0 && x / 256 == p.rx && y / 256 == p.ry;
}

// The same cell: the native identity with a map, else the coordinates.
bool same_cell(const ParallelMoveView& view, std::int32_t ax, std::int32_t ay, std::int32_t bx, std::int32_t by) {
  if (view.terrain == nullptr) return ax / 256 == bx / 256 && ay / 256 == by / 256;
  const auto identity = [&](std::int32_t x, std::int32_t y) {
    return view.terrain->native_cell_identity(static_cast<std::int16_t>(x / 256), static_cast<std::int16_t>(y / 256));
  };
  return identity(ax, ay) == identity(bx, by);
}

bool speed_positive(const GameEntity& e) {
  const std::uint64_t bits = e.foot_speed.native_applied_fraction();
  return bits != 0 && bits <= util::native_x87::kF64ExponentMask;
}

std::optional<std::uint8_t> path_direction(const GameEntity& e) {
  const auto& path = e.navigation.path_replay;
  if (movement_tick::path_used_up(path) || path.directions[path.cursor] >= 8) return std::nullopt;
  return path.directions[path.cursor];
}

bool fixed_cell(const map::resolved_terrain::grid::ResolvedTerrainGrid& terrain, std::int32_t x, std::int32_t y) {
  if (x < 0 || y < 0 || x > INT16_MAX || y > INT16_MAX) return false;
  return terrain.native_fixed_cell_index(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)).has_value();
}

// Whether the serial cell boundary of a crossing writes nothing the plan
// does not write: the mover stays listed, no radio contact, tether partner,
// parasite or passenger is told, and no overlay or discovery changes.
bool can_pure_cross_cell(const ParallelMoveView& view, const GameEntity& e, std::int32_t old_x, std::int32_t old_y,
                         std::int32_t new_x, std::int32_t new_y) {
  if (!e.lifecycle.cell_marked || e.lifecycle.in_limbo) return false;
  if (e.seldom->tether.partner || pass_crossing::carries_passengers(view, e)) return false;
  if (e.seldom->radio_contacts.is_present()) {
    const auto& slots = e.seldom->radio_contacts->slots;
    if (!slots.empty() && slots.front()) return false;
  }
  if (view.crossing == nullptr || view.terrain == nullptr || view.occupancy == nullptr) return false;
  if (!view.crossing->on_ground_layer(e)) return false;
  if (!fixed_cell(*view.terrain, old_x, old_y) || !fixed_cell(*view.terrain, new_x, new_y)) return false;
  return pass_crossing::cells_stay_clean(view, e, old_x, old_y, new_x, new_y);
}

// Moves the step into the cell of `to` as the serial placement does: the
// bridge answer comes from the cell `from` to the new one. False when the
// crossing cannot be planned.
bool cross_into(const ParallelMoveView& view, const GameEntity& e, SameCellStep& out, bool& on_bridge,
                std::int32_t from_x, std::int32_t from_y, const DriveCoord& to) {
  const std::int32_t old_x = out.position.rx;
  const std::int32_t old_y = out.position.ry;
  const std::int32_t new_x = to.x / 256;
  const std::int32_t new_y = to.y / 256;
  if (!can_pure_cross_cell(view, e, old_x, old_y, new_x, new_y)) return false;
  out.position.put_location({to.x, to.y, to.z});
  const std::uint8_t code = movement_bridge::resolve_cell_transition_bridge_state(
      out.position, view.path_grid, view.terrain, from_x, from_y, new_x, new_y, on_bridge);
  out.crossing.old_x = static_cast<std::uint16_t>(old_x);
  out.crossing.old_y = static_cast<std::uint16_t>(old_y);
  out.crossing.new_x = static_cast<std::uint16_t>(new_x);
  out.crossing.new_y = static_cast<std::uint16_t>(new_y);
  out.crossing.old_layer = on_bridge ? 1 : 0;
  if (code == movement_bridge::kOntoDeck) on_bridge = true;
  if (code == movement_bridge::kOffBridge) on_bridge = false;
  out.crossing.new_layer = on_bridge ? 1 : 0;
  out.crossing.code = code;
  return true;
}

// A mover on a valid track.
MovePlan moving_branch(const ParallelMoveView& view, const MovementJob& job, const GameEntity& e, bool steady,
                       TrackMarks marks) {
  const bool ship = marks.is_ship;
  const auto& loco = *e.locomotor;
  if (pass_crossing::carries_passengers(view, e)) return plan::Serial{steady};
  // The serial turn drives on at once only with a head and a destination.
  const auto head = loco.track_head(ship).value_or(std::nullopt);
  const auto destination = loco.track_destination(ship).value_or(std::nullopt);
  if (!head || !destination) return plan::Serial{steady};
  const rules::object_type::ObjectType* type = view.speeds != nullptr ? view.speeds->object_type(e) : nullptr;
  const bool may_move = !loco.track_turn_latched(ship).value_or(false) || (type != nullptr && type->combat.turret);
  if (!may_move) {
    marks.stop = track_rest_speed_writes(e, ship, false);
    return plan::TrackRest{marks, slot_of(job)};
  }
  if (view.track_speeds == nullptr || view.speeds == nullptr) return plan::Serial{steady};
  const MoverHot hot = hot_at(view, job);
  const auto speed = track_speed::advance_pure(e, hot.facts, type, *view.track_speeds);
  if (!speed || speed->follower) return plan::Serial{steady};
  TrackStepInputs inputs;
  inputs.progress = *loco.track_progress(ship);
  inputs.is_ship = ship;
  inputs.distance = speed->speed;
  inputs.head = *head;
  inputs.path_direction = path_direction(e);
  inputs.foot_occupation = hot.foot_occupation_enabled;
  // A train never leaves its cell in a plan; a drive mover that drives
  // straight crushes what it enters.
  inputs.may_cross = type != nullptr && !type->movement.is_train && (ship || !loco.drive_straight().value_or(false));
  inputs.frame = view.frame;
  const auto step = step_track_same_cell(view, e, inputs);
  if (!step) return plan::Serial{steady};
  plan::TrackStep out;
  out.position = step->position;
  out.facing = step->facing;
  out.progress = step->progress;
  out.first_mark = step->first_mark;
  out.second_mark = step->second_mark;
  out.crossing = step->crossing;
  out.new_target = speed->new_target;
  out.new_applied = speed->new_applied;
  out.marks = marks;
  out.at = slot_of(job);
  return out;
}

MovePlan wait_for_cell(const ParallelMoveView& view, const MovementJob& job, const GameEntity& e, bool steady,
                       TrackMarks marks);
MovePlan fresh_accept(const ParallelMoveView& view, const MovementJob& job, const GameEntity& e, bool steady,
                      TrackMarks marks, const FreshEntry& entry);

// The serial cell test lifts the mover's own marks and puts them back: the
// mover is listed again at the end of its cell's list, the cell's discovery
// is told, a radio contact stops receiving, and with its foot occupation
// enabled its raw vehicle bit is cleared and set again (in the Onyx form
// remembering its layer). Planned only where that changes nothing.
bool own_marks_stay(const ParallelMoveView& view, const GameEntity& e, const MovementJob& job) {
  const std::uint64_t id = job.id;
  if (!e.lifecycle.cell_marked || view.crossing == nullptr || view.raw == nullptr) return false;
  if (e.seldom->radio_contacts.is_present()) {
    const auto& slots = e.seldom->radio_contacts->slots;
    if (!slots.empty() && slots.front()) return false;
  }
  if (!view.crossing->on_ground_layer(e)) return true;
  const auto index = ground_pose::pose_cell_index(
      *view.terrain, {std::int32_t{e.position.rx} * 256, std::int32_t{e.position.ry} * 256});
  if (!index || view.terrain->width == 0) return true;
  const auto x = static_cast<std::uint16_t>(*index % view.terrain->width);
  const auto y = static_cast<std::uint16_t>(*index / view.terrain->width);
  const auto* listed = view.occupancy->get(x, y);
  if (listed == nullptr) return false;
  // Listed again before the first other object on its layer, or first of
  // all without one: it must stand there already.
  const auto layer = e.on_bridge.value ? locomotor::MovementLayer::Bridge : locomotor::MovementLayer::Ground;
  const auto& list = listed->occupants();
  std::size_t own = 0;
  while (own < list.size() && !(list[own].entity_id == id && list[own].layer == layer)) {
    if (list[own].layer == layer) return false;
    ++own;
  }
  if (own == list.size()) return false;
  std::size_t other = own + 1;
  while (other < list.size() && list[other].layer != layer) ++other;
  if (other == list.size() ? own != 0 : other != own + 1) return false;
  if (!view.crossing->discovery_is_noop(e, x, y)) return false;
  if (!hot_at(view, job).foot_occupation_enabled) return true;
  if (view.onyx_form) return false;
  const DriveCoord at = coord_of(e.position);
  const track_raw_mark::MarkPlace place{view.path_grid, view.terrain, view.onyx_form};
  const bool deck = !track_raw_mark::below_deck(place, at) && track_raw_mark::structural_bridge(view.terrain, at);
  if (at.x < 0 || at.y < 0) return false;
  const auto* raw =
      view.raw->cells().get(static_cast<std::uint16_t>(at.x / 256), static_cast<std::uint16_t>(at.y / 256));
  return raw != nullptr && ((deck ? raw->deck : raw->ground) & occupancy::kTrackBit) != 0;
}

// The move code of the next cell decides: a free cell starts a fresh track,
// a cell to wait for is waited for, every other answer (a train counts
// every code but 7 as free) runs serially.
MovePlan enter_next_cell(const ParallelMoveView& view, const MovementJob& job, const GameEntity& e, bool steady,
                         TrackMarks marks, const FreshEntry& entry) {
  if (view.track_entry == nullptr || view.speeds == nullptr) return plan::Serial{steady};
  if (!own_marks_stay(view, e, job)) return plan::Serial{steady};
  const auto code = view.track_entry->track_entry_code(e, entry.cell, e.on_bridge.value ? 1 : 0, entry.level);
  if (!code || *code > 7) return plan::Serial{steady};
  const rules::object_type::ObjectType* type = view.speeds->object_type(e);
  if (type == nullptr || type->movement.is_train) return plan::Serial{steady};
  const auto dispatch = locomotion::track_fresh::dispatch_entry(false, *code, false, true);
  if (dispatch.action == kDispatchAccept) return fresh_accept(view, job, e, steady, marks, entry);
  if (dispatch.action != kDispatchBlocked || !view.blockage_path_delay) return plan::Serial{steady};
  return wait_for_cell(view, job, e, steady, marks);
}

// The neighbouring point in direction d (0 to 7).
DriveCoord step_toward(const DriveCoord& from, std::uint8_t direction) {
  const auto [dx, dy] = components::FootPathQueue::kDirectionOffsets[direction & 7];
  return {util::wrapping::add(from.x, dx * 256), util::wrapping::add(from.y, dy * 256), from.z};
}

// The cell of a point on the fixed cell array; none off it.
std::optional<plan::ClaimCell> array_cell(const ParallelMoveView& view, const DriveCoord& at) {
  if (at.x < 0 || at.y < 0 || !fixed_cell(*view.terrain, at.x / 256, at.y / 256)) return std::nullopt;
  return plan::ClaimCell{static_cast<std::uint16_t>(at.x / 256), static_cast<std::uint16_t>(at.y / 256)};
}

// The handoff point the track's occupation marks before its head: the
// point at the track's handoff index, for the tracks that have one.
std::optional<DriveCoord> handoff_point(std::uint32_t selector, const DriveCoord& head, std::int32_t z) {
  const dt::TrackControlRow& row = dt::kTrackControl[selector];
  if (row.track < kFirstHandoffTrack || row.track > kLastHandoffTrack) return std::nullopt;
  const std::int16_t handoff = dt::kTrackSpans[row.track].handoff;
  const auto points = dt::raw_track_points(row.track);
  if (handoff <= 0 || static_cast<std::size_t>(handoff) >= points.size()) return std::nullopt;
  const dt::TrackPoint& point = points[static_cast<std::size_t>(handoff)];
  const dt::TrackPoint moved = dt::transform_track_point(point.x, point.y, point.facing, row.flags);
  return DriveCoord{util::wrapping::add(head.x, moved.x), util::wrapping::add(head.y, moved.y), z};
}

// Whether a cell's raw occupation holds any of the bits on either layer.
bool raw_held(const occupancy::RawCellOccupationGrid& raw, plan::ClaimCell cell, std::uint8_t bits) {
  const auto at = occupancy::RawCell::at(cell.x, cell.y);
  return (raw.occupant_at(at, locomotor::MovementLayer::Ground).bits & bits) != 0 ||
         (raw.occupant_at(at, locomotor::MovementLayer::Bridge).bits & bits) != 0;
}

// What the start of a fresh track writes into its mover, in the serial
// start's order: the slope sample and the bridge marks first, then the
// published target fraction, the selection of the track (driving turns, not
// straight), the head cleared, the path's reference cell and cursor
// advance, the accepted track and its new head.
void start_fresh(GameEntity& e, const plan::FreshTrack& f, std::uint32_t frame) {
  const TrackMarks& m = f.step.marks;
  if (m.slope_changed) locomotion::slope_transition::sample_process_entry(e, m.slope, static_cast<std::int32_t>(frame));
  if (m.bridge_transition || f.cells == 2) e.seldom->runtime_bridge_transition.pending_mismatch = true;
  if (!e.locomotor) return;
  auto& loco = *e.locomotor;
  loco.store_track_target_fraction_native(m.is_ship, f.fresh_target);
  loco.ensure_installed_track_state();
  if (loco.kind == LocomotorKind::Drive) loco.store_drive_straight(f.straight);
  locomotion::track_head::select_fresh_progress(loco, f.selector);
  track_path::clear_track_head(e);
  auto& path = e.navigation.path_replay;
  path.reference_cell = components::FootPathQueue::CellXY{f.reference_x, f.reference_y};
  const std::uint64_t advanced = std::uint64_t{path.cursor} + f.cells;
  path.cursor = static_cast<std::uint16_t>(std::min<std::uint64_t>({path.directions.size(), advanced, 0xFFFF}));
  locomotion::track_head::accept_fresh_progress(loco, f.selector);
  loco.store_track_head(m.is_ship, f.head);
}

// The start of a new track into the next cell, as the serial accept starts
// it, and the frame's step on it, which may leave the mover's cell once.
// Left to the serial road, as nothing read-only answers them: a drive mover
// facing an overlay in the cell after the next that turns nothing straight
// by itself (not crushable, and not a wall before a CrusherAll type), where
// the serial start goes straight for any ground object listed there (a
// list that movers planned earlier in the batch may change before the
// mover's serial turn); a look-ahead that needs a path
// search (no further path step and the destination 513 leptons or more
// away: the serial accept searches at once); a look-ahead word above 8,
// which names no direction; a crate to pick up or trace; an ion-blast lift
// to clear; an infantry to scatter; a second cell that is not free; a track
// head off the map; and a speed step with followers, whose speed fractions
// the serial step sets in other objects. Crushable overlays and walls are
// read from the overlay types: they turn the track straight.
MovePlan fresh_accept(const ParallelMoveView& view, const MovementJob& job, const GameEntity& e, bool steady,
                      TrackMarks marks, const FreshEntry& entry) {
  const bool ship = marks.is_ship;
  const parallel_pass::TrackEntryHost& host = *view.track_entry;
  const rules::object_type::ObjectType* type = view.speeds->object_type(e);
  if (type == nullptr || view.track_speeds == nullptr || view.raw == nullptr) return plan::Serial{steady};
  if (pass_crossing::carries_passengers(view, e)) return plan::Serial{steady};
  const auto progress = e.locomotor->track_progress(ship);
  if (!progress || (progress->turn_index != TrackProgress::kNone && progress->turn_index > kLastFromToRow)) {
    return plan::Serial{steady};
  }
  const auto next_cell = array_cell(view, entry.next);
  if (!next_cell) return plan::Serial{steady};
  // Crush-through: the move code was 0, so the serial arm reads the next
  // cell's overlay type.
  const bool crusher_all = type->movement.movement_zone == rules::locomotor_type::MovementZone::CrusherAll;
  bool straight = false;
  if (const auto overlay = host.track_overlay(next_cell->x, next_cell->y)) {
    const auto* flags = host.track_overlay_type(*overlay);
    straight = flags != nullptr && (flags->crushable || (flags->wall && crusher_all));
  }
  const MoverHot hot = hot_at(view, job);
  if (hot.ion_blast_lift != 0) return plan::Serial{steady};
  // A crusher scatters the infantry of the cell first.
  if (raw_held(*view.raw, *next_cell, kInfantryBits)) return plan::Serial{steady};
  const auto levels = locomotion::track_fresh::track_cell_levels(view.terrain, static_cast<std::int16_t>(next_cell->x),
                                                                 static_cast<std::int16_t>(next_cell->y));
  if (!levels) return plan::Serial{steady};
  const bool at_entry_level =
      (levels->has_deck != 0 && levels->deck_level == entry.level) || std::abs(entry.level - levels->level) > 1;
  const std::int32_t move_level = at_entry_level ? entry.level : levels->level;
  const auto target = host.fresh_track_target(e, type->movement.speed, next_cell->x, next_cell->y);
  if (!target) return plan::Serial{steady};

  // The direction after the next cell: the path's, else straight on while
  // the destination is near.
  const std::uint8_t d = entry.direction;
  std::uint8_t after = d;
  const auto& path = e.navigation.path_replay;
  if (foot_path_steps::steps_remaining(path) >= 2) {
    const std::uint8_t word = path.directions[path.cursor + 1];
    if (word > kNoDirection) return plan::Serial{steady};
    if (word != kNoDirection) after = word;
  } else {
    const DriveCoord at = foot_coordinate::current_coordinate(e);
    const DriveCoord goal = locomotion::track_fresh::live_track_destination(e);
    const std::int32_t distance = util::native_x87::sqrt_approx_length(std::array<std::int32_t, 3>{
        util::wrapping::sub(at.z, goal.z), util::wrapping::sub(at.y, goal.y), util::wrapping::sub(at.x, goal.x)});
    if (distance >= kFarFromDestination) return plan::Serial{steady};
  }
  if (straight) {
    after = d;
  } else {
    // The overlay of the cell after the next turns the track straight when
    // it is crushable, or a wall before a CrusherAll type; any other overlay
    // leaves a drive mover to the ground objects listed there.
    const auto beyond = array_cell(view, step_toward(entry.next, after));
    if (!beyond) return plan::Serial{steady};
    if (const auto overlay = host.track_overlay(beyond->x, beyond->y)) {
      const auto* flags = host.track_overlay_type(*overlay);
      if (flags != nullptr && flags->crushable) {
        straight = true;
      } else if (crusher_all && flags != nullptr && flags->wall) {
        straight = true;
      } else if (!ship) {
        return plan::Serial{steady};
      }
    }
    if (straight) after = d;
  }
  std::uint32_t selector = std::uint32_t{d} * 8 + after;
  if (dt::kTrackControl[selector].track == 0) selector = std::uint32_t{d} * 9;
  const dt::TrackControlRow& row = dt::kTrackControl[selector];

  auto block = std::make_shared<plan::FreshTrack>();
  plan::FreshTrack& f = *block;
  f.fresh_target = *target;
  f.selector = selector;
  f.head = entry.next;
  f.straight = straight;
  if ((row.flags & dt::kTurns) != 0) {
    // A turn through a second cell: the crate of the next cell is picked up
    // first, and the second cell must be free at the level of the move.
    if (host.crate_marked(next_cell->x, next_cell->y)) return plan::Serial{steady};
    f.head = step_toward(entry.next, after);
    const auto second = array_cell(view, f.head);
    if (!second || *second == *next_cell) return plan::Serial{steady};
    const auto index = view.terrain->native_fixed_cell_index(static_cast<std::int16_t>(second->x),
                                                             static_cast<std::int16_t>(second->y));
    const auto code = view.track_entry->track_entry_code(e, map::cell_grid::NativeCellIdentity::real(*index),
                                                         e.on_bridge.value ? 1 : 0, move_level);
    if (!code || locomotion::track_fresh::dispatch_entry(true, *code, false, true).action != kDispatchAccept) {
      return plan::Serial{steady};
    }
    f.cells = 2;
    f.claims[f.claim_count++] = *next_cell;
  }
  const auto head_cell = array_cell(view, f.head);
  if (!head_cell || (head_cell->x == e.position.rx && head_cell->y == e.position.ry)) return plan::Serial{steady};
  f.claims[f.claim_count++] = *head_cell;
  f.handoff = handoff_point(selector, f.head, coord_of(e.position).z);
  if (f.handoff) {
    const auto handoff_cell = array_cell(view, *f.handoff);
    if (!handoff_cell) return plan::Serial{steady};
    f.claims[f.claim_count++] = *handoff_cell;
  }
  const auto destination = track_path::track_destination(e);
  if (!destination) return plan::Serial{steady};
  f.reference_x = static_cast<std::int16_t>(destination->x / 256);
  f.reference_y = static_cast<std::int16_t>(destination->y / 256);
  if (f.reference_x < 0 || f.reference_y < 0 ||
      host.crate_marked(static_cast<std::uint16_t>(f.reference_x), static_cast<std::uint16_t>(f.reference_y))) {
    return plan::Serial{steady};
  }
  f.step.marks = marks;
  f.step.at = slot_of(job);

  // The frame's step on the new track, taken on a copy of the started
  // mover. The copy is kept per thread and assigned over, so a warm pass
  // copies into storage it already holds; it is read only here.
  thread_local GameEntity started;
  started = e;
  started.names_unread = true;
  start_fresh(started, f, view.frame);
  const auto speed = track_speed::advance_pure(started, hot.facts, type, *view.track_speeds);
  if (!speed || speed->follower) return plan::Serial{steady};
  TrackStepInputs inputs;
  inputs.progress = *started.locomotor->track_progress(ship);
  inputs.is_ship = ship;
  inputs.distance = speed->speed;
  inputs.head = f.head;
  inputs.path_direction = path_direction(started);
  inputs.foot_occupation = hot.foot_occupation_enabled;
  // A train never leaves its cell in a plan; a drive mover that goes
  // straight crushes what it enters.
  inputs.may_cross = !type->movement.is_train && (ship || !straight);
  inputs.frame = view.frame;
  const auto step = step_track_same_cell(view, started, inputs);
  if (!step) return plan::Serial{steady};
  f.step.position = step->position;
  f.step.facing = step->facing;
  f.step.progress = step->progress;
  f.step.first_mark = step->first_mark;
  f.step.second_mark = step->second_mark;
  f.step.crossing = step->crossing;
  f.step.new_target = speed->new_target;
  f.step.new_applied = speed->new_applied;
  return plan::TrackFresh{std::move(block)};
}

// A mover whose next cell must be waited for, as the serial delay waits:
// the head cleared, the blocked mark and timer, and while the movement
// timer runs (or the path batch defers the code-2 ladder search) the track
// selection retired. A search run at once runs serially.
MovePlan wait_for_cell(const ParallelMoveView& view, const MovementJob& job, const GameEntity& e, bool steady,
                       TrackMarks marks) {
  const auto frame = static_cast<std::int32_t>(view.frame);
  plan::TrackBlocked blocked;
  blocked.at = slot_of(job);
  marks.clear_head = true;
  blocked.marks = marks;
  blocked.retire = true;
  components::FootPathRuntime& runtime = blocked.runtime;
  runtime = e.navigation.path_runtime;
  if (!runtime.path_blocked) runtime.blocked_timer = timer::CdTimer::started(frame, *view.blockage_path_delay);
  runtime.path_blocked = true;
  if (runtime.movement_timer.time_left(frame) > 0) return blocked;
  if (e.locomotor->track_head(marks.is_ship).value_or(std::nullopt)) return plan::Serial{steady};
  const std::uint8_t urgency = runtime.blocked_timer.has_run_out(frame) ? kUrgent : kNotUrgent;
  const path_batch::DeferredRequest request =
      path_batch::deferred_path_request(view.path_batch, view.path_host, job.id, path_batch::kCode2Ladder, urgency);
  if (request.kind == path_batch::kNoRequest) return plan::Serial{steady};
  blocked.request_kind = request.kind;
  blocked.request_payload = request.payload;
  return blocked;
}

// A parked mover with a destination but no path step left, as the serial
// arming without a path waits: for its owner, its paralysis or its search
// timer, or for the search the path batch defers (a search the turn starts
// at once from the frame's entry, so a NoQueue one). A search run at once
// runs serially, and so does a ready batched route: the serial search that
// takes it lists the mover again and restarts its timers, and it asks the
// cell ahead of the route's first step of the world's neighbours, which the
// read-only view does not reach.
MovePlan await_path(const ParallelMoveView& view, const MovementJob& job, const GameEntity& e, bool steady,
                    TrackMarks marks) {
  const auto frame = static_cast<std::int32_t>(view.frame);
  if (!track_path::track_destination(e) || locomotor_owner::owner_is_warping(e) ||
      !e.parasite.paralysis.has_run_out(frame)) {
    return plan::TrackStop{marks, slot_of(job)};
  }
  if (e.spawn_manager) return plan::Serial{steady};
  if (e.navigation.path_runtime.movement_timer.time_left(frame) > 0) return plan::TrackStop{marks, slot_of(job)};
  const path_batch::DeferredRequest request =
      path_batch::deferred_path_request(view.path_batch, view.path_host, job.id, path_batch::kNoQueue, 0);
  if (request.kind == path_batch::kNoRequest) return plan::Serial{steady};
  plan::TrackStop stop{marks, slot_of(job)};
  stop.request_kind = request.kind;
  stop.request_payload = request.payload;
  return stop;
}

// A parked mover with a direction to go: the waits before its next
// track, as the serial arming takes them. Entering the cell runs serially.
MovePlan toward_next_cell(const ParallelMoveView& view, const MovementJob& job, const GameEntity& e, bool steady,
                          TrackMarks marks, std::uint8_t direction) {
  const auto frame = static_cast<std::int32_t>(view.frame);
  if (!track_path::track_destination(e) || locomotor_owner::owner_is_warping(e) ||
      !e.parasite.paralysis.has_run_out(frame)) {
    return plan::TrackStop{marks, slot_of(job)};
  }
  if (e.spawn_manager || view.terrain == nullptr || view.occupancy == nullptr) return plan::Serial{steady};
  const DriveCoord at = coord_of(e.position);
  const auto [dx, dy] = components::FootPathQueue::kDirectionOffsets[direction];
  const std::int32_t nx = util::wrapping::add(at.x, dx * 256) / 256;
  const std::int32_t ny = util::wrapping::add(at.y, dy * 256) / 256;
  // Off the fixed cell array the serial arming stamps the dummy cell.
  if (nx < 0 || ny < 0 || nx > INT16_MAX || ny > INT16_MAX) return plan::Serial{steady};
  const auto index =
      view.terrain->native_fixed_cell_index(static_cast<std::int16_t>(nx), static_cast<std::int16_t>(ny));
  if (!index) return plan::Serial{steady};
  const std::uint32_t flags = view.terrain->native_cell_flags(map::cell_grid::NativeCellIdentity::real(*index));
  marks.bridge_transition = ((flags & map::bridge_facts::kStructuralBridgeFlag) != 0) != e.on_bridge.value;
  if (!e.door.is_closed()) return plan::TrackDoorWait{marks, slot_of(job)};
  // A structure in the cell may be a gate, which is asked to open.
  if (const auto* cell = view.occupancy->get(static_cast<std::uint16_t>(nx), static_cast<std::uint16_t>(ny))) {
    for (const auto& occupant : cell->occupants()) {
      if (occupant.entity_id == job.id || occupant.layer != locomotor::MovementLayer::Ground) continue;
      const GameEntity* other = view.store.get(occupant.entity_id);
      if (other != nullptr && other->category == map::entities::EntityCategory::Structure) return plan::Serial{steady};
    }
  }
  const auto facing = static_cast<std::uint16_t>(direction * 8192);
  if (e.body_facing_current(frame) != facing) return plan::TrackFace{facing, marks, slot_of(job)};
  if (nx == e.position.rx && ny == e.position.ry) return plan::Serial{steady};
  FreshEntry entry;
  entry.direction = direction;
  entry.next = {util::wrapping::add(at.x, dx * 256), util::wrapping::add(at.y, dy * 256), at.z};
  entry.cell = map::cell_grid::NativeCellIdentity::real(*index);
  const auto query = map::resolved_terrain::native_cell::NativeCellQuery::canonical(*view.terrain);
  entry.level = ground_pose::query_object_cell_height(query, {entry.next.x, entry.next.y}, e.on_bridge.value);
  return enter_next_cell(view, job, e, steady, marks, entry);
}

// A mover without a track in progress. Only the stops that write nothing
// beyond the marks are planned.
MovePlan idle_branch(const ParallelMoveView& view, const MovementJob& job, const GameEntity& e, bool steady,
                     TrackMarks marks) {
  const bool ship = marks.is_ship;
  const auto& loco = *e.locomotor;
  if (!steady && e.navigation.nav_com) {
    const auto* cell = std::get_if<components::NavTargetRef::Cell>(&e.navigation.nav_com->value);
    if (cell != nullptr && cell->rx == e.position.rx && cell->ry == e.position.ry) return plan::Serial{steady};
  }
  // Without an installed track state the serial turn installs one.
  if (!loco.selected_track_runtime(ship)) return plan::Serial{steady};
  const auto destination = loco.track_destination(ship).value_or(std::nullopt);
  const bool valid = loco.track_valid(ship).value_or(false);
  if (e.mission.current == kMissionGuard && destination && !valid && *destination == coord_of(e.position)) {
    return plan::Serial{steady};
  }
  const bool latched = loco.track_turn_latched(ship).value_or(false);
  if (movement_tick::body_turning(e.body_facing, static_cast<std::int32_t>(view.frame))) {
    marks.turn_latch = latched ? kLatchUnchanged : 1;
    marks.stop = track_rest_speed_writes(e, ship, false);
    return plan::TrackStop{marks, slot_of(job)};
  }
  // The frame a turn ends runs the per-cell step.
  if (latched) return plan::Serial{steady};
  // The movement gates, as the serial turn asks them: a mover they stop
  // rests, which zeroes a resting speed.
  const bool moving = motion_query::is_moving(e) != 0;
  const std::int32_t mission = e.mission.current_or_queued();
  const bool has_steps = !movement_tick::path_used_up(e.navigation.path_replay);
  if (mission == kMissionUnload || (mission == kMissionGuard && !moving) || (!moving && !has_steps)) {
    // A target would be driven to again.
    if (!moving && !has_steps && mission != kMissionUnload && mission != kMissionGuard && e.navigation.nav_com) {
      return plan::Serial{steady};
    }
    marks.stop = track_rest_speed_writes(e, ship, false);
    return plan::TrackStop{marks, slot_of(job)};
  }
  // An object target may trim the path, and its coordinate is read in ways
  // the plans do not follow: the serial road. A cell target never trims
  // it.
  if (e.navigation.nav_com && !std::holds_alternative<components::NavTargetRef::Cell>(e.navigation.nav_com->value)) {
    return plan::Serial{steady};
  }
  // A moving mover's zones must let it reach its destination, unless it is
  // entering something or outside the playfield.
  if (moving && mission != kMissionEnter && e.in_playfield.value) {
    const auto goal = track_path::track_destination(e);
    if (view.foot_paths == nullptr || !goal) return plan::Serial{steady};
    const auto reach = foot_path::foot_path_zone_precheck(*view.foot_paths, job.id, {goal->x, goal->y, goal->z});
    if (!reach || !*reach) return plan::Serial{steady};
  }
  const auto direction = path_direction(e);
  if (!direction) {
    // A stop step: the serial road.
    if (has_steps) return plan::Serial{steady};
    if (locomotion::track_head::motion_state(e, ship).moving) return await_path(view, job, e, steady, marks);
    // A Move mission the stop puts into its idle mission: the serial road.
    if (mission == kMissionMove) return plan::Serial{steady};
    // The arming finds nothing to drive: it clears the head and leaves the
    // progress and the speed.
    marks.clear_head = loco.track_head(ship).value_or(std::nullopt).has_value();
    return plan::TrackStop{marks, slot_of(job)};
  }
  return toward_next_cell(view, job, e, steady, marks, *direction);
}

bool marks_write(const TrackMarks& m) {
  return m.slope_changed || m.turn_latch != kLatchUnchanged || m.clear_head || m.reset_progress || m.stop ||
         m.bridge_transition;
}

// The marks in their order: slope, turn latch, bridge mark, head,
// progress, the body turn toward `face` when given, speed.
void apply_marks(GameEntity& e, const TrackMarks& m, std::uint32_t frame, std::optional<std::uint16_t> face) {
  if (m.slope_changed) locomotion::slope_transition::sample_process_entry(e, m.slope, static_cast<std::int32_t>(frame));
  if (!e.locomotor) return;
  if (m.turn_latch != kLatchUnchanged) e.locomotor->store_track_turn_latched(m.is_ship, m.turn_latch != 0);
  if (m.bridge_transition) e.seldom->runtime_bridge_transition.pending_mismatch = true;
  if (m.clear_head) track_path::clear_track_head(e);
  if (m.reset_progress) {
    if (auto progress = e.locomotor->track_progress(m.is_ship)) {
      progress->residual = 0;
      e.locomotor->store_track_progress(m.is_ship, *progress);
    }
  }
  if (face) locomotion::drive_locomotion::drive_do_turn(e, *face, static_cast<std::int32_t>(frame));
  if (m.stop) e.foot_speed.set_speed_fraction(0);
}

// The stop, the door wait and the face: refused while another object shares
// the mover's cell on its layer and the turn latch ends up clear. A stop's
// path request is registered after the marks.
bool apply_in_place(MoveWorld& world, const MovementJob& job, const TrackMarks& marks, MoverSlot at,
                    std::optional<std::uint16_t> face, std::uint8_t request_kind = path_batch::kNoRequest,
                    std::uint8_t request_payload = 0) {
  if (world.occupancy == nullptr) return false;
  std::uint8_t latch = marks.turn_latch;
  if (latch == kLatchUnchanged) {
    const GameEntity* now = world.store.get_slot({at.generation, at.slot});
    latch = now != nullptr && now->locomotor && now->locomotor->track_turn_latched(marks.is_ship).value_or(false);
  }
  if (!parallel_pass::verify_turn_complete_empty(*world.occupancy, world.store, job.id, at, latch)) return false;
  const bool request = request_kind != path_batch::kNoRequest;
  if (!face && !marks_write(marks) && !request) return true;
  GameEntity* e = parallel_pass::find_and_wake(world.store, job.id, at);
  if (e == nullptr) return true;
  apply_marks(*e, marks, world.frame, face);
  if (request) path_batch::register_deferred_path_search(world.path_batch, job.id, request_kind, request_payload);
  return true;
}

// The wait for a blocked cell: the in-place check, the marks but the
// speed, the new path runtime, the turn selection and the scold latch when
// retired, the speed and the request.
bool apply_blocked(MoveWorld& world, const MovementJob& job, const plan::TrackBlocked& blocked) {
  TrackMarks marks = blocked.marks;
  const bool stop = marks.stop;
  marks.stop = false;
  if (world.occupancy == nullptr) return false;
  std::uint8_t latch = marks.turn_latch;
  if (latch == kLatchUnchanged) {
    const GameEntity* now = world.store.get_slot({blocked.at.generation, blocked.at.slot});
    latch = now != nullptr && now->locomotor && now->locomotor->track_turn_latched(marks.is_ship).value_or(false);
  }
  if (!parallel_pass::verify_turn_complete_empty(*world.occupancy, world.store, job.id, blocked.at, latch)) {
    return false;
  }
  GameEntity* e = parallel_pass::find_and_wake(world.store, job.id, blocked.at);
  if (e == nullptr) return true;
  apply_marks(*e, marks, world.frame, std::nullopt);
  e->navigation.path_runtime = blocked.runtime;
  // The serial delay keeps the progress's residual; it only ends the turn
  // selection.
  if (blocked.retire && e->locomotor) {
    if (auto progress = e->locomotor->track_progress(marks.is_ship)) {
      progress->turn_index = TrackProgress::kNone;
      e->locomotor->store_track_progress(marks.is_ship, *progress);
    }
  }
  if (blocked.retire) e->navigation.path_runtime.scold_latch = 0;
  if (stop) e->foot_speed.set_speed_fraction(0);
  if (blocked.request_kind != path_batch::kNoRequest) {
    path_batch::register_deferred_path_search(world.path_batch, job.id, blocked.request_kind, blocked.request_payload);
  }
  return true;
}

// The writes of a step along a track, in the serial runner's order: the
// first raw mark lifted and the foot occupation suspended, the mover taken
// out of the cell it leaves, the slope sample (when `sample_slope`), the
// speed and track progress, the pose, the mover listed in the cell it
// enters, the second raw mark.
void write_step(MoveWorld& world, const MovementJob& job, GameEntity& e, const plan::TrackStep& step,
                bool sample_slope) {
  const plan::TrackCrossing& crossing = step.crossing;
  const bool crosses = crossing.code != plan::TrackCrossing::kNone;
  const bool ship = step.marks.is_ship;
  const track_raw_mark::MarkPlace place{world.path_grid, world.terrain, world.onyx_form};
  // The marks are lifted where the serial runner lifts them: at the first
  // point paid and at the cell-mark point.
  if (step.first_mark.present) {
    track_raw_mark::raw_mark_at(*world.raw, &e, place, step.first_mark.at, false);
    world.store.suspend_foot_occupation_at_slot({step.at.generation, step.at.slot}, job.id);
  }
  if (crosses) world.occupancy->remove_on_layer(crossing.old_x, crossing.old_y, job.id, layer_of(crossing.old_layer));
  if (sample_slope && step.marks.slope_changed) {
    locomotion::slope_transition::sample_process_entry(e, step.marks.slope, static_cast<std::int32_t>(world.frame));
  }
  // The lift clears the mover's at-rest flag, which the record does not
  // hold; the path's blocked mark stays, as the serial runner leaves it.
  if (e.locomotor) {
    if (step.new_target) e.locomotor->store_track_target_fraction_native(ship, *step.new_target);
    e.locomotor->store_track_progress(ship, step.progress);
  }
  if (step.new_applied) e.foot_speed.set_speed_fraction_native_bits(step.new_applied->bits());
  e.position = step.position;
  e.body_facing = step.facing;
  if (crosses) {
    if (crossing.code == movement_bridge::kOntoDeck) e.on_bridge.value = true;
    if (crossing.code == movement_bridge::kOffBridge) e.on_bridge.value = false;
    if (e.locomotor) e.locomotor->layer = layer_of(e.on_bridge.value ? 1 : 0);
    // Listed in the new cell once moved, as the serial boundary lists it.
    const auto& spot = e.seldom->sub_cell;
    world.occupancy->add_with_slot(crossing.new_x, crossing.new_y, job.id, world.store.focused_slot(job.id),
                                   layer_of(crossing.new_layer),
                                   spot.held ? std::optional<std::uint8_t>(spot.spot) : std::nullopt, false);
  }
  if (step.second_mark.present) track_raw_mark::raw_mark_at(*world.raw, &e, place, step.second_mark.at, false);
}

// The start of a fresh track: refused beside another object in the mover's
// cell, or when a cell it claims is claimed in this batch already or holds
// a raw occupant; otherwise its cells are claimed, the start written, the
// handoff point and the head marked, and the step on the track written.
bool apply_fresh(MoveWorld& world, ClaimedCells& claimed, const MovementJob& job, const plan::FreshTrack& f) {
  if (world.occupancy == nullptr || world.raw == nullptr) return false;
  const TrackMarks& marks = f.step.marks;
  std::uint8_t latch = marks.turn_latch;
  if (latch == kLatchUnchanged) {
    const GameEntity* now = world.store.get_slot({f.step.at.generation, f.step.at.slot});
    latch = now != nullptr && now->locomotor && now->locomotor->track_turn_latched(marks.is_ship).value_or(false);
  }
  if (!parallel_pass::verify_turn_complete_empty(*world.occupancy, world.store, job.id, f.step.at, latch)) {
    return false;
  }
  for (std::uint8_t i = 0; i < f.claim_count; ++i) {
    const plan::ClaimCell cell = f.claims[i];
    if (claimed.claimed(cell.x, cell.y) || raw_held(*world.raw, cell, kOccupantBits)) return false;
  }
  GameEntity* e = parallel_pass::find_and_wake(world.store, job.id, f.step.at);
  if (e == nullptr) return true;
  for (std::uint8_t i = 0; i < f.claim_count; ++i) claimed.claim(f.claims[i].x, f.claims[i].y);
  start_fresh(*e, f, world.frame);
  const track_raw_mark::MarkPlace place{world.path_grid, world.terrain, world.onyx_form};
  if (f.handoff) track_raw_mark::raw_mark_at(*world.raw, e, place, *f.handoff, true);
  track_raw_mark::raw_mark_at(*world.raw, e, place, f.head, true);
  write_step(world, job, *e, f.step, false);
  return true;
}

}  // namespace

bool track_rest_speed_writes(const GameEntity& e, bool is_ship, bool ignore_progress) {
  if (!speed_positive(e) || !e.is_active() || !e.locomotor) return false;
  const auto& loco = *e.locomotor;
  if (loco.track_destination(is_ship).value_or(std::nullopt)) return false;
  if (!ignore_progress && loco.track_head(is_ship).value_or(std::nullopt)) return false;
  return movement_tick::path_used_up(e.navigation.path_replay);
}

std::optional<SameCellStep> step_track_same_cell(const ParallelMoveView& view, const GameEntity& e,
                                                 const TrackStepInputs& in) {
  TrackProcess process;
  process.budget = util::wrapping::add(in.progress.residual, in.distance);
  process.ground_rows = in.is_ship;
  TrackProgress progress = in.progress;
  if (process.budget >= TrackProcess::kPointCost + 1 && progress.turn_index < row_limit(in.is_ship)) {
    const dt::TrackControlRow& row = dt::kTrackControl[progress.turn_index];
    if (const std::uint8_t track = row.column(progress.reversed ? 1 : 0); track != 0) {
      process.track = track;
      process.end_facing = row.end_facing;
    }
  }
  const bool turns_after =
      in.path_direction && *in.path_direction != util::direction::direction_from_facing(process.end_facing);
  SameCellStep out{e.position, e.body_facing, progress, {}, {}, {}};
  bool lift_first = in.foot_occupation;
  bool on_bridge = e.on_bridge.value;
  for (;;) {
    const PaidPoint paid = process.pay_current(progress);
    if (paid.outcome == tp::kShortOfBudget) break;
    // No point to pay, or the track's end with its arrival: serial.
    if (paid.outcome != tp::kPaidPoint) return std::nullopt;
    if (lift_first) {
      out.first_mark = {true, coord_of(out.position)};
      lift_first = false;
    }
    const dt::TrackControlRow& row = dt::kTrackControl[progress.turn_index];
    const dt::TrackPoint moved = dt::transform_track_point(paid.x, paid.y, paid.facing, row.flags);
    const DriveCoord at{util::wrapping::add(in.head.x, moved.x), util::wrapping::add(in.head.y, moved.y),
                        in.is_ship ? 0 : coord_of(out.position).z};
    if (at.x < 0 || at.y < 0) return std::nullopt;
    if (in_cell(out.position, at.x, at.y)) {
      out.position.put_location({at.x, at.y, at.z});
    } else {
      if (!in.may_cross || out.crossing.code != plan::TrackCrossing::kNone) return std::nullopt;
      // The bridge answer is taken from the previous point's cell.
      DriveCoord previous = coord_of(out.position);
      const auto points = dt::raw_track_points(*process.track);
      if (progress.cursor > 0 && progress.cursor <= points.size()) {
        const dt::TrackPoint& before = points[progress.cursor - 1];
        const dt::TrackPoint shifted = dt::transform_track_point(before.x, before.y, 0, row.flags);
        previous = {util::wrapping::add(in.head.x, shifted.x), util::wrapping::add(in.head.y, shifted.y), 0};
      }
      if (!cross_into(view, e, out, on_bridge, previous.x / 256, previous.y / 256, at)) return std::nullopt;
    }
    out.position.set_height(on_bridge, 0, view.terrain, view.path_grid);
    out.facing.snap(static_cast<std::uint16_t>(moved.facing << 8), static_cast<std::int32_t>(in.frame));
    const dt::TrackSpan& span = dt::kTrackSpans[*process.track];
    if (progress.cursor == static_cast<std::uint32_t>(span.handoff)) {
      if (out.second_mark.present) return std::nullopt;
      out.second_mark = {true, coord_of(out.position)};
    }
    // The serial runner may chain into the next curve here.
    if (turns_after && progress.cursor == static_cast<std::uint32_t>(span.chain_check)) return std::nullopt;
    process.phase = ProcessPhase::Ready;
    ++progress.cursor;
  }
  progress.residual = process.budget;
  const DriveCoord here = coord_of(out.position);
  if (const auto step = progress.residual_step(in.is_ship, {here.x, here.y, here.z}, {in.head.x, in.head.y})) {
    DriveCoord to{step->after[0], step->after[1], step->after[2]};
    if (!same_cell(view, to.x, to.y, here.x, here.y) &&
        !same_cell(view, to.x, to.y, step->target[0], step->target[1])) {
      to = process.budget >= kHopResidual ? DriveCoord{step->target[0], step->target[1], step->target[2]} : here;
    }
    if (to.x < 0 || to.y < 0) return std::nullopt;
    if (in_cell(out.position, to.x, to.y)) {
      out.position.put_location({to.x, to.y, to.z});
    } else {
      // With the foot occupation enabled the serial boundary would move the
      // mover's raw mark unless a paid point lifted it first.
      const bool lifted = !in.foot_occupation || !lift_first;
      if (!in.may_cross || out.crossing.code != plan::TrackCrossing::kNone || !lifted) return std::nullopt;
      if (!cross_into(view, e, out, on_bridge, out.position.rx, out.position.ry, to)) return std::nullopt;
    }
  }
  out.progress = progress;
  return out;
}

MovePlan compute_track(const ParallelMoveView& view, const MovementJob& job, const GameEntity& e, bool steady,
                       bool is_ship) {
  if (!e.locomotor) util::invariant_failed("Drive/Ship locomotor");
  const auto& loco = *e.locomotor;
  // A stashed or mismatched runtime takes the serial turn.
  if (loco.piggyback || !loco.runtime_payload.matches(loco.kind)) return plan::Serial{steady};
  const auto [changed, slope] = parallel_pass::sampled_slope_change(e, view.terrain);
  TrackMarks marks;
  marks.is_ship = is_ship;
  marks.slope_changed = changed;
  marks.slope = slope;
  const auto progress = loco.track_progress(is_ship);
  if (progress && progress->turn_index != TrackProgress::kNone && loco.track_valid(is_ship).value_or(false)) {
    return moving_branch(view, job, e, steady, marks);
  }
  return idle_branch(view, job, e, steady, marks);
}

bool is_track_plan(const MovePlan& p) {
  return std::holds_alternative<plan::TrackRest>(p) || std::holds_alternative<plan::TrackStop>(p) ||
         std::holds_alternative<plan::TrackStep>(p) || std::holds_alternative<plan::TrackDoorWait>(p) ||
         std::holds_alternative<plan::TrackFace>(p) || std::holds_alternative<plan::TrackBlocked>(p) ||
         std::holds_alternative<plan::TrackFresh>(p);
}

bool writes_entity(const MovePlan& p) {
  if (const auto* stop = std::get_if<plan::TrackStop>(&p)) {
    return marks_write(stop->marks) || stop->request_kind != path_batch::kNoRequest;
  }
  if (const auto* wait = std::get_if<plan::TrackDoorWait>(&p)) return marks_write(wait->marks);
  return std::holds_alternative<plan::TrackRest>(p) || std::holds_alternative<plan::TrackStep>(p) ||
         std::holds_alternative<plan::TrackFace>(p) || std::holds_alternative<plan::TrackBlocked>(p) ||
         std::holds_alternative<plan::TrackFresh>(p);
}

bool apply_track(MoveWorld& world, ClaimedCells& claimed, const MovementJob& job, const MovePlan& p) {
  if (const auto* rest = std::get_if<plan::TrackRest>(&p)) {
    GameEntity* e = parallel_pass::find_and_wake(world.store, job.id, rest->at);
    if (e == nullptr) return true;
    const TrackMarks& m = rest->marks;
    if (m.slope_changed) {
      locomotion::slope_transition::sample_process_entry(*e, m.slope, static_cast<std::int32_t>(world.frame));
    }
    if (e->locomotor) {
      if (auto progress = e->locomotor->track_progress(m.is_ship)) {
        progress->residual = 0;
        e->locomotor->store_track_progress(m.is_ship, *progress);
      }
    }
    if (m.stop) e->foot_speed.set_speed_fraction(0);
    return true;
  }
  if (const auto* stop = std::get_if<plan::TrackStop>(&p)) {
    return apply_in_place(world, job, stop->marks, stop->at, std::nullopt, stop->request_kind, stop->request_payload);
  }
  if (const auto* wait = std::get_if<plan::TrackDoorWait>(&p)) {
    return apply_in_place(world, job, wait->marks, wait->at, std::nullopt);
  }
  if (const auto* face = std::get_if<plan::TrackFace>(&p)) {
    return apply_in_place(world, job, face->marks, face->at, face->facing);
  }
  if (const auto* blocked = std::get_if<plan::TrackBlocked>(&p)) return apply_blocked(world, job, *blocked);
  if (const auto* step = std::get_if<plan::TrackStep>(&p)) {
    if ((step->first_mark.present || step->second_mark.present) && world.raw == nullptr) return false;
    if (step->crossing.code != plan::TrackCrossing::kNone && world.occupancy == nullptr) return false;
    GameEntity* e = parallel_pass::find_and_wake(world.store, job.id, step->at);
    if (e == nullptr) return true;
    write_step(world, job, *e, *step, true);
    return true;
  }
  if (const auto* fresh = std::get_if<plan::TrackFresh>(&p)) return apply_fresh(world, claimed, job, *fresh->block);
  util::invariant_failed("apply_track takes a drive-track movement plan");
}

}  // namespace sim::movement::drive_plan

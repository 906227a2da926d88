// The step through a low-bridge tube and its exit.

#include "sim/game_entity/motion/tube_movement.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "map/tube_facts.h"
#include "sim/entity_store/entity_store.h"
#include "sim/game_entity/game_entity.h"
#include "sim/locomotion/runtime_payload.h"
#include "sim/locomotion/track_process.h"
#include "sim/occupancy/occupancy_grid.h"
#include "util/direction_tables/native_angle.h"
#include "util/fixed_math.h"
#include "util/native_trig.h"
#include "util/native_x87.h"
#include "util/native_x87/sqrt_approx.h"
#include "util/panic.h"
#include "util/wrapping.h"

namespace sim::movement::tube_movement {
namespace {

using components::DriveCoord;
using util::native_x87::X87Chop53;

// Held as bit patterns because X87Chop53::load_f64 takes the raw double.
constexpr std::uint64_t kStraightLength = 0x4070000000000000ull;  // 256.0
constexpr std::uint64_t kDiagonalLength = 0x4076A09E667F3BCDull;  // 256 x root 2

// A cell is 256 leptons wide, so cell (3, 5) has its centre at (896, 1408).
DriveCoord cell_centre(std::pair<std::uint16_t, std::uint16_t> cell, std::int32_t z) {
  return {cell.first * 256 + 128, cell.second * 256 + 128, z};
}

// The tube's direction at the cursor (low three bits).
std::int32_t direction_at(const map::tube_facts::TubeFact& tube, std::size_t cursor) {
  // The cursor is not checked here, so callers must keep it below path_len(). The mask holds the
  // result in 0 to 7, which moved_one_cell needs for its table index.
  return tube.path_steps[cursor] & 7;
}

// The direction must be 0 to 7, as direction_at gives it; it indexes the offset table unchecked. A
// diagonal changes both x and y by 256.
DriveCoord moved_one_cell(const DriveCoord& c, std::int32_t direction, std::int32_t dz) {
  const auto [dx, dy] = components::FootPathQueue::kDirectionOffsets[static_cast<std::size_t>(direction)];
  return {util::wrapping::add(c.x, dx * 256), util::wrapping::add(c.y, dy * 256), util::wrapping::add(c.z, dz)};
}

using locomotion::runtime_payload::HoverRuntime;
using locomotion::runtime_payload::WalkRuntime;
using rules::locomotor_type::LocomotorKind;

// The foot path has a step left at its cursor and it is a tube step.
bool at_tube_step(const components::FootPathQueue& path) {
  // A cursor equal to the size means the path is used up, so the size test must come before the
  // read.
  return path.cursor < path.directions.size() && path.directions[path.cursor] == 8;
}

// One step on, never past the path's end nor past 65535.
void advance_cursor(components::FootPathQueue& path) {
  if (path.cursor >= path.directions.size() || path.cursor == 0xFFFF) return;
  ++path.cursor;
}

// The tube state of an entrant; none when the low 8 bits of the cell's
// tube index are 255.
std::optional<LowBridgeTubeMovementState> entered_state(std::uint16_t low_bits, const DriveCoord& target) {
  if (low_bits == kUntrackedTube) return std::nullopt;
  return LowBridgeTubeMovementState{low_bits, 0, target};
}

// What an entrant needs of the tube under it, copied before the world is
// called.
struct CellTube {
  // The fact pointer still refers to the grid's own tube; the other members are copies.
  // first_direction stays 0 for an empty path, which looks like a real direction, so test steps
  // before using it.
  std::uint16_t low_bits = 0;
  std::pair<std::uint16_t, std::uint16_t> entry;
  std::pair<std::uint16_t, std::uint16_t> exit;
  std::size_t steps = 0;
  std::int32_t first_direction = 0;
  const map::tube_facts::TubeFact* fact = nullptr;
};

// The tube of the object's cell; none when the cell carries none. A tube
// index that names no tube of the grid comes from outside input (a map or a
// save) and is refused.
util::Result<std::optional<CellTube>> tube_under(TubeWorld& world, const game_entity::GameEntity& e) {
  // Three outcomes: an error for an index without a tube, an empty optional for a negative index,
  // else the filled CellTube. Callers must test the Result and then the optional.
  const std::int16_t index = world.host.cell_tube_index(e.position.rx, e.position.ry);
  if (index < 0) return std::nullopt;
  const map::tube_facts::TubeFact* tube = world.host.tube(static_cast<std::uint32_t>(index));
  if (tube == nullptr) return util::fail("cell ({}, {}) names missing tube {}", e.position.rx, e.position.ry, index);
  CellTube out;
  out.low_bits = static_cast<std::uint16_t>(index & 0xFF);
  out.entry = tube->entry;
  out.exit = tube->exit;
  out.steps = tube->path_len();
  if (out.steps != 0) out.first_direction = direction_at(*tube, 0);
  out.fact = tube;
  return out;
}

WalkRuntime* walk_runtime(game_entity::GameEntity& e) {
  // Walk and Mech movers share the WalkRuntime payload. The pointer leads into the entity, so
  // fetch it again after a host call that may change the store.
  if (!e.locomotor || (e.locomotor->kind != LocomotorKind::Walk && e.locomotor->kind != LocomotorKind::Mech))
    return nullptr;
  return e.locomotor->runtime_payload.get_if<WalkRuntime>();
}

HoverRuntime* hover_runtime(game_entity::GameEntity& e) {
  if (!e.locomotor || e.locomotor->kind != LocomotorKind::Hover) return nullptr;
  return e.locomotor->runtime_payload.get_if<HoverRuntime>();
}

}  // namespace

// An exit at (0, 0) is kept as the engine keeps it: the head becomes that
// cell's centre.
util::Result<bool> track_tube_head(TubeWorld& world, std::uint64_t id, bool ship) {
  // Every false answer is given before the marks are removed, so a refused mover keeps its path,
  // head and occupation.
  if (!world.host.has_tube_facts()) return false;
  const game_entity::GameEntity* e = world.store.get(id);
  if (e == nullptr || !e->locomotor) return false;
  const auto running = e->locomotor->track_progress(ship);
  // A mover still on a track turn is left alone until its turn index is back at kNone.
  if (!running || running->turn_index != locomotion::track_process::TrackProgress::kNone) return false;
  if (!at_tube_step(e->navigation.path_replay)) return false;

  const auto under = tube_under(world, *e);
  if (!under) return std::unexpected(under.error());
  std::optional<DriveCoord> target;
  // Without a tube under the mover the target stays empty; that case is not refused here but ends
  // the path further down.
  if (*under) {
    if ((*under)->steps == 0) return false;
    const auto z = tube_first_z(world, id, *(*under)->fact, false);
    if (!z) return std::unexpected(z.error());
    // The first target lies one cell from the entry cell's centre, wherever the mover stands. The
    // height step is 0 because tube_first_z has already added the first cell's rise.
    target = moved_one_cell(cell_centre((*under)->entry, *z), (*under)->first_direction, 0);
  }

  world.host.foot_mark_remove(id);
  // The entity is looked up again because the host call above may have changed the store; the
  // earlier pointer is not used past this point.
  game_entity::GameEntity* w = world.store.get_mut(id);
  if (w == nullptr) return util::fail("retired Drive tube owner");
  if (!w->locomotor) return util::fail("Drive tube entry lost its locomotor");
  auto& locomotor = *w->locomotor;
  // The old head is dropped in both cases, so a mover without a tube is left with neither a head
  // nor a valid track.
  if (const auto head = locomotor.track_head(ship); head && *head) {
    locomotor.store_track_head(ship, std::nullopt);
    locomotor.store_track_valid(ship, false);
  }
  auto progress = locomotor.track_progress(ship);
  if (!progress) return util::fail("Drive tube entry lost its track state");
  if (!target) {
    w->navigation.path_replay.clear_live_head();
  } else {
    // The track head is the far exit, while the tube state's target is only the next point on the
    // way there.
    locomotor.store_track_head(ship, cell_centre((*under)->exit, 0));
    // Steps past the 8 just consumed; if it stayed at the cursor, at_tube_step would hold again on
    // the next call.
    advance_cursor(w->navigation.path_replay);
    w->low_bridge_tube_state = entered_state((*under)->low_bits, *target);
    locomotor.store_track_valid(ship, true);
  }
  progress->turn_index = locomotion::track_process::TrackProgress::kNone;
  locomotor.store_track_progress(ship, *progress);
  return true;
}

util::Result<bool> walk_tube_head(TubeWorld& world, std::uint64_t id) {
  const game_entity::GameEntity* e = world.store.get(id);
  if (e == nullptr) return util::fail("retired Walk tube owner");
  // With tube facts known to exist, an answer of 1 from the entry below can only mean that this
  // cell carries no tube.
  if (!world.host.has_tube_facts() || !at_tube_step(e->navigation.path_replay)) return false;
  const auto entered = enter_walk_or_hover_tube(world, id);
  if (!entered) return std::unexpected(entered.error());
  if (*entered == 0) return true;
  // A tube with an empty path counts as not handled: the tube step stays at the cursor and nothing
  // is stopped.
  if (*entered == 2) return false;
  // No tube on this cell: the walker stops and loses its destination.
  game_entity::GameEntity* w = world.store.get_mut(id);
  if (w == nullptr) return util::fail("retired Walk tube owner");
  w->navigation.path_replay.clear_live_head();
  if (WalkRuntime* walk = walk_runtime(*w)) walk->head.reset();
  // If stopping fails, the error is returned before the null destination is queued, but the path
  // and head are already cleared.
  if (auto stopped = world.host.walk_stop_moving(id); !stopped) return std::unexpected(stopped.error());
  world.host.queue_null_destination(id);
  return true;
}

util::Result<std::int32_t> enter_walk_or_hover_tube(TubeWorld& world, std::uint64_t id) {
  game_entity::GameEntity* e = world.store.get_mut(id);
  if (e == nullptr) return util::fail("retired tube owner");
  // A grid without tube facts gives the same answer as a cell without a tube.
  if (!world.host.has_tube_facts()) return 1;
  const auto under = tube_under(world, *e);
  if (!under) return std::unexpected(under.error());
  if (!*under) return 1;
  const CellTube tube = **under;
  // Checked before tube_first_z and the mark removal, so answer 2 leaves the mover as it was.
  if (tube.steps == 0) return 2;
  const auto z = tube_first_z(world, id, *tube.fact, hover_runtime(*e) != nullptr);
  if (!z) return std::unexpected(z.error());

  world.host.foot_mark_remove(id);
  if (const auto* placed = world.store.get(id)) {
    // The object goes back as a raw receiver at the point where it already stands; entering a tube
    // does not move it. The marks must be gone first, hence the order of the two host calls.
    const auto at = ground_pose::position_world_coord(placed->position);
    world.host.object_raw_receiver_at(id, {at.x, at.y, at.z});
  }
  game_entity::GameEntity* w = world.store.get_mut(id);
  if (w == nullptr) return util::fail("retired Walk tube owner");
  const DriveCoord exit = cell_centre(tube.exit, 0);
  // A hover also records the exit cell as its path's reference cell; a walker only gets the head.
  if (HoverRuntime* hover = hover_runtime(*w)) {
    hover->head = exit;
    w->navigation.path_replay.reference_cell = components::FootPathQueue::CellXY{
        static_cast<std::int16_t>(tube.exit.first), static_cast<std::int16_t>(tube.exit.second)};
  } else if (WalkRuntime* walk = walk_runtime(*w)) {
    walk->head = exit;
  }
  advance_cursor(w->navigation.path_replay);
  const auto xy = ground_pose::position_world_xy(w->position);
  // Unlike the drive-track entry, the first target is measured from the mover's own point. Later
  // targets add whole cells to it, so a walker 40 leptons off centre stays 40 off centre through
  // the tube.
  w->low_bridge_tube_state = entered_state(tube.low_bits, moved_one_cell({xy.x, xy.y, *z}, tube.first_direction, 0));
  return 0;
}

util::Result<std::optional<TubeExit>> infantry_tube_exit_admission(TubeWorld& world, std::uint64_t id) {
  if (!world.host.has_map_cells()) return util::fail("Infantry tube exit requires map cells");
  if (!world.store.contains(id)) return util::fail("retired tube mover");
  // A nonzero answer is no error: it comes back as an empty optional, meaning the infantry may not
  // come out now.
  const auto code = world.host.foot_can_enter_own_cell(id);
  if (!code) return std::unexpected(code.error());
  if (*code != 0) return std::nullopt;
  // Looked up again after the entry query, so the exit is read from the entity as it stands now.
  const game_entity::GameEntity* e = world.store.get(id);
  if (e == nullptr) return util::fail("retired tube mover");
  const auto at = ground_pose::position_world_coord(e->position);
  return TubeExit{{at.x, at.y, at.z}, e->position.rx, e->position.ry};
}

TubeAdvance advance_amount(const std::array<std::int32_t, 2>& from, std::int32_t z,
                           const std::array<std::int32_t, 2>& to, std::int32_t step, std::int32_t direction,
                           std::int32_t per_cell) {
  // The xy step follows a 16-bit facing and not the exact line between the points, so the result
  // can differ slightly from a straight interpolation.
  const auto facing = static_cast<std::uint16_t>(util::direction_tables::native_angle::facing16_from_delta(
      util::wrapping::sub(to[0], from[0]), util::wrapping::sub(to[1], from[1])));
  TubeAdvance out;
  out.xy = util::native_trig::facing_step_world_xy(from, facing, step);
  // Odd directions are the diagonals. With z 100, step 64 and per_cell 40, an even direction gives
  // 100 + 64 / 256 x 40 = 110, an odd one 100 + 7.07, cut to 107.
  const auto length = X87Chop53::load_f64((direction & 1) != 0 ? kDiagonalLength : kStraightLength);
  if (!length) util::invariant_failed("nominal tube segment length is finite");
  const auto share = X87Chop53::div(X87Chop53::load_i32(step), *length);
  if (!share) util::invariant_failed("nominal length is nonzero");
  const auto height = X87Chop53::add(X87Chop53::mul(*share, X87Chop53::load_i32(per_cell)), X87Chop53::load_i32(z));
  // The sum is truncated, not the gain alone, which matters below zero: z -10 with a gain of 2.5
  // gives -7.5 and so -7.
  const auto whole = X87Chop53::ftol_i64(height);
  if (!whole || *whole < std::numeric_limits<std::int32_t>::min() || *whole > std::numeric_limits<std::int32_t>::max())
    util::invariant_failed("tube Z fits i32");
  out.z = static_cast<std::int32_t>(*whole);
  return out;
}

util::Result<std::int32_t> tube_first_z(TubeWorld& world, std::uint64_t id, const map::tube_facts::TubeFact& tube,
                                        bool hover) {
  const std::size_t steps = tube.path_len();
  if (steps >= (std::size_t{1} << 31)) return std::unexpected(util::Error(std::string("tube path too long")));
  game_entity::GameEntity* e = world.store.get_mut(id);
  if (e == nullptr) return std::unexpected(util::Error(std::string("retired tube owner")));
  const auto xy = ground_pose::position_world_xy(e->position);
  // Both ground queries come before the write to the position, so a failed query leaves the entity
  // unchanged.
  const auto h0 = world.host.ground_height(xy.x, xy.y);
  if (!h0) return std::unexpected(h0.error());
  const DriveCoord exit = cell_centre(tube.exit, 0);
  const auto h1 = world.host.ground_height(exit.x, exit.y);
  if (!h1) return std::unexpected(h1.error());
  e = world.store.get_mut(id);
  // Filled in for walkers and drivers too, though only a hover reads it below, where the
  // dereference relies on it. An object on a bridge takes the deck height, not the ground under
  // it.
  if (!e->position.exact_z_leptons)
    e->position.exact_z_leptons = e->on_bridge.value ? world.host.bridge_deck_z(e->position.rx, e->position.ry) : *h0;
  const std::int32_t base = hover ? *e->position.exact_z_leptons : *h0;
  if (steps == 0) return base;
  // The division truncates toward zero: from ground 0 to 100 over 3 steps the rise is 33, and from
  // 100 to 0 it is -33.
  const std::int64_t rise = (std::int64_t{*h1} - *h0) / static_cast<std::int64_t>(steps);
  return util::wrapping::add(base, static_cast<std::int32_t>(rise));
}

// The object's own entry counts like any other ground occupant.
std::int32_t tube_end(const TubeWorld& world, std::uint64_t id) {
  const game_entity::GameEntity* e = world.store.get(id);
  if (e == nullptr) return 3;
  // Infantry is answered before the occupancy is read, so a crowded or empty cell makes no
  // difference to it.
  if (e->category == map::entities::EntityCategory::Infantry) return 4;
  const auto* cell = world.occupancy.get(e->position.rx, e->position.ry);
  if (cell == nullptr) return 3;
  for (const auto& occupant : cell->occupants())
    if (occupant.layer == locomotor::MovementLayer::Ground) return 2;
  return 3;
}

std::int32_t tick_active_tube_object(TubeWorld& world, std::uint64_t id) {
  const game_entity::GameEntity* e = world.store.get(id);
  if (e == nullptr || !e->low_bridge_tube_state || e->low_bridge_tube_state->tube_id >= 128) return 0;
  // A copy, so that the target and cursor used below stay those of the frame's start while
  // store_state and set_location change the entity.
  const LowBridgeTubeMovementState state = *e->low_bridge_tube_state;
  const map::tube_facts::TubeFact* tube = world.host.tube(state.tube_id);
  if (tube == nullptr) return 1;
  const auto steps = static_cast<std::int64_t>(tube->path_len());

  const auto speed = world.host.type_speed(id);
  std::int32_t step = speed ? util::fixed_math::du2_speed_to_leptons_per_frame(*speed) : 0;
  // Units go half as fast again, rounded down: a step of 7 becomes 21 / 2 = 10.
  if (e->category == map::entities::EntityCategory::Unit) step = 3 * step / 2;

  std::int32_t per_cell = 0;
  const DriveCoord exit = cell_centre(tube->exit, 0);
  const DriveCoord entry = cell_centre(tube->entry, 0);
  const auto exit_z = world.host.supported_ground(exit.x, exit.y);
  const auto entry_z = world.host.supported_ground(entry.x, entry.y);
  // The height change per cell, taken from the tube's two ends. If either end has no supported
  // ground, or the path is empty, it stays 0 and the steps add no height.
  if (exit_z && entry_z && steps != 0) per_cell = static_cast<std::int32_t>((std::int64_t{*exit_z} - *entry_z) / steps);

  // A traveller already at the end is not moved; it only gets tube_end's answer anew on each call.
  if (state.cursor >= steps) return tube_end(world, id);

  const auto xy = ground_pose::position_world_xy(e->position);
  DriveCoord point{xy.x, xy.y, world.host.world_z(id)};
  if (e->category == map::entities::EntityCategory::Structure) {
    const auto [width, height] = world.host.foundation(id);
    // Shifts the measuring point half a cell for each cell beyond the first: a 3 x 2 foundation
    // adds 256 to x and 128 to y.
    point.x = util::wrapping::add(point.x, 128 * (width - 1));
    point.y = util::wrapping::add(point.y, 128 * (height - 1));
  }
  const std::array<std::int32_t, 3> delta{util::wrapping::sub(state.target.x, point.x),
                                          util::wrapping::sub(state.target.y, point.y),
                                          util::wrapping::sub(state.target.z, point.z)};
  // Height counts in the distance, so a steep stretch uses up more of the frame's step than its
  // ground length alone.
  const std::int32_t distance = util::native_x87::sqrt_approx_length(delta);

  const auto store_state = [&](std::uint8_t cursor, const DriveCoord& target) {
    if (game_entity::GameEntity* w = world.store.get_mut(id)) {
      w->low_bridge_tube_state->cursor = cursor;
      w->low_bridge_tube_state->target = target;
    }
  };
  // A step exactly equal to the distance counts as arriving, with a rest of 0.
  if (step < distance) {
    const auto moved = advance_amount({point.x, point.y}, point.z, {state.target.x, state.target.y}, step,
                                      direction_at(*tube, state.cursor), per_cell);
    world.host.set_location(id, {moved.xy[0], moved.xy[1], moved.z});
    return 1;
  }
  // What is left after reaching the target is spent toward the next one in the same frame: a step
  // of 30 with 10 to go leaves 20.
  const std::int32_t rest = step - distance;
  const auto cursor = static_cast<std::uint8_t>(std::min<std::int32_t>(state.cursor + 1, 255));
  store_state(cursor, state.target);
  world.host.set_location(id, state.target);
  // At the last point the object stays on the target and the rest of the step is dropped. This
  // test also keeps direction_at below within the path.
  if (cursor >= steps) return tube_end(world, id);
  const std::int32_t direction = direction_at(*tube, cursor);
  // The next target builds on the old target, not on the moved point, so rounding in the steps
  // does not pile up from cell to cell.
  const DriveCoord next = moved_one_cell(state.target, direction, per_cell);
  const auto moved =
      advance_amount({state.target.x, state.target.y}, state.target.z, {next.x, next.y}, rest, direction, per_cell);
  // The new target is stored before the second move, so the host already sees the matching state
  // when the location changes.
  store_state(cursor, next);
  world.host.set_location(id, {moved.xy[0], moved.xy[1], moved.z});
  return 1;
}

void update_unit_final_facing(TubeWorld& world, std::uint64_t id) {
  game_entity::GameEntity* e = world.store.get_mut(id);
  if (e == nullptr) return;
  const std::int16_t index = world.host.cell_tube_index(e->position.rx, e->position.ry);
  if (index < 0) return;
  const map::tube_facts::TubeFact* tube = world.host.tube(static_cast<std::uint32_t>(index));
  // A missing tube is passed over silently here, while tube_under reports it as an error.
  if (tube == nullptr) return;
  // Each direction is an eighth of the 65536-unit circle, turned by half a circle. The unsigned
  // arithmetic wraps: direction 2 gives 16384 - 32768, which is 49152 in 16 bits, and direction 4
  // gives 0.
  const auto facing = static_cast<std::uint16_t>(static_cast<std::uint32_t>(tube->direction) * 8192u - 32768u);
  world.store.get_mut(id)->body_facing.snap(facing, world.frame);
}

}  // namespace sim::movement::tube_movement

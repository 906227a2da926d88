// The world's hover steps.

#include "sim/world/world_reads.h"

#include "sim/world_movers/hover_process.h"

#include <array>
#include <cstdlib>
#include <string>

#include "fmt/format.h"
#include "map/resolved_terrain/native_cell_query.h"
#include "rules/ruleset/general.h"
#include "sim/components/timer.h"
#include "sim/entity_store/entity_store.h"
#include "sim/game_entity/game_entity.h"
#include "sim/game_entity/motion/ground_pose.h"
#include "sim/locomotion/air_movement.h"
#include "sim/locomotion/track_fresh.h"
#include "sim/movement/track_host.h"
#include "sim/rng/sim_rng.h"
#include "sim/world/simulation.h"
#include "sim/world/substrate.h"
#include "sim/world_movers/unit_destination.h"
#include "sim/world_movers/world_null_destination.h"
#include "util/direction_tables/native_angle.h"
#include "util/native_x87/masked.h"
#include "util/native_x87/sqrt_approx.h"
#include "util/panic.h"
#include "util/wrapping.h"

namespace sim::world::hover_process {

namespace {

namespace mh = movement::hover;
using frame_error::FrameAdvanceError;
using game_entity::GameEntity;
using map::resolved_terrain::native_cell::NativeCellQuery;
using util::native_x87::MaskedX87Chop53;
using util::native_x87::MaskedX87Ordering;
using util::native_x87::NativeF64Bits;

// Speeds are kept as the raw bits of a double; the all-zero pattern is +0.0, so these bits both
// halt a hover and serve as the bound in positive().
constexpr std::uint64_t kZeroBits = 0;
constexpr std::uint64_t kOneBits = HoverRuntime::kOne;
constexpr std::int32_t kFullSpeedFraction = 65536;
constexpr std::int32_t kLevelLeptons = movement::ground_pose::kLevelLeptons;
constexpr std::int32_t kDeckRise = movement::ground_pose::kDeckRiseLeptons;
constexpr std::uint32_t kBridgeFlag = 0x100;
// One past the eight directions, so a path word must be compared with this before the range check
// that rejects words of 8 and more.
constexpr std::uint8_t kTubeStep = 8;
// The path cursor is not advanced beyond this value, even when the direction list is longer.
constexpr std::uint16_t kMaxCursor = 0xFFFF;

// The lepton steps of the eight directions.
constexpr std::array<std::array<std::int32_t, 2>, 8> kLeptonSteps = {
    {{0, -256}, {256, -256}, {256, 0}, {256, 256}, {0, 256}, {-256, 256}, {-256, 0}, {-256, -256}}};

using world_reads::frame_of;

// Stamps a cause with the session tick, the object id and the binary frame, so that a plain
// message from a lower layer becomes a frame error that can be located.
FrameAdvanceError error_at(const Simulation& world, std::string cause, std::uint64_t id) {
  return FrameAdvanceError{std::move(cause), world.session.tick, id, world.session.binary_frame};
}

// Answers nothing when the world has no terrain grid. The height readers then pass a null query
// on, while hover_process_movement turns the absence into an error because it cannot place a head
// without cells.
std::optional<NativeCellQuery> query_of(const Simulation& world) {
  const auto* terrain = world.resolved_terrain_grid();
  if (terrain == nullptr) return std::nullopt;
  return NativeCellQuery::canonical(*terrain);
}

track_marks::MarkPlace place_of(const Simulation& world, const HoverProcessServices& services, bool onyx_form) {
  return {services.bridges(), world.resolved_terrain_grid(), onyx_form};
}

// Bundles what the movement-layer hover functions work on. The host goes in by reference, so
// callers keep it as a local declared before the bundle.
mh::HoverWorld hover_world(Simulation& world, const FrameInputs& inputs, mh::HoverHost& host) {
  return {world.substrate.store, world.resolved_terrain_grid(), host, frame_of(world),
          inputs.rules.general.close_enough};
}

// Null when the object is gone or has no hover runtime. Callers look it up again after a service
// call rather than keep a pointer across it, since the call may remove the object.
HoverRuntime* runtime_of(Simulation& world, std::uint64_t id) { return hover_mut(world.substrate, id); }

// The hover's lepton position with its height: the exact Z, else its level
// x 104.
DriveCoord location_of(const GameEntity& e) {
  const auto xy = movement::ground_pose::position_world_xy(e.position);
  // The stored level is reread as a signed byte, so a level of 3 gives 3 x 104 = 312 leptons and a
  // stored 0xFF gives -1 x 104 = -104, not 26520.
  const std::int32_t z = e.position.exact_z_leptons
                             ? *e.position.exact_z_leptons
                             : std::int32_t{static_cast<std::int8_t>(e.position.z)} * kLevelLeptons;
  return {xy.x, xy.y, z};
}

// The cell of a lepton coordinate (arithmetic shift, so negative leptons
// lie in negative cells).
std::int32_t cell_of(std::int32_t lepton) { return lepton >> 8; }

// Compares cells only and ignores height: an object under or above the point counts as in its
// cell. With 256 leptons to a cell, x = 511 lies in cell 1 and x = 512 in cell 2.
bool in_cell(const GameEntity& e, const DriveCoord& at) {
  return cell_of(at.x) == std::int32_t{e.position.rx} && cell_of(at.y) == std::int32_t{e.position.ry};
}

std::uint16_t facing_toward(const DriveCoord& from, const DriveCoord& to) {
  return static_cast<std::uint16_t>(util::direction_tables::native_angle::facing16_from_delta(
      util::wrapping::sub(to.x, from.x), util::wrapping::sub(to.y, from.y)));
}

// A three-dimensional length from the approximate square root, with wrapping differences.
// hover_move compares its step with this value, so replacing it by an exact root could change the
// frame in which a head counts as reached.
std::int32_t length_between(const DriveCoord& from, const DriveCoord& to) {
  return util::native_x87::sqrt_approx_length(std::array<std::int32_t, 3>{
      util::wrapping::sub(to.x, from.x), util::wrapping::sub(to.y, from.y), util::wrapping::sub(to.z, from.z)});
}

// Strictly greater than zero: a zero, a negative value and a NaN all answer false.
bool positive(NativeF64Bits bits) {
  const auto value = MaskedX87Chop53::load_f64(bits.bits());
  return !value.is_nan() &&
         MaskedX87Chop53::compare(value, MaskedX87Chop53::load_f64(kZeroBits)) == MaskedX87Ordering::Greater;
}

// The foot speed times the current speed, truncated.
std::int32_t step_length(const Simulation& world, const HoverProcessServices& services, std::uint64_t id,
                         const HoverRuntime& h) {
  // The fraction is cut off, not rounded: a foot speed of 10 at a current speed of 0.55 gives 5
  // leptons, and at 0.05 gives 0, which hover_move treats as standing still.
  const std::int32_t speed = services.foot_speed(world, id);
  return MaskedX87Chop53::ftol_i32_low_masked(
      MaskedX87Chop53::mul(MaskedX87Chop53::load_i32(speed), MaskedX87Chop53::load_f64(h.speed_current.bits())));
}

// Forgets the head without touching the raw marks. That suits a head which hover_process_movement
// has set but not yet marked; a marked head has to go through hover_release_head.
void clear_head(Simulation& world, std::uint64_t id) {
  if (HoverRuntime* h = runtime_of(world, id)) h->head.reset();
}

// For places where an earlier check has shown that the object is still stored; a miss here is a
// broken invariant and not an answer to handle.
const GameEntity& surviving(const Simulation& world, std::uint64_t id) {
  const GameEntity* e = world.substrate.store.get(id);
  if (e == nullptr) util::invariant_failed("surviving Hover Foot");
  return *e;
}

// The path and arrival at level 0 and the cell-centre step run again
// without the retry flag, for a retried can-enter answer.
StepResult<std::uint8_t> retry_step(Simulation& world, FrameInputs& inputs, std::uint64_t id, MoveFlags& flags,
                                    HoverProcessServices& services, bool crates) {
  // The order matters: the path request below is only made when no path is left and the movement
  // timer has run out, and hover_restart_path brings about both. The final step runs with the
  // retry flag off, so a second refusal is answered and not retried again.
  hover_halt(world.substrate, id);
  hover_release_head(world, services, id, inputs.rules.reads_onyx_way);
  hover_restart_path(world, id, frame_of(world));
  if (auto ran = hover_path_and_arrival(world, inputs, id, 0, services); !ran) return std::unexpected(ran.error());
  return hover_process_movement(world, inputs, id, false, flags, services, crates);
}

}  // namespace

// The flag changes sense on the way: this interface takes "unmark", the function behind it takes
// "mark".
void WorldHoverHost::track_raw_mark_at(std::uint64_t id, const DriveCoord& at, bool unmark) {
  track_marks::track_raw_mark_at(world_, services_, place_of(world_, services_, inputs_.rules.reads_onyx_way), id, at,
                                 !unmark);
}

bool WorldHoverHost::has_radio_contact(std::uint64_t id) {
  const GameEntity* e = world_.substrate.store.get(id);
  return e != nullptr && world_null_destination::has_live_contact(*e);
}

bool WorldHoverHost::in_track_stop_band(const DriveCoord& location, const DriveCoord& destination) {
  return locomotion::track_fresh::track_stop_band(world_.resolved_terrain_grid(), location, destination);
}

// Runs at blockage level 0. Only the message text of a frame error crosses this interface.
util::Result<void> WorldHoverHost::hover_path_and_arrival(std::uint64_t id) {
  if (auto ran = hover_process::hover_path_and_arrival(world_, inputs_, id, 0, services_); !ran) {
    return std::unexpected(util::Error(ran.error().message()));
  }
  return {};
}

// The status byte is dropped and only a failure is passed on. The retry flag is on, and the
// per-cell flags gather in the host's own flags_, not in those of the caller that built the host.
util::Result<void> WorldHoverHost::hover_process_movement(std::uint64_t id) {
  if (auto ran = hover_process::hover_process_movement(world_, inputs_, id, true, flags_, services_); !ran) {
    return std::unexpected(util::Error(ran.error().message()));
  }
  return {};
}

void WorldHoverHost::hover_altitude(std::uint64_t id) {
  hover_process::hover_altitude(world_, inputs_.rules, services_.bridges(), id);
}

void WorldHoverHost::hover_shove(std::uint64_t id) { hover_process::hover_shove(world_, id); }

HoverRuntime* hover_mut(substrate::ObjectSubstrate& substrate, std::uint64_t id) {
  GameEntity* e = substrate.store.get_mut(id);
  return e == nullptr ? nullptr : mh::hover(*e);
}

// Zeroes the requested speed, the current speed and the foot's speed fraction together; resetting
// only some would let the ramp or the foot speed carry on. Head, destination and path stay, so the
// hover can start again toward them.
void hover_halt(substrate::ObjectSubstrate& substrate, std::uint64_t id) {
  GameEntity* e = substrate.store.get_mut(id);
  if (e == nullptr) return;
  HoverRuntime* h = mh::hover(*e);
  if (h == nullptr) return;
  h->speed_request = NativeF64Bits::from_bits(kZeroBits);
  h->speed_current = NativeF64Bits::from_bits(kZeroBits);
  e->foot_speed.set_speed_fraction(0);
}

// A powered hover counts as up at any height, even 0. Without power it is up only while its fly
// height is above 0, which is what ends a shove once it has come down.
bool hover_is_up(const Simulation& world, const GameEntity& object) {
  if (object.locomotor && object.locomotor->powered) return true;
  const auto query = query_of(world);
  return locomotion::air_movement::current_fly_height(object, query ? &*query : nullptr) > 0;
}

void hover_release_head(Simulation& world, HoverProcessServices& services, std::uint64_t id, bool onyx_form) {
  HoverRuntime* h = runtime_of(world, id);
  if (h == nullptr) return;
  // The head is copied and reset before the mark is taken off, so the marking code already sees
  // the object without a head. With no head there is nothing to unmark.
  const auto head = h->head;
  h->head.reset();
  if (head) track_marks::track_raw_mark_at(world, services, place_of(world, services, onyx_form), id, *head, false);
}

// Makes the next hover_path_and_arrival free to ask for a path: the timer starts with a duration
// of 0 and the live directions are cleared. Either one alone would leave the request blocked.
void hover_restart_path(Simulation& world, std::uint64_t id, std::int32_t now) {
  GameEntity* e = world.substrate.store.get_mut(id);
  if (e == nullptr || mh::hover(*e) == nullptr) return;
  e->navigation.path_runtime.movement_timer = timer::CdTimer::started(now, 0);
  e->navigation.path_replay.clear_live_head();
}

// Switches the locomotor off and, for a hover that is up, starts a spin that hover_shove plays
// out. Answers false only when the object is missing or has no hover runtime.
bool hover_power_off(Simulation& world, rng::SimRng& generator, std::uint64_t id) {
  GameEntity* e = world.substrate.store.get_mut(id);
  if (e == nullptr || mh::hover(*e) == nullptr) return false;
  const std::int32_t mission = e->mission.current;
  if (hover_is_up(world, *e) && mission != kMissionSleep && mission != kMissionEnter) {
    // Two draws in this order, made only in this branch. They advance the generator passed in, so
    // adding, dropping or swapping one shifts every later result drawn from it.
    const std::int32_t steps = generator.next_range_i32_inclusive(20, 30);
    const std::int32_t side = generator.next_range_i32_inclusive(0, 99);
    HoverRuntime* h = mh::hover(*e);
    h->shove_turning = true;
    // The sign is the direction of the spin, the size its length: draws of 24 and 37 give -24,
    // draws of 24 and 50 give 24.
    h->shove_steps = side < 50 ? -steps : steps;
  }
  HoverRuntime* h = mh::hover(*e);
  // A destination equal to the head is kept, so the hover may still finish the step it is on.
  // Otherwise the destination and the remaining path go, while the head itself stays.
  if (h->destination != h->head) {
    h->destination.reset();
    e->navigation.path_replay.clear_live_head();
  }
  // Comes after the hover_is_up test above, which answers true for a powered locomotor; switched
  // off earlier, the height alone would decide whether the hover spins.
  e->locomotor->powered = false;
  return true;
}

// One frame of the spin begun by hover_power_off. The counter moves one toward 0 per call and its
// old value sets the size of the turn, so the spin slows down as it runs out.
void hover_shove(Simulation& world, std::uint64_t id) {
  GameEntity* e = world.substrate.store.get_mut(id);
  if (e == nullptr) return;
  HoverRuntime* h = mh::hover(*e);
  if (h == nullptr || !h->shove_turning) return;
  // Once down, the spin ends at once, whatever is left in the counter.
  if (!hover_is_up(world, *e)) {
    h->shove_turning = false;
    return;
  }
  const std::int32_t steps = h->shove_steps;
  if (steps > 0) h->shove_steps = steps - 1;
  if (steps < 0) h->shove_steps = steps + 1;
  if (h->shove_steps == 0) h->shove_turning = false;
  const std::int32_t frame = frame_of(world);
  auto& facing = e->body_facing;
  // The low byte of the counter becomes the high byte of a 16-bit facing, where 65536 is a full
  // circle. A count of 24 turns by 6144, or 33.75 degrees; -24 masks to 232 and gives 59392, which
  // in 16-bit addition is the same as -6144.
  const auto turn = static_cast<std::uint16_t>(static_cast<std::uint32_t>(steps & 0xFF) << 8);
  // Starts from the facing reached in this frame, so a turn still under way is taken over where it
  // stands.
  const auto turned = static_cast<std::uint16_t>(facing.reached(frame) + turn);
  if (turned != facing.current) {
    facing.current = turned;
    facing.prev = turned;
  }
  // The turn is complete at once, also when the facing did not change.
  facing.start_frame = static_cast<std::uint32_t>(frame);
  facing.duration_frames = 0;
}

// Looks one cell ahead along the path to see whether the ground climbs, lets altitude_step work
// out the next height from that and the present one, and stores it with the bridge state taken
// into account.
void hover_altitude(Simulation& world, const rules::ruleset::RuleSet& rules, const pathfinding::core::PathGrid* bridges,
                    std::uint64_t id) {
  GameEntity* e = world.substrate.store.get_mut(id);
  if (e == nullptr) return;
  const auto query = query_of(world);
  const std::int32_t height = locomotion::air_movement::current_fly_height(*e, query ? &*query : nullptr);
  bool rising = false;
  const auto& path = e->navigation.path_replay;
  // A step outside the eight directions, such as a tube step, has no offset to look along, so the
  // ground then counts as not rising.
  if (query && path.cursor < path.directions.size() && path.directions[path.cursor] < kLeptonSteps.size()) {
    const auto& step = kLeptonSteps[path.directions[path.cursor]];
    const auto here = movement::ground_pose::position_world_xy(e->position);
    const auto ahead = movement::ground_pose::query_ground_height(
        *query, {util::wrapping::add(here.x, step[0]), util::wrapping::add(here.y, step[1])});
    const auto under = movement::ground_pose::query_ground_height(*query, here);
    // Both heights must be known, and equal ground is not rising.
    rising = ahead && under && *ahead > *under;
  }
  HoverRuntime* h = mh::hover(*e);
  if (h == nullptr) return;
  const std::int32_t next =
      mh::altitude_step(*h, height, rising, id, frame_of(world), e->locomotor->powered, rules.general);
  e->position.set_height(e->on_bridge.value, next, world.resolved_terrain_grid(), bridges);
}

// Trims the path, then does one of three things: ends the move when the object is at its
// destination, asks for a new path when none is left, or leaves all as it is. The blockage level
// is only passed on to the path search.
StepResult<> hover_path_and_arrival(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                    std::uint8_t blockage_level, HoverProcessServices& services) {
  WorldHoverHost host(world, inputs, services);
  mh::HoverWorld hw = hover_world(world, inputs, host);
  mh::hover_trim_path(hw, id);
  // Trimming may have removed the object; that is a normal end, not an error.
  if (world.substrate.store.get(id) == nullptr) return {};
  const auto navigation = unit_destination::foot_navigation_coordinate(world, id);
  if (!navigation) return std::unexpected(error_at(world, navigation.error().message(), id));

  const GameEntity& e = surviving(world, id);
  const HoverRuntime* h = mh::hover(e);
  if (h == nullptr || !h->destination) return {};
  // Copied out of the runtime, because the calls below may change or clear the stored destination.
  const DriveCoord destination = *h->destination;
  const bool path_left = mh::path_word(e.navigation.path_replay, 0).present;
  bool request = false;
  if (in_cell(e, destination)) {
    // Taken in 64 bits so that the difference of two far-apart heights cannot overflow.
    const std::int64_t d = std::abs(std::int64_t{navigation->z} - std::int64_t{destination.z});
    if (d <= kArrivalHeight) {
      mh::hover_stop_moving(hw, id);
      services.assign_null_destination(world, inputs, id);
      return {};
    }
    // In the right cell but at the wrong height, for example below a deck. A new path is wanted if
    // none is left, except at a difference of exactly kNoRetryHeight.
    request = !path_left && d != kNoRetryHeight;
  } else {
    request = !path_left;
  }
  if (!request) return {};

  const std::int32_t frame = frame_of(world);
  // While the path delay runs the request is dropped silently; a later call makes it again, as the
  // path is still empty.
  if (!e.navigation.path_runtime.movement_timer.has_run_out(frame)) return {};
  const auto snapshot = movement::movement_tick::snapshot_mover(world.substrate.store, id, true);
  if (!snapshot) return std::unexpected(error_at(world, "retired Hover Find_Path requester", id));
  const auto found = services.foot_find_path(world, inputs, HoverFindPath{id, destination, blockage_level, *snapshot});
  if (!found) return std::unexpected(found.error());
  // The search may have changed the store, so the object is looked up anew instead of using the
  // reference from before.
  GameEntity* after = world.substrate.store.get_mut(id);
  if (after == nullptr) util::invariant_failed("same Hover Foot");
  // The delay starts for a found and for a failed path alike, so a destination that cannot be
  // reached does not cause a search on every frame.
  after->navigation.path_runtime.movement_timer =
      timer::CdTimer::started(frame, inputs.rules.general.path_delay_ticks());
  const auto answered = *found ? mh::hover_found_path(hw, id) : mh::hover_failed_path(hw, id);
  if (!answered) return std::unexpected(error_at(world, answered.error().message(), id));
  return {};
}

// Takes the next path word, sets the head to the centre of that cell and acts on the can-enter
// code. kStatusGoOn means the cell was accepted or there was nothing to enter, kStatusStopped that
// the track ended or the object cannot go on, and other values are the refusing code itself.
// `retry` allows one second attempt for codes 1, 4, 5, 6 and 7.
StepResult<std::uint8_t> hover_process_movement(Simulation& world, FrameInputs& inputs, std::uint64_t id, bool retry,
                                                MoveFlags& flags, HoverProcessServices& services, bool crates) {
  const bool onyx_form = inputs.rules.reads_onyx_way;
  const std::int32_t frame = frame_of(world);
  // First of all, so that the mark of the previous head is gone on every way out, including the
  // one for a paralysed object.
  hover_release_head(world, services, id, onyx_form);
  const GameEntity* e = world.substrate.store.get(id);
  if (e == nullptr || e->parasite.paralysis.time_left(frame) > 0) return kStatusStopped;
  const HoverRuntime* h = mh::hover(*e);
  if (h == nullptr || !h->destination) return kStatusGoOn;

  const mh::PathWord word = mh::path_word(e->navigation.path_replay, 0);
  if (!word.present) {
    // The new path is not entered in this call; its first word is taken by the next one.
    if (auto ran = hover_path_and_arrival(world, inputs, id, 0, services); !ran) return std::unexpected(ran.error());
    return kStatusGoOn;
  }
  WorldHoverHost host(world, inputs, services);
  mh::HoverWorld hw = hover_world(world, inputs, host);
  if (word.value == kTubeStep) {
    const auto entered = services.enter_tube(world, id);
    if (!entered) return std::unexpected(error_at(world, entered.error().message(), id));
    // The drop of the track includes the null destination.
    if (*entered == 0) mh::hover_drop_track(hw, id);
    return kStatusStopped;
  }
  if (word.value >= kLeptonSteps.size()) {
    return std::unexpected(error_at(world, fmt::format("Hover ProcessMovement path step {}", word.value), id));
  }

  const auto query = query_of(world);
  if (!query) return std::unexpected(error_at(world, "Hover ProcessMovement requires map cells", id));
  const auto direction = static_cast<std::uint8_t>(word.value);
  const auto [dx, dy] = components::FootPathQueue::kDirectionOffsets[direction];
  const auto next_x = static_cast<std::int16_t>(e->position.rx + dx);
  const auto next_y = static_cast<std::int16_t>(e->position.ry + dy);
  // The middle of the cell: cell 10 gives 10 x 256 + 128 = 2688 leptons.
  const DriveCoord centre_xy{std::int32_t{next_x} * 256 + 128, std::int32_t{next_y} * 256 + 128, 0};
  const auto ground = movement::ground_pose::query_ground_height(*query, {centre_xy.x, centre_xy.y});
  if (!ground) return std::unexpected(error_at(world, ground.error().message(), id));
  const DriveCoord here = location_of(*e);
  // Cells under a bridge have two heights. An object lower than kDeckHeadHeight above the ground
  // heads for the ground, one at or over it for the deck, kDeckRise above the ground.
  const std::int32_t head_z =
      here.z < util::wrapping::add(*ground, kDeckHeadHeight) ? *ground : util::wrapping::add(*ground, kDeckRise);
  const auto& step = kLeptonSteps[direction];
  const std::uint32_t cell_flags =
      query->flags(query->lookup_world(util::wrapping::add(here.x, step[0]), util::wrapping::add(here.y, step[1])));
  const NativeCellIdentity next_cell = query->lookup(next_x, next_y);
  // Provisional: the head is set before the cell has admitted the object and carries no mark yet.
  // Code 0 places the mark, and the refusals drop the head again.
  runtime_of(world, id)->head = DriveCoord{centre_xy.x, centre_xy.y, head_z};

  // A false answer normally ends the step, dropping the track if the object still has one. An
  // object put into limbo is let through to the survival test that follows.
  if (crates && !services.pickup_crate(world, inputs, next_x, next_y, id)) {
    const GameEntity* after = world.substrate.store.get(id);
    if (after == nullptr || !after->lifecycle.in_limbo) {
      if (movement::track_host::track_survives(world.substrate.store, id)) mh::hover_drop_track(hw, id);
      return kStatusStopped;
    }
  }
  if (!movement::track_host::track_survives(world.substrate.store, id)) return kStatusStopped;
  // Standing on the ground with a bridge cell ahead, or the reverse, leaves a note for the bridge
  // transition. Equal states leave an earlier note untouched.
  if (GameEntity* standing = world.substrate.store.get_mut(id);
      standing->on_bridge.value != ((cell_flags & kBridgeFlag) != 0)) {
    standing->seldom->runtime_bridge_transition.pending_mismatch = true;
  }

  const auto verdict = mh::hover_can_enter(hw, id, next_cell, direction);
  if (!verdict) return std::unexpected(error_at(world, verdict.error().message(), id));
  switch (*verdict) {
    case 0: {
      // The per-cell step runs before the mark and the cursor, since it may remove the object or
      // its head. That is why both are looked up again below.
      const auto arrived = services.per_cell_process(world, inputs, id);
      if (!arrived) return std::unexpected(arrived.error());
      flags.cell_step_ran = 1;
      // Gathered with "or", so a flag raised by an earlier cell step in the same move is not lost.
      flags.cell_flag |= static_cast<std::uint8_t>(*arrived ? 1 : 0);
      if (!movement::track_host::track_survives(world.substrate.store, id)) return kStatusStopped;
      const GameEntity& moving = surviving(world, id);
      const HoverRuntime* runtime = mh::hover(moving);
      if (moving.in_playfield.value && runtime != nullptr && runtime->head) {
        host.track_raw_mark_at(id, *runtime->head, false);
      }
      GameEntity* stepping = world.substrate.store.get_mut(id);
      if (stepping == nullptr) util::invariant_failed("surviving Hover Foot");
      auto& path = stepping->navigation.path_replay;
      // The path word counts as used only here; after a refusal the cursor still points at the
      // same cell.
      if (path.cursor < path.directions.size() && path.cursor < kMaxCursor) ++path.cursor;
      path.reference_cell = components::FootPathQueue::CellXY{next_x, next_y};
      return kStatusGoOn;
    }
    case 1:
    case 7: {
      // Done on the first and on the retried attempt alike, before either answer is given.
      if (auto uncloaked = services.uncloak_contacts_at_cell(world, id, next_x, next_y); !uncloaked) {
        return std::unexpected(error_at(world, uncloaked.error().message(), id));
      }
      if (!retry) {
        clear_head(world, id);
        hover_halt(world.substrate, id);
        return static_cast<std::uint8_t>(*verdict);
      }
      const auto again = retry_step(world, inputs, id, flags, services, crates);
      if (!again) return again;
      // The second attempt may end with a head or a speed still set, so both are cleared unless it
      // went on.
      if (*again != kStatusGoOn) {
        clear_head(world, id);
        hover_halt(world.substrate, id);
        return *again;
      }
      return kStatusGoOn;
    }
    case 2: {
      clear_head(world, id);
      hover_halt(world.substrate, id);
      GameEntity* blocked = world.substrate.store.get_mut(id);
      if (blocked == nullptr) util::invariant_failed("surviving Hover Foot");
      auto& runtime = blocked->navigation.path_runtime;
      // The blockage timer starts only on the first refusal. hover_move lowers the flag when a
      // head is reached, so the next blockage is timed afresh.
      if (!runtime.path_blocked) {
        runtime.path_blocked = true;
        runtime.blocked_timer = timer::CdTimer::started(frame, inputs.rules.general.blockage_path_delay);
      }
      // Persistence raises the level of the search. With a delay of 60 frames and a block first
      // met at frame 100, frame 120 asks at level 1 and frame 170 at level 2.
      const std::uint8_t level = runtime.blocked_timer.has_run_out(frame) ? 2 : 1;
      // The path is given up only when a new one may be requested at once; cleared earlier, the
      // object would be left with neither path nor request.
      if (runtime.movement_timer.has_run_out(frame)) blocked->navigation.path_replay.clear_live_head();
      if (auto ran = hover_path_and_arrival(world, inputs, id, level, services); !ran) {
        return std::unexpected(ran.error());
      }
      return 2;
    }
    // A closed gate: it is asked to open and the path is kept, so a later call tries the same cell
    // again.
    case 3:
      clear_head(world, id);
      services.request_gate_open_for_cell(world, id, next_x, next_y);
      hover_halt(world.substrate, id);
      return 3;
    case 4:
    case 5:
      clear_head(world, id);
      // With the retry flag the step run again answers.
      if (retry) return retry_step(world, inputs, id, flags, services, crates);
      services.override_movement_blocker_at(world, id, next_x, next_y);
      return static_cast<std::uint8_t>(*verdict);
    case 6: {
      if (retry) {
        clear_head(world, id);
        return retry_step(world, inputs, id, flags, services, crates);
      }
      // Blocked close to the goal counts as arrival, so units do not crowd round an occupied
      // destination. Further away the blockers are scattered and code 6 is answered.
      const GameEntity& stopping = surviving(world, id);
      const HoverRuntime* runtime = mh::hover(stopping);
      const DriveCoord at = location_of(stopping);
      const DriveCoord destination = runtime != nullptr && runtime->destination ? *runtime->destination : DriveCoord{};
      if (util::native_x87::distance_3d_leptons({at.x, at.y, at.z}, {destination.x, destination.y, destination.z}) <
              inputs.rules.general.close_enough &&
          locomotion::track_fresh::track_stop_band(world.resolved_terrain_grid(), at, destination)) {
        mh::hover_stop_moving(hw, id);
        services.assign_null_destination(world, inputs, id);
        return kStatusStopped;
      }
      services.scatter_blocked_track_list(world, id, next_cell);
      clear_head(world, id);
      hover_halt(world.substrate, id);
      return 6;
    }
    default:
      return std::unexpected(error_at(world, fmt::format("Can_Enter_Cell code {}", *verdict), id));
  }
}

// One frame of movement in four stages: steer and ramp the speed toward the head, restart a hover
// that stands still, handle a head that lies within this frame's step, and then move by the step.
// Nearly every service can remove the object, so each stage looks it up again.
StepResult<std::uint8_t> hover_move(Simulation& world, FrameInputs& inputs, std::uint64_t id, MoveFlags& flags,
                                    HoverProcessServices& services) {
  const std::int32_t frame = frame_of(world);
  {
    GameEntity* e = world.substrate.store.get_mut(id);
    HoverRuntime* h = e == nullptr ? nullptr : mh::hover(*e);
    if (h != nullptr && h->head) {
      const bool up = hover_is_up(world, *e);
      const DriveCoord head = *h->head;
      // The body aims one cell past the head, along the next path word, and so begins a bend
      // early. With the head at (2688, 2688) and a next word of 2, the aim is (2944, 2688). The
      // speed request still uses the head itself.
      DriveCoord target = head;
      const mh::PathWord first = mh::path_word(e->navigation.path_replay, 0);
      if (first.present && first.value < kLeptonSteps.size()) {
        target.x = util::wrapping::add(target.x, kLeptonSteps[first.value][0]);
        target.y = util::wrapping::add(target.y, kLeptonSteps[first.value][1]);
      }
      const DriveCoord here = location_of(*e);
      mh::choose_request(*h, here, head, up, frame);
      const mh::PathWord second = mh::path_word(e->navigation.path_replay, 1);
      // The flag tells the ramp that the next two steps run in the same direction.
      mh::ramp_speed(*h, first.present && second.present && first.value == second.value, inputs.rules.general);
      // A pushed hover drifts without turning, and one that requests no speed keeps its facing.
      if (positive(h->speed_request) && !h->pushed) e->body_facing.set(facing_toward(here, target), frame);
    } else if (h != nullptr && h->destination) {
      // No head yet: the path request and the first step run in the same frame, so the hover does
      // not wait a frame to get going.
      e->foot_speed.set_speed_fraction(kFullSpeedFraction);
      if (auto ran = hover_path_and_arrival(world, inputs, id, 0, services); !ran) return std::unexpected(ran.error());
      if (auto ran = hover_process_movement(world, inputs, id, true, flags, services); !ran) {
        return std::unexpected(ran.error());
      }
    }
  }

  const GameEntity* e = world.substrate.store.get(id);
  if (e == nullptr || !e->lifecycle.object_alive || !mh::hover_location(*e)) return kStatusGoOn;
  std::int32_t step = step_length(world, services, id, *mh::hover(*e));
  {
    const HoverRuntime& h = *mh::hover(*e);
    const DriveCoord here = location_of(*e);
    const DriveCoord head = h.head.value_or(DriveCoord{});
    // Standing still while already facing the head means nothing else would set it moving, so full
    // speed is requested here.
    if (step == 0 && h.facing.reached(frame) == facing_toward(here, head)) {
      GameEntity* restarting = world.substrate.store.get_mut(id);
      mh::hover(*restarting)->speed_request = NativeF64Bits::from_bits(kOneBits);
      restarting->foot_speed.set_speed_fraction(kFullSpeedFraction);
      if (auto ran = hover_path_and_arrival(world, inputs, id, 0, services); !ran) return std::unexpected(ran.error());
      const GameEntity* after = world.substrate.store.get(id);
      const HoverRuntime* runtime = after == nullptr ? nullptr : mh::hover(*after);
      if (runtime == nullptr) return kStatusGoOn;
      // A head in another cell is still to be reached and is kept; only a missing or reached one
      // is replaced.
      if (!runtime->head || in_cell(*after, *runtime->head)) {
        if (auto ran = hover_process_movement(world, inputs, id, true, flags, services); !ran) {
          return std::unexpected(ran.error());
        }
      }
      const GameEntity* again = world.substrate.store.get(id);
      if (again == nullptr || mh::hover(*again) == nullptr) return kStatusGoOn;
      // Measured again, since the calls above may have changed the speed.
      step = step_length(world, services, id, *mh::hover(*again));
    }
  }

  e = world.substrate.store.get(id);
  if (e == nullptr || mh::hover(*e) == nullptr) return kStatusGoOn;
  const DriveCoord here = location_of(*e);
  // A missing head counts as the point (0, 0) at height 0.
  const DriveCoord head = mh::hover(*e)->head.value_or(DriveCoord{});
  // The head is reached when this frame's step covers the rest of the way: a step of 12 with 10
  // leptons left arrives, with 30 left it does not.
  if (step >= length_between(here, head)) {
    world.substrate.store.resume_foot_occupation(id);
    GameEntity* arriving = world.substrate.store.get_mut(id);
    // Ends the blockage, so that code 2 starts its timer anew next time.
    arriving->navigation.path_runtime.path_blocked = false;
    if (HoverRuntime* h = mh::hover(*arriving)) h->pushed = false;
    if (auto ran = hover_path_and_arrival(world, inputs, id, 0, services); !ran) return std::unexpected(ran.error());
    GameEntity* after = world.substrate.store.get_mut(id);
    HoverRuntime* h = after == nullptr ? nullptr : mh::hover(*after);
    if (h == nullptr) return kStatusGoOn;
    if (!mh::path_word(after->navigation.path_replay, 0).present && !h->destination) h->head.reset();
    // Without a contact the comparison below is made with cell (0, 0).
    std::int32_t contact_x = 0;
    std::int32_t contact_y = 0;
    // A contact the store no longer holds counts as no contact.
    const auto contact = world_null_destination::first_contact(*after);
    if (const GameEntity* other = contact ? world.substrate.store.get(*contact) : nullptr) {
      const auto at = movement::foot_coordinate::object_navigation_coordinate(*other, world.resolved_terrain_grid(),
                                                                              services.nav_coordinate_host(), id);
      if (!at) return std::unexpected(error_at(world, at.error().message(), id));
      contact_x = cell_of(at->x);
      contact_y = cell_of(at->y);
    }
    after = world.substrate.store.get_mut(id);
    h = mh::hover(*after);
    const bool at_contact =
        std::int32_t{after->position.rx} == contact_x && std::int32_t{after->position.ry} == contact_y;
    // A hover without a destination still takes a step when it is in the cell of its contact.
    if (at_contact || h->destination) {
      const auto status = hover_process_movement(world, inputs, id, true, flags, services);
      if (!status) return status;
      const GameEntity* stepped_at = world.substrate.store.get(id);
      if (stepped_at == nullptr) return kStatusGoOn;
      const GameEntity& stepped = *stepped_at;
      const HoverRuntime* runtime = mh::hover(stepped);
      if (*status == kStatusGoOn) {
        // Went on but was given no head: the object marks the place where it is and runs the
        // per-cell step there itself.
        if (runtime == nullptr || !runtime->head) {
          WorldHoverHost host(world, inputs, services);
          host.track_raw_mark_at(id, location_of(stepped), false);
          const auto arrived = services.per_cell_process(world, inputs, id);
          if (!arrived) return std::unexpected(arrived.error());
          flags.cell_step_ran = 1;
          flags.cell_flag |= static_cast<std::uint8_t>(*arrived ? 1 : 0);
          if (!movement::track_host::track_survives(world.substrate.store, id)) return kStatusGoOn;
        }
      } else if (*status == kStatusStopped) {
        // Entering a tube also answers kStatusStopped, but the move continues inside it, so the
        // destination and speed must not be cleared.
        if (stepped.low_bridge_tube_state && stepped.low_bridge_tube_state->tube_id < kQuietTubeLimit) {
          return kStatusGoOn;
        }
        services.assign_null_destination(world, inputs, id);
        hover_halt(world.substrate, id);
      } else {
        // One of the refusing codes. The hover halts and gives up its head, and the step worked
        // out above is not taken in this frame.
        hover_halt(world.substrate, id);
        hover_release_head(world, services, id, inputs.rules.reads_onyx_way);
        return kStatusMoved;
      }
    }
  }

  // Also reached after an arrival: the step is then spent toward the new head, so no movement is
  // lost at a cell border.
  if (step > 0) {
    const GameEntity* moving = world.substrate.store.get(id);
    if (moving == nullptr || mh::hover(*moving) == nullptr) return kStatusGoOn;
    WorldHoverHost host(world, inputs, services);
    mh::HoverWorld hw = hover_world(world, inputs, host);
    mh::hover_step(hw, id, step, location_of(*moving).z);
  }
  return kStatusMoved;
}

// Asks for a path if needed and takes one path step outside hover_move. Crates are not picked up,
// and the per-cell flags end with the local variable.
StepResult<std::uint8_t> hover_move_to_path_step(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                                 HoverProcessServices& services) {
  if (auto ran = hover_path_and_arrival(world, inputs, id, 0, services); !ran) return std::unexpected(ran.error());
  MoveFlags flags;
  return hover_process_movement(world, inputs, id, true, flags, services, false);
}

}  // namespace sim::world::hover_process

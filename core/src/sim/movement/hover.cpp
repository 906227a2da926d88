// The hover runtime's steps.

#include "sim/movement/hover.h"

#include <array>
#include <cstdlib>

#include "map/resolved_terrain/native_cell_query.h"
#include "rules/ruleset/general.h"
#include "rules/terrain_rules.h"
#include "sim/components/timer.h"
#include "sim/entity_store/entity_store.h"
#include "sim/game_entity/game_entity.h"
#include "sim/game_entity/motion/ground_pose.h"
#include "sim/locomotion/foot_speed.h"
#include "util/direction_tables/native_angle.h"
#include "util/native_trig.h"
#include "util/native_x87/masked.h"
#include "util/native_x87/sqrt_approx.h"
#include "util/retail_trig.h"
#include "util/wrapping.h"

namespace sim::movement::hover {

namespace {

using util::native_x87::MaskedX87Chop53;
using util::native_x87::MaskedX87Ordering;
using util::native_x87::MaskedX87Value;
using util::native_x87::NativeF64Bits;

constexpr std::uint64_t kZeroBits = 0;
constexpr std::uint64_t kHalfBits = 0x3FE0000000000000ull;
constexpr std::uint64_t kOneBits = HoverRuntime::kOne;
constexpr std::uint64_t kOnePointOneBits = 0x3FF199999999999Aull;
constexpr std::uint64_t kTwoPiBits = 0x401921FB54442D18ull;  // 6.283185307179586
// Scales radians to 16384 table indexes for a full turn, as 6.283185 x 2607.594 is about 16384.
constexpr std::uint32_t kRadiansToIndexBits = 0x4522F983u;   // 2607.594482421875

MaskedX87Value load(NativeF64Bits bits) { return MaskedX87Chop53::load_f64(bits.bits()); }
MaskedX87Value load_bits(std::uint64_t bits) { return MaskedX87Chop53::load_f64(bits); }
MaskedX87Value load_int(std::int32_t v) { return MaskedX87Chop53::load_i32(v); }

// A result that is not a number (only reachable with rules such as a zero
// HoverHeight together with a zero Gravity) is stored as +0, so the record
// stays loadable; every finite or infinite result is stored as the unit
// stores it.
NativeF64Bits store(const MaskedX87Value& v) {
  if (v.is_nan()) return NativeF64Bits::from_bits(kZeroBits);
  return NativeF64Bits::from_bits(MaskedX87Chop53::store_f64_masked_chop(v));
}

// True only for a definite Greater, so a comparison with a value that is not a number answers
// false; callers that care test for that separately.
bool greater(const MaskedX87Value& a, const MaskedX87Value& b) {
  return MaskedX87Chop53::compare(a, b) == MaskedX87Ordering::Greater;
}
bool less(const MaskedX87Value& a, const MaskedX87Value& b) {
  return MaskedX87Chop53::compare(a, b) == MaskedX87Ordering::Less;
}

// The deltas wrap instead of overflowing, and the length is the approximate table root, so compare
// it only with thresholds meant for that distance.
std::int32_t distance(const DriveCoord& a, const DriveCoord& b) {
  return util::native_x87::sqrt_approx_length(std::array<std::int32_t, 3>{
      util::wrapping::sub(b.x, a.x), util::wrapping::sub(b.y, a.y), util::wrapping::sub(b.z, a.z)});
}

bool facing_turning(const facing_class::FacingClass& facing, std::int32_t frame) {
  // The rate is read as signed 16 bits, so a stored value of 0x8000 or more counts as no turning
  // at all.
  if (static_cast<std::int16_t>(facing.rot_per_frame) < 1 || !facing.start_frame) return false;
  return timer::CdTimer::started(static_cast<std::int32_t>(*facing.start_frame), facing.duration_frames)
             .time_left(frame) > 0;
}

// 1 / (minutes x 900).
MaskedX87Value per_frame_step(NativeF64Bits minutes) {
  // With 0.02 minutes the ramp lasts 18 frames and the step is 1 / 18, about 0.056 of full speed
  // per frame. Zero minutes divides to infinity under masked arithmetic, which the limits in
  // ramp_speed then cut down, so the change is complete in one call.
  return MaskedX87Chop53::div(load_bits(kOneBits), MaskedX87Chop53::mul(load(minutes), load_int(kFramesPerMinute)));
}

}  // namespace

// Turns the facing toward the next point and sets the speed that ramp_speed will work toward. The
// request is 0 while the object still has to turn or may not advance, one half when it is near its
// destination and 1 when it is farther away. A pushed object skips both the turn and the facing
// test.
void choose_request(HoverRuntime& hover, const DriveCoord& here, const DriveCoord& there, bool advance,
                    std::int32_t frame) {
  const auto want = static_cast<std::uint16_t>(util::direction_tables::native_angle::facing16_from_delta(
      util::wrapping::sub(there.x, here.x), util::wrapping::sub(there.y, here.y)));
  auto& facing = hover.facing;
  // A push snaps the facing to the wanted direction instead of turning into it. The restarted
  // timer with a duration of 0 leaves no turn time, so the facing does not go on swinging while
  // the object slides.
  if (hover.pushed) {
    const std::uint16_t now = facing.reached(frame);
    if (!facing_turning(facing, frame) || now != want) {
      facing.current = want;
      facing.prev = want;
    }
    facing.start_frame = static_cast<std::uint32_t>(frame);
    facing.duration_frames = 0;
  } else if (want != facing.current) {
    facing.set(want, frame);
  }
  // The difference is taken in 16 bits and read as signed, so it is the short way round: a facing
  // of 0x0010 against a wanted 0xFFF0 gives 32, not -65504.
  const auto diff = static_cast<std::int16_t>(static_cast<std::uint16_t>(facing.reached(frame) - want));
  hover.speed_request = NativeF64Bits::from_bits(kZeroBits);
  if (!hover.pushed && !(std::abs(static_cast<std::int32_t>(diff)) < kAdvanceFacingLimit && advance)) return;
  // Measured to the final destination when there is one, not to the next point, so that passing
  // through intermediate cells does not halve the speed.
  const std::int32_t length = distance(here, hover.destination ? *hover.destination : there);
  if (length >= kFullSpeedDistance) {
    hover.speed_request = NativeF64Bits::from_bits(kOneBits);
    // A pushed object with far to go starts at full speed without ramping; nearer than that only
    // the request changes.
    if (hover.pushed) hover.speed_current = NativeF64Bits::from_bits(kOneBits);
  } else {
    hover.speed_request = NativeF64Bits::from_bits(kHalfBits);
  }
}

// Moves the current speed one frame's step toward the requested speed times the multiplier. Call
// it after choose_request, whose request it reads.
void ramp_speed(HoverRuntime& hover, bool boost, const GeneralRules& rules) {
  const MaskedX87Value one = load_bits(kOneBits);
  const MaskedX87Value zero = load_bits(kZeroBits);
  const MaskedX87Value request = load(hover.speed_request);
  // The multiplier changes only while there is a request, so an object slowing to a stop keeps its
  // last one.
  if (greater(request, zero)) hover.speed_mult = boost ? rules.hover_boost : NativeF64Bits::from_bits(kOneBits);
  MaskedX87Value target = MaskedX87Chop53::mul(load(hover.speed_mult), request);
  // The target never exceeds 1. With a boost of 1.5 a half request becomes 0.75, but a full
  // request stays at 1, so the boost shows only at partial requests.
  if (target.is_nan() || greater(target, one)) target = one;
  MaskedX87Value current = load(hover.speed_current);
  if (greater(target, current)) {
    current = MaskedX87Chop53::add(current, per_frame_step(rules.hover_acceleration));
    if (greater(current, target)) current = target;
    hover.speed_current = store(current);
    // Read back so that the brake test below sees the value as it was stored. Having been limited
    // to the target, it does not set off the brake in the same call.
    current = load(hover.speed_current);
  }
  if (less(target, current)) {
    current = MaskedX87Chop53::sub(current, per_frame_step(rules.hover_brake));
    // Braking is limited at 0 and not at the target, so the speed can dip under it: 0.52 with a
    // step of 0.05 and a target of 0.5 becomes 0.47, and the next call accelerates again.
    if (less(current, zero)) current = zero;
    hover.speed_current = store(current);
  }
}

// Works out the next height above the surface and the vertical speed for the call after it. The
// bob offset serves as that speed: it is added to the height here, then changed by lift, gravity
// and damping below. The sine swing affects only the returned height and is not fed back into the
// offset.
std::int32_t altitude_step(HoverRuntime& hover, std::int32_t height, bool uphill, std::uint64_t id, std::int32_t frame,
                           bool powered, const GeneralRules& rules) {
  const std::int32_t base =
      MaskedX87Chop53::ftol_i32_low_masked(MaskedX87Chop53::add(load_int(height), load(hover.bob_offset)));
  // Even ids get a period 1.1 times as long as odd ids, so neighbours drift out of step. A
  // HoverBob of 0.04 gives 36 frames for an odd id and 39.6 for an even one.
  const MaskedX87Value period = MaskedX87Chop53::mul(
      MaskedX87Chop53::mul(load_bits((id & 1) != 0 ? kOneBits : kOnePointOneBits), load(rules.hover_bob)),
      load_int(kFramesPerMinute));
  const std::int32_t p = MaskedX87Chop53::ftol_i32_low_masked(period);
  std::int32_t phase = 0;
  if (p != 0) {
    // Each id shifts the phase by two frames, so objects with the same period do not rise and fall
    // together.
    const std::int32_t t = util::wrapping::add(frame, static_cast<std::int32_t>(static_cast<std::uint32_t>(id) * 2u));
    // A divisor of -1 is handled apart because the lowest 32-bit integer % -1 overflows; the
    // remainder would be 0 anyway.
    phase = (p == -1) ? 0 : t % p;
  }
  // With a HoverBob of 0 the period is 0 and the angle 0 / 0 is not a
  // number; the masked conversion reads it as index 0, so the bob adds
  // sin(0) and the height does not swing. A period under one frame reads
  // index 0 the same way.
  const MaskedX87Value angle =
      MaskedX87Chop53::div(MaskedX87Chop53::mul(load_int(phase), load_bits(kTwoPiBits)), period);
  const std::int32_t index =
      MaskedX87Chop53::ftol_i32_low_masked(MaskedX87Chop53::mul(angle, MaskedX87Chop53::load_f32(kRadiansToIndexBits)));
  const MaskedX87Value s = MaskedX87Chop53::load_f32(util::retail_trig::TrigTable::embedded().sin(index).bits());
  // The sine swings the height by at most 2 leptons either way, and the sum is truncated: a base
  // of 50 with a sine of 0.9 gives 51.
  std::int32_t result =
      MaskedX87Chop53::ftol_i32_low_masked(MaskedX87Chop53::add(load_int(base), MaskedX87Chop53::mul(load_int(2), s)));
  // Reaching the surface cancels the vertical speed. The spring below still works from the height
  // passed in, not from this limited result.
  if (result < 0) {
    hover.bob_offset = NativeF64Bits::from_bits(kZeroBits);
    result = 0;
  }

  const std::int32_t hover_height = rules.hover_height;
  const std::int32_t gravity = rules.gravity;
  // On an uphill move the height counts as lower by one hover height, which strengthens the lift
  // before the rising ground arrives.
  const std::int32_t h = util::wrapping::sub(height, uphill ? hover_height : 0);
  if (h < hover_height) {
    MaskedX87Value bob = load(hover.bob_offset);
    if (powered) {
      // Lift is gravity x (2H - h) / H: equal to gravity at the hover height H and twice gravity
      // at the surface. With H 120, h 60 and gravity 6 it adds 1.5 x 6 = 9.
      const MaskedX87Value lift = MaskedX87Chop53::div(
          load_int(util::wrapping::sub(util::wrapping::add(hover_height, hover_height), h)), load_int(hover_height));
      bob = MaskedX87Chop53::add(bob, MaskedX87Chop53::mul(lift, load_int(gravity)));
      hover.bob_offset = store(bob);
      bob = load(hover.bob_offset);
    }
    // In the lowest quarter a further third of gravity is added, with or without power, so even an
    // unpowered object falls more slowly near the surface.
    if (h < hover_height / 4) {
      bob = MaskedX87Chop53::add(bob, load_int(gravity / 3));
      hover.bob_offset = store(bob);
    }
  }
  // Gravity and damping apply on every call, lift or not. Continuing the numbers above from an
  // offset of 0 with a HoverDampen of 0.4, (9 - 6) x 0.4 leaves 1.2 for the next call.
  hover.bob_offset = store(
      MaskedX87Chop53::mul(MaskedX87Chop53::sub(load(hover.bob_offset), load_int(gravity)), load(rules.hover_dampen)));
  return result;
}

bool stop_moving(HoverRuntime& hover) {
  // Equal covers two cases: the object is already heading for its last point, or both are empty.
  // Neither leaves anything to cancel, and the answer is false, whereas hover_stop_moving answers
  // true for the same state.
  if (hover.destination == hover.head) return false;
  hover.destination.reset();
  return true;
}

// Only an unpowered object resting on the ground is drawn tilted to its cell's ramp. A missing
// height counts as resting, while any height above 0 keeps it level.
std::uint8_t hover_draw_slope(const SlopeFacts& facts) {
  if (facts.on_bridge || facts.tilt_applies || facts.powered || !facts.has_cell_query) return 0;
  if (facts.height_above_surface && *facts.height_above_surface > 0) return 0;
  return facts.cell_ramp;
}

namespace {

using map::resolved_terrain::native_cell::NativeCellQuery;
using rules::locomotor_type::LocomotorKind;

constexpr std::int32_t kLevelLeptons = ground_pose::kLevelLeptons;
constexpr std::int32_t kDeckRise = ground_pose::kDeckRiseLeptons;
constexpr std::uint32_t kBridgeFlag = 0x100;

DriveCoord location_of(const GameEntity& e) {
  const auto at = ground_pose::position_world_coord(e.position);
  return {at.x, at.y, at.z};
}

// The ground of a cell, from its level.
std::int32_t cell_ground(const NativeCellQuery& query, NativeCellIdentity cell) {
  // The level is the low byte read as signed, so 0xFF is level -1 and not 255.
  return static_cast<std::int8_t>(query.ground_fields(cell) & 0xFF) * kLevelLeptons;
}

// The shift rounds down, so -1 falls in cell -1, where a division by 256 would put it in cell 0.
std::int32_t cell_of(std::int32_t lepton) { return lepton >> 8; }

}  // namespace

// Removing const is sound here because the object was passed in as mutable; the const overload
// does the lookup for both.
HoverRuntime* hover(GameEntity& object) { return const_cast<HoverRuntime*>(hover(std::as_const(object))); }

// Null when there is no locomotor, when it is of another kind, or when its payload holds no hover
// runtime. The steps below use this as their test that the object still hovers, so repeat it after
// calls that may change the object.
const HoverRuntime* hover(const GameEntity& object) {
  if (!object.locomotor || object.locomotor->kind != LocomotorKind::Hover) return nullptr;
  return object.locomotor->runtime_payload.get_if<HoverRuntime>();
}

// The index counts from the cursor: with a cursor of 2, index 1 reads slot 3. When the path ends
// first, the value is the slot where it ended and not a direction, so test the present flag before
// using it.
PathWord path_word(const FootPathQueue& path, std::size_t index) {
  for (std::size_t i = path.cursor; i < path.directions.size(); ++i) {
    if (path.directions[i] == FootPathQueue::kEnd) return {false, static_cast<std::uint32_t>(i)};
    if (i - path.cursor == index) return {true, path.directions[i]};
  }
  return {false, static_cast<std::uint32_t>(path.directions.size())};
}

std::optional<DriveCoord> hover_location(const GameEntity& object) {
  if (hover(object) == nullptr) return std::nullopt;
  return location_of(object);
}

std::int32_t hover_foot_speed(const GameEntity& object, const foot_speed::SpeedRules& speed) {
  return speed.owner_current_speed(object);
}

// Answers 0 when there is no hovering object, 1 when the destination is stored but no start is
// made, and 2 when the foot speed is also set going.
std::int32_t hover_move_to(HoverWorld& world, std::uint64_t id, const DriveCoord& destination) {
  GameEntity* e = world.store.get_mut(id);
  if (e == nullptr) return 0;
  const bool held = e->parasite.paralysis.time_left(world.frame) > 0;
  bool up = e->locomotor && e->locomotor->powered;
  // An unpowered object still counts as up while it is above its surface. If no surface is found,
  // the exact height is used, less the deck rise on a bridge.
  if (!up && e->position.exact_z_leptons) {
    const std::int32_t exact = *e->position.exact_z_leptons;
    std::optional<std::int32_t> surface;
    if (world.terrain != nullptr) {
      const auto query = NativeCellQuery::canonical(*world.terrain);
      const auto found =
          ground_pose::query_surface_z(query, ground_pose::position_world_xy(e->position), e->on_bridge.value);
      if (found) surface = *found;
    }
    const std::int32_t above = surface ? util::wrapping::sub(exact, *surface)
                                       : (e->on_bridge.value ? util::wrapping::sub(exact, kDeckRise) : exact);
    up = above > 0;
  }
  HoverRuntime* h = hover(*e);
  if (h == nullptr) return 0;
  h->destination = destination;
  // A paralysed object keeps the destination exactly as given; the height correction below is
  // skipped.
  if (held) return 1;
  if (world.terrain != nullptr) {
    const auto query = NativeCellQuery::canonical(*world.terrain);
    DriveCoord grounded = destination;
    if (const auto ground = ground_pose::query_ground_height(query, {destination.x, destination.y})) {
      grounded.z = *ground;
    }
    const NativeCellIdentity cell = query.lookup_world(destination.x, destination.y);
    // Over a bridge cell the destination lies on the deck: at the recorded deck level if there is
    // one, else the deck rise above the ground.
    if ((query.flags(cell) & kBridgeFlag) != 0) {
      const auto index = cell.real_index();
      const auto deck =
          index ? world.terrain->corrected_high_bridge_deck_at(static_cast<std::size_t>(*index)) : std::nullopt;
      grounded.z = deck ? std::int32_t{*deck} * kLevelLeptons : util::wrapping::add(grounded.z, kDeckRise);
    }
    h->destination = grounded;
  }
  if (!up) return 1;
  const MaskedX87Value request = load(h->speed_request);
  if (!request.is_nan() && MaskedX87Chop53::compare(request, load_bits(kZeroBits)) != MaskedX87Ordering::Equal) {
    // Already moving toward a head, so only the destination changes and the speed is left to the
    // ramp.
    if (h->head) return 1;
    h->speed_request = NativeF64Bits::from_bits(kOneBits);
  }
  e->foot_speed.set_speed_fraction(65536);
  return 2;
}

// Moves the object the given number of leptons along its reached facing and sets its height.
// Occupation marks, level and bridge state are touched only when the step crosses into another
// cell.
void hover_step(HoverWorld& world, std::uint64_t id, std::int32_t step, std::int32_t height) {
  GameEntity* e = world.store.get_mut(id);
  if (e == nullptr) return;
  const auto at = hover_location(*e);
  if (!at) return;
  if (world.store.foot_occupation_enabled(id) && hover(*e)->head) {
    // The raw mark is placed at the present location before foot occupation is suspended. The
    // object is then looked up again, so that one removed meanwhile is not used.
    world.host.track_raw_mark_at(id, *at, true);
    world.store.suspend_foot_occupation(id);
    e = world.store.get_mut(id);
    if (e == nullptr) return;
    e->navigation.path_runtime.path_blocked = false;
  }
  const HoverRuntime* h = hover(*e);
  if (h == nullptr) return;
  const auto next = util::native_trig::facing_step_world_xy({at->x, at->y}, h->facing.reached(world.frame), step);
  const DriveCoord moved{next[0], next[1], height};
  if (cell_of(next[0]) == cell_of(at->x) && cell_of(next[1]) == cell_of(at->y)) {
    world.host.foot_set_location(id, moved);
    return;
  }
  // The mark is removed while the object still stands in its old cell; after the location is set,
  // the removal would act on the new one.
  world.host.foot_mark_remove(id);
  world.host.foot_set_location(id, moved);
  e = world.store.get_mut(id);
  if (e == nullptr) return;
  if (world.terrain != nullptr) {
    const auto query = NativeCellQuery::canonical(*world.terrain);
    const NativeCellIdentity cell = query.lookup_world(moved.x, moved.y);
    const std::int32_t level = static_cast<std::int8_t>(query.ground_fields(cell) & 0xFF);
    bool on_bridge = false;
    std::int32_t deck_level = level + 4;
    if ((query.flags(cell) & kBridgeFlag) != 0) {
      const auto index = cell.real_index();
      const auto deck =
          index ? world.terrain->corrected_high_bridge_deck_at(static_cast<std::size_t>(*index)) : std::nullopt;
      if (deck) deck_level = *deck;
      // A recorded deck is reached by absolute height, an unrecorded one by height above the
      // cell's ground. An object already on the bridge stays on it even if it dips below the deck,
      // until it enters a cell without the bridge flag.
      const bool reaches =
          deck ? height >= deck_level * kLevelLeptons : util::wrapping::sub(height, level * kLevelLeptons) >= kDeckRise;
      on_bridge = reaches || e->on_bridge.value;
    }
    e->on_bridge.value = on_bridge;
    e->position.z = static_cast<std::uint8_t>(on_bridge ? deck_level : level);
  }
  // Placed down only after level and bridge state are set, so the placing sees the new layer; an
  // object in limbo is not placed.
  if (!e->lifecycle.in_limbo) {
    world.host.techno_mark_after_object(id);
    world.host.foot_place_down(id);
  }
}

util::Result<std::int32_t> hover_can_enter(HoverWorld& world, std::uint64_t id, NativeCellIdentity cell,
                                           std::uint8_t direction) {
  if (world.terrain == nullptr) return util::fail("Hover Can_Enter_Cell requires map cells");
  const GameEntity* e = world.store.get(id);
  if (e == nullptr) return util::fail("retired Hover Foot");
  const auto query = NativeCellQuery::canonical(*world.terrain);
  // The height is that of the object's own position and bridge state, not of the cell it wants to
  // enter.
  const std::int32_t cell_height =
      ground_pose::query_object_cell_height(query, ground_pose::position_world_xy(e->position), e->on_bridge.value);
  return world.host.foot_can_enter_with_facts(id, cell, direction, location_of(*e), cell_height);
}

// Checks the first step of a newly found path for an allied blocker. Near its destination the
// object may simply stop; otherwise the blockers are asked to scatter. Except after such a stop or
// an error, the retry count is refilled.
util::Result<void> hover_found_path(HoverWorld& world, std::uint64_t id) {
  const GameEntity* e = world.store.get(id);
  if (e == nullptr) return util::fail("retired Hover Foot");
  const auto finish = [&]() -> util::Result<void> {
    GameEntity* after = world.store.get_mut(id);
    if (after == nullptr) return util::fail("retired Hover Foot");
    after->navigation.path_runtime.retries_left = kBlockedRetries;
    return {};
  };
  const PathWord word = path_word(e->navigation.path_replay, 0);
  // Values above 7 are no direction and would index past the offsets, so they are treated like an
  // empty path.
  if (!word.present || word.value > 7) return finish();
  const auto [dx, dy] = FootPathQueue::kDirectionOffsets[word.value];
  // The sum is narrowed to a signed cell, so a step west from column 0 becomes -1 and goes to the
  // playfield test in that form.
  const auto x = static_cast<std::int16_t>(e->position.rx + dx);
  const auto y = static_cast<std::int16_t>(e->position.ry + dy);
  if (!world.host.cell_in_playfield(x, y)) return finish();
  if (world.terrain == nullptr) return util::fail("Hover Can_Enter_Cell requires map cells");
  const auto query = NativeCellQuery::canonical(*world.terrain);
  const NativeCellIdentity cell = query.lookup(x, y);
  const auto verdict = hover_can_enter(world, id, cell, static_cast<std::uint8_t>(word.value));
  if (!verdict) return std::unexpected(verdict.error());
  if (*verdict != kVerdictOccupied) return finish();

  e = world.store.get(id);
  if (e == nullptr) return util::fail("retired Hover Foot");
  const DriveCoord here = location_of(*e);
  // The height above the cell's ground selects which layer is searched for the blocker, so an
  // object up on a bridge does not react to one beneath it.
  const bool upper = util::wrapping::sub(here.z, cell_ground(query, cell)) > kUpperLayerHeight;
  const auto blocker = world.host.nearest_cell_object(cell, upper);
  if (!blocker || !world.host.owners_allied(id, *blocker)) return finish();

  const HoverRuntime* h = hover(*e);
  const DriveCoord destination = h != nullptr && h->destination ? *h->destination : DriveCoord{};
  if (distance(here, destination) < world.close_enough && !world.host.has_radio_contact(id) &&
      world.host.in_track_stop_band(here, destination)) {
    // Stops before the destination is withdrawn and returns without refilling the retries.
    hover_stop_moving(world, id);
    world.host.assign_null_destination(id);
    return {};
  }
  world.host.scatter_blocked_track_list(id, cell);
  return finish();
}

// Handles a failed path search. An unreachable destination is dropped at once, a close-enough move
// or area guard order is ended, and otherwise one retry is spent. Unless the destination was
// unreachable or the owner has died, it then clears the head and any destination still left.
util::Result<void> hover_failed_path(HoverWorld& world, std::uint64_t id) {
  const GameEntity* e = world.store.get(id);
  if (e == nullptr) return util::fail("retired Hover Foot");
  const HoverRuntime* h = hover(*e);
  const DriveCoord destination = h != nullptr && h->destination ? *h->destination : DriveCoord{};
  const auto reachable = world.host.foot_path_zone_precheck(id, destination);
  if (!reachable) return std::unexpected(reachable.error());
  if (!*reachable) {
    world.host.assign_null_destination(id);
    return {};
  }

  e = world.store.get(id);
  if (e == nullptr) return util::fail("retired Hover Foot");
  const std::int32_t mission = e->mission.current_or_queued();
  const bool close_order = mission != kMissionEnter && (mission == kMissionAreaGuard || mission == kMissionMove) &&
                           distance(location_of(*e), destination) < world.close_enough;
  if (close_order) {
    world.host.assign_null_destination(id);
    if (world.host.owner_is_dead(id)) return {};
  } else {
    GameEntity* retrying = world.store.get_mut(id);
    if (retrying == nullptr) return util::fail("retired Hover Foot");
    auto& runtime = retrying->navigation.path_runtime;
    // With 2 retries left this failure leaves 1 and keeps the order; only a failure that finds 0
    // gives up the destination and plays the scold.
    if (runtime.retries_left != 0) {
      --runtime.retries_left;
    } else {
      world.host.assign_null_destination(id);
      if (world.host.owner_is_dead(id)) return {};
      world.host.play_foot_path_scold(id);
      GameEntity* scolded = world.store.get_mut(id);
      if (scolded == nullptr) return util::fail("retired Hover Foot");
      scolded->navigation.path_runtime.scold_latch = 0;
    }
  }

  e = world.store.get(id);
  if (e == nullptr) return util::fail("retired Hover Foot");
  h = hover(*e);
  if (h == nullptr || (!h->destination && !h->head)) world.host.drop_unfireable_target(id);
  GameEntity* stopping = world.store.get_mut(id);
  if (stopping == nullptr) return util::fail("retired Hover Foot");
  HoverRuntime* runtime = hover(*stopping);
  if (runtime == nullptr) return {};
  // The head is copied before it is cleared, because the mark needs its coordinate.
  const auto head = runtime->head;
  runtime->head.reset();
  if (head) {
    world.host.track_raw_mark_at(id, *head, true);
    stopping = world.store.get_mut(id);
    if (stopping == nullptr) return util::fail("retired Hover Foot");
    runtime = hover(*stopping);
    if (runtime == nullptr) return {};
  }
  // With the head now empty, this succeeds only if a destination is still set, and then the path
  // left over from it is cleared too.
  if (stop_moving(*runtime)) stopping->navigation.path_replay.clear_live_head();
  return {};
}

// Shortens the stored path toward the destination, or toward the head if there is none. If the
// host does not trim it but the object can already fire at its target, the rest of the path is
// dropped.
void hover_trim_path(HoverWorld& world, std::uint64_t id) {
  const GameEntity* e = world.store.get(id);
  if (e == nullptr) return;
  const HoverRuntime* h = hover(*e);
  if (h == nullptr || (!h->destination && !h->head)) return;
  if (!path_word(e->navigation.path_replay, 0).present) return;
  const DriveCoord toward = h->destination ? *h->destination : *h->head;
  if (world.host.trim_path_for_object_navcom(id, toward)) return;
  if (!world.host.foot_can_fire_at_target(id)) return;
  if (GameEntity* firing = world.store.get_mut(id)) firing->navigation.path_replay.clear_live_head();
}

// Stops the object dead: path and head are cleared before the destination is withdrawn, then both
// speeds go to 0 without the brake ramp.
void hover_drop_track(HoverWorld& world, std::uint64_t id) {
  GameEntity* e = world.store.get_mut(id);
  if (e == nullptr || hover(*e) == nullptr) return;
  e->navigation.path_replay.clear_live_head();
  hover(*e)->head.reset();
  world.host.assign_null_destination(id);
  e = world.store.get_mut(id);
  if (e == nullptr) return;
  if (HoverRuntime* h = hover(*e)) {
    h->speed_request = NativeF64Bits::from_bits(kZeroBits);
    h->speed_current = NativeF64Bits::from_bits(kZeroBits);
  }
  e->foot_speed.set_speed_fraction(0);
}

bool hover_stop_moving(HoverWorld& world, std::uint64_t id) {
  GameEntity* e = world.store.get_mut(id);
  if (e == nullptr) return false;
  HoverRuntime* h = hover(*e);
  if (h == nullptr) return false;
  // Nothing is cleared while the destination is the head, so the object finishes the piece of
  // movement it has begun; true is still answered.
  if (h->destination == h->head) return true;
  h->destination.reset();
  e->navigation.path_replay.clear_live_head();
  return true;
}

// Settles the altitude, then the shove. If this shove ended a turn over water while the object is
// less than one level above the cell's ground, it is dropped as a bomb.
void hover_process_tail(HoverWorld& world, std::uint64_t id) {
  world.host.hover_altitude(id);
  const GameEntity* e = world.store.get(id);
  if (e == nullptr || hover(*e) == nullptr) return;
  // Read before the shove runs, since only a change from turning to not turning counts.
  const bool was_turning = hover(*e)->shove_turning;
  world.host.hover_shove(id);
  e = world.store.get(id);
  if (e == nullptr || hover(*e) == nullptr) return;
  if (!was_turning || hover(*e)->shove_turning || world.terrain == nullptr) return;
  const auto query = NativeCellQuery::canonical(*world.terrain);
  const DriveCoord here = location_of(*e);
  const NativeCellIdentity cell = query.lookup_world(here.x, here.y);
  if (query.land_type(cell) != static_cast<std::uint32_t>(rules::terrain_rules::LandType::Water)) return;
  if (here.z < util::wrapping::add(cell_ground(query, cell), kLevelLeptons)) world.host.drop_as_bomb(id);
}

// Runs one movement update in a fixed order: path and arrival, movement, then altitude and shove.
// Each stage may remove the object or change its locomotor, so that is tested between them and
// ends the update as a success. An error from either of the first two stages is passed on and
// skips the rest.
util::Result<void> hover_move(HoverWorld& world, std::uint64_t id) {
  const auto still_hover = [&] {
    const GameEntity* e = world.store.get(id);
    return e != nullptr && hover(*e) != nullptr;
  };
  if (!still_hover()) return {};
  if (auto ran = world.host.hover_path_and_arrival(id); !ran) return ran;
  if (!still_hover()) return {};
  if (auto ran = world.host.hover_process_movement(id); !ran) return ran;
  if (!still_hover()) return {};
  hover_process_tail(world, id);
  return {};
}

}  // namespace sim::movement::hover

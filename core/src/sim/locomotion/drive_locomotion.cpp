// The drive and ship runtimes: fresh values and state-hash folds.

#include "sim/locomotion/drive_locomotion.h"

#include "sim/game_entity/game_entity.h"
#include "sim/locomotion/runtime_fold.h"
#include "util/native_x87/masked.h"

namespace sim::locomotion::drive_locomotion {
namespace {

// Gives drive and ship runtimes their starting state, folds them into the state hash, and works
// out the next speed fraction of an object on a track. Both runtimes hold a slope state and an
// optional retained part; the track fields they have in common go through one shared fold, after
// which each adds its own last field. The speed step is separate from them: it takes its inputs
// and the current and wanted fractions as arguments and returns a pair, or nothing when there is
// no change to make.
template <class Retained>
void fold_track_state(util::state_hasher::StateHasher& h, const Retained& state) {
  runtime_fold::fold_optional_coord(h, state.destination);
  runtime_fold::fold_optional_coord(h, state.head_to);
  state.track.fold_hash(h);
  h.write_u8(state.track_valid);
  h.write_u8(state.turn_latched);
}

// Equal slopes and a total of 0 mean that no transition is under way at the given frame.
SlopeTransitionState settled_at(std::int32_t frame) {
  return SlopeTransitionState{.previous_slope = 0, .current_slope = 0, .start_frame = frame, .transition_total = 0};
}

}  // namespace

DriveRuntime DriveRuntime::fresh(std::int32_t frame) {
  return DriveRuntime{.slope = settled_at(frame), .retained = {}};
}

ShipRuntime ShipRuntime::fresh(std::int32_t frame) { return ShipRuntime{.slope = settled_at(frame), .retained = {}}; }

void DriveRuntime::fold_hash(util::state_hasher::StateHasher& h) const {
  slope.fold_hash(h);
  // The presence flag goes in ahead of the fields, so a runtime without a retained part writes a
  // different sequence from one whose retained fields are all zero.
  h.write_i64(retained ? 1 : 0);
  if (!retained) return;
  fold_track_state(h, *retained);
  h.write_u8(retained->straight);
}

void ShipRuntime::fold_hash(util::state_hasher::StateHasher& h) const {
  slope.fold_hash(h);
  h.write_i64(retained ? 1 : 0);
  if (!retained) return;
  fold_track_state(h, *retained);
  // The fraction is folded by its bit pattern, so no rounding enters the hash.
  h.write_u64(retained->target_speed_fraction.bits());
}

}  // namespace sim::locomotion::drive_locomotion

namespace sim::locomotion::drive_locomotion {
namespace {

using util::native_x87::MaskedX87Chop53;
using util::native_x87::MaskedX87Ordering;
using util::native_x87::MaskedX87Value;
using util::native_x87::NativeF64Bits;

// The single-precision 0.3, 0.0015 and 0.1, and the double 0.2.
constexpr std::uint32_t kBrakingFloor = 0x3E99999Au;
// This rate is multiplied by the speed: at speed 20 the ramp takes off 20 x 0.0015 = 0.03 a step
// until it reaches its floor of 0.1.
constexpr std::uint32_t kSlowRampStep = 0x3AC49BA6u;
constexpr std::uint32_t kSlowRampFloor = 0x3DCCCCCDu;
// This one is a double and needs load_f64, while the constants above are loaded with load_f32.
constexpr std::uint64_t kCrushCap = 0x3FC999999999999Aull;

NativeF64Bits stored(const MaskedX87Value& v) {
  return NativeF64Bits::from_bits(MaskedX87Chop53::store_f64_masked_chop(v));
}

MaskedX87Value at(NativeF64Bits bits) { return MaskedX87Chop53::load_f64(bits.bits()); }

// v, raised to the floor when it compares below it; an unordered v is kept.
MaskedX87Value raised(const MaskedX87Value& v, const MaskedX87Value& floor) {
  return MaskedX87Chop53::compare(v, floor) == MaskedX87Ordering::Less ? floor : v;
}

// min(a, 0.2); an unordered a is kept.
NativeF64Bits crush_capped(NativeF64Bits a) {
  const MaskedX87Value cap = MaskedX87Chop53::load_f64(kCrushCap);
  return MaskedX87Chop53::compare(at(a), cap) == MaskedX87Ordering::Greater ? stored(cap) : a;
}

// Applies no lower limit; the callers compare the result with a floor or with the wanted fraction.
MaskedX87Value decelerated(const SpeedInputs& in, NativeF64Bits current, const MaskedX87Value& rate) {
  return MaskedX87Chop53::sub(at(current), MaskedX87Chop53::mul(MaskedX87Chop53::load_i32(in.speed), rate));
}

}  // namespace

void drive_do_turn(game_entity::GameEntity& entity, std::uint16_t facing, std::int32_t frame) {
  entity.body_facing.set(facing, frame);
}

std::optional<SpeedStep> track_speed_prefix(const SpeedInputs& in, const BrakingContext& braking, NativeF64Bits wanted,
                                            NativeF64Bits current) {
  if (!in.on_track) return SpeedStep{wanted, wanted};
  if (in.turn_index > 63 || in.hold) return std::nullopt;

  std::optional<MaskedX87Value> slowed;
  // Braking takes precedence over the slow ramp. With current 0.35, speed 10 and deceleration 0.01
  // the result 0.25 is raised to 0.3; a current already below 0.3 is lifted to it as well.
  if (braking.braking_distance() < in.braking_limit) {
    slowed = raised(decelerated(in, current, at(in.deceleration)), MaskedX87Chop53::load_f32(kBrakingFloor));
  } else if (in.slow_ramp) {
    slowed = raised(decelerated(in, current, MaskedX87Chop53::load_f32(kSlowRampStep)),
                    MaskedX87Chop53::load_f32(kSlowRampFloor));
  }
  if (slowed) {
    // The crush cap replaces the slowed value and lowers the wanted one too: wanted 0.8 gives 0.2
    // for both, while wanted 0.1 stays 0.1.
    if (in.crush_slowdown) {
      const NativeF64Bits capped = crush_capped(wanted);
      return SpeedStep{capped, capped};
    }
    return SpeedStep{stored(*slowed), wanted};
  }
  if (in.crush_slowdown) {
    const NativeF64Bits capped = crush_capped(wanted);
    return SpeedStep{capped, capped};
  }

  const MaskedX87Value a = at(wanted);
  const MaskedX87Value b = at(current);
  switch (MaskedX87Chop53::compare(b, a)) {
    case MaskedX87Ordering::Equal:
      return std::nullopt;
    // A NaN on either side cannot be stepped towards, so the wanted value is taken at once.
    case MaskedX87Ordering::Unordered:
      return SpeedStep{wanted, wanted};
    case MaskedX87Ordering::Less: {
      // Acceleration is added as it is, not multiplied by the speed. From 0.5 towards 0.8 at 0.1
      // the step gives 0.6; from 0.75 it would pass 0.8 and stops there.
      const MaskedX87Value v = MaskedX87Chop53::add(b, at(in.acceleration));
      if (MaskedX87Chop53::compare(v, a) == MaskedX87Ordering::Greater) return SpeedStep{wanted, wanted};
      return SpeedStep{stored(v), wanted};
    }
    case MaskedX87Ordering::Greater: {
      // Deceleration does scale with the speed: from 0.8 towards 0.5 at speed 10 and rate 0.01 it
      // gives 0.7, and from 0.55 it stops at 0.5.
      const MaskedX87Value v = decelerated(in, current, at(in.deceleration));
      if (MaskedX87Chop53::compare(v, a) == MaskedX87Ordering::Less) return SpeedStep{wanted, wanted};
      return SpeedStep{stored(v), wanted};
    }
  }
  return std::nullopt;
}

}  // namespace sim::locomotion::drive_locomotion

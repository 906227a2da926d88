// The hover runtime's steps.

#include "sim/movement/hover.h"

#include <array>
#include <cstdlib>

#include "rules/ruleset/general.h"
#include "sim/timer.h"
#include "util/direction_tables/native_angle.h"
#include "util/native_x87/masked.h"
#include "util/native_x87/sqrt_approx.h"
#include "util/retail_trig.h"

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

bool greater(const MaskedX87Value& a, const MaskedX87Value& b) {
  return MaskedX87Chop53::compare(a, b) == MaskedX87Ordering::Greater;
}
bool less(const MaskedX87Value& a, const MaskedX87Value& b) {
  return MaskedX87Chop53::compare(a, b) == MaskedX87Ordering::Less;
}

std::int32_t wrapping_sub(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
std::int32_t wrapping_add(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

std::int32_t distance(const DriveCoord& a, const DriveCoord& b) {
  return util::native_x87::sqrt_approx_length(
      std::array<std::int32_t, 3>{wrapping_sub(b.x, a.x), wrapping_sub(b.y, a.y), wrapping_sub(b.z, a.z)});
}

bool facing_turning(const facing_class::FacingClass& facing, std::int32_t frame) {
  if (static_cast<std::int16_t>(facing.rot_per_frame) < 1 || !facing.start_frame) return false;
  return timer::CdTimer::started(static_cast<std::int32_t>(*facing.start_frame), facing.duration_frames)
             .time_left(frame) > 0;
}

// 1 / (minutes x 900).
MaskedX87Value per_frame_step(NativeF64Bits minutes) {
  return MaskedX87Chop53::div(load_bits(kOneBits), MaskedX87Chop53::mul(load(minutes), load_int(kFramesPerMinute)));
}

}  // namespace

void choose_request(HoverRuntime& hover, const DriveCoord& here, const DriveCoord& there, bool advance,
                    std::int32_t frame) {
  const auto want = static_cast<std::uint16_t>(util::direction_tables::native_angle::facing16_from_delta(
      wrapping_sub(there.x, here.x), wrapping_sub(there.y, here.y)));
  auto& facing = hover.facing;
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
  const auto diff = static_cast<std::int16_t>(static_cast<std::uint16_t>(facing.reached(frame) - want));
  hover.speed_request = NativeF64Bits::from_bits(kZeroBits);
  if (!hover.pushed && !(std::abs(static_cast<std::int32_t>(diff)) < kAdvanceFacingLimit && advance)) return;
  const std::int32_t length = distance(here, hover.destination ? *hover.destination : there);
  if (length >= kFullSpeedDistance) {
    hover.speed_request = NativeF64Bits::from_bits(kOneBits);
    if (hover.pushed) hover.speed_current = NativeF64Bits::from_bits(kOneBits);
  } else {
    hover.speed_request = NativeF64Bits::from_bits(kHalfBits);
  }
}

void ramp_speed(HoverRuntime& hover, bool boost, const GeneralRules& rules) {
  const MaskedX87Value one = load_bits(kOneBits);
  const MaskedX87Value zero = load_bits(kZeroBits);
  const MaskedX87Value request = load(hover.speed_request);
  if (greater(request, zero)) hover.speed_mult = boost ? rules.hover_boost : NativeF64Bits::from_bits(kOneBits);
  MaskedX87Value target = MaskedX87Chop53::mul(load(hover.speed_mult), request);
  if (target.is_nan() || greater(target, one)) target = one;
  MaskedX87Value current = load(hover.speed_current);
  if (greater(target, current)) {
    current = MaskedX87Chop53::add(current, per_frame_step(rules.hover_acceleration));
    if (greater(current, target)) current = target;
    hover.speed_current = store(current);
    current = load(hover.speed_current);
  }
  if (less(target, current)) {
    current = MaskedX87Chop53::sub(current, per_frame_step(rules.hover_brake));
    if (less(current, zero)) current = zero;
    hover.speed_current = store(current);
  }
}

std::int32_t altitude_step(HoverRuntime& hover, std::int32_t height, bool uphill, std::uint64_t id, std::int32_t frame,
                           bool powered, const GeneralRules& rules) {
  const std::int32_t base =
      MaskedX87Chop53::ftol_i32_low_masked(MaskedX87Chop53::add(load_int(height), load(hover.bob_offset)));
  const MaskedX87Value period = MaskedX87Chop53::mul(
      MaskedX87Chop53::mul(load_bits((id & 1) != 0 ? kOneBits : kOnePointOneBits), load(rules.hover_bob)),
      load_int(kFramesPerMinute));
  const std::int32_t p = MaskedX87Chop53::ftol_i32_low_masked(period);
  std::int32_t phase = 0;
  if (p != 0) {
    const std::int32_t t = wrapping_add(frame, static_cast<std::int32_t>(static_cast<std::uint32_t>(id) * 2u));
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
  std::int32_t result =
      MaskedX87Chop53::ftol_i32_low_masked(MaskedX87Chop53::add(load_int(base), MaskedX87Chop53::mul(load_int(2), s)));
  if (result < 0) {
    hover.bob_offset = NativeF64Bits::from_bits(kZeroBits);
    result = 0;
  }

  const std::int32_t hover_height = rules.hover_height;
  const std::int32_t gravity = rules.gravity;
  const std::int32_t h = wrapping_sub(height, uphill ? hover_height : 0);
  if (h < hover_height) {
    MaskedX87Value bob = load(hover.bob_offset);
    if (powered) {
      const MaskedX87Value lift = MaskedX87Chop53::div(
          load_int(wrapping_sub(wrapping_add(hover_height, hover_height), h)), load_int(hover_height));
      bob = MaskedX87Chop53::add(bob, MaskedX87Chop53::mul(lift, load_int(gravity)));
      hover.bob_offset = store(bob);
      bob = load(hover.bob_offset);
    }
    if (h < hover_height / 4) {
      bob = MaskedX87Chop53::add(bob, load_int(gravity / 3));
      hover.bob_offset = store(bob);
    }
  }
  hover.bob_offset = store(
      MaskedX87Chop53::mul(MaskedX87Chop53::sub(load(hover.bob_offset), load_int(gravity)), load(rules.hover_dampen)));
  return result;
}

bool stop_moving(HoverRuntime& hover) {
  if (hover.destination == hover.head) return false;
  hover.destination.reset();
  return true;
}

std::uint8_t hover_draw_slope(const SlopeFacts& facts) {
  if (facts.on_bridge || facts.tilt_applies || facts.powered || !facts.has_cell_query) return 0;
  if (facts.height_above_surface && *facts.height_above_surface > 0) return 0;
  return facts.cell_ramp;
}

}  // namespace sim::movement::hover

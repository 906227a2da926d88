/*
 * Flies a guided projectile for one frame. The step function scales the velocity toward the
 * maximum speed, works out a turn rate and passes both to track, which moves the point, turns
 * heading and pitch, and returns the remaining distance. From that distance, the height and a
 * running measure of how fast the target gets nearer, step then decides whether to detonate.
 * Velocity and speed are written to the projectile at once, the guidance only through the finish
 * lambda, and the position is merely returned. An aim of all zeros means that there is no target.
 */
#include "sim/projectile/homing.h"

#include <cstdlib>

#include "sim/projectile/native_math.h"
#include "util/direction_tables/quantize.h"
#include "util/native_x87/masked.h"
#include "util/panic.h"
#include "util/retail_trig.h"
#include "util/wrapping.h"

namespace sim::projectile::homing {

namespace {

using native_math::load;
using native_math::store;
using util::native_x87::MaskedX87Chop53;
using util::native_x87::MaskedX87Value;
using util::native_x87::X87Chop53;
using util::native_x87::X87Value;

// 1/15 and 2 pi.
constexpr std::uint64_t kFifteenth = 0x3FB1111111111111ull;
constexpr std::uint64_t kTwoPi = 0x401921FB54442D18ull;
// These are the bits of a single, read with load_f32, while the neighbouring 64-bit constants are
// doubles.
constexpr std::uint32_t kRadiansToIndex = 0x4522F983;
constexpr std::uint64_t kOneAndHalf = 0x3FF8000000000000ull;
constexpr std::uint64_t kHalf = 0x3FE0000000000000ull;
// 59/60: the closing accumulator's decay.
constexpr std::uint64_t kClosingDecay = 0x3FEF777777777777ull;
// Pitches are 16-bit angles with 65536 to the full circle and 0x4000 as level; smaller values
// climb and larger ones dive. The climb is thus 45 degrees and the dive 11.25.
constexpr std::uint16_t kClimb45 = 0x2000;
constexpr std::uint16_t kLevel = 0x4000;
constexpr std::uint16_t kDive = 0x4800;

std::int32_t ftol(const X87Value& v) { return X87Chop53::ftol_i32_low_masked(v); }

ProjectileVelocity ints(std::int32_t x, std::int32_t y, std::int32_t z) {
  return ProjectileVelocity::from_ints(x, y, z);
}

ProjectileCoord minus(const ProjectileCoord& a, const ProjectileCoord& b) {
  return {util::wrapping::sub(a.x, b.x), util::wrapping::sub(a.y, b.y), util::wrapping::sub(a.z, b.z)};
}

// Widening first lets -32768 give 32768, which 16 bits cannot hold.
std::int32_t abs16(std::int16_t v) { return v < 0 ? -std::int32_t{v} : std::int32_t{v}; }

// Moves a facing toward the wanted one by at most step (signed 16-bit
// arithmetic, as the retail code held facings).
std::uint16_t approach(std::uint16_t current, std::uint16_t wanted, std::int16_t step) {
  // The 16-bit wrap picks the shorter way round. From 0xFF00 to 0x0100 the delta is +512, so a
  // step of 256 leads through the wrap to 0x0000.
  const auto delta = static_cast<std::int16_t>(static_cast<std::uint16_t>(wanted - current));
  if (abs16(delta) <= abs16(step)) return wanted;
  const auto s = static_cast<std::uint16_t>(step);
  return delta < 0 ? static_cast<std::uint16_t>(current - s) : static_cast<std::uint16_t>(current + s);
}

bool all_zero(const ProjectileVelocity& v) {
  auto zero = [](NativeF64Bits b) { return (b.bits() & ~util::native_x87::kF64Sign) == 0; };
  return zero(v.x) && zero(v.y) && zero(v.z);
}

}  // namespace

TrackAnswer track(const ProjectileCoord& position, const ProjectileVelocity& velocity, const ProjectileCoord& aim,
                  std::int16_t turn, const ProjectileGuidance& guidance, const ProjectileCollisionPolicy& collision,
                  bool direct, const ProjectileTerrain& terrain) {
  ProjectileVelocity v = velocity;
  // Without a target the heading stays and the pitch moves toward the 45 degree climb. The
  // returned distance is then the velocity's own length, which half the speed cannot cover once
  // the speed is 1 or more, so step does not take it for an arrival.
  if (aim == ProjectileCoord{}) {
    const std::uint16_t pitch = approach(native_math::pitch(v), kClimb45, turn);
    v = native_math::apply_pitch(v, pitch, native_math::kYxz);
    return {v, moved_by(position, v), ftol(native_math::length3(v, native_math::kZxy))};
  }
  // 1.
  const ProjectileCoord q = moved_by(position, v);
  const ProjectileCoord d = minus(aim, q);
  const std::int32_t dist3 = ftol(native_math::length3(ints(d.x, d.y, d.z), native_math::kXzy));
  const X87Value dx = X87Chop53::load_i32(d.x);
  const X87Value dy = X87Chop53::load_i32(d.y);
  const std::int32_t h = ftol(native_math::sqrt(X87Chop53::add(X87Chop53::mul(dx, dx), X87Chop53::mul(dy, dy))));
  // 2. Heading.
  const std::uint16_t h0 = native_math::facing(native_math::atan(X87Chop53::neg(load(v.y)), load(v.x)));
  const std::uint16_t hd = native_math::facing(native_math::atan(X87Chop53::neg(dy), dx));
  v = native_math::turn_xy(v, approach(h0, hd, turn));
  // 3.
  std::uint16_t pitch = native_math::pitch(v);
  // A locked course passes turn 0 and so counts as slow, which selects direct mode.
  const bool slow = util::direction_tables::quantize::round_facing16_to_8(static_cast<std::uint16_t>(turn)) < 2;
  // 4, 5.
  const bool direct_mode = direct || (collision.airburst && slow) ||
                           (!collision.airburst && (h <= (guidance.very_high ? 1536 : 768) || slow));
  std::int32_t z = q.z;
  std::uint16_t wanted = pitch;
  std::int32_t step = turn;
  if (direct_mode) {
    if (!collision.level) {
      wanted = native_math::pitch(ints(d.x, d.y, d.z));
      // The extra 256 lets the pitch follow the target even while turn is 0: the limit below is
      // then 128 per frame.
      step = util::wrapping::add(turn, 256);
    }
  } else {
    // Looks six whole steps ahead along the already turned heading, so the climb starts before the
    // rising ground is reached.
    const ProjectileVelocity ahead_step =
        ints(util::wrapping::mul(6, quantized(v).x), util::wrapping::mul(6, quantized(v).y),
             util::wrapping::mul(6, quantized(v).z));
    const ProjectileCoord look{util::wrapping::add(q.x, quantized(ahead_step).x),
                               util::wrapping::add(q.y, quantized(ahead_step).y),
                               util::wrapping::add(q.z, quantized(ahead_step).z)};
    std::int32_t ground = terrain.ground_z(look);
    if (const BridgeFacts bridge = terrain.bridge_at(look.x, look.y); bridge.bridge) {
      ground = deck_height(bridge, ground);
    }
    // The negated cruise height above ground. It shrinks with the target distance: 1000 / 256
    // gives 3 and a height of 312, and from 1280 on it stays at 520.
    const std::int32_t offset =
        collision.airburst || guidance.very_high ? -1040 : -104 * std::min(dist3 / 256, std::int32_t{5});
    if (!collision.level) {
      // The height error, negative when too low. With ground 100, offset -312 and q.z 380 it is
      // -32: z is raised by 18 at once, but the pitch stays level because the error is within 52.
      const std::int32_t w = util::wrapping::add(util::wrapping::sub(offset, ground), q.z);
      z = w < -20 ? util::wrapping::add(q.z, 18) : w > 20 ? util::wrapping::sub(q.z, 18) : q.z;
      wanted = w < -52 ? kClimb45 : w > 52 ? kDive : kLevel;
    }
  }
  // 6. Pitch limit.
  if (!collision.level) {
    // Pitch turns at half the step: a turn of 1024 allows 512 while cruising and (1024 + 256) / 2
    // = 640 in direct mode.
    const auto half_step = static_cast<std::int16_t>(static_cast<std::int16_t>(static_cast<std::uint16_t>(step)) / 2);
    pitch = approach(pitch, wanted, half_step);
  }
  // 7.
  v = native_math::apply_pitch(v, pitch, native_math::kZxy);
  // Height counts only a quarter toward the remaining distance, and not at all for air bursts. An
  // offset of (30, 40, 80) is measured as (30, 40, 20) and gives 53.
  const std::int32_t e = collision.airburst ? 0 : d.z / 4;
  return {v, {q.x, q.y, z}, ftol(native_math::length3(ints(d.x, d.y, e), native_math::kXzy))};
}

StepAnswer step(Projectile& projectile, const ProjectileCoord& aim, std::int32_t frame, bool direct,
                std::int32_t height_limit, const ProjectileTerrain& terrain) {
  if (!projectile.guidance) util::invariant_failed("guided branch");
  // Work happens on a copy; every return below goes through finish, which writes it back. A direct
  // return would lose the frame counters and the accumulator.
  ProjectileGuidance g = *projectile.guidance;
  const ProjectileCoord p = projectile.position;
  ProjectileVelocity v = projectile.velocity;
  // 1.
  const X87Value spd = native_math::stored(native_math::length3(v, native_math::kXyz));
  const X87Value max_speed = X87Chop53::load_i32(g.max_speed);
  const X87Value half = load(NativeF64Bits::from_bits(kHalf));
  const bool near_max = X87Chop53::compare(X87Chop53::add(spd, half), max_speed) >= 0;
  // 2. Course lock. A negative duration counts as none.
  std::int32_t t = g.acceleration;
  // With a positive duration the lock ends by frame count. The counter rises before the test, so a
  // duration of 3 unlocks during the third step, which can already turn.
  if (g.course_lock_duration > 0) {
    if (g.course_frames < g.course_lock_duration) {
      ++g.course_frames;
      if (g.course_frames == g.course_lock_duration) g.course_locked = false;
    }
  } else {
    // Without a duration the lock ends near full speed, or at once for a maximum above 39. Until
    // then t replaces the acceleration and adds 1 on even frames only.
    if (g.max_speed > 39 || near_max) g.course_locked = false;
    if (g.max_speed <= 39 && !near_max && g.course_locked) t = (frame & 1) == 0 ? 1 : 0;
  }
  // 3, 4. Speed.
  const auto order = X87Chop53::compare(spd, max_speed);
  if (order != 0) {
    X87Value wanted;
    if (order < 0) {
      const X87Value sum = X87Chop53::add(spd, X87Chop53::load_i32(t));
      wanted = X87Chop53::compare(sum, max_speed) < 0 ? sum : max_speed;
    } else {
      // Braking uses half the acceleration and stops at zero, not at the maximum: 41 with a
      // maximum of 40 and an acceleration of 10 becomes 36, and the next frame speeds up again.
      wanted = X87Chop53::sub(spd, X87Chop53::load_i32(g.acceleration / 2));
      if (X87Chop53::compare(wanted, X87Value::zero()) <= 0) wanted = X87Value::zero();
    }
    wanted = native_math::stored(wanted);
    // Gives a resting projectile a direction along x and keeps the divisor below from being zero.
    if (all_zero(v)) v.x = native_math::f64_of(100);
    auto r = X87Chop53::div(wanted, native_math::length3(v, native_math::kZyx));
    if (!r) util::invariant_failed("finite native launch input");
    v = {store(X87Chop53::mul(*r, load(v.x))), store(X87Chop53::mul(*r, load(v.y))),
         store(X87Chop53::mul(*r, load(v.z)))};
  }
  // 5. Turn rate.
  const std::int32_t phase =
      static_cast<std::int32_t>(util::wrapping::add(static_cast<std::int32_t>(projectile.native_unique_id), frame)) %
      15;
  const X87Value theta = native_math::stored(
      X87Chop53::mul(X87Chop53::mul(X87Chop53::load_i32(phase), load(NativeF64Bits::from_bits(kFifteenth))),
                     load(NativeF64Bits::from_bits(kTwoPi))));
  const std::int32_t index = MaskedX87Chop53::ftol_i32_low_masked(
      MaskedX87Chop53::mul(MaskedX87Value::from(theta), MaskedX87Chop53::load_f32(kRadiansToIndex)));
  const MaskedX87Value s =
      MaskedX87Value::from(util::retail_trig::table_value(util::retail_trig::TrigTable::embedded().sin(index)));
  const MaskedX87Value var = MaskedX87Chop53::load_f64(g.missile_rot_var.bits());
  const MaskedX87Value one = MaskedX87Chop53::load_i32(1);
  // Equals rot x (1 + var x (1 + s)), cut to an integer. With rot 4 and var 0.5 it swings between
  // 4 and 8 as the sine s goes from -1 to 1.
  std::int32_t rate = MaskedX87Chop53::ftol_i32_low_masked(
      MaskedX87Chop53::mul(MaskedX87Chop53::add(MaskedX87Chop53::mul(s, var), MaskedX87Chop53::add(var, one)),
                           MaskedX87Chop53::load_i32(g.rot)));
  const ProjectileCoord to_aim = minus(p, aim);
  const std::int32_t d0 = ftol(native_math::length3(ints(to_aim.x, to_aim.y, to_aim.z), native_math::kYzx));
  // Close to the target, measured before the move, the rate grows by half: 5 becomes 7.
  if (d0 <= 255) {
    rate = MaskedX87Chop53::ftol_i32_low_masked(
        MaskedX87Chop53::mul(MaskedX87Chop53::load_i32(rate), MaskedX87Chop53::load_f64(kOneAndHalf)));
  }
  // Converts the rate to 16-bit facing units, 5 becoming 1280. Only the low 16 bits reach track,
  // as a signed number.
  const std::int32_t turn = g.course_locked ? 0 : util::wrapping::mul(rate, 256);
  // 6. Track.
  const TrackAnswer tracked = track(p, v, aim, static_cast<std::int16_t>(static_cast<std::uint16_t>(turn)), g,
                                    projectile.collision, direct, terrain);
  projectile.velocity = tracked.velocity;
  projectile.speed_leptons_per_frame = speed_of(tracked.velocity);
  StepAnswer answer{tracked.position, 2, false};
  // 7. Closeness.
  const std::int32_t height = util::wrapping::sub(p.z, terrain.surface_z(p, projectile.on_bridge));
  const X87Value half_speed = X87Chop53::mul(half, load(projectile_velocity_magnitude_double(tracked.velocity)));
  // The target counts as reached when half the new speed covers the remaining distance: speed 60
  // reaches 25 but not 31.
  const bool reaches = X87Chop53::compare(half_speed, X87Chop53::load_i32(tracked.distance)) >= 0;
  const bool close = reaches || height < 1;
  const bool has_aim = aim != ProjectileCoord{};
  answer.kind = close && height >= 1 ? 0 : 2;
  // Puts the detonation on the target itself; air bursts keep their own position.
  if (close && has_aim && height > 0 && !projectile.collision.airburst && reaches) answer.position = aim;
  // Without a target, reaching height_limit also detonates.
  const bool detonate = has_aim ? close : (height < height_limit ? close : true);
  auto finish = [&](bool now, std::uint8_t kind) {
    projectile.guidance = g;
    answer.detonate = now;
    answer.kind = kind;
    return answer;
  };
  // 8. Closing rule.
  if (!g.course_locked) {
    const ProjectileCoord next_to_aim = minus(answer.position, aim);
    const std::int32_t a = ftol(native_math::length3(ints(to_aim.x, to_aim.y, to_aim.z), native_math::kZyx));
    const std::int32_t b =
        ftol(native_math::length3(ints(next_to_aim.x, next_to_aim.y, next_to_aim.z), native_math::kZyx));
    // Positive when this frame brought the projectile nearer, using the position after any snap to
    // the aim.
    const X87Value c = X87Chop53::load_i32(util::wrapping::sub(a, b));
    const X87Value accumulator = load(g.closing_accumulator_bits);
    if (g.closing_frames < 60) {
      ++g.closing_frames;
      g.closing_accumulator_bits = store(X87Chop53::add(c, accumulator));
    } else {
      const X87Value next =
          X87Chop53::add(X87Chop53::mul(accumulator, load(NativeF64Bits::from_bits(kClosingDecay))), c);
      g.closing_accumulator_bits = store(next);
      // With the 59/60 decay, closing in by c every frame settles at 60 x c, so a sum below 60
      // means less than 1 per frame on average. A sum of 60 and a frame without progress give 59
      // and trigger the rule; a negative sum does not.
      const bool gave_up = X87Chop53::compare(next, X87Value::zero()) >= 0 &&
                           X87Chop53::compare(next, X87Chop53::load_i32(60)) < 0 && !projectile.collision.airburst;
      // Missiles with very_high do not detonate for this reason alone.
      if (gave_up && !g.very_high) return finish(true, 0);
      if (gave_up && detonate) return finish(true, answer.kind);
    }
  }
  // 9.
  if (detonate) return finish(true, answer.kind);
  // 10. Bridge crossing.
  BridgeFacts bridge = terrain.bridge_at(answer.position.x, answer.position.y);
  if (!bridge.bridge) bridge = terrain.bridge_at(p.x, p.y);
  if (bridge.bridge) {
    const std::int32_t deck = deck_height(bridge, terrain.ground_z(answer.position));
    const std::int32_t nz = answer.position.z;
    // Both comparisons are strict, so the path must pass through the deck and not just touch it.
    // From 500 to 400 across a deck at 416, the projectile detonates at 416.
    if ((p.z < deck && deck < nz) || (nz < deck && deck < p.z)) {
      answer.position.z = deck;
      return finish(true, answer.kind);
    }
  }
  return finish(false, answer.kind);
}

}  // namespace sim::projectile::homing

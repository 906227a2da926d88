/*
 * Simulates a piece that flies, falls, spins and bounces, computing its motion in emulated x87
 * arithmetic and keeping the state as raw float bits. `init` places the piece and draws a random
 * spin axis; each `update` then applies gravity, moves it, settles contact with the ground or a
 * bridge deck, reflects the velocity and undoes a move into a cliff. `update` ends in
 * `finish_tick`, which turns the orientation and decides whether the piece has come to rest.
 * Failures of the emulated arithmetic come back through `X87Result`. `meteor_launch` stands apart
 * and works back from a target to a starting point and velocity.
 */
#include "sim/bounce/bounce_state.h"

#include <bit>
#include <cstddef>
#include <limits>

#include "map/voxel_slope.h"
#include "sim/particles/spark.h"
#include "sim/rng/sim_rng.h"
#include "util/error.h"
#include "util/native_affine.h"
#include "util/native_x87/sqrt_approx.h"
#include "util/panic.h"
#include "util/wrapping.h"

namespace sim::bounce {

namespace {

using util::native_x87::NativeX87Error;
using util::native_x87::X87Chop53;
using util::native_x87::X87Format;

// The doubles nearest to -0.0002 and -0.0003.
constexpr std::uint64_t kCliffDescentSteep = 0xBF2A36E2EB1C432Dull;
constexpr std::uint64_t kCliffDescentSlow = 0xBF33A92A30553261ull;
// A piece this close above the ground counts as near it; one more than
// this far below it is left where it sank to.
constexpr float kNearBand = 150.0f;
constexpr std::int32_t kSnapDepth = 100;
// A piece rising through a deck is put this far under it.
constexpr std::int32_t kUnderDeck = 20;
// The axis draws lie in 0..2 x 65535 and are centred on 65535.
constexpr std::uint32_t kAxisDrawSpan = 131070;
constexpr std::int32_t kAxisDrawCentre = 65535;
// Speeds of at most this, in whole leptons a frame, are at rest.
constexpr std::int32_t kRestSpeed = 2;
// The third meteor draw takes up to 19 frames off the base count.
constexpr std::int32_t kMeteorFrameDraw = 20;

X87Value add(const X87Value& a, const X87Value& b) { return X87Chop53::add(a, b); }
X87Value sub(const X87Value& a, const X87Value& b) { return X87Chop53::sub(a, b); }
X87Value mul(const X87Value& a, const X87Value& b) { return X87Chop53::mul(a, b); }

X87Result<X87Value> load(NativeF32Bits v) { return X87Chop53::load_f32(v.bits()); }
X87Result<X87Value> load(NativeF64Bits v) { return X87Chop53::load_f64(v.bits()); }

// Narrows the wide value to a single. The places where this is called are part of the result,
// since a value kept wide for longer may end in different bits.
X87Result<NativeF32Bits> store(const X87Value& v) {
  const auto bits = X87Chop53::store_f32(v);
  if (!bits) return std::unexpected(bits.error());
  return NativeF32Bits::from_bits(*bits);
}

// The emulation's truncating conversion to a 32-bit integer.
X87Result<std::int32_t> trunc(const X87Value& v) {
  const auto wide = X87Chop53::ftol_i64(v);
  if (!wide) return std::unexpected(wide.error());
  // A value outside the 32-bit range is an error and is not wrapped: 2147483648 fails, 2147483647
  // passes.
  if (*wide < std::numeric_limits<std::int32_t>::min() || *wide > std::numeric_limits<std::int32_t>::max()) {
    return std::unexpected(NativeX87Error::integer_conversion());
  }
  return static_cast<std::int32_t>(*wide);
}

// The integer as a single, to nearest (the conversion before a native
// single comparison).
NativeF32Bits single_of(std::int32_t v) {
  return NativeF32Bits::from_bits(util::native_x87::i64_to_f32_bits_nearest(v));
}
float native(NativeF32Bits v) { return std::bit_cast<float>(v.bits()); }

// Flips the sign bit alone, so no rounding takes place and zero becomes negative zero.
NativeF32Bits negated(NativeF32Bits v) { return NativeF32Bits::from_bits(v.bits() ^ util::native_x87::kF32Sign); }

template <std::size_t N>
void assign(std::array<BounceFloat, N>& out, const std::array<NativeF32Bits, N>& in) {
  for (std::size_t i = 0; i < N; ++i) out[i] = in[i];
}

// The five mirrors of the cliff faces, each a 3 x 4 matrix row by row.
constexpr std::array<std::array<float, 12>, 5> kCliffMirrors = {{
    {1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0},
    {0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0},
    {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0},
    {0, -1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0},
    {0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0},
}};

}  // namespace

// Truncates each coordinate toward zero, so -3.7 becomes -3. One coordinate that cannot be
// converted fails the whole point, unlike `position_leptons`, which saturates.
X87Result<LeptonPoint> ftol_coord(Vector3 position) {
  LeptonPoint out{};
  for (std::size_t i = 0; i < 3; ++i) {
    TILMARK_TRY(auto v, load(position[i]));
    TILMARK_TRY(auto whole, trunc(v));
    out[i] = whole;
  }
  return out;
}

X87Result<BounceState> BounceState::init(const LeptonPoint& position, NativeF64Bits elasticity, NativeF64Bits gravity,
                                         NativeF64Bits angular_velocity_magnitude, const Vector3& velocity,
                                         NativeF64Bits turn_angle, rng::SimRng& generator) {
  BounceState state;
  state.elasticity = elasticity;
  state.gravity = gravity;
  state.angular_velocity_magnitude = angular_velocity_magnitude;
  for (std::size_t i = 0; i < 3; ++i) {
    // Whole leptons are narrowed to singles here, so large coordinates may lose their low bits.
    TILMARK_TRY(auto p, store(X87Chop53::load_i32(position[i])));
    state.position[i] = p;
  }
  assign(state.velocity, velocity);

  const X87Value scale = *X87Chop53::load_f32(kAxisDrawScale);
  std::array<X87Value, 3> draws{};
  for (X87Value& d : draws) {
    // The draw is centred before scaling: 0 gives -65535 and 131070 gives 65535. The three draws
    // are taken in a fixed order, and changing it would change the axis for the same generator
    // state.
    const auto draw = static_cast<std::int32_t>(generator.next_range_u32_inclusive(0, kAxisDrawSpan));
    TILMARK_TRY(auto unit, stored(mul(X87Chop53::load_i32(draw - kAxisDrawCentre), scale)));
    d = unit;
  }
  auto& [d1, d2, d3] = draws;
  TILMARK_TRY(auto length_bits, util::native_x87::sqrt_approx_f32(add(add(mul(d2, d2), mul(d1, d1)), mul(d3, d3))));
  // Three draws on the centre give a length of zero. The axis then stays zero and the division is
  // skipped.
  if (length_bits != 0) {
    const X87Value length = *X87Chop53::load_f32(length_bits);
    for (X87Value* part : {&d3, &d2, &d1}) {
      TILMARK_TRY(auto quotient, X87Chop53::div(*part, length));
      TILMARK_TRY(auto unit, stored(quotient));
      *part = unit;
    }
  }
  // The axis takes the draws in reverse: the third becomes x and the first becomes z.
  TILMARK_TRY(auto axis_x, store(d3));
  TILMARK_TRY(auto axis_y, store(d2));
  TILMARK_TRY(auto axis_z, store(d1));
  TILMARK_TRY(auto turn_wide, load(turn_angle));
  TILMARK_TRY(auto turn, store(turn_wide));
  // This is the turn for a single tick; `finish_tick` multiplies it into the orientation.
  TILMARK_TRY(auto rotation, quaternion_from_axis_angle(Vector3{axis_x, axis_y, axis_z}, turn));
  assign(state.rotation, rotation);
  state.orientation = {BounceFloat{}, BounceFloat{}, BounceFloat{}, BounceFloat::from_bits(0x3F800000u)};
  return state;
}

// The members are written as the tick goes on, so an error part of the way through leaves the
// state partly advanced.
X87Result<BounceStatus> BounceState::update(const BounceTerrain& terrain) {
  // Kept from before gravity and the move, because a cliff hit puts exactly these values back.
  const Vector3 old_position = position_bits();
  const Vector3 old_velocity = velocity_bits();

  // Gravity acts before the move, so the tick already travels at the reduced speed. With a
  // vertical speed of 10, gravity 1.5 and height 100, the speed becomes 8.5 and the height 108.5.
  TILMARK_TRY(auto vz, load(velocity[2]));
  TILMARK_TRY(auto g, load(NativeF64Bits(gravity)));
  TILMARK_TRY(auto fallen, store(sub(vz, g)));
  velocity[2] = fallen;

  TILMARK_TRY(auto old, ftol_coord(old_position));
  for (std::size_t i = 0; i < 3; ++i) {
    TILMARK_TRY(auto p, load(position[i]));
    TILMARK_TRY(auto v, load(velocity[i]));
    TILMARK_TRY(auto moved, store(add(p, v)));
    position[i] = moved;
  }
  TILMARK_TRY(auto now, ftol_coord(position_bits()));

  const std::int32_t ground = terrain.ground_height_leptons(now);
  std::int32_t deck = util::wrapping::add(ground, kDefaultDeckRise);
  bool landing = false;
  bool rising = false;
  std::optional<LeptonPoint> bridge;
  // The cell just reached is asked first and the one just left second, so a piece leaving the
  // bridge in this tick is still tested against its deck.
  if (terrain.is_high_bridge(now)) {
    bridge = now;
  } else if (terrain.is_high_bridge(old)) {
    bridge = old;
  }
  if (bridge) {
    deck = terrain.selected_fixed_deck_z(*bridge).value_or(util::wrapping::add(ground, kDefaultDeckRise));
    // A height equal to the deck counts as on it. With a deck at 400, going from 410 to 395 is
    // landing and from 390 to 400 is rising; going from 410 to 400 is neither.
    landing = now[2] < deck && old[2] >= deck;
    rising = now[2] >= deck && old[2] < deck;
  }

  // These comparisons are native single arithmetic, as the retail code's.
  const float z = native(position[2]);
  const float ground_f = native(single_of(ground));
  // Lifts a sunken piece to the ground only when it is less than the snap depth below. With ground
  // at 500, a height of 450 becomes 500, while 400 or 380 stays.
  const auto snap = [&] {
    if (z > native(single_of(util::wrapping::sub(ground, kSnapDepth)))) position[2] = single_of(ground);
  };
  bool bounce = false;
  // Just above the ground, contact depends on the surface. With ground at 500, heights from 500 up
  // to but not including 650 are in the band, and the piece drops to 500 and bounces only where
  // the terrain has a bounce surface.
  if (z >= ground_f && z - kNearBand < ground_f && !landing && !rising) {
    if (terrain.has_bounce_surface(now)) {
      snap();
      bounce = true;
    }
  } else if (z < ground_f) {
    // A deck crossing outranks the ground even when the piece has ended below both, so it is
    // placed at the deck instead of being lifted to the ground.
    if (landing) {
      position[2] = single_of(deck);
    } else if (rising) {
      position[2] = single_of(util::wrapping::sub(deck, kUnderDeck));
    } else {
      snap();
    }
    bounce = true;
  } else if (landing) {
    position[2] = single_of(deck);
    bounce = true;
  } else if (rising) {
    position[2] = single_of(util::wrapping::sub(deck, kUnderDeck));
    bounce = true;
  }
  if (!bounce) return finish_tick(terrain, BounceStatus::Flying);

  // The ramp is read at the point reached before any snap. The snap changes only the height, so
  // the horizontal position is the same.
  TILMARK_TRY(auto reflected, reflect_off_ground_or_flat(velocity_bits(), elasticity, terrain.ramp(now)));
  assign(velocity, reflected);
  // Negating the first three parts and keeping the fourth gives the conjugate quaternion, which
  // reverses the spin. A cliff hit below restores position and velocity but leaves this reversal
  // in place.
  for (std::size_t i = 0; i < 3; ++i) rotation[i] = negated(rotation[i]);

  TILMARK_TRY(auto after_snap, ftol_coord(position_bits()));
  const std::int64_t climb =
      std::int64_t{terrain.cell_height_level(after_snap)} - std::int64_t{terrain.cell_height_level(old)};
  // Only a rise of two or more height levels between the old and the new cell can be a cliff; a
  // single level is left to the ground reflection.
  if (climb > 1) {
    TILMARK_TRY(auto cliff, enters_cliff_face(old_position[2], old_velocity[2], position[2]));
    if (cliff) {
      // The piece goes back to where the tick began and the ground reflection is discarded. When
      // the terrain gives no face direction, it keeps its old velocity, without this tick's
      // gravity.
      assign(position, old_position);
      assign(velocity, old_velocity);
      if (const auto direction = terrain.cliff_face_direction(after_snap, old)) {
        TILMARK_TRY(auto mirrored, reflect_off_cliff(old_velocity, elasticity, *direction));
        assign(velocity, mirrored);
      }
    }
  }
  return finish_tick(terrain, BounceStatus::Bounced);
}

// Both the flying and the bouncing path end here. Coming to rest replaces either status.
X87Result<BounceStatus> BounceState::finish_tick(const BounceTerrain& terrain, BounceStatus status) {
  TILMARK_TRY(auto turned, quaternion_multiply(orientation_bits(), rotation_bits()));
  assign(orientation, turned);

  TILMARK_TRY(auto at, ftol_coord(position_bits()));
  TILMARK_TRY(auto z, load(position[2]));
  TILMARK_TRY(auto height, trunc(sub(z, X87Chop53::load_i32(terrain.ground_height_leptons(at)))));
  if (terrain.is_high_bridge(at)) {
    if (const auto deck = terrain.selected_fixed_deck_z(at)) {
      const X87Value d = X87Chop53::load_i32(*deck);
      // At or above the deck, the height is measured from the deck; below it, the height above the
      // ground stands.
      if (X87Chop53::compare(z, d) >= 0) {
        TILMARK_TRY(auto above_deck, trunc(sub(z, d)));
        height = above_deck;
      }
    } else if (height > kDefaultDeckRise - 1) {
      height -= kDefaultDeckRise;
    }
  }

  TILMARK_TRY(auto vx, load(velocity[0]));
  TILMARK_TRY(auto vy, load(velocity[1]));
  TILMARK_TRY(auto vz, load(velocity[2]));
  TILMARK_TRY(auto g, load(NativeF64Bits(gravity)));
  TILMARK_TRY(auto ix, trunc(vx));
  TILMARK_TRY(auto iy, trunc(vy));
  // The height weighted by gravity is added to the vertical speed, so a piece hanging in the air
  // is not taken for resting. At height 10 with gravity 1.5 and no speed, the sum is 15, well
  // above the rest limit.
  TILMARK_TRY(auto iz, trunc(add(mul(X87Chop53::load_i32(height), g), vz)));
  const X87Value lx = X87Chop53::load_i32(ix);
  const X87Value ly = X87Chop53::load_i32(iy);
  const X87Value lz = X87Chop53::load_i32(iz);
  TILMARK_TRY(auto speed_bits, util::native_x87::sqrt_approx_f32(add(add(mul(lz, lz), mul(lx, lx)), mul(ly, ly))));
  // The components and then the length are truncated, so slow motion rounds down to rest.
  // Components of 1, 1 and 1 have a length of about 1.73, which becomes 1 and counts as at rest.
  TILMARK_TRY(auto speed, trunc(*X87Chop53::load_f32(speed_bits)));
  return speed > kRestSpeed ? status : BounceStatus::AtRest;
}

// Answers none when the ramp has no slope matrix, which is separate from an arithmetic error. The
// elasticity is narrowed to a single before use on both the sloped and the flat path.
X87Result<std::optional<Vector3>> BounceState::reflect_off_ground(Vector3 velocity, NativeF64Bits elasticity,
                                                                  std::uint8_t ramp) {
  TILMARK_TRY(auto e_wide, load(elasticity));
  TILMARK_TRY(auto e, store(e_wide));
  if (ramp != 0) {
    const auto matrix = map::voxel_slope::slope_matrix(ramp);
    if (!matrix) return std::optional<Vector3>{};
    TILMARK_TRY(auto sloped, particles::spark::reflect_slope_vector_with_elasticity(velocity, *matrix, e));
    return std::optional<Vector3>{sloped};
  }
  TILMARK_TRY(auto le, load(e));
  TILMARK_TRY(auto vx, load(velocity[0]));
  TILMARK_TRY(auto vy, load(velocity[1]));
  TILMARK_TRY(auto vz, load(velocity[2]));
  TILMARK_TRY(auto rx, store(mul(vx, le)));
  TILMARK_TRY(auto ry, store(mul(vy, le)));
  // On flat ground all three parts shrink and only the vertical one turns round: (10, -4, -8) at
  // elasticity 0.5 becomes (5, -2, 4).
  TILMARK_TRY(auto rz, store(X87Chop53::neg(mul(vz, le))));
  return std::optional<Vector3>{Vector3{rx, ry, rz}};
}

X87Result<Vector3> BounceState::reflect_off_ground_or_flat(Vector3 velocity, NativeF64Bits elasticity,
                                                           std::uint8_t ramp) {
  TILMARK_TRY(auto sloped, reflect_off_ground(velocity, elasticity, ramp));
  if (sloped) return *sloped;
  // Ramp 0 skips the matrix lookup, so this second call cannot answer none.
  TILMARK_TRY(auto flat, reflect_off_ground(velocity, elasticity, 0));
  if (!flat) util::invariant_failed("the flat ramp is always modelled");
  return *flat;
}

X87Result<Vector3> BounceState::reflect_off_cliff(Vector3 velocity, NativeF64Bits elasticity, std::uint8_t direction) {
  // Directions 4 to 7 share the rows of 0 to 3, and only 8 reaches the fifth row. Direction 6 uses
  // row 2, which negates x: (6, 4, -2) at elasticity 0.5 becomes (-3, 2, -1).
  const std::size_t row = direction >= 4 ? direction - 4u : direction;
  if (row >= kCliffMirrors.size()) util::invariant_failed("a cliff face direction lies in 0..8");
  util::native_affine::Matrix4 mirror = util::native_affine::Matrix4::identity();
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 4; ++c) {
      mirror.at(r, c) = NativeF32Bits::from_bits(std::bit_cast<std::uint32_t>(kCliffMirrors[row][r * 4 + c]));
    }
  }
  const auto turned = util::native_affine::transform_point(mirror, velocity);
  if (!turned) return std::unexpected(NativeX87Error::non_finite_input(X87Format::F32));
  // The elasticity keeps its full double width here, unlike in `reflect_off_ground`.
  TILMARK_TRY(auto e, load(elasticity));
  Vector3 out{};
  for (std::size_t i = 0; i < 3; ++i) {
    TILMARK_TRY(auto v, load((*turned)[i]));
    TILMARK_TRY(auto scaled, store(mul(v, e)));
    out[i] = scaled;
  }
  return out;
}

// Judges the height after the ground contact against the height and speed at the start of the
// tick. A piece that was falling and yet ended higher has met a face.
X87Result<bool> BounceState::enters_cliff_face(NativeF32Bits old_z, NativeF32Bits vz, NativeF32Bits new_z) {
  TILMARK_TRY(auto from, load(old_z));
  TILMARK_TRY(auto speed, load(vz));
  TILMARK_TRY(auto to, load(new_z));
  if (X87Chop53::compare(speed, *X87Chop53::load_f64(kCliffDescentSteep)) < 0 && X87Chop53::compare(to, from) > 0) {
    return true;
  }
  // The order of the tests matters: a faster fall that did not end higher is ruled out here,
  // before the margin test below can see it.
  if (X87Chop53::compare(speed, *X87Chop53::load_f64(kCliffDescentSlow)) < 0) return false;
  // One lepton of tolerance is allowed over the expected height. From 100 at speed 5, ending at
  // 107 is a hit, since 106 is less; ending at 106 is not.
  return X87Chop53::compare(add(add(from, speed), X87Chop53::load_i32(1)), to) < 0;
}

// Adds one tick of gravity back to the vertical speed, offsetting the subtraction that `update`
// makes before it moves the piece.
X87Result<void> BounceState::compensate_meteor_gravity() {
  TILMARK_TRY(auto vz, load(velocity[2]));
  TILMARK_TRY(auto g, load(NativeF64Bits(gravity)));
  TILMARK_TRY(auto lifted, store(add(vz, g)));
  velocity[2] = lifted;
  return {};
}

// Never fails, unlike `ftol_coord`: a coordinate that cannot be converted goes to the 32-bit limit
// on its own side.
LeptonPoint BounceState::position_leptons() const {
  LeptonPoint out{};
  for (std::size_t i = 0; i < 3; ++i) {
    const std::uint32_t bits = position[i].bits();
    const bool negative = (bits & util::native_x87::kF32Sign) != 0;
    const auto loaded = X87Chop53::load_f32(bits);
    if (!loaded) {
      // An infinity saturates; a NaN gives 0.
      const bool nan = (bits & util::native_x87::kF32FractionMask) != 0;
      out[i] = nan ? 0 : negative ? std::numeric_limits<std::int32_t>::min() : std::numeric_limits<std::int32_t>::max();
      continue;
    }
    const auto wide = X87Chop53::ftol_i64(*loaded);
    if (!wide || *wide > std::numeric_limits<std::int32_t>::max() || *wide < std::numeric_limits<std::int32_t>::min()) {
      out[i] = negative ? std::numeric_limits<std::int32_t>::min() : std::numeric_limits<std::int32_t>::max();
      continue;
    }
    out[i] = static_cast<std::int32_t>(*wide);
  }
  return out;
}

X87Result<util::native_quaternion::RotationRows> BounceState::drawing_matrix() const {
  return util::native_quaternion::quaternion_to_matrix(orientation_bits());
}

// The order of the writes is part of the hash, with position and velocity interleaved axis by
// axis. Bits are hashed and not values, so zero and negative zero count as different states.
void BounceState::hash_bits(util::state_hasher::StateHasher& hasher) const {
  hasher.write_usize(elasticity.bits());
  hasher.write_usize(gravity.bits());
  hasher.write_usize(angular_velocity_magnitude.bits());
  for (std::size_t i = 0; i < 3; ++i) {
    hasher.write_u32(position[i].bits());
    hasher.write_u32(velocity[i].bits());
  }
  for (const BounceFloat part : orientation) hasher.write_u32(part.bits());
  for (const BounceFloat part : rotation) hasher.write_u32(part.bits());
}

X87Result<MeteorLaunch> meteor_launch(const LeptonPoint& target, std::int32_t base_frames, NativeF64Bits min_z_velocity,
                                      NativeF64Bits max_xy_velocity, rng::SimRng& generator) {
  // The generator is called for both offset words first and for the frame count last; another
  // order would give a different launch from the same generator state.
  const auto w1 = static_cast<std::int32_t>(generator.next_u32());
  const auto w2 = static_cast<std::int32_t>(generator.next_u32());
  TILMARK_TRY(auto max_xy, load(max_xy_velocity));
  TILMARK_TRY(auto span, trunc(add(max_xy, max_xy)));
  const auto offset = [&](std::int32_t word) -> X87Result<NativeF32Bits> {
    // The remainder keeps the dividend's sign: only the minimum word, whose
    // absolute value is itself, gives a negative one.
    const std::int32_t r = span == 0 || span == -1 ? 0 : util::wrapping::abs(word) % span;
    return store(sub(X87Chop53::load_i32(r), max_xy));
  };
  TILMARK_TRY(auto off1, offset(w1));
  TILMARK_TRY(auto off2, offset(w2));
  TILMARK_TRY(auto min_z, load(min_z_velocity));
  TILMARK_TRY(auto vz, store(min_z));
  TILMARK_TRY(auto l1, load(off1));
  TILMARK_TRY(auto l2, load(off2));
  // Turns the pair round when its sum is negative, so the horizontal parts never add up to less
  // than zero. Offsets of -7 and 3 become 7 and -3.
  if (X87Chop53::compare(l2, X87Chop53::neg(l1)) < 0) {
    off1 = negated(off1);
    off2 = negated(off2);
  }
  const std::int32_t frames = util::wrapping::sub(base_frames, generator.next_raw_abs_modulo(kMeteorFrameDraw));
  const X87Value lf = X87Chop53::load_i32(frames);
  // The second offset becomes x and the first becomes y.
  const Vector3 velocity{off2, off1, vz};
  LeptonPoint start{};
  for (std::size_t i = 0; i < 3; ++i) {
    TILMARK_TRY(auto speed, load(velocity[i]));
    // Steps back from the target in a straight line, with no gravity in the path: a target x of
    // 1000, a speed of 4 and 50 frames give a start x of 800.
    TILMARK_TRY(auto coordinate, trunc(sub(X87Chop53::load_i32(target[i]), mul(lf, speed))));
    start[i] = coordinate;
  }
  return MeteorLaunch{start, velocity, frames};
}

}  // namespace sim::bounce

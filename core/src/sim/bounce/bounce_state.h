#pragma once

// The flight of a thrown piece (voxel debris, a bouncing animation, a
// meteor): ballistic motion against the terrain, bounces off the ground,
// bridge decks, ramps and cliff faces that cost it speed, a tumble (an
// orientation advanced by a fixed rotation each frame), the rest test, the
// drawing matrix and the state-hash fold. The owner calls update once a
// frame and acts on the status.
//
// All arithmetic is the x87 emulation at 53 bits with truncation; a value
// said to be stored is cut to a single by the truncating store. A load of a
// non-finite value or a conversion that overflows ends an operation with
// the emulation's error; the steps done before it stay done.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "sim/bounce/quaternion.h"
#include "sim/bounce/terrain.h"
#include "util/native_quaternion.h"
#include "util/native_x87.h"
#include "util/save_codec/forms.h"
#include "util/state_hasher.h"

namespace sim::rng {
class SimRng;
}

namespace sim::bounce {

using util::native_x87::NativeF64Bits;

// A stored single or double of the state; a saved one that is an infinity
// or a NaN is refused when read.
class BounceFloat {
 public:
  constexpr BounceFloat() = default;
  constexpr BounceFloat(NativeF32Bits value) : value_(value) {}
  static constexpr BounceFloat from_bits(std::uint32_t bits) { return BounceFloat(NativeF32Bits::from_bits(bits)); }
  constexpr operator NativeF32Bits() const { return value_; }
  constexpr std::uint32_t bits() const { return value_.bits(); }
  constexpr bool is_finite() const {
    return (value_.bits() & util::native_x87::kF32ExponentMask) != util::native_x87::kF32ExponentMask;
  }
  friend constexpr bool operator==(BounceFloat, BounceFloat) = default;

 private:
  NativeF32Bits value_{};
};

class BounceDouble {
 public:
  constexpr BounceDouble() = default;
  constexpr BounceDouble(NativeF64Bits value) : value_(value) {}
  static constexpr BounceDouble from_bits(std::uint64_t bits) { return BounceDouble(NativeF64Bits::from_bits(bits)); }
  constexpr operator NativeF64Bits() const { return value_; }
  constexpr std::uint64_t bits() const { return value_.bits(); }
  constexpr bool is_finite() const {
    return (value_.bits() & util::native_x87::kF64ExponentMask) != util::native_x87::kF64ExponentMask;
  }
  friend constexpr bool operator==(BounceDouble, BounceDouble) = default;

 private:
  NativeF64Bits value_{};
};

// Why a restored bounce value is refused.
struct NonFiniteBounceValue {
  std::string message() const { return "a saved bounce value is not a finite number"; }
};

// What a frame of motion did.
enum class BounceStatus : std::uint8_t {
  Flying = 0,   // no bounce this frame
  Bounced = 1,  // bounced this frame
  AtRest = 2,   // the owner ends the motion
};

// The start of a meteor's fall: where it appears, how it moves and for how
// many frames it falls before it reaches the target.
struct MeteorLaunch {
  LeptonPoint start{};
  Vector3 velocity{};
  std::int32_t frames = 0;
  friend bool operator==(const MeteorLaunch&, const MeteorLaunch&) = default;
};

// The float nearest to 1/65535, the scale of the tumble axis draws.
inline constexpr std::uint32_t kAxisDrawScale = 0x37800080u;
// The float nearest to 1.4, taken as a double: a meteor's gravity.
inline constexpr std::uint64_t kMeteorGravity = 0x3FF6666660000000ull;
// The base frame count a meteor's owner gives.
inline constexpr std::int32_t kMeteorBaseFrames = 70;
// A bridge deck lies this far above the ground when its height is not known.
inline constexpr std::int32_t kDefaultDeckRise = 416;

// The vectors of the steps below are taken by value on purpose: g++ 12 at
// -O1 and above dropped the stores into a temporary vector passed by
// reference to a function of the same file (its inter-procedural mod/ref
// analysis; -fno-ipa-modref kept them), so update read a zero position.
struct BounceState {
  BounceDouble elasticity;                   // share of the velocity kept at a bounce
  BounceDouble gravity;                      // leptons per frame squared
  BounceDouble angular_velocity_magnitude;   // kept, saved and hashed only
  std::array<BounceFloat, 3> position{};     // leptons; z the absolute height
  std::array<BounceFloat, 3> velocity{};     // leptons per frame
  std::array<BounceFloat, 4> orientation{};  // unit quaternion x, y, z, w
  std::array<BounceFloat, 4> rotation{};     // applied to orientation each frame

  // A throw from the point: three axis draws (each -1..1) from the
  // generator, the rotation by `turn_angle` about that axis, no attitude yet.
  static X87Result<BounceState> init(const LeptonPoint& position, NativeF64Bits elasticity, NativeF64Bits gravity,
                                     NativeF64Bits angular_velocity_magnitude, const Vector3& velocity,
                                     NativeF64Bits turn_angle, rng::SimRng& generator);

  // One frame: gravity, the move, the bounce against the terrain, then the
  // tumble and the rest test of finish_tick.
  X87Result<BounceStatus> update(const BounceTerrain& terrain);
  // Advances the tumble and answers `status`, or AtRest when the integer
  // speed, counting the height above the ground, is 2 or less.
  X87Result<BounceStatus> finish_tick(const BounceTerrain& terrain, BounceStatus status);

  // The velocity after a bounce on a cell of the ramp; none for a ramp
  // without a slope rotation.
  static X87Result<std::optional<Vector3>> reflect_off_ground(Vector3 velocity, NativeF64Bits elasticity,
                                                              std::uint8_t ramp);
  // The same, falling back to the flat bounce for a ramp without one.
  static X87Result<Vector3> reflect_off_ground_or_flat(Vector3 velocity, NativeF64Bits elasticity, std::uint8_t ramp);
  // The velocity mirrored at a cliff face of direction 0 to 8 (f and f + 4
  // share a mirror) and scaled by the elasticity.
  static X87Result<Vector3> reflect_off_cliff(Vector3 velocity, NativeF64Bits elasticity, std::uint8_t direction);
  // Whether a move from old_z with vertical speed vz to new_z counts as
  // running into a cliff face.
  static X87Result<bool> enters_cliff_face(NativeF32Bits old_z, NativeF32Bits vz, NativeF32Bits new_z);

  // Cancels one frame of gravity (a meteor's owner does this once).
  X87Result<void> compensate_meteor_gravity();

  Vector3 position_bits() const { return {position[0], position[1], position[2]}; }
  Vector3 velocity_bits() const { return {velocity[0], velocity[1], velocity[2]}; }
  Quaternion orientation_bits() const { return {orientation[0], orientation[1], orientation[2], orientation[3]}; }
  Quaternion rotation_bits() const { return {rotation[0], rotation[1], rotation[2], rotation[3]}; }

  // Each coordinate cut toward zero, saturating at the 32-bit limits; a NaN
  // gives 0. For readers outside the motion.
  LeptonPoint position_leptons() const;
  // The rotation rows the presentation draws the piece with.
  X87Result<util::native_quaternion::RotationRows> drawing_matrix() const;
  void hash_bits(util::state_hasher::StateHasher& hasher) const;

  friend bool operator==(const BounceState&, const BounceState&) = default;

  static constexpr std::string_view kSavedName = "BounceState";
  template <class V>
  void fields(V& v) {
    v.field("elasticity", elasticity);
    v.field("gravity", gravity);
    v.field("angular_velocity_magnitude", angular_velocity_magnitude);
    v.field("position", position);
    v.field("velocity", velocity);
    v.field("orientation", orientation);
    v.field("rotation", rotation);
  }
};

// Each coordinate through the emulation's truncating conversion, x first; a
// value outside the 32-bit range is an integer-conversion error.
X87Result<LeptonPoint> ftol_coord(Vector3 position);

// Where a meteor aimed at `target` starts, its velocity and its frames of
// fall: two raw draws for the horizontal speeds, a third for the frames.
X87Result<MeteorLaunch> meteor_launch(const LeptonPoint& target, std::int32_t base_frames, NativeF64Bits min_z_velocity,
                                      NativeF64Bits max_xy_velocity, rng::SimRng& generator);

}  // namespace sim::bounce

// Saved as the value's bit pattern.
template <>
struct util::save_codec::ProxyForm<sim::bounce::BounceFloat> {
  using Proxy = util::native_x87::NativeF32Bits;
  static Proxy to_proxy(const sim::bounce::BounceFloat& value) { return Proxy::from_bits(value.bits()); }
  static std::expected<void, sim::bounce::NonFiniteBounceValue> from_proxy(sim::bounce::BounceFloat& value,
                                                                           Proxy&& saved) {
    const auto read = sim::bounce::BounceFloat::from_bits(saved.bits());
    if (!read.is_finite()) return std::unexpected(sim::bounce::NonFiniteBounceValue{});
    value = read;
    return {};
  }
};

template <>
struct util::save_codec::ProxyForm<sim::bounce::BounceDouble> {
  using Proxy = util::native_x87::NativeF64Bits;
  static Proxy to_proxy(const sim::bounce::BounceDouble& value) { return Proxy::from_bits(value.bits()); }
  static std::expected<void, sim::bounce::NonFiniteBounceValue> from_proxy(sim::bounce::BounceDouble& value,
                                                                           Proxy&& saved) {
    const auto read = sim::bounce::BounceDouble::from_bits(saved.bits());
    if (!read.is_finite()) return std::unexpected(sim::bounce::NonFiniteBounceValue{});
    value = read;
    return {};
  }
};

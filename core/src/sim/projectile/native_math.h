#pragma once

// The retail vector arithmetic of projectiles: the table square root,
// vector lengths in a given summation order, the table arc tangent, and the
// pitch and heading turns of a velocity. Everything runs on the x87
// emulation with the values stored to doubles where the retail code stored
// them; trigonometry reads the retail sine table. A value that leaves the
// finite domain is a broken invariant.

#include <array>
#include <cstdint>

#include "sim/game_entity/combat/projectile.h"
#include "util/native_x87.h"

namespace sim::projectile::native_math {

using util::native_x87::X87Value;

// A permutation of the component indices (0 x, 1 y, 2 z): the first two
// squares are added first, then the third.
using Order = std::array<std::uint8_t, 3>;
inline constexpr Order kXyz = {0, 1, 2};
inline constexpr Order kXzy = {0, 2, 1};
inline constexpr Order kYxz = {1, 0, 2};
inline constexpr Order kYzx = {1, 2, 0};
inline constexpr Order kZxy = {2, 0, 1};
inline constexpr Order kZyx = {2, 1, 0};

// x stored as a double and reloaded, then the table root as a single.
X87Value sqrt(const X87Value& x);
X87Value length2(NativeF64Bits a, NativeF64Bits b);
X87Value length3(const ProjectileVelocity& v, Order order);
// The retail table arc tangent of numerator / denominator in radians.
X87Value atan(const X87Value& numerator, const X87Value& denominator);
// The pitch facing of the vector: atan(vz, horizontal length).
std::uint16_t pitch(const ProjectileVelocity& v);
// The horizontal part turned to the facing, keeping its length; a zero
// horizontal part first becomes (100, 0).
ProjectileVelocity turn_xy(const ProjectileVelocity& v, std::uint16_t facing);
// The vector tilted to the pitch facing, keeping its length in the order.
ProjectileVelocity apply_pitch(const ProjectileVelocity& v, std::uint16_t pitch_facing, Order order);

// Helpers the launch and guidance share.
X87Value load(NativeF64Bits bits);
NativeF64Bits store(const X87Value& value);
// stored(value): to a double and back.
X87Value stored(const X87Value& value);
X87Value table_sin(const X87Value& radians);
X87Value table_cos(const X87Value& radians);
// facing16_from_angle, its low 16 bits.
std::uint16_t facing(const X87Value& radians);
X87Value radians(std::uint16_t facing);
// The exact double of an integer.
NativeF64Bits f64_of(std::int32_t value);

}  // namespace sim::projectile::native_math

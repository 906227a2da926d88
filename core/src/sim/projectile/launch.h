#pragma once

// Where a shot goes and how it leaves the muzzle: the scatter of inaccurate
// projectiles, the lead on a moving target, the launch distance, the arc
// choice and pitch of lobbed shots, the launch velocity of an ordinary shot,
// and the launch velocities of the special projectile kinds (missiles,
// airburst fragments, aircraft bullets, shrapnel, EMP cannon shots). All are
// pure functions of their arguments and of the draws named, on the x87
// emulation with the retail tables.

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <variant>

#include "sim/game_entity/combat/projectile.h"
#include "sim/projectile/native_math.h"

namespace sim::rng {
class SimRng;
}

namespace sim::projectile::launch {

using native_math::Order;
using util::native_x87::X87Value;

using Point3 = std::array<std::int32_t, 3>;
using Point2 = std::array<std::int32_t, 2>;

// A velocity in the register, before it is stored.
struct X87Vector {
  X87Value x;
  X87Value y;
  X87Value z;
};

enum class PitchRule : std::uint8_t { Level = 0, Down = 1, Aimed = 2 };

// One ordinary shot, as weapon fire builds it.
struct FireAtLaunch {
  // Replaces the height difference of the aimed pitch rule when present.
  std::optional<std::int32_t> launch_height;
  // Leptons per frame squared, as a double.
  NativeF64Bits gravity;
  std::optional<std::uint16_t> fixed_facing;
  // Target minus source, after scatter.
  Point3 delta{};
  std::int32_t speed = 0;
  // 0: no radial fire.
  std::int32_t radial_segments = 0;
  std::int32_t radial_index = 0;
  std::uint16_t source_facing = 0;
  bool vertical = false;
  bool homing = false;
  bool arcing = false;
  bool high_arc = false;
  PitchRule pitch_rule = PitchRule::Aimed;
};

struct LaunchVelocity {
  ProjectileVelocity velocity;
  std::int32_t speed = 0;
};

Point3 offset_along(const Point3& origin, const X87Value& angle, std::int32_t distance);
Point3 scatter_delta(const Point3& origin, std::int32_t distance, std::int32_t angle_draw);
std::int32_t flak_scatter_distance(const Point3& delta);
// Always two draws: the distance, then the angle.
Point3 fireat_launch_scatter(const Point3& delta, std::int32_t low, std::int32_t high, std::int32_t weapon_range,
                             bool flak, rng::SimRng& rng);
std::int32_t fireat_launch_distance(const Point2& source, const Point2& target, bool wide);
bool high_arc_root(bool forced, const Point3& source, const std::optional<Point3>& target);
// The launch angle of a ballistic shot; none when there is no solution.
std::optional<X87Value> arc_angle(std::int32_t x, std::int32_t y, std::int32_t v, NativeF64Bits g, bool high);
std::optional<std::uint16_t> fireat_arc_pitch(std::int32_t x, std::int32_t y, std::int32_t v, NativeF64Bits g,
                                              bool high);
// None when the arc has no solution: the shot is not fired.
std::optional<LaunchVelocity> fireat_launch(const FireAtLaunch& request);
// Masked arithmetic throughout.
Point3 lead_aim(const Point3& target, std::uint16_t target_facing, std::int32_t distance, std::int32_t projectile_speed,
                std::int32_t target_speed);
std::uint16_t emp_cannon_heading(const Point2& source, std::int32_t tx, std::int32_t ty);
X87Vector scale_to_speed(const X87Vector& v, std::int32_t speed, Order order);

inline constexpr Order kHomingOrder = native_math::kZyx;
inline constexpr Order kEmpOrder = native_math::kXzy;
inline constexpr Order kShrapnelBeforePitch = native_math::kZxy;
inline constexpr Order kShrapnelAfterPitch = native_math::kXyz;
inline constexpr Order kAircraftOrder = native_math::kXyz;

// The special kinds.
struct AircraftFacing {
  std::uint16_t facing = 0;
  std::int32_t speed = 0;
};
struct AircraftAimed {
  Point3 source{};
  Point3 target{};
  std::int32_t speed = 0;
};
using AircraftShot = std::variant<AircraftFacing, AircraftAimed>;

ProjectileVelocity missile_launch_velocity(NativeF64Bits speed);
// One draw in 0..=32.
ProjectileVelocity airburst_launch_velocity(std::int32_t speed, rng::SimRng& rng);
// One draw in 0..=31.
ProjectileVelocity onyx_airburst_launch_velocity(std::int32_t speed, rng::SimRng& rng);
ProjectileVelocity aircraft_bullet_velocity(const ProjectileVelocity& template_velocity, const AircraftShot& shot);
ProjectileVelocity shrapnel_launch_velocity(const Point2& source, const Point2& target, std::int32_t speed, bool aimed);
ProjectileVelocity emp_cannon_launch_velocity(std::uint16_t heading, std::int32_t speed, std::uint16_t pitch);

// Stored and reloaded components.
ProjectileVelocity stored_vector(const X87Vector& v);
X87Vector loaded_vector(const ProjectileVelocity& v);

}  // namespace sim::projectile::launch

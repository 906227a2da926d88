#pragma once

// The rocket locomotor's frame: pause on the launcher, tilt, climb, cruise,
// dive and detonation, against the world through RocketHost.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "rules/missile_spawn.h"
#include "sim/game_entity/motion/ground_pose.h"
#include "sim/locomotion/rocket_movement.h"

namespace sim::game_entity {
struct GameEntity;
}
namespace rules::object_type {
struct ObjectType;
}
namespace rules::ruleset {
class RuleSet;
}

namespace sim::locomotion::rocket_process {

using game_entity::GameEntity;
using movement::ground_pose::NativeCellQuery;
using movement::ground_pose::WorldCoord;
using rocket_movement::RocketRuntime;
using rules::missile_spawn::MissileSpawnParams;

// A rocket kind's extension: the weapons that replace the warhead
// explosion, and the animations of the take-off and the trail. The world
// fills it from the type's custom missile rules while those are in force.
struct RocketTypeExt {
  std::optional<std::string> weapon;
  std::optional<std::string> elite_weapon;
  std::optional<std::string> takeoff_anim = std::string("V3TAKOFF");
  std::optional<std::string> trailer_anim = std::string("V3TRAIL");
  std::int32_t trailer_separation = 3;
};

// The type's custom missile while the Onyx rules are in force and it
// declares one; otherwise the default.
RocketTypeExt rocket_type_ext(const rules::object_type::ObjectType* type, const rules::ruleset::RuleSet* rules);

struct StructuralBridge {
  bool present = false;
  std::int32_t floor = 0;
  std::int32_t deck = 0;
};

// The world as the rocket sees it. The owner is the rocket's own entity;
// its position changes only through set_location_marked and it stays in the
// store until uninit.
class RocketHost {
 public:
  virtual ~RocketHost() = default;
  virtual std::int32_t frame() const = 0;
  // Null once the owner has gone.
  virtual const GameEntity* owner() const = 0;
  // The world's canonical cell query; null without terrain.
  virtual const NativeCellQuery* query() const = 0;
  // Whether the map numbers its cells the extended way (size above 512).
  virtual bool extended_map() const = 0;
  virtual WorldCoord location() const = 0;
  // Leptons a frame after the speed modifiers.
  virtual std::int32_t type_speed() const = 0;
  virtual bool spawn_owner_is_elite() const = 0;
  virtual void set_facing(std::uint16_t facing) = 0;
  virtual void mark(bool on) = 0;
  virtual void anim(std::string_view name, WorldCoord at, std::int32_t a, std::int32_t b) = 0;
  virtual void aux_sound() = 0;
  // Of the owner's cell.
  virtual StructuralBridge structural_bridge_floor_and_deck() const = 0;
  virtual void weapon_detonation(std::string_view weapon, WorldCoord at) = 0;
  virtual void explosion(std::int32_t damage, std::string_view warhead, WorldCoord at) = 0;
  virtual void combat_light(std::int32_t damage, std::string_view warhead, WorldCoord at) = 0;
  virtual void area_damage(WorldCoord at, std::int32_t damage, std::string_view warhead) = 0;
  // The owner's cell marks and display entry.
  virtual void remove_foot_mark() = 0;
  virtual void submit_display() = 0;
  virtual void set_location_marked(WorldCoord at) = 0;
  // The air tracker: joins, follows the owner's cell, and (with the air
  // membership) is left at a detonation.
  virtual void aircraft_tracker_add() = 0;
  virtual void aircraft_tracker_update_cell() = 0;
  virtual void leave_air_tracking() = 0;
  // Whether a playfield is set and its diamond contains the cell.
  virtual bool playfield_contains(std::int32_t cell_x, std::int32_t cell_y) const = 0;
  // Removes the owner from the world.
  virtual void uninit() = 0;
};

// Starts the machine unless a destination is already set.
void move_to(RocketRuntime& rocket, const MissileSpawnParams& params, const components::DriveCoord& coordinate,
             std::int32_t now);
// One frame.
void process(RocketRuntime& rocket, const MissileSpawnParams& params, bool is_cruise_missile, const RocketTypeExt& ext,
             RocketHost& host);
// Adds the acceleration to the speed, capped at the type's speed.
void accelerate(RocketRuntime& rocket, util::native_x87::NativeF32Bits acceleration, const RocketHost& host);
// The point `distance` along the nose from the owner.
WorldCoord along_nose(util::native_x87::NativeF32Bits pitch, const RocketHost& host, std::int32_t distance);
// The pitch from `to` toward `from`; -pi/2 at no horizontal distance.
util::native_x87::X87Value target_angle(const WorldCoord& from, const WorldCoord& to, bool extended_map);
// Detonates when the nose reaches the destination's height or the ground;
// answers whether it did.
bool predicted_impact(RocketRuntime& rocket, const MissileSpawnParams& params, const RocketTypeExt& ext,
                      RocketHost& host);
void detonate(util::native_x87::NativeF32Bits pitch, bool elite, const MissileSpawnParams& params,
              const RocketTypeExt& ext, RocketHost& host);

inline util::native_x87::NativeF32Bits draw_pitch(const RocketRuntime& rocket) { return rocket.current_pitch; }
// 0 level, 32 at the initial pitch, 64 at the final pitch; none between.
std::optional<std::int32_t> draw_key_bits(const RocketRuntime& rocket, const MissileSpawnParams& params);

}  // namespace sim::locomotion::rocket_process

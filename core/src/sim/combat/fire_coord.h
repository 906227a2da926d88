#pragma once

// Where a shot leaves its firer: the weapon's forward, lateral and height
// offset turned by the firer's facings, with the turret offset, the burst's
// alternation and a structure's fire ports and pixel offsets.

#include <array>
#include <cstdint>
#include <optional>

#include "rules/weapon_offsets.h"
#include "util/flh_transform.h"

namespace rules::art_data {
struct ArtEntry;
}
namespace rules::object_type {
struct ObjectType;
}

namespace sim::combat::fire_coord {

using Triple = std::array<std::int32_t, 3>;

// The frame of reference of a firer. Kind 0: no voxel pose, the offset is
// turned by facings only; 1: `matrix` is the voxel pose; 2: a structure.
struct FirePose {
  std::uint8_t kind = 0;
  util::flh_transform::Matrix4 matrix = util::flh_transform::Matrix4::identity();
  const rules::art_data::ArtEntry* art = nullptr;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t z = 0;
  std::uint16_t turret_facing = 0;
  std::uint16_t body_facing = 0;
  std::uint16_t pose_facing = 0;
  std::uint16_t aim_facing = 0;
};

struct FireCoordinate {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t z = 0;
  std::int32_t ground_z = 0;
  // The y part of everything added to the source position.
  std::int32_t lateral = 0;
  std::uint16_t aim_facing = 0;
  friend bool operator==(FireCoordinate, FireCoordinate) = default;
};

// The turret offset a shot of the burst counter leaves from: none unless
// `apply`; with Helios a vehicle's extra turret by burst per turret, else
// the art's turret offset (its first value alone without Helios).
Triple flh_turret_offset(bool helios, const rules::object_type::ObjectType& type, const rules::art_data::ArtEntry* art,
                         bool apply, std::int32_t burst_index);

// What the offset of one shot is made of.
struct ShotOffset {
  // The weapon's offset (or the alternate one for a negative weapon index).
  rules::weapon_offsets::Coordinate flh{};
  bool weapon_index_negative = false;
  // The firer's fire port, when the caller names one.
  std::optional<std::int32_t> fire_port;
  std::int32_t burst_index = 0;
  bool helios = false;
  bool structure = false;
  bool infantry = false;
};

// The muzzle point from the firer's pose. `adjustment` is added to the
// offset of vehicles and aircraft; infantry and structures zero it.
// `use_turret` is whether the turret offset applies.
FireCoordinate fire_coordinate_at_pose(const rules::object_type::ObjectType& type, const FirePose& pose,
                                       const ShotOffset& shot, bool use_turret, Triple& adjustment);

}  // namespace sim::combat::fire_coord

/*
 * Works out the world point a shot leaves from. The weapon's offset, with the caller's adjustment,
 * goes through the turret and body transform, which yields a delta from the pose. Structures may
 * replace that delta, or add to it, with pixel offsets from their art converted to leptons.
 */
#include "sim/combat/fire_coord.h"

#include "rules/art_data.h"
#include "rules/object_type.h"
#include "util/native_x87.h"
#include "util/pixel_conversion.h"

namespace sim::combat::fire_coord {

namespace {

using util::native_x87::NativeF32Bits;
using util::native_x87::X87Chop53;
using util::pixel_conversion::PixelConversionBounds;

// The pixel pair that stands for an absent fire pixel offset.
constexpr std::int32_t kUnsetPixel = 0xffff;

// A value that cannot be stored becomes bit pattern 0, which is 0.0.
NativeF32Bits as_f32(std::int32_t value) {
  return NativeF32Bits::from_bits(X87Chop53::store_f32(X87Chop53::load_i32(value)).value_or(0));
}

std::optional<std::array<std::int32_t, 2>> pixel_offset(const rules::art_data::ArtEntry* art) {
  if (art == nullptr || !art->primary_fire_pixel_offset) return std::nullopt;
  const auto [px, py] = *art->primary_fire_pixel_offset;
  // Both parts must hold the marker; a single 0xffff is taken as a real offset.
  if (px == kUnsetPixel && py == kUnsetPixel) return std::nullopt;
  return PixelConversionBounds::isometric_pixel_to_leptons(px, py);
}

FireCoordinate at_offset(const FirePose& pose, std::int32_t dx, std::int32_t dy, std::int32_t dz) {
  // Beside the shifted point, the result keeps the pose's unshifted z, the y shift alone and the
  // aim facing.
  return {pose.x + dx, pose.y + dy, pose.z + dz, pose.z, dy, pose.aim_facing};
}

}  // namespace

Triple flh_turret_offset(bool helios, const rules::object_type::ObjectType& type, const rules::art_data::ArtEntry* art,
                         bool apply, std::int32_t burst_index) {
  if (!apply) return {};
  const std::int64_t per_turret = type.burst_per_turret();
  const std::int64_t extra = type.extra_turret_count();
  if (helios && type.category == rules::object_type::ObjectCategory::Vehicle && per_turret >= 1 && extra >= 1) {
    // Bursts go round the main turret and the extra ones. With 2 bursts per turret and 2 extra
    // turrets, burst 5 gives 5 / 2 = 2, the second extra turret, and burst 6 gives 3 % 3 = 0, the
    // main one. The check for per_turret >= 1 above also guards this division.
    const std::int64_t turret = (static_cast<std::int64_t>(burst_index) / per_turret) % (extra + 1);
    // An extra turret without an offset gets zero, not the main turret's offset from the art.
    if (turret >= 1) return type.extra_turret_offset(static_cast<std::uint64_t>(turret - 1)).value_or(Triple{});
  }
  if (art == nullptr) return {};
  return art->effective_turret_offset(helios);
}

FireCoordinate fire_coordinate_at_pose(const rules::object_type::ObjectType& type, const FirePose& pose,
                                       const ShotOffset& shot, bool use_turret, Triple& adjustment) {
  // Clears the caller's own variable, so the adjustment stays zero after the call as well.
  if (shot.infantry || shot.structure) adjustment = {};
  std::array<NativeF32Bits, 3> turret{as_f32(0), as_f32(0), as_f32(0)};
  std::uint16_t turret_facing = pose.turret_facing;
  if (use_turret) {
    const Triple offset = flh_turret_offset(shot.helios, type, pose.art, true, shot.burst_index);
    turret = {as_f32(offset[0]), as_f32(offset[1]), as_f32(offset[2])};
  } else {
    // Without the turret its offset stays zero and the body's facing stands in for the turret's,
    // except for kind 2, which takes a fixed one.
    turret_facing = pose.kind == 2 ? 0x4000 : pose.body_facing;
  }
  // Odd bursts fire from the mirrored side, unless the weapon index is negative under helios.
  const bool mirror = (shot.weapon_index_negative && shot.helios) ? false : (shot.burst_index & 1) != 0;
  const util::flh_transform::FlhBasis basis{pose.kind, pose.matrix};
  const util::flh_transform::Facings facings{turret_facing, pose.body_facing, pose.pose_facing};
  // A transform that fails adds no offset.
  const Triple delta =
      util::flh_transform::native_flh_world_delta_xyz(shot.flh[0] + adjustment[0], shot.flh[1] + adjustment[1],
                                                      shot.flh[2] + adjustment[2], turret, facings, mirror, basis)
          .value_or(Triple{});
  if (shot.structure) {
    const auto* art = pose.art;
    if (shot.fire_port) {
      const std::int32_t port = *shot.fire_port;
      std::array<std::int32_t, 2> pixels{0, 0};
      // A port outside the list, or missing art, falls back to pixel 0, 0. The delta is not used
      // for a fire port.
      if (art != nullptr && port >= 0 && static_cast<std::size_t>(port) < art->muzzle_flash.size()) {
        pixels = art->muzzle_flash[static_cast<std::size_t>(port)];
      }
      const auto leptons = PixelConversionBounds::isometric_pixel_to_leptons(pixels[0], pixels[1]);
      return at_offset(pose, leptons[0], leptons[1], 0);
    }
    // The art's offset replaces the delta, and the height shift with it, unless the dual flag asks
    // for their sum. Reading art inside is sound because an offset is returned only when art
    // exists.
    if (const auto offset = pixel_offset(art)) {
      if (art->primary_fire_dual_offset) {
        return at_offset(pose, (*offset)[0] + delta[0], (*offset)[1] + delta[1], delta[2]);
      }
      return at_offset(pose, (*offset)[0], (*offset)[1], 0);
    }
  }
  return at_offset(pose, delta[0], delta[1], delta[2]);
}

}  // namespace sim::combat::fire_coord

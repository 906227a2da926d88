#pragma once

// The pose of a voxel unit: its body facing, its rocking tilt and the pose
// matrix of each locomotor kind, in the x87 emulation with the retail tables
// (the simulation places fire coordinates with the same functions the
// renderer draws with). Pure functions; a broken invariant of the callers
// (a facing above 39, an angle that is not finite) stops the program.

#include <cstdint>
#include <optional>
#include <utility>

#include "map/voxel_slope.h"
#include "util/native_affine.h"

namespace map::voxel_pose {

using util::native_affine::Matrix4;
using voxel_slope::NativeF32Bits;
using voxel_slope::SlopeMatrix;

// A unit in the middle of a slope change.
struct VxlSlopeBlend {
  std::uint8_t previous_slope = 0;
  std::uint8_t current_slope = 0;
  std::int32_t elapsed = 0;  // logic frames since the change began
  std::uint8_t transition_total = 0;

  friend bool operator==(const VxlSlopeBlend&, const VxlSlopeBlend&) = default;
  template <class H>
  void hash_state(H& h) const {
    h.write_u8(previous_slope);
    h.write_u8(current_slope);
    h.write_i32(elapsed);
    h.write_u8(transition_total);
  }
};

// Radians: (sideways, forwards).
using Tilt = std::pair<NativeF32Bits, NativeF32Bits>;
// (h0 with the sideways angle, h1 with the forwards angle).
using HalfSizes = std::pair<NativeF32Bits, NativeF32Bits>;
using SineCosine = std::pair<NativeF32Bits, NativeF32Bits>;

Matrix4 slope_matrix_to_mat4(const SlopeMatrix& m);
// Row 0 for a slope above 20.
Matrix4 compute_slope_rotation(std::uint8_t slope);
Matrix4 compute_slope_blend_rotation(const VxlSlopeBlend& blend);

// The table's sine and cosine of the angle.
SineCosine voxel_table_rotation(NativeF32Bits angle);
Matrix4 voxel_body_facing(std::uint8_t facing);
// At least 0.005 on either axis.
bool voxel_tilt_applies(const Tilt& tilt);

struct TiltFrame {
  Matrix4 lift;
  Matrix4 pivot;
};
TiltFrame voxel_tilt_frame(const Tilt& tilt, const HalfSizes& half);

Matrix4 ground_locomotor_matrix(std::uint8_t slope, const std::optional<VxlSlopeBlend>& blend, std::uint8_t facing,
                                const Tilt& tilt, const HalfSizes& half);
Matrix4 tunnel_locomotor_matrix(std::uint8_t facing, NativeF32Bits angle);
// Turns about x by the first angle, then about y by the second.
Matrix4 crash_fly_locomotor_matrix(std::uint8_t facing, std::pair<NativeF32Bits, NativeF32Bits> angles);
// Turns about y by the pitch, then about x by the roll; a zero angle is skipped.
Matrix4 normal_fly_locomotor_matrix(std::uint8_t facing, NativeF32Bits pitch, NativeF32Bits roll);

}  // namespace map::voxel_pose

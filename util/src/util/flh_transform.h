#pragma once

// World offsets in leptons (x east, y south, z up) of an FLH position on a
// facing unit and of a building's voxel barrel end, through the retail
// matrices and 32-step sines.

#include <array>
#include <cstdint>
#include <optional>

#include "util/native_affine.h"

namespace util::flh_transform {

using native_affine::Matrix4;
using native_x87::NativeF32Bits;

// Kind 0: the body rotation comes from facing C; kind 2: no body rotation
// and facing A is absolute; kinds 1 and 3: the body's pose matrix.
struct FlhBasis {
  std::uint8_t kind = 0;
  Matrix4 matrix = Matrix4::identity();
};

using Offset = std::array<std::int32_t, 3>;
// The facings A, B and C.
using Facings = std::array<std::uint16_t, 3>;

std::optional<Offset> native_flh_world_delta_xyz(std::int32_t forward, std::int32_t lateral, std::int32_t height,
                                                 const std::array<NativeF32Bits, 3>& body_offset,
                                                 const Facings& facings, bool mirror_lateral, const FlhBasis& basis);

std::optional<Offset> native_building_barrel_world_delta(const Offset& first, const Offset& second, const Offset& third,
                                                         std::uint16_t turret_facing, std::uint16_t pitch_facing);

}  // namespace util::flh_transform

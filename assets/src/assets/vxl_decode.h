#pragma once

// The span decoder of VXL limbs: per column a signed start offset, then spans
// of (skip, count, count colour/normal pairs, one trailing byte).

#include <cstdint>
#include <expected>
#include <span>
#include <vector>

#include "assets/error.h"

namespace assets::vxl_decode {

struct VxlVoxel {
  std::uint8_t x = 0;
  std::uint8_t y = 0;
  std::uint8_t z = 0;
  std::uint8_t color = 0;
  std::uint8_t normal = 0;
  friend bool operator==(const VxlVoxel&, const VxlVoxel&) = default;
};
static_assert(sizeof(VxlVoxel) == 5);

// Voxels one file may decode to over all its limbs: limbs that share a
// tailer, or columns that share span data, cannot multiply memory past it.
// It holds a completely filled 255 × 255 × 255 limb; retail models have a
// few tens of thousands.
inline constexpr std::uint64_t kFileVoxelBudget = 16777216;

// Columns and spans one file may walk over all its limbs: eight per byte of
// the file. A well-formed limb's columns and spans each take bytes of their
// own (eight table bytes a column, three bytes or more a span), so real files
// walk well under one per byte; crafted tables that send every column
// through one long run of empty spans make no voxel and stop here instead.
inline constexpr std::uint64_t kSpanStepsPerByte = 8;

// What one file may still spend on decoding, shared by its limbs.
struct DecodeBudget {
  std::uint64_t voxels = kFileVoxelBudget;
  std::uint64_t steps = 0;  // columns and spans

  static DecodeBudget for_file(std::uint64_t file_length);
};

// Decodes one limb; offsets are the tailer's, counted from `body_start`.
// The voxels and the walk are taken from `budget`.
std::expected<std::vector<VxlVoxel>, AssetError> decode_limb_voxels(
    std::span<const std::uint8_t> file, std::uint64_t body_start, std::uint32_t span_start_offset,
    std::uint32_t span_end_offset, std::uint32_t span_data_offset, std::uint8_t size_x, std::uint8_t size_y,
    std::uint8_t size_z, DecodeBudget& budget);

// The error of a file whose voxels exceed the voxel budget.
AssetError voxel_budget_exceeded();

}  // namespace assets::vxl_decode

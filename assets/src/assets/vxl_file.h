#pragma once

// VXL voxel models: limbs (sections) of at most 255 × 255 × 255 cells, each
// described by the tailer its header selects, with voxels stored column by
// column as runs. The whole file is decoded at once.

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "assets/error.h"
#include "assets/vxl_decode.h"
#include "util/native_x87.h"

namespace assets::vxl_file {

using util::native_x87::NativeF32Bits;
using vxl_decode::VxlVoxel;

inline constexpr std::size_t kHeaderSize = 32;
inline constexpr std::size_t kPaletteBlockSize = 770;
inline constexpr std::size_t kLimbHeaderSize = 28;
inline constexpr std::size_t kTailerSize = 92;
inline constexpr std::size_t kNameSize = 16;

struct VxlLimb {
  std::string name;
  std::vector<VxlVoxel> voxels;  // column by column, bottom to top
  std::array<NativeF32Bits, 3> min_bounds{};
  std::array<NativeF32Bits, 3> max_bounds{};
  std::array<NativeF32Bits, 12> transform{};              // 3 × 4, row by row
  std::shared_ptr<const std::vector<std::uint8_t>> body;  // one copy shared by every limb of a file
  std::size_t span_start_offset = 0;
  std::size_t span_end_offset = 0;
  std::size_t span_data_offset = 0;
  NativeF32Bits scale{};
  std::uint8_t size_x = 0;
  std::uint8_t size_y = 0;
  std::uint8_t size_z = 0;
  std::uint8_t normals_mode = 0;
};

struct VxlFile {
  std::vector<VxlLimb> limbs;
  std::uint32_t limb_count = 0;
  std::uint32_t body_size = 0;

  static std::expected<VxlFile, AssetError> from_bytes(std::span<const std::uint8_t> bytes);
};

// The bytes before the first zero among the first `max_length`, as UTF-8
// with each invalid sequence replaced by U+FFFD.
std::string read_null_string(std::span<const std::uint8_t> bytes, std::size_t max_length);

}  // namespace assets::vxl_file

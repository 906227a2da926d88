#pragma once

// HVA voxel animations: per frame, one 3 × 4 transform per section, the
// fourth value of each row the translation.

#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "assets/error.h"
#include "util/native_x87.h"

namespace assets::hva_file {

using HvaMatrix = std::array<util::native_x87::NativeF32Bits, 12>;

inline constexpr std::size_t kHeaderSize = 24;
inline constexpr std::size_t kNameSize = 16;
inline constexpr std::size_t kMatrixSize = 48;

struct HvaFile {
  std::vector<std::string> section_names;
  std::vector<HvaMatrix> matrices;  // frame f, section s at f × section_count + s
  std::uint32_t frame_count = 0;
  std::uint32_t section_count = 0;

  static std::expected<HvaFile, AssetError> from_bytes(std::span<const std::uint8_t> bytes);
  const HvaMatrix* get_transform(std::uint32_t frame, std::uint32_t section) const;
};

}  // namespace assets::hva_file

#pragma once

// VPL voxel lighting tables: one 256-entry page per shade section, mapping a
// voxel's colour index to the palette index drawn for that light.

#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <vector>

#include "assets/error.h"

namespace assets::vpl_file {

inline constexpr std::size_t kPagesOffset = 784;
using VplPage = std::array<std::uint8_t, 256>;

struct VplFile {
  std::vector<VplPage> pages;
  std::uint32_t header_word0 = 0;
  std::uint32_t header_word1 = 0;
  std::uint32_t section_count = 0;

  static std::expected<VplFile, AssetError> from_bytes(std::span<const std::uint8_t> bytes);
  std::span<const VplPage> pages_slice() const { return pages; }
  // Sections past the last page use the last page; without pages the colour
  // comes back unchanged.
  std::uint8_t get_palette_index(std::uint8_t section, std::uint8_t color) const;
};

}  // namespace assets::vpl_file

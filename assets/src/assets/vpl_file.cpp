/*
 * Loads a table of 256-byte shade pages and answers colour lookups from it. from_bytes copies one
 * page per counted section, and get_palette_index reads only those copies.
 */
#include "assets/vpl_file.h"

#include <algorithm>
#include <cstring>

#include <fmt/format.h>

#include "util/read_helpers.h"

namespace assets::vpl_file {

std::expected<VplFile, AssetError> VplFile::from_bytes(std::span<const std::uint8_t> bytes) {
  using util::read_helpers::read_u32_le;
  const std::uint64_t length = bytes.size();
  if (length < kPagesOffset) {
    return std::unexpected(
        AssetError::parse("VPL", fmt::format("File too small: {} bytes (need at least {})", length, kPagesOffset)));
  }
  VplFile file;
  file.header_word0 = *read_u32_le(bytes, 0);
  file.header_word1 = *read_u32_le(bytes, 4);
  file.section_count = *read_u32_le(bytes, 8);
  // Only complete pages count: 600 bytes after the header hold 2, so a count of 3 fails before
  // anything is allocated for it. Bytes beyond the counted pages are ignored.
  const std::uint64_t whole = (length - kPagesOffset) / 256;
  if (whole < file.section_count) {
    return std::unexpected(AssetError::parse(
        "VPL", fmt::format("File too small for {} sections: {} bytes hold {}", file.section_count, length, whole)));
  }
  file.pages.resize(file.section_count);
  for (std::size_t i = 0; i < file.pages.size(); ++i) {
    std::memcpy(file.pages[i].data(), bytes.data() + kPagesOffset + 256 * i, 256);
  }
  return file;
}

std::uint8_t VplFile::get_palette_index(std::uint8_t section, std::uint8_t color) const {
  if (pages.empty()) return color;
  // The empty case has to return first, because size() - 1 would wrap there.
  return pages[std::min<std::size_t>(section, pages.size() - 1)][color];
}

}  // namespace assets::vpl_file

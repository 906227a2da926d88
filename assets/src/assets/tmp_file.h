#pragma once

// TMP terrain templates: a rectangle of cells, each an isometric diamond of
// colour and depth with an optional extra rectangle and the header bytes the
// terrain model needs.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "assets/error.h"
#include "assets/pal_file.h"
#include "assets/tmp_decode.h"

namespace assets::tmp_file {

using tmp_decode::TmpTile;

inline constexpr std::size_t kTemplateHeaderSize = 16;

struct TmpFile {
  std::vector<std::optional<TmpTile>> tiles;  // offset-table order; empty cells are nullopt
  std::uint32_t template_width = 0;
  std::uint32_t template_height = 0;
  std::uint32_t tile_width = 0;
  std::uint32_t tile_height = 0;

  static std::expected<TmpFile, AssetError> from_bytes(std::span<const std::uint8_t> bytes);

  // RGBA of cell `index`; index 0 is opaque inside the diamond and
  // see-through elsewhere.
  std::expected<std::vector<std::uint8_t>, AssetError> tile_to_rgba(std::size_t index,
                                                                    const pal_file::Palette& palette) const;

  // Per cell: the native draw height (tile height minus the extra y delta)
  // and the damaged flag, from the headers alone.
  static std::expected<std::vector<std::pair<std::int32_t, bool>>, AssetError> pristine_header_fields_from_bytes(
      std::span<const std::uint8_t> bytes);
};

}  // namespace assets::tmp_file

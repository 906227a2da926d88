/*
 * Turns the two overlay sections of a map into per-cell bytes and a list of placed overlays.
 * parse_overlay_packs runs each section through decode_pack_section, which hands the decoded text
 * to decode_overlay_blocks; that function pulls blocks from a BlockReader and joins their LCW
 * output into one payload. A decoding error travels up as far as decode_pack_section, where it
 * becomes a warning and an empty result. A payload may be shorter than the grid, so lookups by
 * cell check both the grid side and the byte count.
 */
#include "map/packed_overlay.h"

#include <algorithm>
#include <string>

#include "map/packed_data.h"
#include "util/log.h"

namespace map::packed_overlay {

namespace {

constexpr std::string_view kTarget = "map::overlay";

// x is checked before the index is built, because on a 512 grid x = 512, y = 0 would otherwise
// give index 512, which is cell (0, 1).
std::optional<std::uint8_t> byte_of(const std::vector<std::uint8_t>& bytes, bool large, std::uint32_t x,
                                    std::uint32_t y) {
  const std::size_t side = packed_data::grid_side(large);
  if (x >= side || y >= side) return std::nullopt;
  const std::size_t index = (static_cast<std::size_t>(y) << packed_data::grid_shift(large)) + x;
  if (index >= bytes.size()) return std::nullopt;
  return bytes[index];
}

}  // namespace

std::optional<std::uint8_t> OverlayIdentityPack::read_byte(std::uint32_t x, std::uint32_t y) const {
  return byte_of(bytes, large, x, y);
}

std::optional<std::uint8_t> OverlayDataPack::read_byte(std::uint32_t x, std::uint32_t y) const {
  return byte_of(bytes, large, x, y);
}

OverlayDataPack OverlayDataPack::from_cells(std::vector<CellData> cells) {
  OverlayDataPack pack;
  pack.present = true;
  // The grid size is settled from all cells before the first byte is written, since the index of a
  // cell depends on the width. An empty list gives a 512 x 512 pack of zeros.
  pack.large = std::any_of(cells.begin(), cells.end(), [](const CellData& c) { return c.x > 511 || c.y > 511; });
  const std::uint32_t width = pack.large ? 1024 : 512;
  pack.bytes.assign(std::size_t{width} * width, 0);
  for (const CellData& c : cells) {
    if (c.x < width && c.y < width) pack.bytes[std::size_t{c.y} * width + c.x] = c.data;
  }
  return pack;
}

std::expected<std::vector<std::uint8_t>, util::lcw::LcwError> decode_overlay_blocks(
    util::base64::PackedSectionBytes bytes, bool large) {
  const std::size_t cells = packed_data::grid_cells(large);
  std::vector<std::uint8_t> payload;
  std::vector<std::uint8_t> output;
  std::size_t remaining = cells;
  packed_data::BlockReader reader(bytes);
  while (const auto block = reader.next()) {
    if (block->compressed_size == 0 && block->uncompressed_size == 0) continue;
    // Near the end of the grid a block may declare more than is left: with 100 cells to go, 8192
    // bytes still pass and the surplus is cut below.
    const std::size_t allowance = std::max(remaining, kOverlayBlockAllowance);
    if (block->uncompressed_size > allowance)
      return std::unexpected(
          util::lcw::LcwError(util::lcw::LcwError::OutputOverflow{block->uncompressed_size, allowance}));
    output.assign(block->uncompressed_size, 0);
    const auto produced = util::lcw::lcw_decompress(block->data, output);
    if (!produced) return std::unexpected(produced.error());
    // Bytes the decoder did not produce are not padded, so the next block's output follows
    // directly. Throughout the loop, remaining plus payload.size() equals cells.
    const std::size_t take = std::min({*produced, remaining, output.size()});
    payload.insert(payload.end(), output.begin(), output.begin() + static_cast<std::ptrdiff_t>(take));
    remaining -= take;
    if (payload.size() == cells) break;
  }
  return payload;
}

// Text that yields no blocks still returns a value, an empty vector, which parse_overlay_packs
// records as a present data pack without bytes.
std::optional<std::vector<std::uint8_t>> decode_pack_section(const rules::ini_parser::IniFile& ini,
                                                             std::string_view section, bool large) {
  const auto* found = ini.section(section);
  if (found == nullptr) return std::nullopt;
  const std::string text = found->read_packed_text();
  if (text.empty()) return std::nullopt;
  auto decoded = decode_overlay_blocks(util::base64::packed_section_bytes(text), large);
  if (!decoded) {
    util::log::warn(kTarget, "{} LCW decompress failed: {}", section, decoded.error().message());
    return std::nullopt;
  }
  return std::move(*decoded);
}

// The packs are decoded independently: if the data pack is missing or short, the overlays are
// still listed, with data 0.
ParsedOverlayPacks parse_overlay_packs(const rules::ini_parser::IniFile& ini, bool large) {
  ParsedOverlayPacks packs;
  auto identity = decode_pack_section(ini, "OverlayPack", large);
  auto data = decode_pack_section(ini, "OverlayDataPack", large);
  packs.identity.large = large;
  if (identity) packs.identity.bytes = std::move(*identity);
  if (data) {
    packs.data = OverlayDataPack{.bytes = std::move(*data), .present = true, .large = large};
  }

  const std::uint32_t shift = packed_data::grid_shift(large);
  const std::size_t count = std::min(packs.identity.bytes.size(), packed_data::grid_cells(large));
  // Splits the index back into a cell: on the 512 grid, i = 1025 gives x = 1, y = 2.
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t overlay = packs.identity.bytes[i];
    if (overlay == kNoOverlay) continue;
    packs.entries.push_back(OverlayEntry{
        .x = static_cast<std::uint16_t>(i & ((std::size_t{1} << shift) - 1)),
        .y = static_cast<std::uint16_t>(i >> shift),
        .overlay = overlay,
        .data = i < packs.data.bytes.size() ? packs.data.bytes[i] : std::uint8_t{0},
    });
  }
  util::log::info(kTarget, "Parsed {} overlay entries from OverlayPack", packs.entries.size());
  return packs;
}

}  // namespace map::packed_overlay

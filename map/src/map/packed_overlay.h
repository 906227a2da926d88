#pragma once

// The overlay packs of a map: [OverlayPack] (the overlay type index of every
// cell, 255 for none) and [OverlayDataPack] (each overlay's frame or state),
// one byte per grid cell at index y * 2^shift + x, as LCW block streams (see
// packed_data.h). A broken pack never fails a map: it is logged and treated
// as missing.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>
#include <vector>

#include "rules/ini_parser/file.h"
#include "util/base64.h"
#include "util/lcw.h"

namespace map::packed_overlay {

inline constexpr std::uint8_t kNoOverlay = 255;
// An overlay block may declare up to the larger of this and the remaining
// budget.
inline constexpr std::size_t kOverlayBlockAllowance = 8192;

// The decoded [OverlayPack] (empty when missing or broken).
struct OverlayIdentityPack {
  std::vector<std::uint8_t> bytes;
  bool large = false;

  // The byte of cell (x, y); none off the grid or past the pack's end.
  std::optional<std::uint8_t> read_byte(std::uint32_t x, std::uint32_t y) const;
  bool has_positive_length() const { return !bytes.empty(); }
};

// The decoded [OverlayDataPack]; `large` is false when not present.
struct OverlayDataPack {
  std::vector<std::uint8_t> bytes;
  bool present = false;
  bool large = false;

  std::optional<std::uint8_t> read_byte(std::uint32_t x, std::uint32_t y) const;
  std::uint8_t byte_at(std::uint32_t x, std::uint32_t y) const { return read_byte(x, y).value_or(0); }
  bool is_present() const { return present; }
  bool has_positive_length() const { return !bytes.empty(); }

  struct CellData {
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    std::uint8_t data = 0;
  };
  // A present pack of the whole grid, large when a cell lies past 511; a
  // later cell overwrites an earlier one at the same place.
  static OverlayDataPack from_cells(std::vector<CellData> cells);
};

// One overlay of the map.
struct OverlayEntry {
  std::uint16_t x = 0;
  std::uint16_t y = 0;
  std::uint8_t overlay = 0;
  std::uint8_t data = 0;
  friend bool operator==(const OverlayEntry&, const OverlayEntry&) = default;
};

// The authored packs of a map, held until the scenario population takes
// them.
struct AuthoredOverlayPacks {
  OverlayIdentityPack identity;
  OverlayDataPack data;
};
using AuthoredOverlayPackSlot = std::optional<AuthoredOverlayPacks>;

struct ParsedOverlayPacks {
  OverlayIdentityPack identity;
  std::vector<OverlayEntry> entries;  // row by row
  OverlayDataPack data;
};

// The payload of an overlay block stream: at most one byte per grid cell,
// zero headers skipped, stopping once the grid is whole. Fails when a block
// declares more than its allowance (the LCW output-overflow error) or does
// not decode.
std::expected<std::vector<std::uint8_t>, util::lcw::LcwError> decode_overlay_blocks(
    util::base64::PackedSectionBytes bytes, bool large);

// The decoded bytes of [OverlayPack] or [OverlayDataPack]; none when the
// section is missing, its text empty or its blocks broken (logged).
std::optional<std::vector<std::uint8_t>> decode_pack_section(const rules::ini_parser::IniFile& ini,
                                                             std::string_view section, bool large);

// Both packs and the overlay list.
ParsedOverlayPacks parse_overlay_packs(const rules::ini_parser::IniFile& ini, bool large);

}  // namespace map::packed_overlay

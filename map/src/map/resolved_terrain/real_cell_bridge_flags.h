#pragma once

// The real-cell bridge flags: a compact copy of every real cell's bridge
// bits that saved games and the state hash carry (bridge_flags.h captures
// and restores them).

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace map::resolved_terrain::bridge_flags {

struct RealCellBridgeFlags0x1180 {
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  // Per cell: flags & 0x1D80, or 0xFFFF for a cell the mask leaves out.
  std::vector<std::uint16_t> flags_or_unallocated;

  // Stores word & 0x1D80 at the index; an index past the list is ignored.
  void set_allocated_cell(std::size_t index, std::uint32_t word);

  friend bool operator==(const RealCellBridgeFlags0x1180&, const RealCellBridgeFlags0x1180&) = default;

  static constexpr std::string_view kSavedName = "RealCellBridgeFlags0x1180";
  template <class V>
  void fields(V& v) {
    v.field("width", width);
    v.field("height", height);
    v.field("flags_or_unallocated", flags_or_unallocated);
  }
};

}  // namespace map::resolved_terrain::bridge_flags

#pragma once

// The end tiles of a theater's concrete high bridges, as its [General] keys
// name them: 1-based tile numbers inside the concrete bridge set.

#include <array>
#include <cstdint>
#include <string>

#include "rules/ini_parser/section.h"

namespace map::bridge_rim_tiles {

struct HighBridgeRimTiles {
  std::int32_t base = -1;  // first tile of the concrete bridge set; -1: none
  std::array<std::int32_t, 2> top_left{-1, -1};
  std::array<std::int32_t, 2> bottom_right{-1, -1};
  std::array<std::int32_t, 2> top_right{-1, -1};
  std::array<std::int32_t, 2> bottom_left{-1, -1};
  std::array<std::int32_t, 2> middle{-1, -1};

  // Each key defaults to -1; a missing section gives -1 everywhere.
  static HighBridgeRimTiles read(std::int32_t base, const rules::ini_parser::IniSection* general);
  std::string debug() const;

  friend bool operator==(const HighBridgeRimTiles&, const HighBridgeRimTiles&) = default;
};

}  // namespace map::bridge_rim_tiles

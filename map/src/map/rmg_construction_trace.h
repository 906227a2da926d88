#pragma once

// The random map generator's record of the objects it constructed, in
// construction order, and the lighting it chose: replayed against the
// scenario generator and the native-identity count so that every machine
// gives those objects the same identities and draws.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace map::rmg_construction_trace {

struct RmgConstructionEntry {
  std::string name;
  std::optional<std::pair<std::uint16_t, std::uint16_t>> cell;
  std::uint64_t entity_index = 0;
  std::uint64_t ordinal = 0;
  // 0 a bridge-deck hut, 1 a tech building, 2 a town, embellishment or slider object.
  std::uint8_t source = 0;
  friend bool operator==(const RmgConstructionEntry&, const RmgConstructionEntry&) = default;
};

struct RmgLightingHeader {
  std::int32_t ambient = 0;
  std::int32_t red = 0;
  std::int32_t green = 0;
  std::int32_t blue = 0;
  std::int32_t level = 0;
  friend bool operator==(const RmgLightingHeader&, const RmgLightingHeader&) = default;
};

struct RmgConstructionTrace {
  std::vector<RmgConstructionEntry> entries;
  std::optional<RmgLightingHeader> lighting;
  friend bool operator==(const RmgConstructionTrace&, const RmgConstructionTrace&) = default;
};

}  // namespace map::rmg_construction_trace

#pragma once

// The ore and gem fields: spare fields around each start region's spare
// cells and a home field at every start, each grown outward from its centre
// in jittered distance order; an ore field may plant a tiberium tree.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "map/rmg/forward.h"

namespace map::rmg::regions {
struct Regions;
}

namespace map::rmg::tiberium {

using Cell = std::pair<std::int16_t, std::int16_t>;

inline constexpr std::int32_t kGemBase = 27;
inline constexpr std::int32_t kOreBase = 102;

// Whether the overlay is one of the twelve gem or ore frames.
constexpr bool holds_tiberium(std::int32_t overlay) {
  return (overlay >= kGemBase && overlay < kGemBase + 12) || (overlay >= kOreBase && overlay < kOreBase + 12);
}

struct TiberiumInputs {
  std::int32_t map_type = 0;
  std::int32_t resources = 0;
  std::int32_t tiberium = 1;
  std::int32_t min_tiberium = 2500;
  std::int32_t max_tiberium = 5500;
  std::int32_t map_width = 0;
  std::int32_t local_x = 2;
  std::int32_t local_y = 5;
  std::int32_t local_width = 0;
  std::int32_t local_height = 0;
};

struct Tree {
  std::string name;
  std::int16_t x = 0;
  std::int16_t y = 0;
  friend bool operator==(const Tree&, const Tree&) = default;
};

struct TiberiumOutcome {
  std::vector<Tree> trees;
  friend bool operator==(const TiberiumOutcome&, const TiberiumOutcome&) = default;
};

struct TiberiumContext {
  grid::RmgGrid& grid;
  grid::RmgScratch& scratch;
  const tiles::TileIds& tiles;
  rng::RmgRng& rng;
  x87::Gaussian& gaussian;
  const regions::Regions& regions;
  const std::vector<std::optional<Cell>>& starts;
};

TiberiumOutcome run(TiberiumContext& context, const TiberiumInputs& inputs);
// Grows one field; a tree is recorded only on a cell of the map.
void place_field(TiberiumContext& context, const TiberiumInputs& inputs, std::int32_t cx, std::int32_t cy,
                 std::int32_t size, std::int32_t field, bool gem, TiberiumOutcome& outcome);

}  // namespace map::rmg::tiberium

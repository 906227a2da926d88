#pragma once

// The deferred relighting of a batch of cells: sampled in steps while the
// light grid stays in use, then committed into the grid at once. The grid's
// tint queries, palettes, colour changes and saved local lighting are
// CellLightGrid's members (lighting.h), defined beside this.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "map/lighting.h"

namespace map::light_tints {

struct RelightCell {
  std::uint16_t x = 0;
  std::uint16_t y = 0;
  std::uint8_t height = 0;
  friend bool operator==(const RelightCell&, const RelightCell&) = default;
};

struct DeferredCellLightRefresh {
  std::vector<RelightCell> cells;
  std::vector<lighting::PointLight> lights;
  std::vector<std::optional<lighting::CellLightSample>> samples;  // one per cell
  std::size_t progress = 0;                                       // cells sampled
  lighting::CellRelightProfile profile;
  std::uint8_t detail = 2;

  // A batch with nothing sampled yet.
  static DeferredCellLightRefresh of(std::vector<RelightCell> cells, std::vector<lighting::PointLight> lights,
                                     const lighting::CellRelightProfile& profile, std::uint8_t detail);

  // Samples up to max more cells, from the last unsampled one toward the
  // first; true once every cell is sampled.
  bool gather(std::size_t max);
  bool gather_all() { return gather(cells.size()); }
  // With every cell sampled: the grid takes the batch's detail and each
  // cell's light, in index order, replacing; true. Otherwise nothing
  // changes and the result is false.
  bool commit_into(lighting::CellLightGrid& grid) const;
};

}  // namespace map::light_tints

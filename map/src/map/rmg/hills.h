#pragma once

// Rolling height changes over the open ground: a random walk over the
// scratch gives every cell a desired level offset (stronger on rugged
// maps), the corner-height grid moves the cells' corners toward it where the
// generator allows edits, and isolated one-cell pits and bumps are flattened.

#include <cstdint>
#include <functional>

#include "map/corner_heights.h"
#include "map/rmg/forward.h"

namespace map::rmg::hills {

using IsMorphable = std::function<bool(std::int32_t tile)>;

// The generator's cells as the corner grid reads and edits them.
class RmgCornerCells final : public corner_heights::CornerCells {
 public:
  RmgCornerCells(grid::RmgGrid& grid, const grid::RmgScratch& scratch, IsMorphable is_morphable)
      : grid_(grid), scratch_(scratch), is_morphable_(std::move(is_morphable)) {}
  std::optional<corner_heights::CornerCell> cell(std::int32_t x, std::int32_t y) override;
  bool editable(std::int32_t x, std::int32_t y) override;

 private:
  grid::RmgGrid& grid_;
  const grid::RmgScratch& scratch_;
  IsMorphable is_morphable_;
};

struct HillsContext {
  grid::RmgGrid& grid;
  grid::RmgScratch& scratch;
  const tiles::TileIds& tiles;
  rng::RmgRng& rng;
  x87::Gaussian& gaussian;
};

struct HillsInputs {
  std::int32_t ruggedness = 0;
  std::int32_t map_width = 0;   // MW
  std::int32_t map_height = 0;  // MH
};

void run(HillsContext& context, const HillsInputs& inputs, const IsMorphable& is_morphable);
// Keeps one clear cell beside every shore or special tile flat (and a
// little raised beside a shore).
void water_seed(grid::RmgGrid& grid, grid::RmgScratch& scratch, const tiles::TileIds& tiles);
// The desired height offsets; nothing below ruggedness 11.
void walk(grid::RmgScratch& scratch, rng::RmgRng& rng, x87::Gaussian& gaussian, std::int32_t ruggedness);
// Flattens 2 x 2 rings of ramps (5, 6, 7, 8 in place; 11, 12, 9, 10 one level up).
void quad_cleanup(grid::RmgGrid& grid);

}  // namespace map::rmg::hills

#pragma once

// Tree clumps: each grows from a random open cell in jittered distance order,
// planting with its own density until it has its size; the total follows
// the map size, the vegetation option and the settings' tree budget. Trees
// avoid the cells that a snapshot of the terrain rules makes Rock.

#include <cstdint>
#include <string>
#include <vector>

#include "map/rmg/forward.h"

namespace map::rmg::trees {

// Per scratch index, whether the cell is in the map and Rock.
struct RecalcRock {
  std::vector<bool> cells;
  std::uint64_t stride = 0;

  static RecalcRock snapshot(grid::RmgGrid& grid, const tile_blocks::TileBlocks& blocks, std::uint8_t cliff_back,
                             std::uint64_t side);
  bool is_rock(std::int32_t x, std::int32_t y) const;
};

struct TreeInputs {
  std::int32_t width_index = 0;
  std::int32_t vegetation = 0;
  std::int32_t max_trees = 500;
  std::int32_t side = 0;
};

struct PlantedTree {
  std::string name;
  std::int16_t x = 0;
  std::int16_t y = 0;
  friend bool operator==(const PlantedTree&, const PlantedTree&) = default;
};

struct TreeContext {
  grid::RmgGrid& grid;
  grid::RmgScratch& scratch;
  rng::RmgRng& rng;
  x87::Gaussian& gaussian;
  const RecalcRock& rock;
};

// The number of trees the options ask for.
std::int32_t tree_total(const TreeInputs& inputs);
std::vector<PlantedTree> run(TreeContext& context, const TreeInputs& inputs);

}  // namespace map::rmg::trees

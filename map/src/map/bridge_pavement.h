#pragma once

// The pavement flood: when a bridge ramp is repaired or restored, a connected
// patch of bridge pavement (flag bit 0x2000) is marked or unmarked. It spreads
// depth first through the 8-connected cells that share the origin's tile, in
// a fixed neighbour order, on an explicit stack.

#include <cstdint>

#include "map/cell_grid.h"

namespace map::resolved_terrain::grid {
struct ResolvedTerrainGrid;
}

namespace map::bridge_pavement {

using cell_grid::NativeCellIdentity;

// The world's side of the flood. Calls come in flood order; every identity
// handed in comes from the live grid's lookup of the coordinate given with it.
class PavementHost {
 public:
  virtual ~PavementHost() = default;
  // The cell's final tile number; 65535 for the shared dummy cell.
  virtual std::uint16_t tile(NativeCellIdentity identity) = 0;
  // The live terrain grid; null when the world has none.
  virtual resolved_terrain::grid::ResolvedTerrainGrid* live_grid() = 0;
  // Whether the cell's tile cell carries damaged data (the bridge cells' gate).
  virtual bool pavement_gate(NativeCellIdentity identity) = 0;
  // Stores the whole flag word into the cell (the dummy's word for the dummy).
  virtual void write_pavement_flags(NativeCellIdentity identity, std::uint32_t flags) = 0;
  // After each write: publishes a real cell's write and records (x, y) once,
  // in write order, among the changed cells.
  virtual void publish_write(NativeCellIdentity identity, std::int16_t x, std::int16_t y) = 0;
};

// Without a live grid the program stops with "live bridge terrain".
void set_connected(PavementHost& host, std::int16_t x, std::int16_t y, bool connected);

}  // namespace map::bridge_pavement

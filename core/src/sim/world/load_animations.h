#pragma once

// The animations an authored map's load makes: an overlay's cell
// animation and its tint, and a terrain tile's animation, each under the
// native id the load drew for it; and the deletion of the first sweep's
// terrain animations.

#include <cstdint>

#include "sim/intern/intern.h"
#include "util/error.h"

namespace map::authored_overlay {
struct CellAnimHandle;
struct CellAnimRequest;
}  // namespace map::authored_overlay
namespace map::resolved_terrain::grid {
struct ResolvedTerrainGrid;
}
namespace map::resolved_terrain::terrain_cell {
struct TerrainTileAnimation;
}
namespace rules::tiberium_type {
struct TiberiumTypeId;
}
namespace sim::world {
class Simulation;
}

namespace sim::world::authored_load_host {

class LoadAnimations {
 public:
  virtual ~LoadAnimations() = default;
  virtual util::Result<map::authored_overlay::CellAnimHandle> construct_overlay_cell_anim(
      Simulation& world, std::int32_t native_id, const map::authored_overlay::CellAnimRequest& request,
      const map::resolved_terrain::grid::ResolvedTerrainGrid& terrain) = 0;
  virtual void tint_overlay_cell_anim(Simulation& world, map::authored_overlay::CellAnimHandle anim,
                                      rules::tiberium_type::TiberiumTypeId type) = 0;
  // The tile's animation of the interned type.
  virtual util::Result<void> spawn_terrain_anim(
      Simulation& world, std::int32_t native_id, intern::InternedId type,
      const map::resolved_terrain::terrain_cell::TerrainTileAnimation& tile) = 0;
  // Deletes the terrain animations the first overlay sweep made, between
  // the sweeps; how many.
  virtual std::uint32_t delete_load_terrain_anims(Simulation& world) = 0;
};

}  // namespace sim::world::authored_load_host

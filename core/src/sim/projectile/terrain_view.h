#pragma once

// The terrain a flight reads: the resolved terrain grid through its
// canonical cell query, or, for a world without one, flat ground at height
// 0 with no bridges (the dummy cell's state in such worlds).

#include "sim/projectile/geometry.h"

namespace map::resolved_terrain::grid {
struct ResolvedTerrainGrid;
}

namespace sim::projectile {

class TerrainView final : public ProjectileTerrain {
 public:
  explicit TerrainView(const map::resolved_terrain::grid::ResolvedTerrainGrid* grid) : grid_(grid) {}

  std::int32_t ground_z(const ProjectileCoord& at) const override;
  std::int32_t surface_z(const ProjectileCoord& at, bool on_bridge) const override;
  BridgeFacts bridge_at(std::int32_t x, std::int32_t y) const override;
  ProjectileCoord cell_target_coord(std::int16_t rx, std::int16_t ry) const override;
  ProjectileCoord dummy_cell_target_coord() const override;
  ProjectileCoord cell_ground_coord(std::int16_t rx, std::int16_t ry) const override;
  ProjectileCoord dummy_cell_ground_coord() const override;

 private:
  const map::resolved_terrain::grid::ResolvedTerrainGrid* grid_;
};

}  // namespace sim::projectile

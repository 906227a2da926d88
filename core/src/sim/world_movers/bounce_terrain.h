#pragma once

// The world's answers to a bouncing piece's questions about the map, read
// from the resolved terrain grid: ground heights, bridge decks, ramps,
// levels, the high-bridge flag and the cliff faces between two cells. A
// short-lived view, built for one update; it owns nothing.

#include <cstdint>
#include <optional>

#include "map/resolved_terrain/grid.h"
#include "sim/bounce/terrain.h"

namespace rules::ruleset {
class RuleSet;
}
namespace sim::world {
class Simulation;
}

namespace sim::world::bounce_terrain {

using bounce::LeptonPoint;
using map::resolved_terrain::grid::ResolvedTerrainGrid;

// What the grid does not hold: whether a wall, a bounce overlay or a
// building stands in a cell (the overlay records and cell occupants belong
// to the map substrate).
class BounceSurfaceServices {
 public:
  virtual ~BounceSurfaceServices() = default;
  // The cell at (x, y); `off_map` for the shared cell that stands for every
  // cell outside the map (x, y are then the cell asked for).
  virtual bool has_bounce_surface(std::int32_t x, std::int32_t y, bool off_map) const = 0;
};

// The bounce surfaces of the world's cells: the cell's building (its first
// back-added ground occupant) of a known type that is not a 1x1 that
// undeploys; failing that the cell's overlay (the shared cell's for a cell
// off the map): a wall overlay when NPatch plays; in Onyx form the overlay
// type's Wall flag; otherwise overlays 2, 26 and 243.
class WorldBounceSurfaces final : public BounceSurfaceServices {
 public:
  WorldBounceSurfaces(const Simulation& world, const rules::ruleset::RuleSet& rules) : world_(world), rules_(rules) {}
  bool has_bounce_surface(std::int32_t x, std::int32_t y, bool off_map) const override;

 private:
  bool overlay_bounces(std::uint32_t overlay) const;

  const Simulation& world_;
  const rules::ruleset::RuleSet& rules_;
};

// The cell facing of a cliff met from the cell (fx, fy) towards the cell
// (tx, ty): the direction of the step (0 north, clockwise), turned by one
// towards a side cell two levels above the source for a diagonal step (8
// when north-west turns on); none for the same cell and for a step beyond
// the neighbour table.
std::optional<std::uint8_t> cliff_face_direction(const ResolvedTerrainGrid& grid, const LeptonPoint& from,
                                                 const LeptonPoint& to);

class ResolvedBounceTerrain final : public bounce::BounceTerrain {
 public:
  // Without a grid every point answers as flat ground at level 0, with no
  // deck, no high bridge and no cliff.
  ResolvedBounceTerrain(const ResolvedTerrainGrid* grid, const BounceSurfaceServices& surfaces)
      : grid_(grid), surfaces_(surfaces) {}
  static ResolvedBounceTerrain for_world(const Simulation& world, const BounceSurfaceServices& surfaces);

  // A slope the height function cannot place logs a warning and answers 0.
  std::int32_t ground_height_leptons(const LeptonPoint& point) const override;
  // A real cell's high-bridge deck level x 104.
  std::optional<std::int32_t> selected_fixed_deck_z(const LeptonPoint& point) const override;
  bool has_bounce_surface(const LeptonPoint& point) const override;
  std::uint8_t ramp(const LeptonPoint& point) const override;
  std::int32_t cell_height_level(const LeptonPoint& point) const override;
  std::optional<std::uint8_t> cliff_face_direction(const LeptonPoint& from, const LeptonPoint& to) const override;
  bool is_high_bridge(const LeptonPoint& point) const override;

 private:
  const ResolvedTerrainGrid* grid_;
  const BounceSurfaceServices& surfaces_;
};

}  // namespace sim::world::bounce_terrain

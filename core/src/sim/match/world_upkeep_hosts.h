#pragma once

// The world's half of the ion blast's upkeep host: the cells, occupants and
// heights a blast pushes. What that subsystem would add (the ripple table,
// voxels, the pushes and rocks) is not built yet and answers neutrally here.

#include <cstdint>
#include <utility>
#include <vector>

#include "sim/strikes/ion_blast.h"

namespace sim::world {
class Simulation;
}

namespace sim::match::world_upkeep_hosts {

// An ion blast's forces over the world: the terrain, its cells, their
// occupants and the objects' heights are the world's. The ripple table is
// all 0 and no voxel is loaded, so nothing is pushed or rocked.
class WorldIonForces final : public world::ion_blast::IonForceHost {
 public:
  // The world must outlive this.
  explicit WorldIonForces(const world::Simulation& world) : world_(world) {}
  bool has_terrain_grid() const override;
  // A cell inside the resolved terrain.
  bool real_cell(std::int32_t x, std::int32_t y) const override;
  // Every occupant of the cell, every layer, in the cell's order.
  std::vector<std::uint64_t> occupants(std::int32_t x, std::int32_t y) const override;
  // The object's height in leptons over the terrain; 0 for an id that
  // names no object.
  std::int32_t world_z(std::uint64_t id) const override;
  std::int32_t projected_radius(const world::ion_blast::IonBlast&, const world::ion_blast::Coord&) const override {
    return 256;
  }
  std::int8_t ripple_value(std::size_t) const override { return 0; }
  void push(std::uint64_t, std::int32_t) override {}
  bool has_loaded_voxel(intern::InternedId) const override { return false; }
  void rock(std::uint64_t, const world::ion_blast::IonBlast&, const world::ion_blast::Coord&, std::uint16_t) override {}

 private:
  const world::Simulation& world_;
};

}  // namespace sim::match::world_upkeep_hosts

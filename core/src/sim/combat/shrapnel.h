#pragma once

// Shrapnel: a detonating projectile whose type names a `ShrapnelWeapon`
// throws children of that weapon, first at the objects and terrain objects
// heading the cells around the point, then at random cells close to it.
// Each child is admitted as soon as it is built, in emission order.

#include <cstdint>
#include <optional>
#include <variant>

#include "sim/game_entity/combat/projectile.h"

namespace rules::ruleset {
class RuleSet;
}
namespace sim::occupancy {
class OccupancyGrid;
}
namespace sim::projectile {
struct ProjectileDetonation;
}
namespace sim::world {
class Simulation;
}

namespace sim::combat::shrapnel {

struct Cell {
  std::uint16_t x = 0;
  std::uint16_t y = 0;
  friend bool operator==(Cell, Cell) = default;
};

// Where a terrain object stands: its cell and its height in leptons.
struct TerrainObjectPlace {
  std::int16_t cell_x = 0;
  std::int16_t cell_y = 0;
  std::int32_t z = 0;
};

// The terrain objects of the world, as shrapnel reads them.
class TerrainObjects {
 public:
  virtual ~TerrainObjects() = default;
  // The id of the terrain object standing on the cell, if the store holds
  // one there.
  virtual std::optional<std::uint64_t> member_at(const world::Simulation& world, Cell cell) const = 0;
  // None when the store does not hold the object; a held object without a
  // position gives an empty place.
  virtual std::optional<std::optional<TerrainObjectPlace>> held(const world::Simulation& world,
                                                                std::uint64_t id) const = 0;
};

// The terrain objects the world holds: a cell's head is the first object of
// its list.
class WorldTerrainObjects final : public TerrainObjects {
 public:
  std::optional<std::uint64_t> member_at(const world::Simulation& world, Cell cell) const override;
  std::optional<std::optional<TerrainObjectPlace>> held(const world::Simulation& world,
                                                        std::uint64_t id) const override;
};

// A world without terrain objects.
class NoTerrainObjects final : public TerrainObjects {
 public:
  std::optional<std::uint64_t> member_at(const world::Simulation&, Cell) const override { return std::nullopt; }
  std::optional<std::optional<TerrainObjectPlace>> held(const world::Simulation&, std::uint64_t) const override {
    return std::nullopt;
  }
};

struct EntityHead {
  std::uint64_t id = 0;
  friend bool operator==(EntityHead, EntityHead) = default;
};
struct TerrainHead {
  std::uint64_t id = 0;
  friend bool operator==(TerrainHead, TerrainHead) = default;
};
struct NoHead {
  friend bool operator==(NoHead, NoHead) = default;
};
using GroundHead = std::variant<EntityHead, TerrainHead, NoHead>;

// The first ground-layer occupant of the cell; with a terrain object on the
// cell, that object unless the first ground occupant is a non-building.
// An invalid (absent) cell has no head.
GroundHead ground_head(const world::Simulation& world, const occupancy::OccupancyGrid& occupancy,
                       const TerrainObjects& terrain, std::optional<Cell> cell);

// The number of children a source at `source_distance` leptons from the
// point gives (none: the source is gone); 0 for a negative count whose
// reach the source has left.
std::uint32_t shrapnel_count(std::int32_t count, std::optional<std::int32_t> source_distance);

// The children of the detonation at the point, from the source's payload
// and firer. Nothing when the type, its `ShrapnelWeapon`, that weapon's
// projectile or warhead does not resolve, or the cell at the point is not
// headed by a stored non-building or a terrain object. A missing native-id
// cursor is a broken invariant.
void emit_projectile_shrapnel(world::Simulation& world, const rules::ruleset::RuleSet& rules,
                              const TerrainObjects& terrain, const projectile::ProjectileDetonation& source,
                              const projectile::ProjectileCoord& point);

}  // namespace sim::combat::shrapnel

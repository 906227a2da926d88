#pragma once

// Crushing and infantry sub-locations: whether a crusher arriving in a cell
// kills an object there, and which of a cell's five spots an infantry takes.

#include <cstdint>
#include <optional>
#include <utility>

#include "map/entities.h"
#include "sim/intern.h"
#include "sim/occupancy/raw_occupation.h"

namespace sim::entity_store {
class EntityStore;
}
namespace sim::game_entity {
struct GameEntity;
}
namespace sim::occupancy {
class OccupancyGrid;
}
namespace sim::rng {
class SimRng;
}
namespace sim::world::world_spawn::construction {
struct MoverFacts;
}
namespace map::resolved_terrain::grid {
class ResolvedTerrainGrid;
}

namespace sim::movement::bump_crush {

// The spot bits of a cell's occupation byte are bit n for spot n.
inline constexpr std::uint8_t kVehicleBit = 0x20;
inline constexpr std::uint8_t kStructureBit = 0x40;

// The neighbours of crushing and placing. Answers are read-only and the
// same for the same world.
class CrushHost {
 public:
  virtual ~CrushHost() = default;
  virtual bool is_allied(intern::InternedId a, intern::InternedId b) const = 0;
  // Whether the object's invulnerability countdown exists and has time left
  // at the frame.
  virtual bool invulnerable(const game_entity::GameEntity& object, std::int32_t frame) const = 0;
  // Whether the structure's type has Gate and the structure is an open gate.
  virtual bool is_open_gate(std::uint64_t structure) const = 0;
};

// A possible victim.
struct CrushTarget {
  intern::InternedId owner;
  map::entities::EntityCategory category = map::entities::EntityCategory::Unit;
  bool crushable = false;
  bool immune = false;
  bool omni_crush_resistant = false;
  bool invulnerable = false;

  static CrushTarget from_entity(const game_entity::GameEntity& object,
                                 const world::world_spawn::construction::MoverFacts& facts, std::int32_t frame,
                                 const CrushHost& host);
  friend bool operator==(const CrushTarget&, const CrushTarget&) = default;
};

// The crusher's options: bit 0 its omni-crusher fact, the frame in the
// upper 32 bits.
inline constexpr std::uint64_t crusher_options(bool omni_crusher, std::int32_t frame) {
  return (std::uint64_t{static_cast<std::uint32_t>(frame)} << 32) | (omni_crusher ? 1u : 0u);
}

// Whether the crusher arriving at the lepton point crushes the victim.
bool crushes(std::uint64_t victim, const entity_store::EntityStore& store, std::uint64_t crusher, const CrushHost& host,
             std::int32_t crush_x, std::int32_t crush_y, bool regular_crusher, std::uint64_t options);

// The spot the offsets inside the cell prefer: 0 near the centre or in the
// quarter with both offsets at most 128, else 2, 3 or 4.
std::uint8_t preferred_spot(std::int32_t x, std::int32_t y);

struct Placement {
  bool found = false;
  std::uint8_t spot = 0;
  friend bool operator==(const Placement&, const Placement&) = default;
};

struct PlacementWorld {
  const occupancy::RawCellOccupationGrid& raw;
  const occupancy::OccupancyGrid& occupancy;
  const CrushHost& host;
  rng::SimRng& rng;
};

// A free spot of the cell for an infantry arriving at the lepton point; with
// `preferred_only` the preferred spot at once. A preferred centre draws one
// number 0 to 3 from the generator and tries that random order.
Placement place_infantry_in_native_cell(PlacementWorld& world, occupancy::RawCell cell, bool bridge_layer,
                                        std::int32_t arrival_x, std::int32_t arrival_y, bool preferred_only);

inline constexpr std::uint8_t kNoSpotLayer = 2;

// The spot and the layer (0 ground, 1 bridge, kNoSpotLayer when no spot is
// free) for an infantry at the lepton coordinate.
std::pair<std::uint8_t, std::uint8_t> pick_infantry_sublocation(
    const map::resolved_terrain::grid::ResolvedTerrainGrid* terrain, PlacementWorld& world, std::int32_t x,
    std::int32_t y, std::int32_t z);

}  // namespace sim::movement::bump_crush

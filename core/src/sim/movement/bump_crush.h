#pragma once

// Crushing and infantry sub-locations: whether a crusher arriving in a cell
// kills an object there, and which of a cell's five spots an infantry takes;
// and the blocker plane: per cell, how many stationary blockers stand next
// to it, kept up to date for the foot-path search.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "map/entities.h"
#include "sim/intern/intern.h"
#include "sim/occupancy/raw_occupation.h"
#include "sim/pathfinding/core.h"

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
namespace sim::mover_facts {
struct MoverFacts;
}
namespace map::resolved_terrain::grid {
struct ResolvedTerrainGrid;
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

  static CrushTarget from_entity(const game_entity::GameEntity& object, const mover_facts::MoverFacts& facts,
                                 std::int32_t frame, const CrushHost& host);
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

// Where a crush kill's sound goes.
class CrushSoundHost {
 public:
  virtual ~CrushSoundHost() = default;
  // The CrushSound of the victim's type in its category, when it has one.
  virtual std::optional<std::string> crush_sound(const game_entity::GameEntity& victim) const = 0;
  virtual intern::InternedId intern_upper(const std::string& name) = 0;
  // Appends a positional sound event to the frame's sound list.
  virtual void append_sound(intern::InternedId sound, std::int32_t x, std::int32_t y, std::int32_t z) = 0;
};

void emit_crush_kill_sounds_at(const game_entity::GameEntity& victim, std::int32_t x, std::int32_t y, std::int32_t z,
                               CrushSoundHost& host);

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

// The spot place_infantry_in_native_cell takes on a layer with these
// occupant bits, found without drawing: none for a preferred centre (that
// choice draws) and when no spot is free.
std::optional<std::uint8_t> select_infantry_subcell(std::uint8_t preferred, std::uint8_t layer_bits);

inline constexpr std::uint8_t kNoSpotLayer = 2;

// The spot and the layer (0 ground, 1 bridge, kNoSpotLayer when no spot is
// free) for an infantry at the lepton coordinate.
std::pair<std::uint8_t, std::uint8_t> pick_infantry_sublocation(
    const map::resolved_terrain::grid::ResolvedTerrainGrid* terrain, PlacementWorld& world, std::int32_t x,
    std::int32_t y, std::int32_t z);

// --- The blocker plane ------------------------------------------------------

using pathfinding::core::BlockerNeighborCounts;

// A mobile object: counted in the eight neighbours of its cell.
struct SingleCell {
  std::uint16_t x = 0;
  std::uint16_t y = 0;
  friend bool operator==(const SingleCell&, const SingleCell&) = default;
};
// A building: 1 in every cell of its foundation grown by one cell on every
// side, clipped to the plane.
struct Footprint {
  std::uint16_t x = 0;
  std::uint16_t y = 0;
  std::uint16_t width = 1;
  std::uint16_t height = 1;
  friend bool operator==(const Footprint&, const Footprint&) = default;
};
using BlockerPlaneSource = std::variant<SingleCell, Footprint>;

struct WallNeighborChange {
  std::size_t cell = 0;
  std::int8_t delta = 0;
  friend bool operator==(const WallNeighborChange&, const WallNeighborChange&) = default;
};

// The wall-neighbour authority: a per-cell byte plane of the path grid's
// size and a bounded log of its recent changes with a running position.
class WallNeighborAuthority {
 public:
  virtual ~WallNeighborAuthority() = default;
  virtual std::uint16_t width() const = 0;
  virtual std::uint16_t height() const = 0;
  virtual std::span<const std::uint8_t> plane() const = 0;
  // Distinct for distinct authorities of one world.
  virtual std::uint64_t identity() const = 0;
  virtual std::uint64_t position() const = 0;
  // The retained changes from the position on, in order; none when the log
  // no longer reaches back to it.
  virtual std::optional<std::vector<WallNeighborChange>> changes_since(std::uint64_t position) const = 0;
};

struct TerrainObjectFact {
  bool in_limbo = false;
  // The cell it stands on, none when it stands on none.
  std::optional<std::pair<std::int16_t, std::int16_t>> cell;
};

// What the plane reads of the world beyond the store.
class BlockerSourceHost {
 public:
  virtual ~BlockerSourceHost() = default;
  // The passenger role is of kind 0, or of kind 1 with the first flag of the
  // record it links to clear.
  virtual bool passenger_role_admits(const game_entity::GameEntity& object) const = 0;
  virtual bool on_ground_display_layer(const game_entity::GameEntity& object) const = 0;
  // The foundation of the object's type; none when its type does not
  // resolve.
  virtual std::optional<std::pair<std::uint16_t, std::uint16_t>> foundation(
      const game_entity::GameEntity& object) const = 0;
  // The terrain objects in the store's key order.
  virtual std::vector<TerrainObjectFact> terrain_objects() const = 0;
  virtual std::size_t terrain_object_count() const = 0;
};

std::optional<BlockerPlaneSource> blocker_plane_source(const game_entity::GameEntity& object,
                                                       const BlockerSourceHost& host, bool authority_present);

// The plane of the terrain objects and the authority: a copy of the
// authority's plane (or zeros), then 1 in each of the eight neighbours of
// every terrain object out of limbo on a cell.
BlockerNeighborCounts blocker_plane_base(std::uint16_t width, std::uint16_t height,
                                         const map::resolved_terrain::grid::ResolvedTerrainGrid* terrain,
                                         const BlockerSourceHost& host, const WallNeighborAuthority* authority);

// One plane per world, rebuilt when its keys change and otherwise brought up
// to date with the objects written since the last call. Not saved.
class MovementPassCache {
 public:
  const BlockerNeighborCounts& blocker_plane(entity_store::EntityStore& store, std::uint16_t width,
                                             std::uint16_t height,
                                             const map::resolved_terrain::grid::ResolvedTerrainGrid* terrain,
                                             const BlockerSourceHost& host, const WallNeighborAuthority* authority,
                                             std::uint64_t rules_serial);

 private:
  struct Keys {
    bool terrain_present = false;
    std::uint64_t terrain_epoch = 0;
    std::size_t terrain_objects = 0;
    std::uint64_t rules_serial = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    bool authority_present = false;
    friend bool operator==(const Keys&, const Keys&) = default;
  };
  struct Entry {
    Keys keys;
    BlockerNeighborCounts plane;
    std::vector<std::uint8_t> authority_copy;
    std::uint64_t authority_identity = 0;
    std::uint64_t authority_position = 0;
    std::map<std::uint64_t, BlockerPlaneSource> sources;
  };
  std::optional<Entry> entry_;
};

}  // namespace sim::movement::bump_crush

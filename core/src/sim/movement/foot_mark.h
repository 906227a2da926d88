#pragma once

// Occupation marks of ground objects: the cell and layer an object is
// listed in, putting it into the cell's occupancy and taking it out again
// with its lifecycle mark, raw occupation bits, discovery and track cell in
// step; and the small value types of the foot code.

#include <cstdint>
#include <optional>
#include <vector>

#include "sim/game_entity/motion/ground_pose.h"

namespace sim::entity_store {
class EntityStore;
}
namespace sim::game_entity {
struct GameEntity;
}
namespace sim::occupancy {
class OccupancyGrid;
}

namespace sim::movement::foot_mark {

using ground_pose::FixedI32;
using ground_pose::ResolvedTerrainGrid;

// The object's foot occupation setting; on by default.
struct OccupationEnable {
  bool value = true;
  bool get() const { return value; }
  friend bool operator==(OccupationEnable, OccupationEnable) = default;
};

// The spot nearest to the offsets inside the cell: 0 within 60 leptons of
// the centre or in the quarter with both offsets at most 128, else 2 (x
// above 128), 3 (y above 128) or 4 (both). Spot 1 never comes out.
std::uint8_t hold_offset(FixedI32 sub_x, FixedI32 sub_y);

inline constexpr std::uint8_t kGroundLayer = 0;
inline constexpr std::uint8_t kBridgeLayer = 1;
inline constexpr std::uint8_t kNoCell = 255;

struct MarkCell {
  std::uint16_t x = 0;
  std::uint16_t y = 0;
  // kGroundLayer, kBridgeLayer or kNoCell.
  std::uint8_t layer = kNoCell;
  friend bool operator==(const MarkCell&, const MarkCell&) = default;
};

// The neighbours of marking. Calls run on the simulation thread with
// exclusive access to the world.
class FootMarkHost {
 public:
  virtual ~FootMarkHost() = default;
  // Whether the object's display layer is the ground layer.
  virtual bool on_ground_display_layer(const game_entity::GameEntity& object) const = 0;
  // The players' discovery of the object at the cell: runs it when a viewer
  // exists and appends the discoveries that need it to the world's pending
  // ones.
  virtual void discover_at_cell(std::uint64_t object, std::uint16_t x, std::uint16_t y) = 0;
  // Sets (`mark`) or clears the object's raw occupation bits.
  virtual void foot_mark_raw(std::uint64_t object, bool mark) = 0;
  virtual void recalc_track_cell(std::uint64_t object) = 0;
  // Clears what the object's locomotor holds beyond its own cell marks (a
  // drive track's cells ahead, a hover's or mech's step head, a walker's
  // spot) as the object leaves the map.
  virtual void release_locomotor_occupation(std::uint64_t object) = 0;
  // Stops the receiving animation of the radio contact.
  virtual void stop_receiving_animation(std::uint64_t contact) = 0;
};

struct MarkWorld {
  entity_store::EntityStore& store;
  occupancy::OccupancyGrid& occupancy;
  const ResolvedTerrainGrid* terrain = nullptr;
  FootMarkHost& host;
};

// The cell of the object's position (through the terrain's canonical
// numbering outside its simple range) on the bridge layer when it stands on
// a bridge; kNoCell for an object not in the store, off the ground display
// layer, or on a cell the terrain does not hold.
MarkCell foot_mark_cell(const entity_store::EntityStore& store, const ResolvedTerrainGrid* terrain,
                        std::uint64_t object, const FootMarkHost& host);

// Marks an object out of limbo that is not marked yet; answers whether it
// did.
bool foot_mark_put(MarkWorld& world, std::uint64_t object, bool recalc);
// The placing steps of an object already marked: its occupant record, the
// discovery, the raw bits and, with `recalc`, its track cell.
void foot_place_down(MarkWorld& world, std::uint64_t object, bool recalc);
// Unmarks a marked object out of limbo; answers whether it did.
bool foot_mark_remove_with(MarkWorld& world, std::uint64_t object, bool recalc);
// With `restore`, marks an object again that is neither marked nor in limbo.
void foot_mark_query_restore(MarkWorld& world, bool restore, std::uint64_t object);
// The follow-up of every mark and unmark: a first radio contact stops its
// receiving animation.
void techno_mark_after_object(MarkWorld& world, std::uint64_t object);

struct RawPlane {
  std::uint16_t x = 0;
  std::uint16_t y = 0;
  // 1 the bridge plane, 0 the ground plane.
  std::uint8_t plane = 0;
  friend bool operator==(const RawPlane&, const RawPlane&) = default;
};

// The cell of a lepton coordinate and whether it lies on the bridge plane:
// at or above the surface height taken on a deck, and, when required, over
// a cell the terrain holds that carries a structural bridge.
RawPlane raw_occupation_plane(std::int32_t x, std::int32_t y, std::int32_t z, bool require_structural_bridge,
                              const ResolvedTerrainGrid* terrain, const ground_pose::PathGrid* path_grid);

// The (cell, plane) pairs a marked unit covers: its coordinate's, then the
// extension's alternate plane when it differs. `raw_receiver` is the store
// slot's raw-occupation receiver flag.
std::vector<RawPlane> unit_mark_up_raw_cleared(const entity_store::EntityStore& store, std::uint64_t unit,
                                               bool raw_receiver, const ResolvedTerrainGrid* terrain,
                                               const ground_pose::PathGrid* path_grid, const FootMarkHost& host);

}  // namespace sim::movement::foot_mark

#pragma once

// Where a building receives the objects that head for it or dock with it.
// Coordinates are leptons (256 to a cell); everything here only reads.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>

#include "sim/components/components.h"
#include "util/error.h"

namespace sim::game_entity {
struct GameEntity;
}
namespace sim::entity_store {
class EntityStore;
}

namespace sim::movement::building_coordinate {

using components::DriveCoord;

// What the coordinates read of a building's type.
struct DockFacts {
  bool weeder = false;
  bool refinery = false;
  bool bunker = false;
  bool helipad = false;
  bool unit_repair = false;
  std::int32_t number_of_docks = 1;
  // The art's docking offsets (x, y, z) in leptons.
  std::span<const std::array<std::int32_t, 3>> docking_offsets{};
};

// The object asking: its id, and its own centre when the id names an object
// (its object coordinate, plus the foundation offset for a structure).
struct Requester {
  std::uint64_t id = 0;
  std::optional<DriveCoord> center{};
};

struct Building {
  // The building's object coordinate (P) and the centre of its foundation
  // (C).
  DriveCoord coord;
  DriveCoord center;
  DockFacts type{};
  // The building's radio contact slots in order.
  std::span<const std::optional<std::uint64_t>> radio_contacts{};
};

// The centre of a foundation of width × height cells whose object
// coordinate is `coord`.
DriveCoord foundation_center(const DriveCoord& coord, std::int32_t width, std::int32_t height);

// Where an object docks: weeders beside their cell, refineries right of the
// centre, bunkers at the corner nearest the requester, helipads and repair
// depots at the requester's dock, everything else at the centre.
util::Result<DriveCoord> dock_coordinate(const Building& building, const std::optional<Requester>& requester);

// Where a navigation target building stands: the centre, except for
// helipads, repair depots and bunkers, which decide as dock_coordinate does.
// A bunker needs a requester: its absence is a broken invariant.
util::Result<DriveCoord> navigation_coordinate(const Building& building, const std::optional<Requester>& requester);

// The same for a cell identity, which has no requester: a bunker answers
// "a null requester has no coordinate".
util::Result<DriveCoord> identity_navigation_coordinate(const Building& building);

// The cell of a docking coordinate: each of x and y at least −255, its
// quotient by 256 (toward zero) within 16 bits; so −255 to −1 fall into
// cell 0.
std::optional<std::pair<std::uint16_t, std::uint16_t>> dock_cell(const DriveCoord& coord);

// What the docking coordinate by id needs of the rules and the art.
class DockHost {
 public:
  virtual ~DockHost() = default;
  // The building's coordinate, centre (its coordinate for a non-structure),
  // dock facts and radio contacts; nothing when its type does not resolve.
  // The spans stay valid until the next call.
  virtual std::optional<Building> building(const game_entity::GameEntity& object) = 0;
  // The object's own centre: its coordinate, plus the foundation offset
  // for a structure.
  virtual DriveCoord center(const game_entity::GameEntity& object) = 0;
};

// The docking coordinate of the building for the requester; nothing when
// the building is missing, its type does not resolve or the coordinate is
// an error.
std::optional<DriveCoord> building_dock_coordinate(const entity_store::EntityStore& store, DockHost& host,
                                                   std::uint64_t building, std::optional<std::uint64_t> requester);
// The cell of that coordinate (dock_cell).
std::optional<std::pair<std::uint16_t, std::uint16_t>> building_dock_cell(const entity_store::EntityStore& store,
                                                                          DockHost& host, std::uint64_t building,
                                                                          std::optional<std::uint64_t> requester);

}  // namespace sim::movement::building_coordinate

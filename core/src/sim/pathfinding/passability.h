#pragma once

// Which movement classes (the terrain cells' zone types 0 to 7) each ground
// movement zone may enter, the movement zone a team of two zones moves as,
// and whether a single cell can take a mover or a building.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <variant>

#include "map/cell_grid.h"
#include "map/playfield.h"
#include "map/resolved_terrain/grid.h"
#include "map/resolved_terrain/native_cell_query.h"
#include "rules/locomotor_type.h"
#include "sim/occupancy/cell_map.h"
#include "sim/occupancy/cell_reference.h"
#include "sim/occupancy/cell_reservations.h"
#include "sim/occupancy/occupancy_grid.h"
#include "sim/occupancy/raw_occupation.h"
#include "sim/pathfinding/zone_grid.h"

namespace sim::pathfinding::passability {

using rules::locomotor_type::MovementZone;

// 1 passable, 2 impassable, 3 the column of class 7 (no cell).
inline constexpr std::uint8_t kPassable = 1;
inline constexpr std::uint8_t kImpassable = 2;
inline constexpr std::uint8_t kNoCellClass = 3;

// Rows in the order of the ground movement zones, columns classes 0 to 7.
extern const std::array<std::array<std::uint8_t, 8>, 13> kZonePassability;

// False for a class above 7 and for a zone without a row.
bool is_passable_for_zone(std::uint8_t movement_class, MovementZone zone);

// The movement zone (as its value) of the first row passable at the most
// classes where both zones are passable, among rows passable nowhere either
// zone is not; 255 for none.
std::uint8_t combine_team_movement_zones(MovementZone a, MovementZone b);

// --- Whether one cell can take a mover ---------------------------------------

using ::map::cell_grid::NativeCellIdentity;
using ::map::playfield::PlayfieldBounds;
using ::map::resolved_terrain::grid::ResolvedTerrainGrid;
using ::map::resolved_terrain::native_cell::NativeCellQuery;
using occupancy::CellKey;
using occupancy::CellRef;
using occupancy::CellReservationGrid;
using occupancy::HouseMask;
using occupancy::OccupancyGrid;
using occupancy::RawCellOccupationGrid;
using rules::locomotor_type::SpeedType;
using zone_map::ZoneGrid;

// The live overlay records of the map's cells, kept by the map substrate.
class OverlayGridHost {
 public:
  virtual ~OverlayGridHost() = default;
  // The overlay type of the cell's record (the grid's default record for a
  // cell outside its extent); none when the record holds no overlay.
  virtual std::optional<std::int32_t> overlay_id(std::int32_t x, std::int32_t y) const = 0;
};

// The cells that terrain objects stand on, and the object standing there.
using TerrainObjectCellIndex = std::map<CellKey, std::uint64_t>;

struct CellPassQuery {
  // Nonzero asks for the zone test.
  std::uint32_t zone_check = 0;
  // -1 switches the zone test off.
  std::int32_t expected_zone = -1;
  // The height level the mover expects to be on; 0xFFFF counts as absent.
  std::optional<std::uint16_t> layer_level;
  // Only the bits 0x20, 0x40 and 0x80 count.
  bool ignore_infantry = false;
  // The bits 0x20 and 0x80 do not count.
  bool ignore_marks = false;
  // Passed to the zone lookup; needed to stand under a bridge deck.
  bool bridge_aware = false;
  SpeedType speed_type = SpeedType::Invalid;
  MovementZone movement_zone = MovementZone::Normal;
};

// What the world lends the test; every member may be missing.
struct CellPassContext {
  const ResolvedTerrainGrid* terrain = nullptr;
  const OverlayGridHost* overlays = nullptr;
  const ZoneGrid* zones = nullptr;
  const NativeCellQuery* query = nullptr;
  const RawCellOccupationGrid* raw = nullptr;
  const OccupancyGrid* occupancy = nullptr;
};

namespace verdict {
// A Winged mover; nothing was tested.
struct Flying {
  friend bool operator==(Flying, Flying) = default;
};
struct Clear {
  bool bridge_layer = false;
  friend bool operator==(Clear, Clear) = default;
};
struct ZoneMismatch {
  friend bool operator==(ZoneMismatch, ZoneMismatch) = default;
};
struct LevelMismatch {
  friend bool operator==(LevelMismatch, LevelMismatch) = default;
};
// The occupation bits left on the tested layer.
struct Occupied {
  std::uint8_t mask = 0;
  friend bool operator==(Occupied, Occupied) = default;
};
// A wall or other blocking overlay the movement zone cannot pass.
struct OverlayBlocked {
  friend bool operator==(OverlayBlocked, OverlayBlocked) = default;
};
// No cost, or a zero cost, for the speed type.
struct Impassable {
  friend bool operator==(Impassable, Impassable) = default;
};
}  // namespace verdict

// Variant index = the verdict's value.
using CellPassability = std::variant<verdict::Flying, verdict::Clear, verdict::ZoneMismatch, verdict::LevelMismatch,
                                     verdict::Occupied, verdict::OverlayBlocked, verdict::Impassable>;

// Flying and Clear; every other verdict blocks.
bool is_passable(const CellPassability& verdict);

// The zone, the level, the occupants of the chosen layer, the overlay and
// the terrain cost, in that order. Missing grids weaken the test: no raw or
// occupancy grid, nothing is occupied; no terrain grid, no overlay or cost
// test; no terrain or zone grid with the zone test on, the zone is -1.
CellPassability check_cell_passability(const CellRef& cell, const CellPassQuery& query, const CellPassContext& context);

// One candidate of the nearby-cell search.
struct RectPassQuery {
  std::uint32_t zone_check = 0;
  std::int32_t expected_zone = -1;
  const NativeCellQuery* query = nullptr;
  // The candidate rectangle; read by the caller only.
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  const ResolvedTerrainGrid* terrain = nullptr;
  const OverlayGridHost* overlays = nullptr;
  const OccupancyGrid* occupancy = nullptr;
  const ZoneGrid* zones = nullptr;
  std::optional<std::uint16_t> layer_level;
  bool bridge_aware = false;
  // A map cell holding any overlay is refused.
  bool reject_overlay_cells = false;
  SpeedType speed_type = SpeedType::Invalid;
  MovementZone movement_zone = MovementZone::Normal;
};

// Resolves (x, y) through the query's lookup (else the terrain grid's) and
// tests it without the occupation filters.
bool check_rect_cell_passability(const RectPassQuery& query, const RawCellOccupationGrid* raw, std::int32_t x,
                                 std::int32_t y);

// What keeps a building off one cell; 255 is none.
enum class OccupancyBlocker : std::uint8_t { Excluded, Reserved, Overlay, ZoneType, Slope, Building };
inline constexpr std::uint8_t kNoOccupancyBlocker = 255;

struct OccupancyRectQuery {
  std::optional<PlayfieldBounds> bounds;
  const NativeCellQuery* query = nullptr;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  const CellReservationGrid* reservations = nullptr;
  const OccupancyGrid* occupancy = nullptr;
  // Map cells (rx, ry) the test skips.
  std::set<std::pair<std::uint16_t, std::uint16_t>> excluded;
  const ResolvedTerrainGrid* terrain = nullptr;
  const OverlayGridHost* overlays = nullptr;
  // -1 for none.
  std::int32_t house = -1;
};

// The house's bit; 0 for any index outside 0 to 127, -1 included.
HouseMask house_mask_of(std::int32_t house);

// The first blocker of the building-placement test at (x, y) as its value,
// or kNoOccupancyBlocker.
std::uint8_t occupancy_blocker_at(const OccupancyRectQuery& query, std::int32_t x, std::int32_t y, HouseMask houses);

// No cell of the rectangle (x outer, y inner) has a blocker, and its four
// corners lie in the playfield; an empty rectangle tests the corners only.
bool check_occupancy_rect(const OccupancyRectQuery& query);

// Whether a subterranean mover may surface or dig at the cell: true with no
// bounds or outside the playfield; then the tile, the slope, the bridge
// flags 0x100 and 0x400, a building on the ground and a terrain object
// refuse it.
bool cell_allows_burrowing(const NativeCellQuery& query, NativeCellIdentity cell,
                           const std::optional<PlayfieldBounds>& bounds, const OccupancyGrid* occupancy,
                           const TerrainObjectCellIndex& terrain_objects);

}  // namespace sim::pathfinding::passability

#pragma once

// Repairs of the zone grid around single changed cells (walls, cliffs,
// firestorm walls, bridge spans): a cell adopts a neighbour's base node
// when the ring of its neighbours shows one way round, else the base
// connectivity is rebuilt; then the hierarchy is patched around the cell.
// Batches clear and recalculate every cell first and patch only the cells
// that no repair refilled.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "map/playfield.h"
#include "map/resolved_terrain/grid.h"
#include "sim/pathfinding/zone_grid.h"
#include "util/error.h"

namespace sim::pathfinding::zone_incremental {

using map::playfield::PlayfieldBounds;
using map::resolved_terrain::grid::ResolvedTerrainGrid;
using zone_map::BridgeEndpointRecord;
using zone_map::ZoneGrid;

struct RepairOutcome {
  enum class Code : std::uint8_t {
    NoRecord = 0,  // no base record, no native size
    Nothing = 1,   // nothing to adopt or rebuild
    Adopted = 2,   // the cell took a neighbour's base node
    Rebuilt = 3,   // the base connectivity was rebuilt
  };
  Code code = Code::NoRecord;
  std::optional<std::uint32_t> node;  // the adopted node
  friend bool operator==(const RepairOutcome&, const RepairOutcome&) = default;
};

// Fails only when a rebuild runs out of zone ids.
std::expected<RepairOutcome, util::Error> repair_zone_cell(ZoneGrid& grid, std::int16_t x, std::int16_t y,
                                                           bool any_class, const std::optional<PlayfieldBounds>& bounds,
                                                           const ResolvedTerrainGrid& terrain,
                                                           std::span<const BridgeEndpointRecord> bridges);

std::expected<std::uint8_t, util::Error> repair_zone_hierarchy_around_cell(
    ZoneGrid& grid, std::int16_t x, std::int16_t y, const std::optional<PlayfieldBounds>& bounds,
    const ResolvedTerrainGrid& terrain, std::span<const BridgeEndpointRecord> bridges);

// What a zone batch needs from its owner. Each failure is the host's own message.
class ZoneBatchHost {
 public:
  virtual ~ZoneBatchHost() = default;
  // Null when missing; the messages are given for that case.
  virtual const ResolvedTerrainGrid* terrain() const = 0;
  virtual std::string missing_terrain_message() const = 0;
  virtual std::optional<PlayfieldBounds> playfield_bounds() const = 0;
  virtual const ZoneGrid* zone_grid() const = 0;
  virtual std::string missing_fine_zone_message() const = 0;
  virtual util::Result<> clear_fine_zone(std::int16_t x, std::int16_t y) = 0;
  virtual util::Result<> recalc_at(std::int16_t x, std::int16_t y) = 0;
  virtual util::Result<> patch_hierarchy(std::int16_t x, std::int16_t y) = 0;
};

using Cell = std::pair<std::int16_t, std::int16_t>;

util::Result<> recalculate_zone_batch(ZoneBatchHost& host, std::span<const Cell> cells);
// Column by column, each column's rows in order; the batch then runs from the last.
util::Result<> recalculate_zone_rectangle(ZoneBatchHost& host, std::int32_t x, std::int32_t y, std::int32_t width,
                                          std::int32_t height);

}  // namespace sim::pathfinding::zone_incremental

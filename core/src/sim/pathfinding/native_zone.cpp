/*
 * Resolves cells to zone ids and decides from them whether one cell can reach another.
 * can_reach_native first settles the cases that the playfield alone decides, then compares the ids
 * of both ends. get_zone_id_native_in_query supplies those ids, taking a bridge end's zone for a
 * cell on a structural bridge and the cell's own zone otherwise, and both ways end in
 * native_raw_zone. An empty result means that the question could not be resolved, which callers
 * must keep apart from false or zone 0. hierarchy_zone_at_native stands beside this path and reads
 * the zone graph of one level.
 */
#include "sim/pathfinding/native_zone.h"

#include <algorithm>
#include <set>
#include <tuple>

#include "map/bridge_facts.h"
#include "util/log.h"

namespace sim::pathfinding::zone_map {

namespace {

constexpr std::string_view kLogTarget = "sim::pathfinding::zone_map::native_zone";
constexpr std::uint32_t kRockLand = 3;

// Keeps the low 16 bits as a signed number: 40000 becomes -25536 and 65535 becomes -1.
constexpr std::int16_t wrap16(std::int32_t v) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(v)));
}

// Prefers the size stored in the topology. Without one, a square grid stands for itself as {width,
// 0}, and other shapes have no native size, so native_raw_zone gives no answer.
NativeSourceSize native_size_of(const ZoneGrid& grid) {
  if (grid.base_topology().native_bridge_source_size) return grid.base_topology().native_bridge_source_size;
  if (grid.width() == grid.height()) return std::pair<std::int32_t, std::int32_t>{grid.width(), 0};
  return std::nullopt;
}

// Whether the cell the query finds holds a structural bridge piece, and its
// own coordinate.
struct FoundCell {
  bool structural = false;
  // Tells the shared dummy from a real cell that reports the same coordinate; the cycle check
  // below relies on this.
  bool dummy = false;
  std::int32_t x = 0;
  std::int32_t y = 0;
  // Null when the query landed on the dummy.
  const map::resolved_terrain::terrain_cell::ResolvedTerrainCell* cell = nullptr;
};

FoundCell find_cell(const NativeCellQuery& query, std::int16_t x, std::int16_t y) {
  const NativeCellIdentity identity = query.lookup(x, y);
  FoundCell found;
  if (const auto index = identity.real_index()) {
    found.cell = &query.terrain().cells[static_cast<std::size_t>(*index)];
    found.structural = found.cell->bridge_facts.has_structural_bridge();
    // The coordinate comes from the cell that was found, which need not be the one asked for; the
    // bridge walk goes on from here.
    found.x = found.cell->rx;
    found.y = found.cell->ry;
    return found;
  }
  const auto snapshot = query.dummy().snapshot();
  found.dummy = true;
  found.structural = (snapshot.bridge_flags & map::bridge_facts::kStructuralBridgeFlag) != 0;
  found.x = snapshot.x;
  found.y = snapshot.y;
  return found;
}

bool in_playfield(const NativeCellQuery& query, const std::optional<PlayfieldBounds>& bounds, std::int16_t x,
                  std::int16_t y) {
  // Missing bounds count as outside. can_reach_native then answers true for a source inside the
  // size diamond without looking at zones.
  if (!bounds) return false;
  const NativeCellIdentity identity = query.lookup(x, y);
  std::int8_t level = 0;
  std::uint8_t slope = 0;
  if (const auto index = identity.real_index()) {
    const auto& cell = query.terrain().cells[static_cast<std::size_t>(*index)];
    level = static_cast<std::int8_t>(cell.level);
    slope = cell.slope_type;
  } else {
    const auto snapshot = query.dummy().snapshot();
    level = snapshot.level;
    slope = snapshot.slope_type;
  }
  return bounds->contains_height_aware_packed({x, y}, level, slope);
}

}  // namespace

std::pair<std::int16_t, std::int16_t> ZoneQueryCell::coord(const NativeCellQuery& query) const {
  if (const auto* identity = std::get_if<NativeCellIdentity>(&cell)) return query.coord(*identity);
  // A plain coordinate pair is only narrowed to 16 bits; unlike an identity it does not go through
  // the query.
  const auto& xy = std::get<1>(cell);
  return {static_cast<std::int16_t>(xy.first), static_cast<std::int16_t>(xy.second)};
}

std::optional<std::uint32_t> native_raw_zone(const ZoneGrid& grid, std::int32_t x, std::int32_t y, MovementZone zone) {
  const BaseZoneTopology& topology = grid.base_topology();
  const std::size_t cells = std::size_t{grid.width()} * grid.height();
  // Both tables must cover the whole grid, or there is no answer, as with a topology that is not
  // filled in.
  if (topology.zone_ids.size() != cells || topology.movement_classes.size() != cells) return std::nullopt;
  const auto row = rules::locomotor_type::matrix_row(zone);
  if (!row || *row >= topology.raw_zone_ids_by_row.size()) return std::nullopt;
  const auto size = native_size_of(grid);
  // The width check also protects the division by the width below.
  if (!size || grid.width() == 0) return std::nullopt;
  const auto side = zone_build::native_side(*size);
  if (!side) return std::nullopt;
  // D * y + x in wrapping 32-bit arithmetic, then clamped.
  const auto wrapped = static_cast<std::int32_t>(static_cast<std::uint32_t>(*side) * static_cast<std::uint32_t>(y) +
                                                 static_cast<std::uint32_t>(x));
  // An x beyond the side runs into a later row: with side 100, (105, 2) gives 305, which is column
  // 5 of row 3. A negative index such as -1 is clamped to 0.
  const std::int64_t index = std::clamp<std::int64_t>(wrapped, 0, *side * *side - 1);
  const std::int64_t column = index % *side;
  const std::int64_t native_row = index / *side;
  // Stays 0 when the native square reaches past the grid and the cell falls outside it; the lookup
  // then goes on with node 0 and does not fail.
  std::uint32_t node = 0;
  if (column < grid.width() && native_row < static_cast<std::int64_t>(topology.zone_ids.size() / grid.width())) {
    const std::size_t at = static_cast<std::size_t>(native_row) * grid.width() + static_cast<std::size_t>(column);
    if (at >= topology.zone_ids.size()) return std::nullopt;
    node = topology.zone_ids[at];
  }
  const auto& raw = topology.raw_zone_ids_by_row[*row];
  // A node without an entry in this movement row gives no answer.
  if (node >= raw.size()) return std::nullopt;
  return raw[node];
}

std::optional<std::uint32_t> get_zone_id_native_in_query(const ZoneGrid& grid, std::int32_t x32, std::int32_t y32,
                                                         MovementZone zone, bool bridge_layer,
                                                         const NativeCellQuery& query) {
  const std::int16_t x = wrap16(x32);
  const std::int16_t y = wrap16(y32);
  // The ground answer serves when the bridge layer is not asked for, and also when it is but the
  // cell has no structural bridge.
  if (!bridge_layer || !find_cell(query, x, y).structural) return native_raw_zone(grid, x, y, zone);
  const auto& records = grid.bridge_records();
  const auto found = zone_build::find_high_bridge_record_index(records, 0, x, y, 1);
  // An ordinary value, not an empty result, so can_reach_native finds two such ends equal and
  // calls them connected.
  if (!found) return kUncoveredBridgeZone;
  const BridgeEndpointRecord& record = records[*found];
  const auto end_zone = [&](std::pair<std::uint16_t, std::uint16_t> end) {
    return native_raw_zone(grid, static_cast<std::int16_t>(end.first), static_cast<std::int16_t>(end.second), zone);
  };
  // On an active bridge both ends are taken as joined, so the zone at endpoint_a speaks for the
  // whole span.
  if (record.active) return end_zone(record.endpoint_a);
  // Sets the axis of the walk: towards larger x when the endpoints differ in x, otherwise towards
  // larger y.
  const bool along_x = record.endpoint_a.first != record.endpoint_b.first;
  std::set<std::tuple<std::int32_t, std::int32_t, bool>> seen;
  FoundCell at = find_cell(query, x, y);
  while (at.structural) {
    // The walk has no other bound, so coming back to a found cell must end it. The key is the
    // found coordinate together with the dummy flag, not the coordinate asked for.
    if (!seen.emplace(at.x, at.y, at.dummy).second) {
      util::log::warn(kLogTarget, "unresolved cyclic native inactive bridge zone query");
      return std::nullopt;
    }
    // Steps on from the found cell's coordinate, wrapped to 16 bits, so 32767 is followed by
    // -32768.
    at = find_cell(query, wrap16(at.x + (along_x ? 1 : 0)), wrap16(at.y + (along_x ? 0 : 1)));
  }
  // Looks at the first cell past the structural pieces. A real cell with a high-bridge tile offset
  // and a land type other than 3 selects endpoint_b; anything else, the dummy included, selects
  // endpoint_a.
  const bool live_high = at.cell != nullptr && query.terrain().high_bridge_tile_offset(*at.cell).has_value() &&
                         at.cell->land_type != kRockLand;
  return end_zone(live_high ? record.endpoint_b : record.endpoint_a);
}

// Always reads the ground and passes the coordinates on without the 16-bit wrap of
// get_zone_id_native_in_query.
std::optional<std::uint32_t> get_zone_id_nonbridge_native(const ZoneGrid& grid, std::int32_t x, std::int32_t y) {
  return native_raw_zone(grid, x, y, MovementZone::Normal);
}

std::optional<bool> can_reach_native(const ZoneGrid& grid, const NativeCellQuery& query, const ZoneQueryCell& from,
                                     const ZoneQueryCell& to, MovementZone zone, bool from_layer, bool to_layer,
                                     bool target_exempt, const std::optional<PlayfieldBounds>& bounds,
                                     std::pair<std::int32_t, std::int32_t> map_size) {
  // Answered before any lookup, since this zone is treated as unrestricted.
  if (zone == MovementZone::Invalid) return true;
  const auto [fx, fy] = from.coord(query);
  const bool from_in_playfield = in_playfield(query, bounds, fx, fy);
  const auto in_diamond = [&](std::int16_t x, std::int16_t y) {
    return map::playfield::size_diamond_contains(map_size.first, map_size.second, {x, y});
  };
  // A source inside the size diamond but outside the playfield may go anywhere, whatever the zones
  // say.
  if (in_diamond(fx, fy) && !from_in_playfield) return true;
  const auto [tx, ty] = to.coord(query);
  // The counterpart for the target, granted only on request and only to a source that is itself in
  // the playfield.
  if (target_exempt && from_in_playfield && in_diamond(tx, ty) && !in_playfield(query, bounds, tx, ty)) return true;
  const auto to_zone = get_zone_id_native_in_query(grid, tx, ty, zone, to_layer, query);
  // An unresolved end gives no answer; returning false would claim that the cells are known to be
  // separate.
  if (!to_zone) return std::nullopt;
  const auto from_zone = get_zone_id_native_in_query(grid, fx, fy, zone, from_layer, query);
  if (!from_zone) return std::nullopt;
  return *from_zone == *to_zone;
}

std::optional<std::uint32_t> hierarchy_zone_at_native(const ZoneGrid& grid, std::size_t level, std::uint16_t x,
                                                      std::uint16_t y) {
  if (level >= zone_hierarchy::kLevelCount) return std::nullopt;
  const auto& graph = grid.hierarchy().level(level);
  if (grid.native_map_size()) {
    // With a native map size the graph does its own lookup on signed coordinates, so the bounds
    // test below applies only without one.
    return graph.native_zone_at(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), grid.native_map_size());
  }
  // Outside the graph is zone 0, while a level that does not exist gives no result at all.
  if (x >= graph.width || y >= graph.height) return 0;
  const std::size_t index = std::size_t{y} * graph.width + x;
  // Row-major: (3, 2) with width 50 is entry 103. A table shorter than the graph's dimensions
  // reads as 0.
  return index < graph.cell_zone_ids.size() ? graph.cell_zone_ids[index] : 0;
}

}  // namespace sim::pathfinding::zone_map

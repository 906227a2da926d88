/*
 * Turns the tile at a bridge's first endpoint into a direction across the bridge, then widens the
 * endpoint pair to three parallel cell pairs. A repair links the hierarchy zones of those pairs in
 * both directions on each level, and a removal takes the same links out again. Both reach the
 * levels through levels_mut, which empties the precheck memo, and neither touches the stored
 * record list or the redirects, which retain_bridge_records replaces. The const lookup walks from
 * a bridge cell to both ends and picks an exit cell lying in a wanted zone.
 */
#include "sim/pathfinding/zone_grid_bridges.h"

#include <array>
#include <set>
#include <tuple>

#include <fmt/format.h>

#include "map/bridge_facts.h"
#include "sim/pathfinding/native_zone.h"
#include "sim/pathfinding/zone_grid.h"
#include "sim/pathfinding/zone_hierarchy_build.h"

namespace sim::pathfinding::bridge_repair_zones {

namespace {
// Indexed by tile offset; the values are directions in the sense of kDelta below, so 0 steps by
// (0, -1) and 2 by (1, 0). 255 does not mean absent: its low three bits are 7, a step of (-1, -1).
constexpr std::array<std::uint8_t, 16> kSideDirection = {0, 0, 255, 2, 2, 255, 0, 0, 0, 0, 0, 2, 2, 2, 2, 2};
}

std::optional<std::uint8_t> side_direction(const map::resolved_terrain::grid::ResolvedTerrainGrid& terrain,
                                           std::int16_t x, std::int16_t y) {
  const auto index = terrain.native_fixed_cell_index(x, y);
  if (!index) return std::nullopt;
  const auto offset = terrain.high_bridge_tile_offset(terrain.cells[*index]);
  // An offset past the table gives none, which activate_repaired_bridge refuses but
  // remove_bridge_zone_edges accepts.
  if (!offset || *offset >= kSideDirection.size()) return std::nullopt;
  return kSideDirection[*offset];
}

}  // namespace sim::pathfinding::bridge_repair_zones

namespace sim::pathfinding::zone_map {

namespace {

using Coord = std::pair<std::int16_t, std::int16_t>;
using Cell = std::pair<std::uint16_t, std::uint16_t>;

// Opposite directions lie four apart, so direction ^ 4 turns a step round: 2 is (1, 0) and 6 is
// (-1, 0). bridge_pairs and the exit walk depend on this order.
constexpr std::array<std::array<std::int32_t, 2>, 8> kDelta = {
    {{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}}};
constexpr std::uint32_t kStructural = map::bridge_facts::kStructuralBridgeFlag;
constexpr std::uint32_t kAlongX = 0x800;
constexpr std::uint32_t kRockLand = 3;
constexpr std::string_view kNeedsNativeNode = "583820 requires the native hierarchy node";

// Narrowing through unsigned types makes a step past the range wrap: 32767 + 1 becomes -32768.
constexpr std::int16_t wrap16(std::int32_t v) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(v)));
}

Coord step(Coord at, std::uint32_t direction) {
  const auto& d = kDelta[direction & 7];
  return {wrap16(at.first + d[0]), wrap16(at.second + d[1])};
}

Coord coord_of(std::pair<std::uint16_t, std::uint16_t> p) {
  return {static_cast<std::int16_t>(p.first), static_cast<std::int16_t>(p.second)};
}

// The three cell pairs of a bridge with side direction s (none: the side
// pairs at (0, 0)).
std::array<std::pair<Coord, Coord>, 3> bridge_pairs(const BridgeEndpointRecord& record,
                                                    std::optional<std::uint8_t> side) {
  const Coord a = coord_of(record.endpoint_a);
  const Coord b = coord_of(record.endpoint_b);
  if (!side) return {std::pair{a, b}, std::pair{Coord{0, 0}, Coord{0, 0}}, std::pair{Coord{0, 0}, Coord{0, 0}}};
  const std::uint32_t s = *side & 7u;
  // With side 2 and A at (10, 5), the A cells are (10, 5), (11, 5) and (9, 5), each paired with B
  // shifted the same way.
  return {std::pair{a, b}, std::pair{step(a, s), step(b, s)}, std::pair{step(a, s ^ 4), step(b, s ^ 4)}};
}

// The cell the engine's lookup finds: its flags, coordinate and whether it is the dummy.
struct Found {
  const map::resolved_terrain::terrain_cell::ResolvedTerrainCell* cell = nullptr;
  std::uint32_t flags = 0;
  Coord at;
};

Found fetch(const ResolvedTerrainGrid& terrain, Coord at) {
  Found found;
  if (const auto index = terrain.native_fixed_cell_index(at.first, at.second)) {
    found.cell = &terrain.cells[*index];
    found.flags = found.cell->bridge_facts.raw_flags;
    found.at = {found.cell->rx, found.cell->ry};
    return found;
  }
  // The stamp must precede the snapshot, which supplies the coordinate a walk continues from. The
  // flags are those the dummy retains, so a cell off the map counts as structural whenever the
  // dummy does.
  terrain.stamp_dummy_cell_requested_coord(at.first, at.second);
  const auto snapshot = terrain.shared_cell_dummy.snapshot();
  found.flags = terrain.shared_cell_dummy.retained_bridge_flags();
  found.at = {wrap16(snapshot.x), wrap16(snapshot.y)};
  return found;
}

}  // namespace

void ZoneGrid::retain_bridge_records(const ResolvedTerrainGrid& terrain,
                                     std::span<const BridgeEndpointRecord> bridges) {
  forget_history_hash();
  // Must run before bridge_records_ is overwritten below. The same records in the same order keep
  // the deformation; a mere reordering resets it.
  if (!std::ranges::equal(bridges, bridge_records_)) connectivity_deformation_.reset();
  // Built from the passed list alone and not merged with the old redirect, so the caller hands
  // over the full set of bridges.
  const BridgeRedirect redirect = zone_build::build_bridge_redirect(&terrain, bridges, width_, height_);
  for (auto& [zone, map] : maps_) {
    if (rules::locomotor_type::can_use_bridges(zone)) map.bridge_redirect = redirect;
  }
  bridge_records_.assign(bridges.begin(), bridges.end());
}

// Links the bridge's zones on each level, then reports whether A's non-bridge zone still differs
// from the row 0 zone of B's base node. The edges are already in place when that answer is worked
// out, so a false result does not mean that nothing changed.
util::Result<bool> ZoneGrid::activate_repaired_bridge(const ResolvedTerrainGrid& terrain,
                                                      const BridgeEndpointRecord& record,
                                                      const std::optional<PlayfieldBounds>& bounds) {
  forget_history_hash();
  const Coord a = coord_of(record.endpoint_a);
  const auto side = bridge_repair_zones::side_direction(terrain, a.first, a.second);
  if (!side) return util::fail("repair bridge endpoint A is outside the proven high-tile domain");
  if (!native_map_size_) return util::fail("repair bridge has no native Map Size");
  // Taken only after the side and map size checks, so a call refused by them leaves the levels and
  // the memo as they were.
  auto& levels = hierarchy_.levels_mut();
  for (auto& level : levels) {
    const bool extended = map::cell_grid::CellGrid::for_extent(level.width, level.height).is_extended();
    // A standard grid stops at 32767 here, in line with bridge_cell_for_hierarchy_zone, which
    // reads zone ids there as signed 16-bit values.
    const auto represented = [&](std::uint32_t zone) -> util::Result<> {
      if ((!extended && zone >= 32768) || zone >= level.records.size()) {
        return util::fail("repair bridge hierarchy node {} is not represented", zone);
      }
      return {};
    };
    for (const auto& [from, to] : bridge_pairs(record, side)) {
      const auto source = level.native_zone_at(from.first, from.second, native_map_size_);
      if (!source) return util::fail("repair bridge source has no native hierarchy projection");
      const auto destination = level.native_zone_at(to.first, to.second, native_map_size_);
      if (!destination) {
        return util::fail("repair bridge destination has no native hierarchy projection");
      }
      if (auto ok = represented(*source); !ok) return std::unexpected(ok.error());
      // Duplicates are not filtered. If all three pairs fall into the same two zones, each zone
      // gains three equal edges, and remove_bridge_zone_edges later takes out one per pair.
      if (*source < level.edges.size()) level.edges[*source].push_back({*destination, 0});
      if (auto ok = represented(*destination); !ok) return std::unexpected(ok.error());
      if (*destination < level.edges.size()) level.edges[*destination].push_back({*source, 0});
    }
  }
  const bool in_playfield = zone_build::hierarchy::cell_in_playfield(bounds, terrain, a.first, a.second);
  if (!in_playfield &&
      map::playfield::size_diamond_contains(native_map_size_->first, native_map_size_->second, {a.first, a.second})) {
    return false;
  }
  const util::Error destination_missing("repair bridge destination row0 is not represented");
  const std::size_t cells = std::size_t{width_} * height_;
  NativeSourceSize size = base_topology_.native_bridge_source_size;
  // Without a native size only a square grid gets a substitute: 64 x 64 yields {64, 0}, while 64 x
  // 48 ends in the error below.
  if (!size && width_ == height_) size = std::pair<std::int32_t, std::int32_t>{width_, 0};
  if (base_topology_.zone_ids.size() != cells || base_topology_.movement_classes.size() != cells || !size) {
    return std::unexpected(destination_missing);
  }
  const Coord b = coord_of(record.endpoint_b);
  const auto node = zone_build::bridge_endpoint_base_zone(base_topology_.zone_ids, width_, size, b.first, b.second);
  const auto& normal = base_topology_.raw_zone_ids_by_row[0];
  if (!node || *node >= normal.size()) return std::unexpected(destination_missing);
  const auto source = get_zone_id_nonbridge_native(*this, a.first, a.second);
  if (!source) return util::fail("repair bridge source row0 is not represented");
  return *source != normal[*node];
}

// Mirrors the linking in activate_repaired_bridge but reports no errors: a pair with an
// unprojected end is skipped, and a link that is not found is ignored.
void ZoneGrid::remove_bridge_zone_edges(const ResolvedTerrainGrid& terrain, const BridgeEndpointRecord& record) {
  forget_history_hash();
  const Coord a = coord_of(record.endpoint_a);
  const auto side = bridge_repair_zones::side_direction(terrain, a.first, a.second);
  auto& levels = hierarchy_.levels_mut();
  const auto remove_first = [](std::vector<zone_hierarchy::ZoneEdgeRecord>& list, std::uint32_t zone) {
    // Erases a single match, so an equal edge that came from another contact survives. The order
    // of the remaining edges is kept, and it matters because fold_history_hash folds them in list
    // order.
    const auto found = std::ranges::find_if(list, [zone](const auto& e) { return e.neighbor == zone; });
    if (found != list.end()) list.erase(found);
  };
  for (auto& level : levels) {
    for (const auto& [from, to] : bridge_pairs(record, side)) {
      const auto source = level.native_zone_at(from.first, from.second, native_map_size_);
      const auto destination = level.native_zone_at(to.first, to.second, native_map_size_);
      if (!source || !destination) continue;
      if (*source < level.edges.size()) remove_first(level.edges[*source], *destination);
      if (*destination < level.edges.size()) remove_first(level.edges[*destination], *source);
    }
  }
}

// Returns the start cell itself when it is not structural. Otherwise two walkers leave it in
// opposite directions until both stand on non-structural cells, and the exits and their side
// neighbours are tested against the zone.
util::Result<Cell> ZoneGrid::bridge_cell_for_hierarchy_zone(const ResolvedTerrainGrid& terrain, std::int16_t x,
                                                            std::int16_t y, std::size_t level, std::uint32_t zone,
                                                            const std::optional<PlayfieldBounds>& bounds) const {
  const Found start = fetch(terrain, {x, y});
  const auto cell_of = [](Coord c) {
    return Cell{static_cast<std::uint16_t>(c.first), static_cast<std::uint16_t>(c.second)};
  };
  if ((start.flags & kStructural) == 0) return cell_of(start.at);
  const std::uint32_t axis = (start.flags & kAlongX) != 0 ? 2 : 4;
  std::array<Found, 2> walkers = {start, start};
  const std::array<std::uint32_t, 2> directions = {axis, axis ^ 4};
  std::array<Coord, 2> exits = {Coord{0, 0}, Coord{0, 0}};
  // Coordinates wrap and the dummy may be structural, so a walk need not end by itself. Meeting
  // the same pair of walker states twice proves a cycle.
  std::set<std::tuple<Coord, bool, Coord, bool>> seen;
  const auto structural = [](const Found& f) { return (f.flags & kStructural) != 0; };
  while (structural(walkers[0]) || structural(walkers[1])) {
    if (!seen.emplace(walkers[0].at, walkers[0].cell == nullptr, walkers[1].at, walkers[1].cell == nullptr).second) {
      return util::fail("cyclic583820 bridge exit walk");
    }
    for (std::size_t w = 0; w < 2; ++w) {
      if (!structural(walkers[w])) continue;
      walkers[w] = fetch(terrain, step(walkers[w].at, directions[w]));
      const Found& here = walkers[w];
      // The null test guards the dereferences after it. A walker that stops on the dummy, on a
      // cell without a high bridge tile or on kRockLand leaves its exit at (0, 0).
      if (!structural(here) && here.cell != nullptr && terrain.high_bridge_tile_offset(*here.cell) &&
          here.cell->land_type != kRockLand) {
        exits[w] = here.at;
      }
    }
  }
  // Both are the directions across the axis: axis 2 gives 4 and 0, axis 4 gives 6 and 2. With axis
  // 2 and exits (13, 5) and (8, 5), the candidates run (13, 5), (13, 6), (13, 4), (8, 5), (8, 6),
  // (8, 4).
  const std::uint32_t p1 = (axis + 2) & 7;
  const std::uint32_t p2 = (axis + 6) & 6;
  const std::array<Coord, 6> candidates = {exits[0], step(exits[0], p1), step(exits[0], p2),
                                           exits[1], step(exits[1], p1), step(exits[1], p2)};
  const bool extended = map::cell_grid::CellGrid::for_extent(width_, height_).is_extended();
  const auto zone_of = [&](Coord c) -> util::Result<std::uint32_t> {
    const auto found = hierarchy_.level(level).zone_at(c.first, c.second, native_map_size_);
    if (!found) return util::fail("{}", kNeedsNativeNode);
    return *found;
  };
  // A standard grid compares the zone's low 16 bits read as signed.
  const auto matches = [&](std::uint32_t found) {
    // A found id of 40000 reads as -25536, which no unsigned zone equals, so ids from 32768 up
    // never match on a standard grid.
    if (extended) return found == zone;
    return static_cast<std::int64_t>(zone) ==
           static_cast<std::int64_t>(static_cast<std::int16_t>(static_cast<std::uint16_t>(found)));
  };
  // There is no graph above level 2 to ask. If the bounds exclude all candidates, the loop below
  // would have skipped each of them, so (0, 0) is the answer without a lookup.
  if (level > 2) {
    const bool any_inside = bounds && std::ranges::any_of(candidates, [&](Coord c) {
                              return zone_build::hierarchy::cell_in_playfield(bounds, terrain, c.first, c.second);
                            });
    if (!bounds || any_inside) return util::fail("{}", kNeedsNativeNode);
    return Cell{0, 0};
  }
  // The first match wins, so the order of the candidates decides between several cells of the
  // wanted zone.
  for (const Coord& c : candidates) {
    if (bounds && !zone_build::hierarchy::cell_in_playfield(bounds, terrain, c.first, c.second)) continue;
    const auto found = zone_of(c);
    if (!found) return std::unexpected(found.error());
    if (matches(*found)) return cell_of(c);
  }
  return Cell{0, 0};
}

}  // namespace sim::pathfinding::zone_map

/*
 * Turns a path request into either a free A* run, a refusal, or a series of corridor searches.
 * prepare_native_path_entry supplies the projected endpoints, the zone comparison and the
 * use_zones switch, and find_layered_path_zoned_marker_detailed branches on them. When a precheck
 * context is given, the zones of the projected cells feed the hierarchy precheck, whose route
 * becomes the corridor for A*. The precheck, the corridor search and the retry step share one
 * exclusion set and one progress record: a search that ends in NoPath leaves its last position in
 * the record, update_hierarchical_edges turns that into exclusions, and only then is the precheck
 * run again.
 */
#include "sim/pathfinding/path_entry.h"

#include <algorithm>
#include <array>
#include <set>
#include <tuple>

#include <fmt/format.h>

#include "map/bridge_facts.h"
#include "sim/pathfinding/passability.h"
#include "sim/pathfinding/zone_hierarchy_build.h"
#include "util/log.h"
#include "util/native_x87/sqrt_approx.h"

namespace sim::pathfinding::path_entry {

namespace {

using native_path_entry::Cell;
using Coord = std::pair<std::int16_t, std::int16_t>;

constexpr std::string_view kEntryTarget = "sim::pathfinding::path_entry::native_path_entry";
constexpr std::string_view kSearchTarget = "sim::pathfinding::path_entry";
constexpr std::uint32_t kDeckFlag = map::bridge_facts::kStructuralBridgeFlag;
constexpr std::uint32_t kEastWestFlag = 0x800;
constexpr std::uint32_t kRockLand = 3;
// The row index is the direction itself: the flood passes it on as step.direction, so reordering
// rows would pair a step with the wrong direction. Rows four apart are opposite, for example row 1
// (1, -1) and row 5 (-1, 1).
constexpr std::array<std::array<std::int32_t, 2>, 8> kDelta = {
    {{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}}};

// Goes through uint32 so that negative and oversized sums wrap modulo 65536: -1 becomes 65535, and
// wrap16(32768) becomes -32768.
constexpr std::uint16_t wrap_u16(std::int32_t v) { return static_cast<std::uint16_t>(static_cast<std::uint32_t>(v)); }
constexpr std::int16_t wrap16(std::int32_t v) { return static_cast<std::int16_t>(wrap_u16(v)); }

Cell cell_of(Coord c) { return {static_cast<std::uint16_t>(c.first), static_cast<std::uint16_t>(c.second)}; }

bool on_deck(const NativeCellQuery& query, NativeCellIdentity cell) { return (query.flags(cell) & kDeckFlag) != 0; }

std::int32_t length(std::int32_t dx, std::int32_t dy) {
  return util::native_x87::sqrt_approx_length(std::array<std::int32_t, 2>{dx, dy});
}

// Cells are stored unsigned but measured signed. 65535 reads as -1, so its distance from column 2
// is 3; without the cast the difference would be -65533.
std::int32_t signed_x(std::pair<std::uint16_t, std::uint16_t> p) { return static_cast<std::int16_t>(p.first); }
std::int32_t signed_y(std::pair<std::uint16_t, std::uint16_t> p) { return static_cast<std::int16_t>(p.second); }

// The first High record covering (x, y) with the tolerance.
const BridgeEndpointRecord* covering(std::span<const BridgeEndpointRecord> bridges, std::int16_t x, std::int16_t y,
                                     std::uint16_t tolerance) {
  // Span order decides when several records cover the same cell. The returned pointer refers into
  // the span's storage, so it is usable only while that storage stays unchanged.
  for (const BridgeEndpointRecord& record : bridges) {
    if (bridge_records::covers(record, x, y, tolerance)) return &record;
  }
  return nullptr;
}

bool in_playfield(const NativeCellQuery& query, const std::optional<PlayfieldBounds>& bounds, Cell cell) {
  return zone_build::hierarchy::cell_in_playfield(bounds, query.terrain(), static_cast<std::int16_t>(cell.first),
                                                  static_cast<std::int16_t>(cell.second));
}

// The per-cell or native zone of the level at (x, y); none only under a
// native map context.
std::optional<std::uint32_t> level_zone(const ZoneGrid& grid, std::size_t level, std::int16_t x, std::int16_t y) {
  return grid.hierarchy().level(level).zone_at(x, y, grid.native_map_size());
}

void exclude(std::set<zone_hierarchy::ZoneEdgeKey>& set, std::uint32_t a, std::uint32_t b) {
  // Zone 0 and a pair of equal zones never form an exclusion, so callers need not filter them. A
  // repeated pair is harmless because the target is a set.
  if (a == 0 || b == 0 || a == b) return;
  set.insert(zone_hierarchy::zone_edge_key(a, b));
}

}  // namespace

namespace native_path_entry {

// A cell without a real index has no terrain record to read, so it answers false before the array
// is touched.
bool live_high_nonrock(const NativeCellQuery& query, NativeCellIdentity cell) {
  const auto index = cell.real_index();
  if (!index) return false;
  const auto& terrain_cell = query.terrain().cells[static_cast<std::size_t>(*index)];
  return query.terrain().high_bridge_tile_offset(terrain_cell).has_value() && terrain_cell.land_type != kRockLand;
}

// Walks off the deck along the record's own axis and lets the first cell beyond it decide:
// endpoint_b if that cell passes live_high_nonrock, otherwise endpoint_a. The walk goes one way
// only, and a cell that is not on a deck is judged where it stands, without a step.
std::optional<Cell> inactive_record_endpoint(const NativeCellQuery& query, const BridgeEndpointRecord& record,
                                             NativeCellIdentity cell) {
  // Endpoints that share a column mean a bridge running along y, walked in direction 4; otherwise
  // the walk takes direction 2.
  const std::uint64_t direction = record.endpoint_a.first == record.endpoint_b.first ? 4 : 2;
  std::set<std::tuple<std::int16_t, std::int16_t, bool>> seen;
  NativeCellIdentity at = cell;
  while (on_deck(query, at)) {
    const Coord c = query.coord(at);
    // Coming back to a place already seen means the deck flags never end along this line, and the
    // loop would not stop by itself. The dummy flag is part of the key so that a dummy and a real
    // cell with equal coordinates count as two places.
    if (!seen.emplace(c.first, c.second, at.is_dummy()).second) return std::nullopt;
    at = query.neighbor(at, direction);
  }
  return live_high_nonrock(query, at) ? record.endpoint_b : record.endpoint_a;
}

// Sends two walkers from the cell in opposite directions until both are off the deck, then picks
// between the exits they found by distance to the reference. A cell that is not on a deck is its
// own exit. A walker that leaves the deck onto a cell failing live_high_nonrock records no exit.
util::Result<Cell> closest_bridge_exit(const NativeCellQuery& query, NativeCellIdentity cell, Cell reference,
                                       const std::optional<PlayfieldBounds>& bounds) {
  if (!on_deck(query, cell)) return cell_of(query.coord(cell));
  const bool east_west = (query.flags(cell) & kEastWestFlag) != 0;
  const std::array<std::uint64_t, 2> directions = {east_west ? 2u : 4u, east_west ? 6u : 0u};
  std::array<NativeCellIdentity, 2> walkers = {cell, cell};
  std::array<Cell, 2> exits = {Cell{0, 0}, Cell{0, 0}};
  using Position = std::tuple<std::int16_t, std::int16_t, bool>;
  // One walker may already stand still while the other moves on, so a single position can repeat
  // legitimately. Only a repeat of the pair proves that neither makes progress.
  std::set<std::pair<Position, Position>> seen;
  const auto position = [&](NativeCellIdentity w) {
    const Coord c = query.coord(w);
    return Position{c.first, c.second, w.is_dummy()};
  };
  while (on_deck(query, walkers[0]) || on_deck(query, walkers[1])) {
    if (!seen.emplace(position(walkers[0]), position(walkers[1])).second) {
      return util::fail("cyclic5835D0 walk");
    }
    for (std::size_t w = 0; w < 2; ++w) {
      // A walker that has left the deck stays put; moving it on could carry it onto another deck
      // and overwrite its exit.
      if (!on_deck(query, walkers[w])) continue;
      walkers[w] = query.neighbor(walkers[w], directions[w]);
      if (!on_deck(query, walkers[w]) && live_high_nonrock(query, walkers[w])) {
        exits[w] = cell_of(query.coord(walkers[w]));
      }
    }
  }
  // With bounds, an exit outside the playfield is dropped. If the second one is dropped the first
  // is returned as it is, so the answer can be (0, 0) when neither is usable.
  if (bounds) {
    if (!in_playfield(query, bounds, exits[0])) exits[0] = {0, 0};
    if (!in_playfield(query, bounds, exits[1])) return exits[0];
  }
  if (exits[0] == Cell{0, 0}) return exits[1];
  const auto distance = [&](Cell exit) {
    return length(std::int32_t{exit.first} - reference.first, std::int32_t{exit.second} - reference.second);
  };
  // The strict comparison gives a tie to exits[0]. With reference (10, 10) and exits (14, 10) and
  // (5, 10), the offsets are 4 and 5 cells, so exits[0] is returned.
  return distance(exits[1]) < distance(exits[0]) ? exits[1] : exits[0];
}

// Maps a deck cell to the matching cell at one end of its bridge, keeping the sideways offset from
// endpoint_a. A cell off the deck, or a request not on the bridge level, keeps its own
// coordinates. An active record picks the end by distance, an inactive one by walking the deck,
// and without a record the exit search decides.
util::Result<Cell> live_hierarchy_projection(const NativeCellQuery& query,
                                             std::span<const BridgeEndpointRecord> bridges, NativeCellIdentity cell,
                                             bool on_bridge, const std::optional<PlayfieldBounds>& bounds) {
  const Coord c = query.coord(cell);
  if (!on_bridge || !on_deck(query, cell)) return cell_of(c);
  const BridgeEndpointRecord* record = covering(bridges, c.first, c.second, 2);
  if (record == nullptr) {
    auto exit = closest_bridge_exit(query, cell, cell_of(c), bounds);
    if (!exit) return exit;
    // Here a missing exit is an error, whereas resolve_bridge_endpoint falls back to the cell's
    // own coordinates.
    if (*exit == Cell{0, 0}) return util::fail("583180 record[-1] after sentinel fallback");
    return exit;
  }
  const std::int32_t x = c.first;
  const std::int32_t y = c.second;
  const auto& a = record->endpoint_a;
  const auto& b = record->endpoint_b;
  const bool east_west = (query.flags(cell) & kEastWestFlag) != 0;
  // One of h and l is always zero; the other is the cell's offset across the bridge. Subtracting
  // it below compares the ends along the bridge only, and adding it to the chosen end keeps the
  // lane. For an east-west bridge from (10, 20) to (18, 20) and cell (12, 21), l is 1, the
  // distances are 2 and 6, and the result is (10, 21).
  const std::int32_t h = east_west ? 0 : x - signed_x(a);
  const std::int32_t l = east_west ? y - signed_y(a) : 0;
  std::pair<std::uint16_t, std::uint16_t> end;
  if (record->active) {
    // Strictly less, so a cell exactly midway goes to endpoint_b.
    const bool nearer_a =
        length(x - signed_x(a) - h, y - signed_y(a) - l) < length(x - signed_x(b) - h, y - signed_y(b) - l);
    end = nearer_a ? a : b;
  } else {
    const auto walked = inactive_record_endpoint(query, *record, cell);
    if (!walked) return util::fail("cyclic583180 inactive walk");
    end = *walked;
  }
  return Cell{wrap_u16(signed_x(end) + h), wrap_u16(signed_y(end) + l)};
}

// Unlike the projection, this measures from a separate reference cell, accepts a record only
// within tolerance 1 instead of 2, and returns the bare endpoint without a sideways offset. An
// equal distance again goes to endpoint_b.
util::Result<Cell> resolve_bridge_endpoint(const NativeCellQuery& query, std::span<const BridgeEndpointRecord> bridges,
                                           const ZoneQueryCell& cell, Cell reference,
                                           const std::optional<PlayfieldBounds>& bounds) {
  const Coord c = cell.coord(query);
  const BridgeEndpointRecord* record = covering(bridges, c.first, c.second, 1);
  // Only the walking branches need a native identity, so the lookup by coordinates is left until
  // one of them runs, and is skipped when the query cell already holds an identity.
  const auto identity = [&] {
    if (const auto* id = std::get_if<NativeCellIdentity>(&cell.cell)) return *id;
    return query.lookup(c.first, c.second);
  };
  if (record != nullptr && record->active) {
    const auto& a = record->endpoint_a;
    const auto& b = record->endpoint_b;
    const std::int32_t rx = static_cast<std::int16_t>(reference.first);
    const std::int32_t ry = static_cast<std::int16_t>(reference.second);
    return length(rx - signed_x(a), ry - signed_y(a)) < length(rx - signed_x(b), ry - signed_y(b)) ? a : b;
  }
  if (record != nullptr) {
    const auto walked = inactive_record_endpoint(query, *record, identity());
    if (!walked) return util::fail("cyclic5833F0 inactive walk");
    return *walked;
  }
  auto exit = closest_bridge_exit(query, identity(), reference, bounds);
  if (!exit) return exit;
  return *exit == Cell{0, 0} ? cell_of(c) : *exit;
}

// The caller states whether the start is on a bridge, but the goal's bridge state is read from the
// terrain flag. Zones are compared on the requested cells, while the playfield test uses the
// projected ones, so the projection has to come before use_zones is set.
NativePathEntry prepare_native_path_entry(const ZoneGrid* grid, const ResolvedTerrainGrid* terrain, MovementZone zone,
                                          std::int16_t start_x, std::int16_t start_y, bool start_on_bridge,
                                          std::int16_t goal_x, std::int16_t goal_y, bool check_playfield,
                                          const std::optional<PlayfieldBounds>& bounds) {
  NativePathEntry entry;
  entry.start = cell_of({start_x, start_y});
  entry.goal = cell_of({goal_x, goal_y});
  if (terrain == nullptr) {
    entry.use_zones = check_playfield && !bounds;
    return entry;
  }
  const auto query = NativeCellQuery::canonical(*terrain);
  const NativeCellIdentity start = query.lookup(start_x, start_y);
  const NativeCellIdentity goal = query.lookup(goal_x, goal_y);
  entry.goal_on_bridge = on_deck(query, goal);
  if (grid != nullptr) {
    const auto start_zone =
        zone_map::get_zone_id_native_in_query(*grid, start_x, start_y, zone, start_on_bridge, query);
    const auto goal_zone =
        zone_map::get_zone_id_native_in_query(*grid, goal_x, goal_y, zone, entry.goal_on_bridge, query);
    // If either zone cannot be determined, same_zone keeps its default 2 and the caller compares
    // the zones through its own map.
    if (start_zone && goal_zone) entry.same_zone = *start_zone == *goal_zone ? 1 : 0;
  }
  const std::span<const BridgeEndpointRecord> bridges =
      grid != nullptr ? std::span<const BridgeEndpointRecord>(grid->bridge_records())
                      : std::span<const BridgeEndpointRecord>{};
  // A failed projection does not fail the request: it is logged and the endpoint keeps its
  // unprojected coordinates.
  const auto project = [&](NativeCellIdentity cell, bool on_bridge) {
    auto projected = live_hierarchy_projection(query, bridges, cell, on_bridge, bounds);
    if (projected) return *projected;
    util::log::warn(kEntryTarget, "unresolved native path entry projection: {}", projected.error());
    return cell_of(query.coord(cell));
  };
  entry.start = project(start, start_on_bridge);
  entry.goal = project(goal, entry.goal_on_bridge);
  if (!check_playfield) {
    entry.use_zones = false;
  } else if (!bounds) {
    entry.use_zones = true;
  } else {
    entry.use_zones = in_playfield(query, bounds, entry.start) && in_playfield(query, bounds, entry.goal);
  }
  return entry;
}

}  // namespace native_path_entry

namespace precheck_retry {

// Depth-first flood from the stuck cell through its zone at one level. It records which block
// positions were reached and which other nonzero zones were met at the rim; those zones are noted
// but not entered. The context's grid, terrain and entry are dereferenced unchecked and must be
// set.
std::expected<FloodResult, PathSearchFailure> flood_fill_reachable_zones(const RetryContext& context, std::size_t level,
                                                                         std::int16_t x, std::int16_t y) {
  const std::int32_t side = zone_hierarchy::block_side(level);
  // The second modulo keeps negative coordinates in range: with a side of 8, -3 gives -3, then 5.
  // Cells a whole side apart share a slot.
  const auto block_position = [side](std::int32_t cx, std::int32_t cy) {
    const std::int32_t px = ((cx % side) + side) % side;
    const std::int32_t py = ((cy % side) + side) % side;
    return static_cast<std::size_t>(px + side * py);
  };
  const ZoneGrid& grid = *context.grid;
  const auto zone_at = [&](std::int16_t cx, std::int16_t cy) -> std::expected<std::uint32_t, PathSearchFailure> {
    const auto zone = level_zone(grid, level, cx, cy);
    if (!zone) return std::unexpected(PathSearchFailure::of(PathSearchFailure::Kind::NoHierarchyZone));
    return *zone;
  };
  FloodResult result;
  const auto stuck_zone = zone_at(x, y);
  if (!stuck_zone) return std::unexpected(stuck_zone.error());
  result.zone = *stuck_zone;
  result.visited.assign(static_cast<std::size_t>(side * side), false);
  result.visited[block_position(x, y)] = true;

  const auto query = NativeCellQuery::canonical(*context.terrain);
  std::vector<NativeCellIdentity> stack = {query.lookup(x, y)};
  while (!stack.empty()) {
    const NativeCellIdentity cell = stack.back();
    stack.pop_back();
    const Coord at = query.coord(cell);
    for (std::uint8_t d = 0; d < 8; ++d) {
      const std::int16_t nx = wrap16(at.first + kDelta[d][0]);
      const std::int16_t ny = wrap16(at.second + kDelta[d][1]);
      const NativeCellIdentity neighbour = query.lookup(nx, ny);
      const auto zone = zone_at(nx, ny);
      if (!zone) return std::unexpected(zone.error());
      std::uint8_t movement_class = 0;
      // A neighbour without a real index takes movement class 0 and the dummy cell's level, so it
      // can still be classified.
      std::int32_t height = query.dummy().snapshot().level;
      if (const auto index = neighbour.real_index()) {
        const auto& terrain_cell = context.terrain->cells[static_cast<std::size_t>(*index)];
        movement_class = terrain_cell.zone_type;
        height = terrain_cell.level;
      }
      core::SearchStep step;
      step.x = static_cast<std::uint16_t>(nx);
      step.y = static_cast<std::uint16_t>(ny);
      step.direction = d;
      step.height = height;
      const auto code = context.entry->classify(step);
      if (!code) return std::unexpected(code.error());
      // A neighbour counts if classify returns 0, or if its zone type is impassable for this
      // movement zone anyway. One with a passable type but a nonzero code is skipped: it is
      // neither flooded nor reported as touched.
      const bool counts = *code == 0 || !passability::is_passable_for_zone(movement_class, context.movement_zone);
      if (!counts) continue;
      if (*zone == result.zone) {
        const std::size_t position = block_position(nx, ny);
        // Marking a slot before pushing lets each slot enter the stack at most once after the
        // start, which bounds the flood to side * side cells.
        if (!result.visited[position]) {
          result.visited[position] = true;
          stack.push_back(neighbour);
        }
      } else if (*zone != 0 && std::ranges::find(result.touched_zones, *zone) == result.touched_zones.end()) {
        result.touched_zones.push_back(*zone);
      }
    }
  }
  return result;
}

// Floods each level from the stuck cell and chooses between two kinds of cut: a split zone loses
// an edge of the current route, otherwise the zone loses its edges to the touched zones.
// Exclusions are only added, so those of earlier rounds stay in force, and an error at one level
// leaves the additions of the levels before it.
std::expected<bool, PathSearchFailure> update_hierarchical_edges(const RetryContext& context,
                                                                 const zone_hierarchy::ZonePrecheckResult& result,
                                                                 std::int16_t x, std::int16_t y,
                                                                 zone_hierarchy::ZonePrecheckExclusions& exclusions) {
  bool worthwhile = true;
  const ZoneGrid& grid = *context.grid;
  for (std::size_t level = 0; level < zone_hierarchy::kLevelCount; ++level) {
    const std::int32_t side = zone_hierarchy::block_side(level);
    auto flood = flood_fill_reachable_zones(context, level, x, y);
    if (!flood) return std::unexpected(flood.error());
    const std::uint32_t z = flood->zone;
    auto& set = exclusions.levels[level];
    const auto& graph = grid.hierarchy().level(level);
    const auto neighbours_of = [&](std::uint32_t zone) -> const std::vector<zone_hierarchy::ZoneEdgeRecord>& {
      // Static, because the lambda returns a reference that must outlive the call. A zone number
      // beyond the edge table thus reads as having no neighbours.
      static const std::vector<zone_hierarchy::ZoneEdgeRecord> kNone;
      return zone < graph.edges.size() ? graph.edges[zone] : kNone;
    };
    const auto adjacent = [&](std::uint32_t a, std::uint32_t b) {
      return std::ranges::any_of(neighbours_of(a), [b](const auto& e) { return e.neighbor == b; });
    };

    // The split test cell: the stuck cell moved by its own block position.
    const std::int32_t px = ((x % side) + side) % side;
    const std::int32_t py = ((y % side) + side) % side;
    const std::int16_t tx = wrap16(x + px);
    const std::int16_t ty = wrap16(y + py);
    bool split = false;
    // A test cell outside the playfield leaves split false, so the level takes the touched-zone
    // cut below.
    if (!context.bounds || zone_build::hierarchy::cell_in_playfield(context.bounds, *context.terrain, tx, ty)) {
      const auto test_zone = level_zone(grid, level, tx, ty);
      if (!test_zone) return std::unexpected(PathSearchFailure::of(PathSearchFailure::Kind::NoHierarchyZone));
      const bool unvisited = std::ranges::find(flood->visited, false) != flood->visited.end();
      split = unvisited && *test_zone == z;
    }
    if (split) {
      const auto& route = result.level(level).zone_route;
      const auto found = std::ranges::find(route, z);
      if (route.size() <= 1 || found == route.end()) {
        // One such level makes the whole answer false, yet the remaining levels are still
        // processed and may add exclusions.
        worthwhile = false;
        continue;
      }
      const auto index = static_cast<std::size_t>(found - route.begin());
      // Picks the route edge leaving z, or the one entering it when z is last. For route 5, 9, 12,
      // both z = 9 and z = 12 give the edge 9 to 12. The route has at least two zones here, so
      // index - 1 is valid in the last case.
      const std::uint32_t p = index + 1 < route.size() ? z : route[index - 1];
      const std::uint32_t q = index + 1 < route.size() ? route[index + 1] : z;
      exclude(set, p, q);
      // Zones adjacent to both p and q would offer a two-step detour around the cut edge, so the
      // edges from p to them are excluded as well.
      for (const auto& edge : neighbours_of(q)) {
        if (edge.neighbor != p && adjacent(p, edge.neighbor)) exclude(set, p, edge.neighbor);
      }
      continue;
    }
    const auto& edges = neighbours_of(z);
    for (auto edge = edges.rbegin(); edge != edges.rend(); ++edge) {
      // Only neighbours that the flood touched lose their edge; the zone's other edges stay open
      // for the next precheck.
      if (std::ranges::find(flood->touched_zones, edge->neighbor) != flood->touched_zones.end()) {
        exclude(set, z, edge->neighbor);
      }
    }
  }
  return worthwhile;
}

}  // namespace precheck_retry

std::expected<std::vector<core::LayeredPathStep>, PathSearchFailure> find_layered_path_zoned_marker_detailed(
    const core::PathGrid& path_grid, std::int16_t start_x, std::int16_t start_y, std::uint8_t start_layer,
    std::int16_t goal_x, std::int16_t goal_y, const ZoneGrid* grid, MovementZone movement_zone,
    std::uint8_t zone_override, const ResolvedTerrainGrid* terrain, const core::BridgeMarkerSearch* default_markers,
    const PrecheckContext* precheck, const core::SearchFootEntry& entry, std::uint8_t default_marker_mode,
    bool check_playfield, const std::optional<PlayfieldBounds>& bounds) {
  using Kind = PathSearchFailure::Kind;
  // Both special values fall back to the movement zone; any other value is itself a movement zone.
  // The result is used for the same-zone comparison, the precheck and the retry flood, while the
  // map and can_reach below are asked with movement_zone.
  const MovementZone effective = zone_override == kOverrideUseMovementZone || zone_override == kOverrideSkipZones
                                     ? movement_zone
                                     : static_cast<MovementZone>(static_cast<std::int8_t>(zone_override));
  const bool start_on_bridge = start_layer == 1;
  const auto native = native_path_entry::prepare_native_path_entry(
      grid, terrain, effective, start_x, start_y, start_on_bridge, goal_x, goal_y, check_playfield, bounds);

  // The uncorridored search, shared by the branches that need no zone route. It handles layers 0
  // and 1 only and answers NoPath for a higher one.
  const auto free_search = [&]() -> std::expected<std::vector<core::LayeredPathStep>, PathSearchFailure> {
    if (start_layer > 1) return std::unexpected(PathSearchFailure::of(Kind::NoPath));
    const core::SearchRoute route{&entry, default_markers, default_marker_mode, nullptr, terrain};
    return core::astar_search_along_route(path_grid, start_x, start_y, start_layer, goal_x, goal_y, route);
  };
  const zone_map::ZoneMap* map = grid != nullptr ? grid->map_for(movement_zone) : nullptr;
  // Past this line the grid is known to be non-null, which the code below relies on.
  if (zone_override == kOverrideSkipZones || map == nullptr || !native.use_zones) return free_search();

  const auto sx = static_cast<std::uint16_t>(start_x);
  const auto sy = static_cast<std::uint16_t>(start_y);
  const auto gx = static_cast<std::uint16_t>(goal_x);
  const auto gy = static_cast<std::uint16_t>(goal_y);
  // With same_zone at 2 the requested cells are compared in the movement zone's own map instead.
  const bool same = native.same_zone == 2
                        ? map->zone_at(sx, sy, start_on_bridge) == map->zone_at(gx, gy, native.goal_on_bridge)
                        : native.same_zone == 1;

  if (precheck == nullptr) {
    if (same || grid->can_reach(movement_zone, sx, sy, start_on_bridge, gx, gy, native.goal_on_bridge)) {
      return free_search();
    }
    if (terrain != nullptr) {
      // Every tube fact counts as active: the record carries no such flag.
      for (const auto& tube : terrain->tube_facts) {
        // A tube with no path or with exit (0, 0) leads nowhere and cannot join two zones.
        if (tube.path_len() == 0 || tube.exit == std::pair<std::uint16_t, std::uint16_t>{0, 0}) continue;
        const bool enters =
            tube.entry == std::pair{sx, sy} ||
            grid->can_reach(movement_zone, sx, sy, start_on_bridge, tube.entry.first, tube.entry.second, false);
        const bool leaves = tube.exit == std::pair{gx, gy} ||
                            grid->can_reach(movement_zone, tube.exit.first, tube.exit.second, false, gx, gy, false);
        // The start must be at or reach the entry, and the goal must be at or be reachable from
        // the exit of the same tube. Chains of several tubes are not tried.
        if (enters && leaves) return free_search();
      }
    }
    util::log::trace(kSearchTarget, "zone_search: unreachable {} ({}, {} layer={} -> {}, {}), skipping A*",
                     rules::locomotor_type::name(movement_zone), start_x, start_y, start_layer, goal_x, goal_y);
    return std::unexpected(PathSearchFailure::of(Kind::Unreachable));
  }
  if (!same) {
    // The error kind tells whether the zones were compared natively: EntryZonesDiffer if so,
    // Unreachable if only the map comparison was possible.
    return std::unexpected(PathSearchFailure::of(native.same_zone == 2 ? Kind::Unreachable : Kind::EntryZonesDiffer));
  }

  // The hierarchical search.
  const auto& level0 = grid->hierarchy().level(0);
  // Zones are read at the projected cells, so an endpoint on a bridge is looked up at the bridge's
  // end, while the A* calls below still get the requested coordinates.
  std::optional<std::uint32_t> start_zone;
  if (grid->native_map_size()) {
    start_zone = level0.native_zone_at(static_cast<std::int16_t>(native.start.first),
                                       static_cast<std::int16_t>(native.start.second), grid->native_map_size());
  } else {
    start_zone = level_zone(*grid, 0, static_cast<std::int16_t>(native.start.first),
                            static_cast<std::int16_t>(native.start.second));
  }
  const auto goal_zone = zone_map::hierarchy_zone_at_native(*grid, 0, native.goal.first, native.goal.second);
  if (!start_zone || !goal_zone) return std::unexpected(PathSearchFailure::of(Kind::NoHierarchyZone));

  // Declared outside the lambda because run_precheck passes its address on every round. The
  // coefficient is fetched once and captured by value; the host is captured as a pointer and must
  // live through the request.
  std::optional<zone_hierarchy::ThreatInput> threat;
  if (precheck->threat != nullptr) {
    const auto coefficient = precheck->threat->finishing_threat_coefficient();
    if (!coefficient) return std::unexpected(coefficient.error());
    const ZonedSearchThreat* host = precheck->threat;
    const util::native_x87::NativeF64Bits weight = *coefficient;
    threat = zone_hierarchy::ThreatInput{
        [host, weight](std::int32_t index) { return host->hierarchy_house_threat(index, weight); }, weight};
  }
  zone_hierarchy::ZonePrecheckExclusions exclusions;
  // Captures the exclusions by reference, so a later call sees what the retry step has added.
  const auto run_precheck = [&] {
    return zone_hierarchy::zone_precheck(grid->hierarchy(), *start_zone, *goal_zone, effective, exclusions,
                                         threat ? &*threat : nullptr, nullptr);
  };
  auto answer = run_precheck();
  if (!answer) return std::unexpected(PathSearchFailure::with_message(answer.error().message()));
  // No route on this first run still allows a free search. After exclusions have been added, the
  // same answer ends in NoPath instead.
  if (!*answer) return free_search();

  const core::CellZones cells = grid->hierarchy().cell_zones(0);
  const RetryContext context{bounds, grid, terrain, &entry, effective};
  for (std::size_t search = 1;; ++search) {
    // Starts again at the start cell each round so that no stuck position carries over. It must
    // outlive the search, which reaches it through the corridor's pointer.
    core::RouteProgress progress{0, sx, sy};
    auto corridor = zone_hierarchy::zone_corridor(cells, **answer);
    corridor.progress = &progress;
    auto found = core::find_layered_path_marker(path_grid, start_x, start_y, start_layer, goal_x, goal_y, &corridor,
                                                terrain, entry, default_markers, default_marker_mode);
    // Only NoPath leads to a retry; a found path and every other error go straight back to the
    // caller.
    if (found || found.error().kind != Kind::NoPath) return found;
    if (terrain == nullptr) {
      return std::unexpected(PathSearchFailure::with_message("the hierarchy retry floods map cells"));
    }
    const auto retry = precheck_retry::update_hierarchical_edges(
        context, **answer, static_cast<std::int16_t>(progress.x), static_cast<std::int16_t>(progress.y), exclusions);
    if (!retry) return std::unexpected(retry.error());
    // Checked after the update, so a flood error in the fifth round is reported instead of NoPath.
    // The limit also comes before the fallback below: five corridor searches allow at most four
    // new prechecks, and a fifth failure gets no uncorridored run.
    if (search == kCorridorSearches) return std::unexpected(PathSearchFailure::of(Kind::NoPath));
    if (!*retry) {
      // When no cut is worthwhile, a single search without a corridor gives the final answer,
      // whatever it is.
      return core::find_layered_path_marker(path_grid, start_x, start_y, start_layer, goal_x, goal_y, nullptr, terrain,
                                            entry, default_markers, default_marker_mode);
    }
    answer = run_precheck();
    if (!answer) return std::unexpected(PathSearchFailure::with_message(answer.error().message()));
    if (!*answer) return std::unexpected(PathSearchFailure::of(Kind::NoPath));
  }
}

}  // namespace sim::pathfinding::path_entry

/*
 * Answers passability questions by narrowing them to one cell at a time. A fixed table says which
 * movement classes each movement zone may enter, and two functions read it for one zone or for a
 * pair. The cell tests resolve coordinates to a CellRef, either a native map cell or the dummy,
 * and look into whichever grids the caller lent. The mover test gathers its facts first and then
 * judges them in a fixed order, so the first failed check decides the verdict. Building placement
 * and burrowing run their own chains of refusals, and nothing here changes a grid.
 */
#include "sim/pathfinding/passability.h"

#include "map/resolved_terrain/presentation_refresh.h"
#include "sim/pathfinding/native_zone.h"

namespace sim::pathfinding::passability {

namespace {
// Lies above the highest row index, 12, so it cannot be taken for a movement zone.
constexpr std::uint8_t kNone = 255;
}

// The last column holds 3 in each row, which is neither kPassable nor kImpassable. Class 7 is
// therefore refused to every zone, and when zones are combined it neither rejects a row nor adds
// to its score.
const std::array<std::array<std::uint8_t, 8>, 13> kZonePassability = {{
    {1, 2, 2, 2, 2, 2, 2, 3},  // Normal
    {1, 1, 2, 2, 2, 2, 2, 3},  // Crusher
    {1, 1, 1, 2, 2, 2, 2, 3},  // Destroyer
    {1, 1, 1, 1, 1, 1, 2, 3},  // AmphibiousDestroyer
    {1, 1, 2, 1, 1, 2, 2, 3},  // AmphibiousCrusher
    {1, 2, 2, 1, 1, 2, 2, 3},  // Amphibious
    {1, 1, 1, 2, 2, 2, 1, 3},  // Subterranean
    {1, 2, 2, 2, 2, 1, 2, 3},  // Infantry
    {1, 1, 1, 2, 2, 1, 2, 3},  // InfantryDestroyer
    {1, 1, 1, 1, 1, 1, 1, 3},  // Fly
    {2, 2, 2, 2, 1, 2, 2, 3},  // Water
    {2, 2, 2, 1, 1, 2, 2, 3},  // WaterBeach
    {1, 1, 1, 2, 2, 2, 2, 3},  // CrusherAll
}};

// Both indexes are checked before the table is read, since a zone may have no row.
bool is_passable_for_zone(std::uint8_t movement_class, MovementZone zone) {
  const auto row = rules::locomotor_type::matrix_row(zone);
  if (movement_class > 7 || !row || *row >= kZonePassability.size()) return false;
  return kZonePassability[*row][movement_class] == kPassable;
}

// Tries each row as the team's zone. Normal with Water gives 255: they share no passable class, so
// a row that opens any class opens one that is closed to one of the two. Destroyer with
// InfantryDestroyer share classes 0, 1 and 2, and row 2 wins with a score of 3.
std::uint8_t combine_team_movement_zones(MovementZone a, MovementZone b) {
  const auto row_a = rules::locomotor_type::matrix_row(a);
  const auto row_b = rules::locomotor_type::matrix_row(b);
  if (!row_a || !row_b || *row_a >= kZonePassability.size() || *row_b >= kZonePassability.size()) return kNone;
  const auto& pa = kZonePassability[*row_a];
  const auto& pb = kZonePassability[*row_b];
  std::uint8_t best = kNone;
  std::uint32_t best_score = 0;
  for (std::uint8_t c = 0; c < kZonePassability.size(); ++c) {
    const auto& pc = kZonePassability[c];
    bool rejected = false;
    std::uint32_t score = 0;
    for (std::size_t k = 0; k < 8; ++k) {
      // One such class is enough to drop the row, however well it scores elsewhere: the team must
      // not be sent where one member cannot go.
      if (pc[k] == kPassable && (pa[k] == kImpassable || pb[k] == kImpassable)) rejected = true;
      if (pc[k] == kPassable && pa[k] == kPassable && pb[k] == kPassable) ++score;
    }
    // Strictly greater, so a tie keeps the earlier row and a score of 0 never wins. Rows 2 and 12
    // are equal, so row 12 is never the answer; even row 12 combined with itself yields 2.
    if (!rejected && score > best_score) {
      best = c;
      best_score = score;
    }
  }
  // Row c is the movement zone of value c.
  return best;
}

}  // namespace sim::pathfinding::passability

namespace sim::pathfinding::passability {

namespace {

using ::map::resolved_terrain::terrain_cell::OverlayPassability;
using ::map::resolved_terrain::terrain_cell::ResolvedTerrainCell;
using ::map::resolved_terrain::terrain_cell::SpeedCostProfile;
using movement::locomotor::MovementLayer;
using occupancy::RawCell;

constexpr std::uint8_t kInfantryFilter = 0xE0;
constexpr std::uint8_t kMarksFilter = 0x5F;
// Bit 0x40 is kept by both filters, so an occupant reported through the occupancy grid still
// blocks when infantry and marks are ignored.
constexpr std::uint8_t kOccupiedByObject = 64;
constexpr std::uint32_t kStructuralBridge = 0x100;
constexpr std::uint32_t kBurrowBlockingFlags = 0x100 | 0x400;
constexpr std::uint16_t kAbsentLevel = 0xFFFF;
constexpr std::int32_t kDeckRiseLevels = 4;

// Empty for the dummy. Callers use that to skip the grids that are keyed by map coordinates.
std::optional<CellKey> map_key(const CellRef& cell) {
  const ResolvedTerrainCell* native = cell.native_cell();
  if (native == nullptr) return std::nullopt;
  return CellKey{native->rx, native->ry};
}

// Any number of occupants gives the same single bit, so this fallback tells that a layer is taken
// but not by what.
std::uint8_t object_mask(const OccupancyGrid& grid, CellKey key, MovementLayer layer) {
  return grid.count_on_layer(key.x, key.y, layer) > 0 ? kOccupiedByObject : 0;
}

// The dummy answers with its own overlay, with or without an overlay grid.
std::optional<std::int32_t> overlay_of_cell(const CellRef& cell, const OverlayGridHost* overlays) {
  if (const auto* dummy = cell.dummy_cell()) {
    const std::int32_t id = dummy->overlay_identity_state().first;
    return id >= 0 ? std::optional<std::int32_t>(id) : std::nullopt;
  }
  if (overlays == nullptr) return std::nullopt;
  // The dummy has returned above, so the cell is native here and the key is present.
  const CellKey key = *map_key(cell);
  return overlays->overlay_id(key.x, key.y);
}

// Only the two crusher zones depend on the wall's kind. Zones not named here, Fly and Subterranean
// among them, are stopped by any wall.
bool zone_passes_wall(MovementZone zone, bool crushable) {
  switch (zone) {
    case MovementZone::Destroyer:
    case MovementZone::AmphibiousDestroyer:
    case MovementZone::InfantryDestroyer:
    case MovementZone::CrusherAll:
      return true;
    case MovementZone::Crusher:
    case MovementZone::AmphibiousCrusher:
      return crushable;
    default:
      return false;
  }
}

CellRef resolve(const ResolvedTerrainGrid* terrain, const NativeCellQuery* query, std::int32_t x, std::int32_t y) {
  return occupancy::get_cellclass_in_query(terrain, x, y, query);
}

}  // namespace

bool is_passable(const CellPassability& verdict) {
  return std::holds_alternative<verdict::Flying>(verdict) || std::holds_alternative<verdict::Clear>(verdict);
}

// A Winged mover leaves before any lookup. For the others the zone, occupants, levels and costs
// are all read first, and the verdicts follow in the order zone, level, occupants, overlay, cost.
CellPassability check_cell_passability(const CellRef& cell, const CellPassQuery& query,
                                       const CellPassContext& context) {
  if (query.speed_type == SpeedType::Winged) return verdict::Flying{};
  const occupancy::CellFacts facts = cell.facts();
  const std::optional<CellKey> key = map_key(cell);

  const bool zone_test = query.zone_check != 0 && query.expected_zone != -1;
  // Stays -1 when the lookup is impossible or has no answer. The test only runs for an expected
  // zone other than -1, so an unanswered lookup always ends as a mismatch.
  std::int32_t zone = -1;
  if (zone_test && context.terrain != nullptr && context.zones != nullptr) {
    // Without a query of its own the test asks the grid's canonical one.
    const NativeCellQuery canonical = NativeCellQuery::canonical(*context.terrain);
    // May refer to the local canonical query, so it must not be used outside this block.
    const NativeCellQuery& lookup = context.query != nullptr ? *context.query : canonical;
    // Zone ids compare as their signed 32-bit reading.
    if (const auto found = zone_map::get_zone_id_native_in_query(*context.zones, facts.x, facts.y, query.movement_zone,
                                                                 query.bridge_aware, lookup)) {
      // kUncoveredBridgeZone reads as -1 here, which no tested expected zone equals.
      zone = static_cast<std::int32_t>(*found);
    }
  }

  std::uint8_t ground_mask = 0;
  std::uint8_t bridge_mask = 0;
  if (context.raw != nullptr) {
    // The raw grid has an entry for cells off the map, so the dummy can be occupied here. The
    // occupancy grid below has none, and through it the dummy counts as empty.
    const RawCell raw = key ? RawCell::at(key->x, key->y) : RawCell::off_map();
    ground_mask = context.raw->occupant_at(raw, MovementLayer::Ground).bits;
    bridge_mask = context.raw->occupant_at(raw, MovementLayer::Bridge).bits;
  } else if (context.occupancy != nullptr && key) {
    ground_mask = object_mask(*context.occupancy, *key, MovementLayer::Ground);
    bridge_mask = object_mask(*context.occupancy, *key, MovementLayer::Bridge);
  }

  const ResolvedTerrainCell* native = cell.native_cell();
  const bool bridge_cell = native != nullptr ? native->bridge_facts.has_structural_bridge()
                                             : (cell.dummy_cell()->raw_flags() & kStructuralBridge) != 0;
  const std::uint16_t wanted = query.layer_level.value_or(kAbsentLevel);
  const bool has_wanted = wanted != kAbsentLevel;
  // Looked up only for a map cell with a structural bridge and a wanted level; otherwise the deck
  // is taken to lie four levels above the ground.
  std::optional<std::int16_t> deck;
  if (context.terrain != nullptr && key && bridge_cell && has_wanted) {
    deck = context.terrain->corrected_high_bridge_deck_level(static_cast<std::int16_t>(facts.x),
                                                             static_cast<std::int16_t>(facts.y));
  }
  const std::uint16_t cell_level = static_cast<std::uint16_t>(std::int16_t{facts.level});
  // With ground level 2 and no recorded deck this is 6; with a deck recorded at 5 it is 5, and 6
  // then matches nothing.
  const std::uint16_t bridge_level = deck ? static_cast<std::uint16_t>(*deck)
                                          : static_cast<std::uint16_t>(std::int32_t{facts.level} + kDeckRiseLevels);

  SpeedCostProfile profile;
  SpeedCostProfile clear_profile;
  OverlayPassability overlay;
  if (context.terrain != nullptr) {
    profile =
        native != nullptr ? native->speed_costs : context.terrain->land_speed_costs_of(cell.dummy_cell()->land_type());
    if (const auto id = overlay_of_cell(cell, context.overlays)) {
      overlay = context.terrain->overlay_passability_of(*id).value_or(OverlayPassability{});
    }
    // Land type 0 supplies the costs that stand in for the cell's own once a wall may be passed.
    clear_profile = context.terrain->land_speed_costs_of(0);
  }

  if (zone_test && zone != query.expected_zone) return verdict::ZoneMismatch{};

  bool on_bridge = false;
  // Without a wanted level a bridge cell is always tested on its deck, never beneath it.
  if (!has_wanted) {
    on_bridge = bridge_cell;
  } else if (bridge_cell) {
    // Asked before the ground level, so the deck wins if both have the same height.
    if (deck && static_cast<std::uint16_t>(*deck) == wanted) {
      on_bridge = true;
    } else if (wanted == cell_level) {
      // Standing under the deck is granted only to a bridge-aware query; the cell then goes on
      // with the ground occupants.
      if (!query.bridge_aware) return verdict::LevelMismatch{};
    } else if (wanted == bridge_level) {
      on_bridge = true;
    } else {
      return verdict::LevelMismatch{};
    }
  } else if (wanted != cell_level) {
    return verdict::LevelMismatch{};
  }

  // Only the chosen layer counts: an occupant under the bridge does not block the deck, nor the
  // reverse.
  std::uint8_t mask = on_bridge ? bridge_mask : ground_mask;
  if (query.ignore_infantry) mask &= kInfantryFilter;
  // The filters add up. A mask of 0x24 becomes 0x20 without infantry, 0x04 without marks, and 0
  // with both, which leaves the cell free.
  if (query.ignore_marks) mask &= kMarksFilter;
  if (mask != 0) return verdict::Occupied{mask};

  if (context.terrain == nullptr) return verdict::Clear{on_bridge};

  const SpeedCostProfile* costs = &profile;
  if (overlay.wall) {
    // Comes before the deck's early exit, so a wall overlay can refuse a mover on the bridge as
    // well.
    if (!zone_passes_wall(query.movement_zone, overlay.crushable)) return verdict::OverlayBlocked{};
    costs = &clear_profile;
  }
  // The deck has no terrain cost test, so the speed type does not matter there.
  if (on_bridge) return verdict::Clear{true};
  const auto cost = costs->cost_for_speed_type(query.speed_type);
  if (!cost || cost->is_zero()) return verdict::Impassable{};
  return verdict::Clear{false};
}

// The overlay refusal applies to map cells only; the dummy goes on to the full test. A wall that
// the movement zone could pass is still refused when reject_overlay_cells is set.
bool check_rect_cell_passability(const RectPassQuery& query, const RawCellOccupationGrid* raw, std::int32_t x,
                                 std::int32_t y) {
  const CellRef cell = resolve(query.terrain, query.query, x, y);
  const std::optional<CellKey> key = map_key(cell);
  if (query.reject_overlay_cells && key && query.overlays != nullptr && query.overlays->overlay_id(key->x, key->y)) {
    return false;
  }
  // Both filters are off, so any occupation bit on the chosen layer blocks the candidate.
  const CellPassQuery pass{.zone_check = query.zone_check,
                           .expected_zone = query.expected_zone,
                           .layer_level = query.layer_level,
                           .ignore_infantry = false,
                           .ignore_marks = false,
                           .bridge_aware = query.bridge_aware,
                           .speed_type = query.speed_type,
                           .movement_zone = query.movement_zone};
  const CellPassContext context{.terrain = query.terrain,
                                .overlays = query.overlays,
                                .zones = query.zones,
                                .query = query.query,
                                .raw = raw,
                                .occupancy = query.occupancy};
  return is_passable(check_cell_passability(cell, pass, context));
}

HouseMask house_mask_of(std::int32_t house) {
  // Keeps the shift within 0 to 127. House 5 gives 32.
  if (house < 0 || house > 127) return 0;
  return HouseMask{1} << house;
}

// Reports the first blocker in the order of the enum. An excluded cell is itself a blocker, so a
// rectangle that covers one fails.
std::uint8_t occupancy_blocker_at(const OccupancyRectQuery& query, std::int32_t x, std::int32_t y, HouseMask houses) {
  const CellRef cell = resolve(query.terrain, query.query, x, y);
  const std::optional<CellKey> key = map_key(cell);
  const auto blocker = [](OccupancyBlocker b) { return static_cast<std::uint8_t>(b); };
  if (key && query.excluded.contains({key->x, key->y})) return blocker(OccupancyBlocker::Excluded);
  // A mask of 0, as for house -1, skips the reservations altogether.
  if (houses != 0 && query.reservations != nullptr) {
    // The reservation grid resolves the cell itself: the off-map mask for a
    // cell off a present terrain grid, the folded coordinate without one.
    if ((query.reservations->raw_mask(query.terrain, x, y) & houses) != 0) return blocker(OccupancyBlocker::Reserved);
  }
  if (key && query.overlays != nullptr && query.overlays->overlay_id(key->x, key->y)) {
    return blocker(OccupancyBlocker::Overlay);
  }
  // A building needs class 0. The dummy has no zone type to ask, but its slope is still checked
  // below.
  if (const ResolvedTerrainCell* native = cell.native_cell(); native != nullptr && native->zone_type != 0) {
    return blocker(OccupancyBlocker::ZoneType);
  }
  if (cell.facts().slope_type != 0) return blocker(OccupancyBlocker::Slope);
  if (key && query.occupancy != nullptr &&
      query.occupancy->first_building_on_layer(key->x, key->y, MovementLayer::Ground)) {
    return blocker(OccupancyBlocker::Building);
  }
  return kNoOccupancyBlocker;
}

bool check_occupancy_rect(const OccupancyRectQuery& query) {
  const HouseMask houses = house_mask_of(query.house);
  // Sums in 64 bits; the corners keep the 32-bit wrap of the coordinates.
  const std::int64_t x_end = std::int64_t{query.x} + query.width;
  const std::int64_t y_end = std::int64_t{query.y} + query.height;
  // A width or height of zero or less runs no iteration and leaves the decision to the corners.
  for (std::int64_t x = query.x; x < x_end; ++x) {
    for (std::int64_t y = query.y; y < y_end; ++y) {
      if (occupancy_blocker_at(query, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), houses) !=
          kNoOccupancyBlocker) {
        return false;
      }
    }
  }
  // Gives the last cell of a side: start 10 with width 3 gives 12. Width 0 gives 9, so an empty
  // rectangle tests the cell before its start too.
  const auto wrap = [](std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b) - 1u);
  };
  const std::int32_t right = wrap(query.x, query.width);
  const std::int32_t bottom = wrap(query.y, query.height);
  const std::array<std::pair<std::int32_t, std::int32_t>, 4> corners = {
      {{query.x, query.y}, {right, query.y}, {query.x, bottom}, {right, bottom}}};
  // The cell loop does not ask about the playfield, so this is the only place where bounds can
  // refuse the rectangle.
  for (const auto& [cx, cy] : corners) {
    if (!occupancy::cell_is_in_playfield_height_aware_in_query(cx, cy, query.bounds, query.terrain, query.query)) {
      return false;
    }
  }
  return true;
}

// The playfield test must come first, because outside it the answer is true whatever the tile,
// slope or flags say. Inside it, any single refusal is final.
bool cell_allows_burrowing(const NativeCellQuery& query, NativeCellIdentity cell,
                           const std::optional<PlayfieldBounds>& bounds, const OccupancyGrid* occupancy,
                           const TerrainObjectCellIndex& terrain_objects) {
  if (!bounds) return true;
  const auto [x, y] = query.coord(cell);
  const ResolvedTerrainGrid& terrain = query.terrain();
  if (!occupancy::cell_is_in_playfield_height_aware_in_query(x, y, bounds, &terrain, &query)) return true;
  if (!::map::resolved_terrain::presentation_refresh::tile_allows_burrowing(terrain,
                                                                            terrain.native_cell_tile_index(cell))) {
    return false;
  }
  if (occupancy::native_cell_ref(query, cell).facts().slope_type != 0) return false;
  // Either flag alone refuses the cell, at any height of the bridge.
  if ((query.flags(cell) & kBurrowBlockingFlags) != 0) return false;
  // One step: the terrain objects are asked only beside an occupancy grid.
  // Both are kept under unsigned 16-bit keys, so a negative coordinate
  // holds neither.
  if (occupancy != nullptr && x >= 0 && y >= 0) {
    const CellKey at{static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y)};
    if (occupancy->first_building_on_layer(at.x, at.y, MovementLayer::Ground)) return false;
    if (terrain_objects.contains(at)) return false;
  }
  return true;
}

}  // namespace sim::pathfinding::passability

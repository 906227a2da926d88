/*
 * Resolves cell coordinates and lepton positions to identities and reads cell facts through them,
 * falling back to a dummy cell where the grid has none. A miss writes the requested coordinate
 * into the dummy, and a later step from that identity starts at whatever coordinate was stamped
 * last, so the order of lookups is part of the result. Reads by identity take real cells from the
 * grid and the dummy from the query's own choice of dummy. The cursor at the end walks the
 * playfield diagonally on top of the same lookups, keeping its arithmetic in wrapping 32 bits.
 */
#include "map/resolved_terrain/native_cell_query.h"

#include "util/direction.h"
#include "util/panic.h"

namespace map::resolved_terrain::native_cell {

namespace {

constexpr std::int32_t kLeptonsPerCell = 256;
constexpr std::int32_t kFastPathSide = 1024;
constexpr std::uint8_t kTunnelLand = 10;

// Wraps to 16 bits instead of clamping: 32768 becomes -32768.
std::int16_t wrap16(std::int64_t value) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint64_t>(value)));
}

}  // namespace

// Two routes: a direct row-major index for positions inside a grid of at most 1024 by 1024, and
// the cell numbering for the rest.
std::optional<std::size_t> NativeCellQuery::find_world(std::int32_t x, std::int32_t y) const {
  const grid::ResolvedTerrainGrid& g = *grid_;
  // With both coordinates known to be non-negative, the shift by 8 equals division by 256: x = 700
  // lies in column 2.
  if (x >= 0 && y >= 0 && g.width <= kFastPathSide && g.height <= kFastPathSide && (x >> 8) < g.width &&
      (y >> 8) < g.height) {
    const std::uint64_t index = std::uint64_t(y >> 8) * g.width + std::uint64_t(x >> 8);
    if (!g.native_candidate_is_cell(index)) return std::nullopt;
    return static_cast<std::size_t>(index);
  }
  const cell_grid::CellGrid numbering = g.cell_grid();
  // Division rounds toward zero, so x = -100 falls in column 0, where a shift would give -1. The
  // unsigned type lets the number below wrap without signed overflow.
  const auto cx = static_cast<std::uint32_t>(x / kLeptonsPerCell);
  const auto cy = static_cast<std::uint32_t>(y / kLeptonsPerCell);
  // A column past the end of a row carries into later rows: with a shift of 9, cx 515 and cy 2
  // give 1539, the same number as cx 3 and cy 3.
  const auto number = static_cast<std::int32_t>((cy << numbering.shift()) + cx);
  const auto folded = numbering.coord_from_index(number);
  if (!folded) return std::nullopt;
  return g.canonical_cell_index(folded->first, folded->second);
}

NativeCellIdentity NativeCellQuery::lookup_world(std::int32_t x, std::int32_t y) const {
  if (const auto index = find_world(x, y)) return NativeCellIdentity::real(*index);
  dummy_ref().stamp_coord(wrap16(x / kLeptonsPerCell), wrap16(y / kLeptonsPerCell));
  return NativeCellIdentity::dummy();
}

// The dummy is read here and not through the grid's native_cell_coord, which would answer from the
// shared dummy even for an isolated query.
std::pair<std::int16_t, std::int16_t> NativeCellQuery::coord(NativeCellIdentity identity) const {
  if (identity.is_dummy()) {
    const auto [x, y] = dummy_ref().requested_coord();
    return {static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)};
  }
  return grid_->native_cell_coord(identity);
}

// The start coordinate is copied out before the lookup, because a miss overwrites it when from is
// the dummy. Sums wrap at 16 bits, so 32767 + 1 continues at -32768.
NativeCellIdentity NativeCellQuery::step(NativeCellIdentity from, std::int32_t dx, std::int32_t dy) const {
  const auto [x, y] = coord(from);
  return lookup(wrap16(std::int64_t{x} + dx), wrap16(std::int64_t{y} + dy));
}

NativeCellIdentity NativeCellQuery::neighbor(NativeCellIdentity identity, std::uint64_t direction) const {
  // Must precede the narrowing and the unchecked table read; 256 would otherwise turn into
  // direction 0.
  if (direction > 7) return identity;
  const auto delta = util::direction::cell_delta_unchecked(static_cast<std::uint8_t>(direction));
  return step(identity, delta[0], delta[1]);
}

std::uint32_t NativeCellQuery::flags(NativeCellIdentity identity) const {
  if (const auto index = identity.real_index()) return grid_->cells.hot_cell(*index).raw_flags;
  return dummy_ref().raw_flags();
}

std::uint32_t NativeCellQuery::land_type(NativeCellIdentity identity) const {
  if (const auto index = identity.real_index()) return grid_->cells.hot_cell(*index).land_type;
  return dummy_ref().land_type();
}

// Level 3, slope 1, land 10 and zone 2 pack to 0x020A0103.
std::uint32_t NativeCellQuery::ground_fields(NativeCellIdentity identity) const {
  if (const auto index = identity.real_index()) {
    const terrain_cells::HotTerrainCell hot = grid_->cells.hot_cell(*index);
    return std::uint32_t{hot.level} | (std::uint32_t{hot.slope_type} << 8) | (std::uint32_t{hot.land_type} << 16) |
           (std::uint32_t{hot.zone_type} << 24);
  }
  // The cast to a byte stops sign extension: level -1 gives 255, with the upper three bytes zero.
  return static_cast<std::uint8_t>(dummy_ref().snapshot().level);
}

bool NativeCellQuery::is_tube_cell(NativeCellIdentity identity) const {
  if (land_type(identity) != kTunnelLand || grid_->tube_facts.empty()) return false;
  const std::size_t count = grid_->tube_facts.size();
  if (const auto index = identity.real_index()) {
    util::check_invariant(*index < grid_->native_tube_indices.size(), "native tube index in range");
    return grid_->native_tube_indices[*index].validated_id(count).has_value();
  }
  const std::int16_t tube = dummy_ref().raw_tube_index();
  return tube >= 0 && static_cast<std::size_t>(tube) < count;
}

std::pair<std::int8_t, std::uint32_t> NativeCellQuery::projection_view(std::int16_t x, std::int16_t y) const {
  const NativeCellIdentity identity = lookup(x, y);
  if (const auto index = identity.real_index()) {
    const terrain_cells::HotTerrainCell hot = grid_->cells.hot_cell(*index);
    return {static_cast<std::int8_t>(hot.level), hot.raw_flags & bridge_facts::kRealCellBridgeFlags};
  }
  return {dummy_ref().snapshot().level, dummy_ref().bridge_flags_0x1180()};
}

// From (5, 5) with all cells real, this probes (6, 6), (7, 7), (6, 7) and (7, 6). If c1 and c2
// both miss, the dummy stands at (7, 7), so c3 is looked up at (7, 8) instead. Reordering the
// steps or the early return would change both the probes and the final stamp.
bool NativeCellQuery::is_at_tube_entrance(NativeCellIdentity c0) const {
  if (is_tube_cell(c0)) return true;
  const NativeCellIdentity c1 = step(c0, 1, 1);
  const NativeCellIdentity c2 = step(c1, 1, 1);
  if (is_tube_cell(c1) || is_tube_cell(c2)) return true;
  const NativeCellIdentity c3 = step(c1, 0, 1);
  const NativeCellIdentity c4 = step(c1, 1, 0);
  return is_tube_cell(c3) || is_tube_cell(c4);
}

// Looks for the far end of a tube run one or two cells away, first along -y, then along -x. A run
// that covers all three probed cells does not count in that direction. Each farther cell is looked
// up before the nearer one is tested, so its stamp happens even when the nearer cell decides.
bool NativeCellQuery::is_near_tube_northwest(NativeCellIdentity c0) const {
  if (is_tube_cell(c0)) return true;
  for (const auto& [dx, dy] : {std::pair{0, -1}, std::pair{-1, 0}}) {
    const NativeCellIdentity c1 = step(c0, dx, dy);
    const NativeCellIdentity c2 = step(c1, dx, dy);
    if (is_tube_cell(c1) && !is_tube_cell(c2)) return true;
    const NativeCellIdentity c3 = step(c2, dx, dy);
    if (is_tube_cell(c2) && !is_tube_cell(c3)) return true;
  }
  return false;
}

namespace {

std::int32_t w32(std::int64_t value) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(value)));
}

}  // namespace

// With off_fc 1, off_100 2 and base 50 the walk starts at (4, 51).
NativeLocalCellCursor NativeLocalCellCursor::reset(const playfield::PlayfieldBounds& b) {
  return {w32(std::int64_t{b.off_fc} + b.off_100 + 1), w32(std::int64_t{b.off_100} - b.off_fc + b.base)};
}

// A row keeps x + y constant while x - y grows by 2. Continuing the example of reset with off_104
// = 3, row_end is -44: the row is (4, 51), (5, 50), (6, 49), and the next starts at (5, 51) with
// the sum one higher.
std::optional<NativeCellIdentity> NativeLocalCellCursor::next_in_query(const playfield::PlayfieldBounds& b,
                                                                       const NativeCellQuery& query) {
  const std::int32_t bottom = w32(std::int64_t{b.base} + 2 * (std::int64_t{b.off_100} + b.off_108) + 12);
  const std::int32_t row_end = w32(2 * (std::int64_t{b.off_fc} + b.off_104) - b.base - 2);
  while (w32(std::int64_t{x} + y) <= bottom) {
    const std::int32_t cx = x;
    const std::int32_t cy = y;
    // The cursor moves on before the cell is tested, so the call after a hit resumes at the
    // following position.
    if (w32(std::int64_t{cx} - cy) < row_end) {
      x = w32(std::int64_t{cx} + 1);
      y = w32(std::int64_t{cy} - 1);
    } else {
      x = w32(std::int64_t{cx} + 2 - b.off_104);
      y = w32(std::int64_t{cy} + b.off_104 - 1);
    }
    const cell_grid::PackedCell cell = cell_grid::packed_cell_coord(cx, cy);
    const NativeCellIdentity found = query.lookup(cell.first, cell.second);
    std::int8_t level = 0;
    std::uint8_t slope = 0;
    if (const auto index = found.real_index()) {
      const terrain_cells::HotTerrainCell hot = query.terrain().cells.hot_cell(*index);
      level = static_cast<std::int8_t>(hot.level);
      slope = hot.slope_type;
    } else {
      // A missing position is judged by the dummy's level and slope, so it can pass the bounds
      // test and be returned as the dummy.
      const DummySnapshot snapshot = query.dummy().snapshot();
      level = snapshot.level;
      slope = snapshot.slope_type;
    }
    if (b.contains_height_aware_packed(cell, level, slope)) return query.lookup(cell.first, cell.second);
  }
  return std::nullopt;
}

}  // namespace map::resolved_terrain::native_cell

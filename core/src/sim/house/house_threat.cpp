/*
 * Keeps the houses' threat maps current through a pair of steps: add_spatial_threat_at spreads an
 * amount and remembers it in `cached`, and remove_spatial_threat_at spreads its negative. The
 * functions for entering, leaving, changing owner, refreshing and moving are built from that pair,
 * which reaches the grids through cell_update_spatial_threat and adjust. A removal therefore needs
 * the owner and region of the addition, or threat is left behind. rebuild_house_spatial_threat
 * works without the cache and refills one house's grid from a list.
 */
#include "sim/house/house_threat.h"

#include <algorithm>
#include <cstdlib>

#include "sim/house/alliances.h"
#include "sim/house/houses.h"

namespace sim::house::house_threat {

namespace {

// 512 cells make 128 regions a side, plus a border region at each end: 130. A large grid has 1024
// / 4 + 2 = 258.
constexpr std::size_t kNormalLen = 130 * 130;

bool is_large(const std::vector<std::int32_t>& threat) { return threat.size() != kNormalLen; }
std::int64_t side(bool large) { return large ? 1024 : 512; }
std::int64_t row_width(bool large) { return side(large) / 4 + 2; }

std::int32_t raise(std::int32_t value, std::int32_t by) {
  const std::int64_t sum = std::int64_t{value} + by;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, 0, INT32_MAX));
}

}  // namespace

std::int64_t index_for_grid(bool large_grid, std::int16_t x, std::int16_t y) {
  const std::int64_t w = row_width(large_grid);
  // On the normal grid cell (9, 4) gives 2 * 130 + 3 = 263. Cells -3 to -1 share column 1 with
  // cells 0 to 3; -4 falls in border column 0.
  return (y / 4 + 1) * w + (x / 4 + 1);
}

void adjust(std::vector<std::int32_t>& threat, std::int32_t x, std::int32_t y, std::int32_t amount, bool bounds) {
  const bool large = is_large(threat);
  if (bounds) {
    // A negative x wraps to a large unsigned value, -1 to 65535, so one comparison rejects both
    // ends.
    const std::uint16_t ux = static_cast<std::uint16_t>(x);
    if (ux >= side(large) || y < 0 || y >= side(large)) return;
  }
  const std::int64_t index = index_for_grid(large, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y));
  const std::int64_t w = row_width(large);
  const auto len = static_cast<std::int64_t>(threat.size());
  // Both corners of the 3x3 block must be inside. Normal cell (0, 0) has index 131, whose lowest
  // neighbour is 0; cell (511, 511) has 16768, whose highest is 16899, the last entry.
  if (index < w + 1 || index + w + 1 >= len) return;
  // |INT32_MIN| is taken as INT32_MAX + 1 would not fit: it saturates.
  const std::int64_t m = std::min<std::int64_t>(std::llabs(std::int64_t{amount}), INT32_MAX);
  // Shares are rounded from the magnitude, so 7 adds 7, 3 and 1 and -7 takes out the same, apart
  // from clamping.
  const std::int64_t full = m, half = m / 2, quarter = m / 4;
  const std::int64_t offsets[9] = {-w - 1, -w, -w + 1, -1, 0, 1, w - 1, w, w + 1};
  const std::int64_t shares[9] = {quarter, half, quarter, half, full, half, quarter, half, quarter};
  for (int i = 0; i < 9; ++i) {
    std::int32_t& value = threat[static_cast<std::size_t>(index + offsets[i])];
    const auto share = static_cast<std::int32_t>(shares[i]);
    value = raise(value, amount >= 0 ? share : -share);
  }
}

void cell_update_spatial_threat(Houses& houses, const HouseAlliances& alliances, const intern::StringInterner& interner,
                                intern::InternedId owner, std::int32_t x, std::int32_t y, std::int32_t amount,
                                bool bounds) {
  for (const intern::InternedId id : houses.order()) {
    if (id == owner) continue;
    // Alliances are read at the time of the call, so after a change a removal can reach other
    // houses than the addition did; rebuild_house_spatial_threat starts such a map afresh.
    if (alliances.is_allied(interner, owner, id)) continue;
    HouseState& house = houses.at_mut(id);
    adjust(house.spatial_threat, x, y, amount, bounds);
    ++house.spatial_threat_revision;
  }
}

void add_spatial_threat_at(const ThreatMaps& maps, intern::InternedId owner, std::optional<std::int32_t>& cached,
                           std::optional<std::int32_t> live, ThreatCell cell) {
  if (!live) return;
  // Overwrites the former amount without taking it out; an object already on the map must be
  // removed first.
  cached = *live;
  cell_update_spatial_threat(maps.houses, maps.alliances, maps.interner, owner, cell.x, cell.y, *live, maps.bounds);
}

void remove_spatial_threat_at(const ThreatMaps& maps, intern::InternedId owner, std::optional<std::int32_t>& cached,
                              ThreatCell cell) {
  if (!cached) return;
  // The negation saturates: a cached INT32_MIN removes INT32_MAX.
  const std::int32_t out = *cached == INT32_MIN ? INT32_MAX : -*cached;
  cell_update_spatial_threat(maps.houses, maps.alliances, maps.interner, owner, cell.x, cell.y, out, maps.bounds);
  // A second removal then spreads 0 and changes no value, though revisions still rise.
  cached = 0;
}

void spatial_threat_after_unlimbo(const ThreatMaps& maps, intern::InternedId owner, std::optional<std::int32_t>& cached,
                                  std::optional<std::int32_t> live, ThreatCell cell) {
  add_spatial_threat_at(maps, owner, cached, live, cell);
}

void spatial_threat_before_limbo(const ThreatMaps& maps, intern::InternedId owner, std::optional<std::int32_t>& cached,
                                 std::optional<std::int32_t> live, bool in_limbo, ThreatCell cell) {
  if (in_limbo || !live || *live <= 0) return;
  remove_spatial_threat_at(maps, owner, cached, cell);
}

std::optional<ThreatCell> spatial_threat_before_owner_change(const ThreatMaps& maps, intern::InternedId owner,
                                                             std::optional<std::int32_t>& cached, bool in_limbo,
                                                             ThreatCell cell) {
  if (in_limbo) return std::nullopt;
  remove_spatial_threat_at(maps, owner, cached, cell);
  return cell;
}

void refresh_spatial_threat(const ThreatMaps& maps, intern::InternedId owner, std::optional<std::int32_t>& cached,
                            std::optional<std::int32_t> live, ThreatCell cell) {
  remove_spatial_threat_at(maps, owner, cached, cell);
  add_spatial_threat_at(maps, owner, cached, live, cell);
}

void spatial_threat_at_per_cell(const ThreatMaps& maps, intern::InternedId owner, std::optional<std::int32_t>& cached,
                                std::optional<std::int32_t> live, ThreatCell last, ThreatCell current) {
  if (last == ThreatCell{}) return;
  const bool large = maps.houses.large_cell_grid();
  // From (4, 4) to (7, 7) the region is the same, so nothing is done, even if the live threat has
  // changed.
  if (index_for_grid(large, last.x, last.y) == index_for_grid(large, current.x, current.y)) return;
  remove_spatial_threat_at(maps, owner, cached, last);
  add_spatial_threat_at(maps, owner, cached, live, current);
}

void rebuild_house_spatial_threat(const ThreatMaps& maps, intern::InternedId house, bool counts_as_human,
                                  std::span<const ThreatContribution> contributions) {
  HouseState* state = maps.houses.get_mut(house);
  if (state == nullptr) return;
  // Zeroed in place, because the length tells adjust which grid it has.
  std::fill(state->spatial_threat.begin(), state->spatial_threat.end(), 0);
  ++state->spatial_threat_revision;
  for (const ThreatContribution& c : contributions) {
    if (c.threat <= 0) continue;
    if (!c.building) {
      if (c.cell == ThreatCell{} || c.owner == house) continue;
      if (counts_as_human && maps.alliances.is_allied(maps.interner, house, c.owner)) continue;
    }
    adjust(state->spatial_threat, c.cell.x, c.cell.y, c.threat, maps.bounds);
    ++state->spatial_threat_revision;
  }
}

util::Result<std::int32_t> house_threat_at_cell(const Houses& houses, intern::InternedId house, std::int16_t x,
                                                std::int16_t y) {
  const HouseState* state = houses.get(house);
  if (state == nullptr) return util::fail("House threat lookup requires a live House");
  const std::int64_t index = index_for_grid(is_large(state->spatial_threat), x, y);
  // Border regions can be read: cell (-4, 0) gives index 130 on the normal grid.
  if (index < 0 || index >= static_cast<std::int64_t>(state->spatial_threat.size())) {
    return util::fail("native House threat lookup outside retained grid at padded index {}", index);
  }
  return state->spatial_threat[static_cast<std::size_t>(index)];
}

}  // namespace sim::house::house_threat

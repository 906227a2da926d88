/*
 * Joins regions by cutting ramps between levels and laying low bridge decks over water. It first
 * records each region's neighbours, size and level in a list, then goes through that list while
 * the carver and the deck builder change the grid and the scratch. The list is not updated on the
 * way, so the choice of pairs rests on the map as it was at the start, whereas borders are read
 * from the current scratch. Ramps and decks draw from the one generator in the context, so the
 * order of regions and pairs affects everything that follows.
 */
#include "map/rmg/connection.h"

#include <map>
#include <set>

#include "map/rmg/bridge_deck.h"
#include "map/rmg/carve.h"
#include "map/rmg/grid.h"
#include "map/rmg/regions.h"
#include "map/rmg/rng.h"
#include "map/rmg/x87.h"

namespace map::rmg {
namespace {

using util::native_x87::X87Chop53;

// 101 and 2 times the draws' scale constant.
constexpr std::uint64_t k101Bits = 0x3E59400000194000ull;
constexpr std::uint64_t k2Bits = 0x3E00000000100000ull;
constexpr std::int32_t kAttempts = 100;
// The least cell count at which a region with fewer than two neighbours still gets a bridge: 50
// cells are too few, 51 are enough.
constexpr std::int32_t kBridgeRegionSize = 51;

bool in_scratch_map(const grid::RmgScratch& scratch, std::int32_t x, std::int32_t y) {
  const auto side = static_cast<std::int64_t>(scratch.side());
  return grid::in_diamond(x, y, scratch.map_width(), scratch.diamond_limit()) && x >= 0 && y >= 0 && x < side &&
         y < side;
}

struct ConnectorRegion {
  std::vector<std::int32_t> neighbours;
  std::int32_t id = 0;
  std::int32_t size = 0;
  bool is_water = false;
  std::uint8_t level = 0;
};

const ConnectorRegion* find(const std::vector<ConnectorRegion>& list, std::int32_t id) {
  for (const ConnectorRegion& r : list)
    if (r.id == id) return &r;
  return nullptr;
}

// Scales one random word, adds `add` and drops the fraction; a result above `hi` is thrown away
// and a new word drawn. The chopping x87 arithmetic is part of the result, so ordinary floating
// point could give other numbers.
std::int32_t draw_scaled(rng::RmgRng& rng, std::uint64_t bits, double add, std::int32_t hi) {
  const auto scale = *X87Chop53::load_f64(bits);
  for (;;) {
    const auto v = X87Chop53::add(X87Chop53::mul(x87::load_word(rng.next_word()), scale), x87::load_f64(add));
    const std::int32_t r = X87Chop53::ftol_f64_low_masked(x87::store_f64(v));
    if (r <= hi) return r;
  }
}

}  // namespace

namespace adjacency {

std::vector<std::int32_t> neighbour_ids(const grid::RmgScratch& scratch, std::int32_t region, std::int32_t count) {
  // The set removes repeats and sorts, which fixes the order in which connect_regions handles
  // pairs and so its draws.
  std::set<std::int32_t> ids;
  for (const auto& [x, y] : regions::border_cells_of(scratch, region)) {
    for (std::int32_t dy = -1; dy <= 1; ++dy) {
      for (std::int32_t dx = -1; dx <= 1; ++dx) {
        if ((dx == 0 && dy == 0) || !in_scratch_map(scratch, x + dx, y + dy)) continue;
        const std::int32_t k = scratch.get(x + dx, y + dy).region;
        if (k >= 0 && k < count && k != region) ids.insert(k);
      }
    }
  }
  return {ids.begin(), ids.end()};
}

}  // namespace adjacency

namespace carve_driver {

ConnectionOutcome connect_regions(connector::CarveContext& context, const regions::Regions& regions,
                                  std::int32_t accessibility, std::vector<emit::NamedCell>& placed_buildings,
                                  rmg_construction_trace::RmgConstructionTrace& trace) {
  std::map<std::int32_t, std::int32_t> sizes;
  for (std::int32_t y = 0; static_cast<std::uint64_t>(y) < context.scratch.side(); ++y)
    for (std::int32_t x = 0; static_cast<std::uint64_t>(x) < context.scratch.side(); ++x)
      if (in_scratch_map(context.scratch, x, y)) ++sizes[context.scratch.get(x, y).region];
  std::vector<ConnectorRegion> list;
  for (const regions::RmgRegion& r : regions.regions) {
    ConnectorRegion c;
    c.neighbours = adjacency::neighbour_ids(context.scratch, r.id, regions.next_id);
    c.id = r.id;
    c.is_water = r.is_water;
    c.level = r.level;
    if (const auto it = sizes.find(r.id); it != sizes.end()) c.size = it->second;
    list.push_back(std::move(c));
  }
  ConnectionOutcome out;
  for (const ConnectorRegion& a : list) {
    if (!a.is_water) {
      for (const std::int32_t g : a.neighbours) {
        const ConnectorRegion* b = find(list, g);
        // Both regions list each other, so the pair is left to the one with the lower id and is
        // not handled twice.
        if (b == nullptr || g <= a.id || b->level == a.level) continue;
        const std::int32_t t = draw_scaled(context.rng, k101Bits, 0.0, 100);
        // t lies in 0 to 100. With accessibility 0 each pair wants one ramp; with 60, a t of 59 or
        // less asks for two or three, the second draw giving 1 or 2 before one is added.
        const std::int32_t wanted = t >= accessibility ? 1 : draw_scaled(context.rng, k2Bits, 1.0, 2) + 1;
        const ConnectorRegion& upper = b->level > a.level ? *b : a;
        const ConnectorRegion& lower = b->level > a.level ? a : *b;
        // Read once per pair: all the attempts pick from the border as it was before the pair's
        // first ramp.
        const auto border = regions::border_cells_of(context.scratch, upper.id);
        if (border.empty()) continue;
        const connector::RampRequest request{upper.id, lower.id, upper.level, lower.level};
        std::int32_t placed = 0;
        // Up to a hundred random border cells are tried, with the block test relaxing from attempt
        // to attempt. A pair may end with fewer ramps than wanted, or none.
        for (std::int32_t i = 0; i < kAttempts && placed < wanted; ++i) {
          const auto& [x, y] =
              border[static_cast<std::size_t>(context.rng.uniform(0, static_cast<std::int32_t>(border.size()) - 1))];
          const std::uint32_t lenience = connector::leniency(i);
          if (connector::in_playfield_at_level(context, x, y) &&
              carve::try_carve_connector_at_cell(context, request, x, y, lenience))
            ++placed;
        }
        out.ramps += placed;
      }
      continue;
    }
    const std::vector<std::int32_t>& n = a.neighbours;
    std::vector<std::pair<std::int32_t, std::int32_t>> pairs;
    for (std::size_t u = 0; u + 1 < n.size(); ++u) {
      const ConnectorRegion* p = find(list, n[u]);
      if (p == nullptr || (p->neighbours.size() < 2 && p->size < kBridgeRegionSize)) continue;
      for (std::size_t v = u + 1; v < n.size(); ++v) {
        const ConnectorRegion* q = find(list, n[v]);
        if (q == nullptr || q->is_water || (q->neighbours.size() < 2 && q->size < kBridgeRegionSize)) continue;
        // A deck needs both banks and the water on one level. The ids ascend, so each pair of
        // banks is listed once.
        if (p->level == q->level && p->level == a.level) pairs.emplace_back(n[u], n[v]);
      }
    }
    for (const auto& [first, second] : pairs)
      if (bridge_deck::place_low_bridge_deck(context, a.id, first, second, placed_buildings, trace)) ++out.bridge_decks;
  }
  return out;
}

}  // namespace carve_driver
}  // namespace map::rmg

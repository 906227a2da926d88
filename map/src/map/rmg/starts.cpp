/*
 * Finds start regions, shares the players out among them, picks their start cells and later marks
 * the ground around each start. run flood-fills reference ground into the region table, drops
 * small pieces, sets quotas by size and then draws and thins candidates region by region.
 * mark_start_areas takes the outcome of run and grows an area outward from each start. Both use
 * start_owner in the scratch cells as their visited mark but with different values, so its
 * contents mean something only within the step that wrote them. The order of random draws and of
 * region cells is part of the result for a seed.
 */
#include "map/rmg/starts.h"

#include <algorithm>
#include <array>
#include <bit>

#include "map/rmg/area.h"
#include "map/rmg/grid.h"
#include "map/rmg/regions.h"
#include "map/rmg/rng.h"
#include "map/rmg/tiles.h"
#include "map/rmg/x87.h"
#include "map/rmg/zones.h"
#include "util/native_heap.h"
#include "util/panic.h"

namespace map::rmg::starts {

namespace {

using util::native_x87::X87Chop53;
using util::native_x87::X87Value;

// The order counts: it decides in which order the fill appends cells to a region, and the
// candidate draws index that list.
constexpr std::array<std::pair<std::int32_t, std::int32_t>, 8> kNeighbours = {
    {{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}}};
constexpr int kAttempts = 300;
constexpr std::size_t kAreaCells = 400;
constexpr std::size_t kHeapBound = 800;

// Arithmetic goes through these helpers instead of plain double operators because results are
// truncated to integers, where a difference in the last bit can change the answer by one.
X87Value value(double d) { return x87::load_f64(d); }
X87Value value(std::int32_t i) { return X87Chop53::load_i32(i); }
std::int32_t ftol(const X87Value& v) { return X87Chop53::ftol_f64_low_masked(x87::store_f64(v)); }

float distance(std::int32_t ax, std::int32_t ay, std::int32_t bx, std::int32_t by) {
  // Unsigned arithmetic lets the squares wrap instead of overflowing a signed type.
  const auto dx = static_cast<std::uint32_t>(ax - bx);
  const auto dy = static_cast<std::uint32_t>(ay - by);
  const auto sq = static_cast<std::int32_t>(dx * dx + dy * dy);
  return std::bit_cast<float>(X87Chop53::store_f32_masked_chop(x87::approx_sqrt(value(sq))));
}

// The cells of the map in the allocated-cell walk: ascending x + y, then x.
template <class Visit>
void walk_map(const grid::RmgScratch& scratch, Visit&& visit) {
  const std::int32_t mw = scratch.map_width();
  const std::int32_t limit = scratch.diamond_limit();
  for (std::int32_t s = mw + 1; s <= limit; ++s) {
    // The first x can lie one step outside the map: with mw = 10 and s = 12 it is 1, where y - x =
    // 10 and the cell is skipped. Once x - y reaches mw, it only grows along the diagonal, so the
    // loop can stop.
    for (std::int32_t x = std::max(0, (s - mw + 1) / 2); x <= s; ++x) {
      const std::int32_t y = s - x;
      if (y - x >= mw) continue;
      if (x - y >= mw) break;
      visit(x, y);
    }
  }
}

struct AreaEntry {
  float key = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
};

}  // namespace

// Takes 3 percent of the area, scaled down by 8 / players above eight players, and at least 400. A
// 150 by 145 map gives 652 for eight players and 474 for eleven; for sixteen, 326.25 is raised to
// 400.
std::int32_t minimum_region_size(std::int32_t players, std::int32_t width, std::int32_t height) {
  X87Value m = X87Chop53::mul(value(width), value(height));
  m = X87Chop53::mul(m, value(0.03));
  if (players > 8) {
    m = X87Chop53::mul(m, value(8.0));
    auto q = X87Chop53::div(m, value(players));
    if (!q) util::invariant_failed("generator values stay inside binary64");
    m = *q;
  }
  if (X87Chop53::compare(m, value(400.0)) == std::strong_ordering::less) m = value(400.0);
  return ftol(m);
}

StartsOutcome run(StartsContext& context, const StartInputs& inputs, const zones::ZoneField& zones) {
  grid::RmgGrid& grid = context.grid;
  grid::RmgScratch& scratch = context.scratch;
  const std::int32_t players = inputs.players;
  const std::int32_t min_size = minimum_region_size(players, inputs.width, inputs.height);

  // The fill below reads -1 as unvisited in both fields, so leftovers from earlier passes would
  // hide ground from it.
  for (grid::ScratchCell& cell : scratch.cells) {
    cell.region = -1;
    cell.start_owner = -1;
  }
  regions::Regions& table = context.regions;
  table.regions.clear();
  table.next_id = 0;

  // Start regions: pieces of reference ground, by the first cell the walk meets.
  std::vector<Cell> stack;
  walk_map(scratch, [&](std::int32_t sx, std::int32_t sy) {
    if (scratch.get(sx, sy).region != -1 || !zones.is_reference_ground(sx, sy)) return;
    regions::RmgRegion region;
    region.id = table.next_id++;
    const grid::GridCell& seed = *grid.get(sx, sy);
    region.level = seed.level;
    region.is_water = context.tiles.is_water_shore_or_waterfall(static_cast<std::int32_t>(seed.tile));
    scratch.get(sx, sy).start_owner = region.id;
    stack.assign(1, Cell{static_cast<std::int16_t>(sx), static_cast<std::int16_t>(sy)});
    while (!stack.empty()) {
      const Cell c = stack.back();
      stack.pop_back();
      scratch.get(c.first, c.second).region = region.id;
      ++region.size;
      region.cells.push_back(c);
      for (const auto& [dx, dy] : kNeighbours) {
        const std::int32_t nx = c.first + dx;
        const std::int32_t ny = c.second + dy;
        if (!grid::in_diamond(nx, ny, scratch.map_width(), scratch.diamond_limit())) continue;
        if (!zones.is_reference_ground(nx, ny)) continue;
        grid::ScratchCell& n = scratch.get(nx, ny);
        if (n.start_owner != -1) continue;
        // Marked when pushed, not when popped, so that a cell with several neighbours in the
        // region enters the stack, and the region's cells, only once.
        n.start_owner = region.id;
        stack.push_back(Cell{static_cast<std::int16_t>(nx), static_cast<std::int16_t>(ny)});
      }
    }
    table.regions.push_back(std::move(region));
  });

  const auto created = static_cast<std::int32_t>(table.regions.size());
  // From here on a region's id is no longer its index in the table, and the scratch cells of a
  // dropped piece still carry its id. Quotas and start_regions therefore work with indices.
  std::erase_if(table.regions, [&](const regions::RmgRegion& r) { return r.size < min_size; });

  // Larger regions first, equal sizes by ascending id.
  std::vector<std::pair<std::int32_t, std::uint64_t>> order;
  for (std::uint64_t i = 0; i < table.regions.size(); ++i) {
    const auto& r = table.regions[i];
    // Size decides and the id only breaks ties, since it is smaller than created. With three
    // regions created, size 1200 and id 2 give 1496402, ahead of size 900 and id 0 with 1497300.
    const std::uint32_t key = static_cast<std::uint32_t>(r.id) +
                              (500000u - static_cast<std::uint32_t>(r.size)) * static_cast<std::uint32_t>(created);
    order.emplace_back(static_cast<std::int32_t>(key), i);
  }
  std::sort(order.begin(), order.end());

  StartsOutcome outcome;
  for (const auto& entry : order) outcome.start_regions.push_back(entry.second);

  // Quotas in proportion to size; the last region takes the rest.
  std::int32_t total = 0;
  for (const auto& r : table.regions) total += r.size;
  std::int32_t running = 0;
  std::int32_t handed = 0;
  // Rounds the running total rather than each share, so rounding errors do not add up. Sizes 1200,
  // 900 and 600 with four players: 2.27 gives 2, then 3.61 - 2 gives 1, and the last region takes
  // the remaining 1.
  for (std::size_t k = 0; k < order.size(); ++k) {
    regions::RmgRegion& r = table.regions[order[k].second];
    running += r.size;
    std::int32_t q = 0;
    if (k + 1 == order.size()) {
      q = players - handed;
    } else {
      auto share = X87Chop53::div(value(running), value(total));
      if (!share) util::invariant_failed("generator values stay inside binary64");
      X87Value v = X87Chop53::add(X87Chop53::mul(*share, value(players)), value(0.5));
      q = ftol(X87Chop53::sub(v, value(handed)));
    }
    r.start_quota = q;
    handed += q;
  }

  if (players > 0) outcome.starts.assign(static_cast<std::size_t>(players), std::nullopt);
  const zones::LocalRect base_room{6, 9, inputs.width - 8, inputs.height - 8};
  std::int32_t next_player = 0;
  for (const auto& [key, index] : order) {
    regions::RmgRegion& r = table.regions[index];
    const std::int32_t q = r.start_quota;
    // The draw is made even for a quota of 0, so a region without players can still collect one or
    // two candidates. A quota of 2 aims for 30 to 32, and the same cell may be drawn more than
    // once.
    const std::int32_t target = context.rng.uniform(0, 2) + 15 * q;
    std::vector<Cell> candidates;
    if (target >= 1) {
      for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const std::int32_t k = context.rng.uniform(0, static_cast<std::int32_t>(r.cells.size()) - 1);
        const Cell c = r.cells.at(static_cast<std::size_t>(k));
        const grid::GridCell* cell = grid.get(c.first, c.second);
        if (cell == nullptr) util::invariant_failed("region cells are in-band");
        if (area::area_admits_paving(grid, scratch, context.tiles, area::Rect{c.first - 3, c.second - 3, 6, 6}, false,
                                     false) &&
            zones::in_playable_area(inputs.map_width, base_room, c.first, c.second,
                                    static_cast<std::int8_t>(cell->level), cell->ramp))
          candidates.push_back(c);
        if (static_cast<std::int32_t>(candidates.size()) >= target) break;
      }
    }
    // No player count divides nothing: a region of a zero-player map keeps every candidate.
    std::int32_t reach = 0;
    if (players != 0) {
      // Each player brings two picks plus a share of the layout setting. A setting of 50 with four
      // players gives 6 / 4 + 2 = 3.5 each, so a quota of 2 keeps 7: two starts and five further
      // cells.
      const X87Value per_player =
          X87Chop53::mul(X87Chop53::mul(value(inputs.tiberium_layout), value(0.01)), value(12.0));
      auto divided = X87Chop53::div(per_player, value(players));
      if (!divided) util::invariant_failed("generator values stay inside binary64");
      reach = ftol(X87Chop53::mul(X87Chop53::add(*divided, value(2.0)), value(q)));
    }
    const auto count = static_cast<std::int32_t>(candidates.size());
    const std::int32_t keep = q > 0 && reach != 0 ? std::min(reach, count) : count;

    std::vector<Cell> picked;
    if (candidates.size() == 1) {
      picked.push_back(candidates[0]);
    } else if (candidates.size() >= 2) {
      // Seeds the selection with one end of the widest pair; the strict comparison keeps the
      // earliest pair among equals.
      std::size_t first = 0;
      float best = -1.0f;
      for (std::size_t i = 0; i < candidates.size(); ++i) {
        for (std::size_t j = i + 1; j < candidates.size(); ++j) {
          const float d =
              distance(candidates[i].first, candidates[i].second, candidates[j].first, candidates[j].second);
          if (d > best) {
            best = d;
            first = i;
          }
        }
      }
      picked.push_back(candidates[first]);
    }
    // Adds the candidate whose nearest pick is farthest away. Because best starts below zero, a
    // choice is made even when every distance is 0, so each round adds one pick and the loop ends.
    while (!candidates.empty() && static_cast<std::int32_t>(picked.size()) < keep) {
      std::size_t choice = 0;
      float best = -1.0f;
      for (std::size_t i = 0; i < candidates.size(); ++i) {
        float nearest = 9999999.0f;
        for (const Cell& p : picked)
          nearest = std::min(nearest, distance(candidates[i].first, candidates[i].second, p.first, p.second));
        if (nearest > best) {
          best = nearest;
          choice = i;
        }
      }
      picked.push_back(candidates[choice]);
    }

    // The first q picks become starts, spread out by the selection order; the rest stay with the
    // region as start_cells.
    const std::size_t starting = std::min<std::size_t>(static_cast<std::size_t>(std::max(q, 0)), picked.size());
    for (std::size_t i = 0; i < starting; ++i) {
      const std::size_t player = static_cast<std::size_t>(next_player) + i;
      if (player < outcome.starts.size()) outcome.starts[player] = picked[i];
      grid.get_mut(picked[i].first, picked[i].second)->reserved = 1;
    }
    r.start_cells = std::vector<Cell>(picked.begin() + static_cast<std::ptrdiff_t>(starting), picked.end());
    // Advances by the quota, not by the starts found. A region that falls short leaves its own
    // players' slots empty, which missing counts, and does not shift the players of later regions.
    next_player += q;
  }

  outcome.missing = static_cast<std::uint64_t>(std::count(outcome.starts.begin(), outcome.starts.end(), std::nullopt));
  return outcome;
}

void mark_start_areas(grid::RmgGrid& grid, grid::RmgScratch& scratch, const StartInputs& inputs,
                      const StartsOutcome& outcome) {
  const auto before = [](const AreaEntry& a, const AreaEntry& b) { return a.key < b.key; };
  for (std::int32_t p = 0; p < inputs.players; ++p) {
    // Wiped for each player, so one player's marks do not block the next one's growth and areas
    // may overlap. in_start_area is not cleared here and gathers the cells of all players.
    walk_map(scratch, [&](std::int32_t x, std::int32_t y) { scratch.get(x, y).start_owner = 0; });
    const auto index = static_cast<std::size_t>(p);
    if (index >= outcome.starts.size() || !outcome.starts[index]) continue;
    const auto [sx, sy] = *outcome.starts[index];
    scratch.get(sx, sy).start_owner = p + 1;
    util::native_heap::NativeHeap<AreaEntry> heap(kHeapBound);
    heap.push(AreaEntry{0.0f, sx, sy}, before);
    for (std::size_t popped = 0; popped < kAreaCells; ++popped) {
      const auto entry = heap.pop(before);
      if (!entry) break;
      // Only popped cells join the area; those still waiting in the heap at the end have an owner
      // mark but no area flag. An enclosed start runs out of cells early and gets a smaller area.
      scratch.get(entry->x, entry->y).in_start_area = 1;
      for (const auto& [dx, dy] : kNeighbours) {
        const std::int32_t nx = entry->x + dx;
        const std::int32_t ny = entry->y + dy;
        const grid::GridCell* cell = grid.get(nx, ny);
        if (cell == nullptr) continue;
        grid::ScratchCell& n = scratch.get(nx, ny);
        if (n.start_owner != 0 || !(cell->tile == 0 || cell->tile == grid::kNoTile)) continue;
        n.start_owner = p + 1;
        heap.push(AreaEntry{distance(sx, sy, nx, ny), nx, ny}, before);
      }
    }
  }
}

}  // namespace map::rmg::starts

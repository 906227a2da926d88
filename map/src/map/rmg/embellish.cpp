/*
 * Adds optional finishing touches to a generated map: roads from the starts to the middle, extra
 * buildings, a gem field, farms and fences. The public entry runs each enabled step once in a
 * fixed order, and the steps share state only through the grid in the context and the object lists
 * in the output. What an earlier step puts down therefore limits where a later one may build.
 * Steps that need chance seed their own generator from the map seed and a private constant, so
 * turning one off does not shift another's draws. Fence shapes are worked out last, when the
 * fences are in place.
 */
#include "map/rmg/embellish.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <deque>
#include <tuple>
#include <vector>

#include "map/rmg/grid.h"
#include "map/rmg/rng.h"
#include "map/rmg/sites.h"
#include "map/rmg/tiles.h"
#include "util/ascii.h"

namespace map::rmg::embellish {
namespace {

using sites::Cell;
using sites::distance_sq;

// Clockwise from north, so even indices are straight steps, odd ones are diagonals, and index ^ 4
// is the opposite direction. pave_roads depends on all three properties.
constexpr std::array<Cell, 8> kSteps = {{{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}}};
// North, east, south, west.
constexpr std::array<Cell, 4> kOrthogonal = {{{0, -1}, {1, 0}, {0, 1}, {-1, 0}}};
// Bounds the outward searches; when nothing passes by ring 60, the step that asked places nothing.
constexpr std::int32_t kRingLimit = 60;
// A squared distance: 14 cells, since 14 * 14 = 196.
constexpr std::int64_t kStartClearance = 196;
// The four seed constants are XORed with the map seed. They must stay distinct, or two steps would
// draw the same sequence.
constexpr std::uint16_t kLandmarkSeed = 0x1A4D;
constexpr std::uint16_t kGemSeed = 0x6E35;
constexpr std::uint16_t kFarmSeed = 0xFA43;
constexpr std::uint16_t kFenceSeed = 0xFE9C;
// The road search stores a direction 0..7 per reached cell, so both markers lie above 7 and one
// comparison rules them out.
constexpr std::uint8_t kUnvisited = 0xFF;
constexpr std::uint8_t kHub = 8;

// With no starts this holds for every cell.
bool far_from_starts(std::span<const fairness::Start> starts, std::int32_t x, std::int32_t y) {
  return std::all_of(starts.begin(), starts.end(),
                     [&](const fairness::Start& s) { return distance_sq(s.first, s.second, x, y) >= kStartClearance; });
}

// The first cell of the rings 0..60 around the centre that passes.
template <class Test>
std::optional<Cell> first_in_rings(std::pair<std::int64_t, std::int64_t> centre, Test&& test) {
  // Ring 0 comes first, so a nearer ring wins over a farther one; within a ring the order given by
  // sites::ring decides.
  for (std::int32_t r = 0; r <= kRingLimit; ++r)
    for (const Cell& c :
         sites::ring(static_cast<std::int32_t>(centre.first), static_cast<std::int32_t>(centre.second), r))
      if (test(c.first, c.second)) return c;
  return std::nullopt;
}

// Drops terrain objects whose name begins with "tree", in any case, within a square of 9 cells
// either way of a start. The remaining objects keep their order.
void clear_base_trees(const fairness::FairCtx& ctx, std::span<const fairness::Start> starts,
                      urban_records::ObjectOutput& out) {
  std::vector<tech_buildings::TechPlacement> kept;
  for (auto& t : out.terrain) {
    const bool tree =
        t.name.size() >= 4 && util::ascii::equals_ignore_case(std::string_view(t.name).substr(0, 4), "tree");
    const bool near = std::any_of(starts.begin(), starts.end(), [&](const fairness::Start& s) {
      return std::abs(t.x - s.first) <= 9 && std::abs(t.y - s.second) <= 9;
    });
    if (tree && near) {
      // The grid mark has to go with the object, or later steps would still see the cell as
      // occupied.
      if (grid::GridCell* cell = ctx.grid.get_mut(t.x, t.y)) cell->occupied = 0;
      continue;
    }
    kept.push_back(std::move(t));
  }
  out.terrain = std::move(kept);
}

// One breadth-first search outward from the hub records in every reached cell the direction back
// towards it. Each start then only follows these directions, so roads that meet share the rest of
// the way. Returns whether at least one tile changed.
bool pave_roads(const fairness::FairCtx& ctx, std::span<const fairness::Start> starts,
                std::pair<std::int64_t, std::int64_t> centre) {
  if (ctx.tiles.pave < 1) return false;
  const auto hub = first_in_rings(centre, [&](std::int32_t x, std::int32_t y) { return sites::crossable(ctx, x, y); });
  if (!hub) return false;
  const auto side = static_cast<std::int64_t>(ctx.grid.side());
  const auto inside = [&](std::int64_t x, std::int64_t y) { return x >= 0 && y >= 0 && x < side && y < side; };
  std::vector<std::uint8_t> visit(static_cast<std::size_t>(side * side), kUnvisited);
  const auto entry = [&](std::int64_t x, std::int64_t y) -> std::uint8_t& {
    return visit[static_cast<std::size_t>(y * side + x)];
  };
  entry(hub->first, hub->second) = kHub;
  std::deque<Cell> queue{*hub};
  // Straight directions are tried before diagonals, so a cell reachable both ways from the same
  // cell is entered by the straight step.
  static constexpr std::array<std::int32_t, 8> kOrder = {0, 2, 4, 6, 1, 3, 5, 7};
  while (!queue.empty()) {
    const auto [vx, vy] = queue.front();
    queue.pop_front();
    const grid::GridCell* v = ctx.grid.get(vx, vy);
    if (v == nullptr) continue;
    for (const std::int32_t c : kOrder) {
      const std::int32_t nx = vx + kSteps[c].first;
      const std::int32_t ny = vy + kSteps[c].second;
      if (!inside(nx, ny) || entry(nx, ny) != kUnvisited || !sites::crossable(ctx, nx, ny)) continue;
      const grid::GridCell* n = ctx.grid.get(nx, ny);
      // A change of level is passable only if one of the two cells is a ramp.
      if (n == nullptr || (n->level != v->level && n->ramp == 0 && v->ramp == 0)) continue;
      // A diagonal needs both straight neighbours crossable, so a road cannot cut a corner. For c
      // = 7, north-west, these are (7 - 1) & 6 = 6, west, and (7 + 1) & 6 = 0, north.
      if ((c & 1) != 0) {
        const Cell a = kSteps[(c - 1) & 6];
        const Cell b = kSteps[(c + 1) & 6];
        if (!sites::crossable(ctx, vx + a.first, vy + a.second) || !sites::crossable(ctx, vx + b.first, vy + b.second))
          continue;
      }
      // Stores the way back: a cell entered by going east, 2, gets 2 ^ 4 = 6, west.
      entry(nx, ny) = static_cast<std::uint8_t>(c ^ 4);
      queue.emplace_back(nx, ny);
    }
  }
  bool paved = false;
  // Cells that fail these tests are left as they are, but the walk goes on, so a road may have
  // gaps.
  const auto pave = [&](std::int32_t x, std::int32_t y) {
    grid::GridCell* cell = ctx.grid.get_mut(x, y);
    if (cell == nullptr || !ctx.in_play(x, y) || !sites::plain_ground(ctx.tiles, cell->tile) || cell->ramp != 0 ||
        cell->overlay != -1 || cell->occupied != 0)
      return;
    cell->tile = static_cast<std::uint32_t>(ctx.tiles.pave);
    cell->sub_tile = 0;
    paved = true;
  };
  for (const auto& [sx, sy] : starts) {
    // Skips a start outside the grid, one the search did not reach, and one that is the hub
    // itself.
    if (!inside(sx, sy) || entry(sx, sy) > 7) continue;
    std::int32_t px = sx;
    std::int32_t py = sy;
    // Paves a block of 2 by 2 cells at each step, which makes the road two wide. The walk ends
    // because every stored direction leads to a cell the search reached earlier, and finally to
    // the hub.
    do {
      pave(px, py);
      pave(px + 1, py);
      pave(px, py + 1);
      pave(px + 1, py + 1);
      const Cell step = kSteps[entry(px, py)];
      px += step.first;
      py += step.second;
    } while (entry(px, py) <= 7);
  }
  return paved;
}

// Gives each start at most one building of the named type, about 13 cells away. A type that is
// missing or has an empty footprint means no buildings at all.
void fair_tech_buildings(const fairness::FairCtx& ctx, std::span<const fairness::Start> starts,
                         std::span<const urban_catalog::TechType> types, std::string_view name,
                         urban_records::ObjectOutput& out) {
  const auto type = std::find_if(types.begin(), types.end(), [&](const urban_catalog::TechType& t) {
    return util::ascii::equals_ignore_case(t.name, name) && !t.foot.empty();
  });
  if (type == types.end()) return;
  for (const fairness::Start& s : starts) {
    std::vector<std::tuple<std::int64_t, std::int32_t, std::int32_t>> candidates;  // (|d - 169|, y, x)
    fairness::square(s, 20, [&](std::int32_t x, std::int32_t y) {
      const std::int64_t d = distance_sq(s.first, s.second, x, y);
      // Keeps cells 6 to 20 away, as squares 36 and 400, that are strictly nearer to this start
      // than to the others; a cell at equal distance belongs to neither.
      if (d < 36 || d > 400) return;
      for (const fairness::Start& o : starts)
        if (o != s && distance_sq(o.first, o.second, x, y) <= d) return;
      candidates.emplace_back(std::abs(d - 169), y, x);
    });
    // Sorts by closeness to the squared distance 169, then y, then x, so ties resolve the same way
    // in every run. A cell at 170 has key 1 and is tried before one at 160 with key 9.
    std::sort(candidates.begin(), candidates.end());
    for (const auto& [key, y, x] : candidates) {
      if (!sites::site_fits(ctx, x, y, type->foot, 1, 2)) continue;
      sites::place_building(ctx.grid, out, type->name, type->foot, x, y);
      break;
    }
  }
}

// The type is drawn before the search for a site. If that one fits nowhere, no other type is
// tried. The clearance from starts is measured from the anchor cell, not the whole footprint.
void landmark(const fairness::FairCtx& ctx, std::span<const fairness::Start> starts,
              std::pair<std::int64_t, std::int64_t> centre, const urban_catalog::UrbanCatalog& catalog,
              std::uint16_t seed, urban_records::ObjectOutput& out) {
  std::vector<const urban_catalog::UrbanStructure*> marks;
  for (const auto& m : catalog.landmarks)
    if (m.foot) marks.push_back(&m);
  if (marks.empty()) return;
  rng::RmgRng rng = rng::RmgRng::seeded(seed ^ kLandmarkSeed);
  const urban_catalog::UrbanStructure& mark =
      *marks[static_cast<std::size_t>(rng.uniform(0, static_cast<std::int32_t>(marks.size()) - 1))];
  const auto site = first_in_rings(centre, [&](std::int32_t x, std::int32_t y) {
    return far_from_starts(starts, x, y) && sites::site_fits(ctx, x, y, *mark.foot, 1, 1);
  });
  if (site) sites::place_building(ctx.grid, out, mark.name, *mark.foot, site->first, site->second);
}

// Rounds down, so 399 gives 19; zero and negative input give 0. It counts up one by one, which
// suits the short distances used here.
std::int64_t isqrt(std::int64_t v) {
  std::int64_t r = 0;
  while ((r + 1) * (r + 1) <= v) ++r;
  return r;
}

// Floods outward from the first suitable cell near the centre until the limit is reached or the
// queue runs dry, so a cramped centre gets fewer gems.
void centre_gems(const fairness::FairCtx& ctx, std::span<const fairness::Start> starts,
                 std::pair<std::int64_t, std::int64_t> centre, std::uint8_t value, std::uint16_t seed) {
  const std::int32_t limit = value == 1 ? 70 : 160;
  const auto origin = first_in_rings(
      centre, [&](std::int32_t x, std::int32_t y) { return ctx.takes_ore(x, y) && far_from_starts(starts, x, y); });
  if (!origin) return;
  rng::RmgRng rng = rng::RmgRng::seeded(seed ^ kGemSeed);
  std::deque<Cell> queue{*origin};
  std::int32_t placed = 0;
  while (placed < limit && !queue.empty()) {
    const auto [x, y] = queue.front();
    queue.pop_front();
    const bool near_start = std::any_of(starts.begin(), starts.end(), [&](const fairness::Start& s) {
      return distance_sq(s.first, s.second, x, y) <= 195;
    });
    // Cells are tested when taken from the queue, not when added, because neighbours are queued
    // unchecked and may repeat. The test must refuse cells off the grid, as the pointer below is
    // used without a null check.
    if (!ctx.takes_ore(x, y) || near_start) continue;
    const std::int64_t g = isqrt(distance_sq(x, y, origin->first, origin->second));
    // Density falls from 11 at the origin by one every two cells: g = 5 gives 9, g = 19 gives 2,
    // and 2 is the floor beyond that.
    const auto data = static_cast<std::uint8_t>(g > 19 ? 2 : 11 - g / 2);
    const std::int32_t kind = rng.uniform(0, 11);
    grid::GridCell* cell = ctx.grid.get_mut(x, y);
    cell->overlay = 27 + kind;
    cell->overlay_data = data;
    ++placed;
    for (const Cell& step : kSteps) queue.emplace_back(x + step.first, y + step.second);
  }
}

// Each farmstead is a barn at an anchor, up to three further buildings around it and perhaps a
// fence.
void farmsteads(const fairness::FairCtx& ctx, std::span<const fairness::Start> starts, std::span<const Cell> play,
                const urban_catalog::UrbanCatalog& catalog, const EmbellishInputs& input,
                urban_records::ObjectOutput& out) {
  std::vector<const urban_catalog::UrbanStructure*> farms;
  std::vector<const urban_catalog::UrbanStructure*> barns;
  for (const auto& f : catalog.farms) {
    if (!f.foot) continue;
    farms.push_back(&f);
    // A barn is a farm type with a footprint of at least two entries. Barns are also in farms, so
    // farms cannot be empty once barns is not.
    if (f.foot->size() >= 2) barns.push_back(&f);
  }
  std::vector<Cell> cells;
  for (const auto& [x, y] : play) {
    const bool clear = std::all_of(starts.begin(), starts.end(), [&](const fairness::Start& s) {
      return distance_sq(s.first, s.second, x, y) >= 256;
    });
    if (clear && sites::free_ground(ctx, x, y)) cells.emplace_back(x, y);
  }
  if (barns.empty() || cells.empty()) return;
  // For 12000 play cells this gives 3 farmsteads at setting 1 and 8 at higher ones; the result is
  // held between 2 and 90.
  const auto count =
      static_cast<std::int64_t>(std::clamp<std::size_t>(play.size() / (input.countryside == 1 ? 3200 : 1500), 2, 90));
  rng::RmgRng rng = rng::RmgRng::seeded(input.seed16 ^ kFarmSeed);
  const auto pick = [&](std::size_t n) {
    return static_cast<std::size_t>(rng.uniform(0, static_cast<std::int32_t>(n) - 1));
  };
  std::vector<Cell> anchors;
  // The cap on attempts ends the loop on crowded maps, which then get fewer farmsteads than count.
  for (std::int64_t attempt = 0; attempt < count * 100 && static_cast<std::int64_t>(anchors.size()) < count;
       ++attempt) {
    const auto [x, y] = cells[pick(cells.size())];
    const urban_catalog::UrbanStructure& barn = *barns[pick(barns.size())];
    const bool crowded = std::any_of(anchors.begin(), anchors.end(),
                                     [&](const Cell& a) { return distance_sq(a.first, a.second, x, y) <= 195; });
    // The cell list was taken before any farm was placed, so the site is checked again against the
    // current grid. Anchors stay at least 14 cells apart.
    if (crowded || !sites::site_fits(ctx, x, y, *barn.foot, 1, 0)) continue;
    sites::place_building(ctx.grid, out, barn.name, *barn.foot, x, y);
    anchors.emplace_back(x, y);
    const std::int32_t k = rng.uniform(1, 3);
    for (std::int32_t b = 0; b < k; ++b) {
      const urban_catalog::UrbanStructure& type = *farms[pick(farms.size())];
      // Tries eight random offsets of up to 5 cells each way; a building that fits at none is
      // dropped.
      for (std::int32_t t = 0; t < 8; ++t) {
        const std::int32_t dx = rng.uniform(-5, 5);
        const std::int32_t dy = rng.uniform(-5, 5);
        if (!sites::site_fits(ctx, x + dx, y + dy, *type.foot, 1, 0)) continue;
        sites::place_building(ctx.grid, out, type.name, *type.foot, x + dx, y + dy);
        break;
      }
    }
    // Two farmsteads in three get a fence. Without a fence type no number is drawn, so the later
    // farmsteads come out differently.
    if (input.farm_fence && rng.uniform(0, 2) != 0) {
      // Runs along the north and west sides only. Leaving out 5 keeps an opening in each, at x + 1
      // and y + 1.
      for (const std::int32_t i : {0, 1, 2, 3, 4, 6, 7, 8, 9}) {
        for (const auto& [fx, fy] : {Cell{x - 4 + i, y - 4}, Cell{x - 4, y - 4 + i}}) {
          if (!sites::free_ground(ctx, fx, fy)) continue;
          grid::GridCell* cell = ctx.grid.get_mut(fx, fy);
          cell->overlay = *input.farm_fence;
          cell->overlay_data = 0;
        }
      }
    }
  }
}

// Accepts town pavement with an occupied straight neighbour whose tile lies in the 16 ids from
// pave on, which keeps fences beside buildings on paved ground.
bool town_fence_candidate(const fairness::FairCtx& ctx, std::int32_t x, std::int32_t y) {
  if (!sites::town_pavement(ctx, x, y)) return false;
  return std::any_of(kOrthogonal.begin(), kOrthogonal.end(), [&](const Cell& d) {
    const grid::GridCell* n = ctx.grid.get(x + d.first, y + d.second);
    const std::int32_t pave = ctx.tiles.pave;
    return n != nullptr && n->occupied != 0 && pave >= 0 && n->tile >= static_cast<std::uint32_t>(pave) &&
           n->tile <= static_cast<std::uint32_t>(pave) + 15;
  });
}

void town_fences(const fairness::FairCtx& ctx, std::span<const Cell> play, const EmbellishInputs& input) {
  if (!input.town_fence) return;
  std::vector<Cell> candidates;
  for (const auto& [x, y] : play)
    if (town_fence_candidate(ctx, x, y)) candidates.emplace_back(x, y);
  if (candidates.size() < 6) return;
  rng::RmgRng rng = rng::RmgRng::seeded(input.seed16 ^ kFenceSeed);
  // One run per six candidates, so 50 cells give 8 tries, some of which may lay nothing.
  for (std::size_t run = 0; run < candidates.size() / 6; ++run) {
    Cell c = candidates[static_cast<std::size_t>(rng.uniform(0, static_cast<std::int32_t>(candidates.size()) - 1))];
    const Cell step = rng.uniform(0, 1) == 0 ? Cell{1, 0} : Cell{0, 1};
    const std::int32_t length = rng.uniform(3, 6);
    std::vector<Cell> cells;
    // Tests the grid as it is now, since earlier runs may have changed it after the candidates
    // were listed.
    while (static_cast<std::int32_t>(cells.size()) < length && town_fence_candidate(ctx, c.first, c.second)) {
      cells.push_back(c);
      c = {c.first + step.first, c.second + step.second};
    }
    // A single fence cell would stand alone, so runs shorter than two are not laid.
    if (cells.size() < 2) continue;
    for (const auto& [x, y] : cells) {
      grid::GridCell* cell = ctx.grid.get_mut(x, y);
      cell->overlay = *input.town_fence;
      cell->overlay_data = 0;
    }
  }
}

// Sets each fence cell's data from its neighbours of the same type: north 1, east 2, south 4, west
// 8. Fences to the north and east give 3. It covers all play cells of this type, including fences
// that were there before these steps.
void link_fences(const fairness::FairCtx& ctx, std::span<const Cell> play, std::uint8_t type) {
  std::vector<std::pair<grid::GridCell*, std::uint8_t>> masks;
  for (const auto& [x, y] : play) {
    grid::GridCell* cell = ctx.grid.get_mut(x, y);
    if (cell == nullptr || cell->overlay != type) continue;
    std::uint8_t mask = 0;
    for (std::size_t k = 0; k < kOrthogonal.size(); ++k) {
      const grid::GridCell* n = ctx.grid.get(x + kOrthogonal[k].first, y + kOrthogonal[k].second);
      if (n != nullptr && n->overlay == type) mask = static_cast<std::uint8_t>(mask | (1u << k));
    }
    masks.emplace_back(cell, mask);
  }
  for (auto& [cell, mask] : masks) cell->overlay_data = mask;
}

}  // namespace

// Tells whether at least one step is switched on. Fence types alone do not count, although run
// links existing fences of those types.
bool wanted(const EmbellishInputs& in) {
  return in.fair_tech != 0 || in.landmark != 0 || in.centre_gems != 0 || in.countryside != 0 || in.town_fences != 0 ||
         in.base_room != 0 || in.roads != 0;
}

// Returns true only if road tiles were laid; other changes are not reported.
bool run(const fairness::FairCtx& ctx, const EmbellishInputs& input, std::span<const fairness::Start> starts,
         const urban_catalog::UrbanCatalog& catalog, std::span<const urban_catalog::TechType> tech_types,
         urban_records::ObjectOutput& out) {
  const std::vector<Cell> play = sites::play_cells(ctx);
  if (play.empty()) return false;
  const auto centre = sites::centre(play);
  // Trees go first, so the ground they held is open to the roads and buildings that follow.
  if (input.base_room != 0) clear_base_trees(ctx, starts, out);
  const bool paved = input.roads != 0 && pave_roads(ctx, starts, centre);
  if (input.fair_tech != 0) fair_tech_buildings(ctx, starts, tech_types, input.fair_tech_name, out);
  if (input.landmark != 0) landmark(ctx, starts, centre, catalog, input.seed16, out);
  if (input.centre_gems != 0) centre_gems(ctx, starts, centre, input.centre_gems, input.seed16);
  if (input.countryside != 0) farmsteads(ctx, starts, play, catalog, input, out);
  if (input.town_fences != 0) town_fences(ctx, play, input);
  // Linking must follow both fence steps, because they write 0 as the data of every fence cell
  // they lay.
  if (input.farm_fence) link_fences(ctx, play, *input.farm_fence);
  if (input.town_fence) link_fences(ctx, play, *input.town_fence);
  return paved;
}

}  // namespace map::rmg::embellish

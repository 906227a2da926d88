// What stands in one town: buildings from the catalog, civilians, plazas of
// decorative pavement and, with the own catalog, furniture and trees along
// the streets. Each object is announced in the construction trace before it
// is tried and marked placed when it stands.

#include <algorithm>
#include <array>
#include <optional>

#include "map/rmg/fairness.h"
#include "map/rmg/grid.h"
#include "map/rmg/rng.h"
#include "map/rmg/tiles.h"
#include "map/rmg/trees.h"
#include "map/rmg/urban_areas.h"
#include "util/panic.h"

namespace map::rmg::urban_areas {
namespace {

using entities::EntityCategory;
using urban_records::kDirections;

// Fills one town: furnish() hands the core cells to a Furnish object, whose go() runs buildings,
// civilians, plazas and street decoration in that order. Each stage tests randomly picked cells
// against the grid and gives up after a bounded number of tries, so a crowded town ends up with
// fewer objects. The grid is the shared state: a placed object marks its cells occupied and later
// picks refuse them. The number of buildings placed also sets how much street decoration follows.
// Reordering stages or draws shifts the random sequence for what comes after.
constexpr std::int32_t kBuildingTries = 60;
constexpr std::int32_t kStreetTries = 20;
// The first catalog entries may stand any number of times in a town.
constexpr std::size_t kRepeatable = 18;
// Plaza shapes as columns x rows of 2 x 2 pieces, tried in this order.
constexpr std::array<std::pair<std::int32_t, std::int32_t>, 5> kPlazas = {{{3, 2}, {2, 3}, {2, 2}, {2, 1}, {1, 2}}};

// The returned index is the handle record() needs later. If no site is found the entry stays in
// the trace, just without a cell.
std::size_t announce(urban_records::ObjectOutput& out, const std::string& name) {
  rmg_construction_trace::RmgConstructionEntry event;
  event.name = name;
  event.ordinal = out.trace.entries.size();
  event.source = 2;
  out.trace.entries.push_back(std::move(event));
  return out.trace.entries.size() - 1;
}

void record(urban_records::ObjectOutput& out, std::size_t ordinal, const std::string& name, EntityCategory kind,
            std::int32_t x, std::int32_t y, std::uint8_t facing) {
  if (ordinal >= out.trace.entries.size()) util::invariant_failed("construction trace ordinal was just allocated");
  auto& event = out.trace.entries[ordinal];
  event.cell = std::pair(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y));
  // Taken before the push, so it is the index of the object about to be added: a base of 100 with
  // 3 objects so far gives 103.
  event.entity_index = out.placement_base + out.objects.size();
  out.objects.push_back(
      {name, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), 0, kind, static_cast<std::uint8_t>(facing)});
}

class Furnish {
 public:
  Furnish(UrbanContext& context, const urban_records::UrbanParams& params, std::int32_t scale,
          std::span<const Cell> core, urban_records::ObjectOutput& out)
      : c_(context),
        p_(params),
        scale_(scale),
        core_(core),
        out_(out),
        catalog_(context.inputs.catalog),
        fair_{context.grid,          context.scratch,       context.tiles,         context.local_size[0],
              context.local_size[1], context.local_size[2], context.local_size[3], context.local_size[4]},
        len_(static_cast<std::int32_t>(core.size())) {}

  void go() {
    const std::int32_t buildings = place_buildings();
    if (p_.civilian_level >= 1) {
      // Drawn before the empty check, so an empty core still uses up this draw.
      const std::int32_t wanted = c_.rng.uniform(1, 5);
      if (core_.empty()) return;
      place_civilians(wanted);
    }
    if (len_ >= 50) plazas();
    if (p_.tilm_mode != 0) decorate_streets(buildings);
  }

 private:
  // Needs a non-empty core, as the range would otherwise be 0 to -1. The callers ensure it: an
  // empty core gives a building count of 0, go() returns before the civilians, and plazas need 50
  // cells.
  Cell core_cell() { return core_[static_cast<std::size_t>(c_.rng.uniform(0, len_ - 1))]; }

  bool building_cell(std::int32_t x, std::int32_t y) {
    const grid::GridCell& cell = c_.grid.cell_native(x, y);
    if (!in_set(cell.tile, c_.tiles.pave, 16) && !in_set(cell.tile, c_.tiles.misc_pave, 14)) return false;
    if (cell.occupied != 0) return false;
    // The rock snapshot is asked only about cells the grid contains.
    if (c_.grid.contains(x, y) && c_.rock_snapshot.is_rock(x, y)) return false;
    return fair_.in_play(x, y);
  }

  // Pavement and rock are not tested here, unlike in building_cell, so any free core cell in play
  // will do.
  bool civilian_cell(std::int32_t x, std::int32_t y) {
    return fair_.in_play(x, y) && c_.grid.cell_native(x, y).occupied == 0;
  }

  void occupy(std::int32_t x, std::int32_t y) {
    if (grid::GridCell* cell = c_.grid.get_mut(x, y)) cell->occupied = 1;
  }

  std::int32_t place_buildings() {
    // 200 cells draw 10 to 20, halved to 5 to 10. Below 20 cells the draw is at most 1 and halves
    // to 0, so such a town gets no buildings.
    std::int32_t n = c_.rng.uniform(len_ / 20, len_ / 10) >> 1;
    // Scaling down never removes the last building: 7 at scale 100 comes to 0 and is raised to 1,
    // while a count that was 0 stays 0.
    if (scale_ < 1000 && n != 0) n = std::max(n * scale_ / 1000, 1);
    if (catalog_.structures.empty() || n == 0) return 0;
    std::vector<std::size_t> candidates(catalog_.structures.size());
    for (std::size_t i = 0; i < candidates.size(); ++i) candidates[i] = i;
    std::int32_t placed = 0;
    std::int32_t attempts = 0;
    while (candidates.size() >= 2) {
      const auto i = static_cast<std::size_t>(c_.rng.uniform(0, static_cast<std::int32_t>(candidates.size()) - 1));
      const urban_catalog::UrbanStructure& s = catalog_.structures[candidates[i]];
      // An entry without a foot leaves no trace, yet it has used a draw and still counts as an
      // attempt below.
      if (s.foot) {
        const std::size_t ordinal = announce(out_, s.name);
        if (const auto at = find_site(*s.foot)) {
          for (const auto& [dx, dy] : *s.foot) occupy(at->first + dx, at->second + dy);
          record(out_, ordinal, s.name, EntityCategory::Structure, at->first, at->second, 0);
          ++placed;
          // i is a position in candidates, not a catalog index. Since only positions from 18 on
          // are erased, the first 18 never shift and the two stay equal for them.
          if (i >= kRepeatable) candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(i));
        }
      }
      if (placed >= n) break;
      // Failed attempts count too, so a town wanting 5 buildings stops after 10 picks even if
      // fewer stand.
      if (++attempts == 2 * n) break;
    }
    return placed;
  }

  std::optional<Cell> find_site(std::span<const urban_catalog::Cell> foot) {
    for (std::int32_t t = 0; t < kBuildingTries; ++t) {
      const auto [x, y] = core_cell();
      // Only the anchor has to be a core cell; the rest of the foot may reach beyond the core
      // wherever building_cell accepts it.
      if (std::all_of(foot.begin(), foot.end(),
                      [&](const urban_catalog::Cell& d) { return building_cell(x + d.first, y + d.second); }))
        return Cell{x, y};
    }
    return std::nullopt;
  }

  void place_civilians(std::int32_t n) {
    std::int32_t placed = 0;
    std::int32_t attempts = 0;
    while (true) {
      const std::size_t infantry = catalog_.infantry.size();
      const auto total = static_cast<std::uint32_t>(infantry + catalog_.vehicles.size());
      if (total == 0) return;
      // One index runs over infantry and then vehicles: with 5 infantry and 3 vehicles, 6 means
      // vehicles[1]. The zero check above keeps the modulo valid.
      const std::uint32_t r = c_.inputs.pick() % total;
      const bool walks = r < infantry;
      const urban_catalog::UrbanFoot& e = walks ? catalog_.infantry[r] : catalog_.vehicles[r - infantry];
      const EntityCategory kind = walks ? EntityCategory::Infantry : EntityCategory::Unit;
      std::optional<std::size_t> ordinal;
      if (e.known) ordinal = announce(out_, e.name);
      ++attempts;
      for (std::int32_t t = 0; t < kBuildingTries; ++t) {
        const auto [x, y] = core_cell();
        if (!civilian_cell(x, y)) continue;
        // Drawn even for an entry that is not known, so such an entry uses the same draws as a
        // known one although nothing is placed.
        const std::int32_t facing = c_.rng.uniform(0, 7);
        if (ordinal) {
          occupy(x, y);
          record(out_, *ordinal, e.name, kind, x, y, static_cast<std::uint8_t>(facing * 32));
          ++placed;
        }
        // One accepted cell ends the search, whether or not an object was recorded there.
        break;
      }
      if (placed >= n || attempts == 2 * n) return;
    }
  }

  // Accepts only the first 8 misc_pave tiles. Plazas are stamped with offsets 8 to 13, so finished
  // plaza ground is refused and plazas cannot overlap, while building_cell, which accepts 14,
  // still allows objects on it.
  bool plaza_ground(std::int32_t x, std::int32_t y) {
    const grid::GridCell& cell = c_.grid.cell_native(x, y);
    return (in_set(cell.tile, c_.tiles.pave, 16) || in_set(cell.tile, c_.tiles.misc_pave, 8)) && cell.occupied == 0;
  }

  bool plaza_fits(std::int32_t x, std::int32_t y, std::int32_t cols, std::int32_t rows) {
    // Pieces are 2 x 2 cells, so a 3 x 2 shape at (10, 10) covers x 10 to 15 and y 10 to 13.
    const std::int32_t x2 = x + 2 * cols - 1;
    const std::int32_t y2 = y + 2 * rows - 1;
    const auto in_map = [&](std::int32_t cx, std::int32_t cy) {
      return grid::in_diamond(cx, cy, c_.scratch.map_width(), c_.scratch.diamond_limit());
    };
    if (!in_map(x, y) || !in_map(x2, y) || !in_map(x, y2) || !in_map(x2, y2)) return false;
    for (std::int32_t cy = y; cy <= y2; ++cy)
      for (std::int32_t cx = x; cx <= x2; ++cx)
        if (!plaza_ground(cx, cy)) return false;
    return true;
  }

  void plazas() {
    const std::int32_t wanted = len_ / 50;
    // Every pick counts towards the limit, fitting or not: 120 cells want 2 plazas and allow 20
    // picks.
    const std::int32_t limit = 10 * (len_ / 50);
    std::int32_t made = 0;
    std::int32_t picks = 0;
    while (true) {
      const auto [x, y] = core_cell();
      ++picks;
      const auto shape = std::find_if(kPlazas.begin(), kPlazas.end(),
                                      [&](const auto& s) { return plaza_fits(x, y, s.first, s.second); });
      if (shape != kPlazas.end()) {
        // One draw per plaza, so all its pieces share the same tile.
        const std::int32_t r = c_.rng.uniform(0, 5);
        for (std::int32_t m = 0; m < shape->second; ++m)
          for (std::int32_t k = 0; k < shape->first; ++k) stamp(c_, c_.tiles.misc_pave, 8 + r, x + 2 * k, y + 2 * m);
        if (picks >= limit) return;
        if (++made == wanted) return;
      } else if (picks >= limit) {
        return;
      }
    }
  }

  bool beside_street(std::int32_t x, std::int32_t y) const {
    // The even directions are the four straight neighbours; a cell touching a street only at a
    // corner does not count.
    for (const std::size_t d : {0u, 2u, 4u, 6u}) {
      const grid::GridCell* n = c_.grid.get(x + kDirections[d].first, y + kDirections[d].second);
      if (n != nullptr && in_set(n->tile, c_.tiles.paved_roads, 15)) return true;
    }
    return false;
  }

  // Needs a non-empty list. The cells were collected before any decoration stood, so building_cell
  // must check each pick again for occupancy.
  std::optional<Cell> street_site(std::span<const Cell> cells) {
    for (std::int32_t t = 0; t < kStreetTries; ++t) {
      const Cell at = cells[static_cast<std::size_t>(c_.rng.uniform(0, static_cast<std::int32_t>(cells.size()) - 1))];
      if (building_cell(at.first, at.second)) return at;
    }
    return std::nullopt;
  }

  void decorate_streets(std::int32_t buildings) {
    std::vector<Cell> cells;
    for (const Cell& cell : core_)
      if (beside_street(cell.first, cell.second)) cells.push_back(cell);
    if (cells.empty()) return;
    const auto& surveyed = catalog_.surveyed;
    // One prop per four buildings and one tree per building: 9 buildings try for 2 props and 9
    // trees.
    if (!surveyed.empty() && buildings >= 4) {
      for (std::int32_t k = 0; k < buildings / 4; ++k) {
        const auto& s =
            surveyed[static_cast<std::size_t>(c_.rng.uniform(0, static_cast<std::int32_t>(surveyed.size()) - 1))];
        const std::size_t ordinal = announce(out_, s.name);
        if (const auto at = street_site(cells)) {
          occupy(at->first, at->second);
          record(out_, ordinal, s.name, EntityCategory::Structure, at->first, at->second, 0);
        }
      }
    }
    const auto& trees = catalog_.street_trees;
    if (buildings >= 1 && !trees.empty()) {
      for (std::int32_t k = 0; k < buildings; ++k) {
        const auto& name =
            trees[static_cast<std::size_t>(c_.rng.uniform(0, static_cast<std::int32_t>(trees.size()) - 1))];
        if (const auto at = street_site(cells)) {
          occupy(at->first, at->second);
          // Trees go to the terrain list and, unlike the props, get no trace entry.
          out_.terrain.push_back({name, static_cast<std::int16_t>(at->first), static_cast<std::int16_t>(at->second)});
        }
      }
    }
  }

  UrbanContext& c_;
  const urban_records::UrbanParams& p_;
  const std::int32_t scale_;
  // A view of the caller's cells, which must outlive this object, as must everything held by
  // reference here.
  std::span<const Cell> core_;
  urban_records::ObjectOutput& out_;
  const urban_catalog::UrbanCatalog& catalog_;
  const fairness::FairCtx fair_;
  const std::int32_t len_;
};

}  // namespace

// The working object lasts for one call, so the candidate list starts full again for the next town
// and a building used up here may stand there.
void furnish(UrbanContext& context, const urban_records::UrbanParams& params, std::int32_t structure_scale,
             std::span<const Cell> core, urban_records::ObjectOutput& output) {
  Furnish(context, params, structure_scale, core, output).go();
}

}  // namespace map::rmg::urban_areas

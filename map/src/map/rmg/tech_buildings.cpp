/*
 * Places tech buildings by random tries and logs a trace event for each building attempted. The
 * map type decides which entry point acts: run_start_flips_traced works on type 0 and run_traced
 * on the others, and each returns an empty list for the other's maps. Both open an event, let
 * try_place test and claim the ground, and complete the event on success. placements grows with
 * each success, and base shifts its indices to entity indices.
 */
#include "map/rmg/tech_buildings.h"

#include "map/rmg/grid.h"
#include "map/rmg/regions.h"
#include "map/rmg/rng.h"
#include "map/rmg/tile_blocks.h"
#include "map/rmg/zones.h"
#include "util/panic.h"

namespace map::rmg::tech_buildings {

namespace {

constexpr int kTries = 100;
constexpr int kAnchorCells = 200;
constexpr std::uint8_t kRockLand = 3;

// The event of an attempt, before it is tried; its ordinal.
std::size_t open_event(Trace& trace, const std::string& name) {
  rmg_construction_trace::RmgConstructionEntry entry;
  entry.name = name;
  entry.ordinal = trace.entries.size();
  entry.source = kSourceTech;
  trace.entries.push_back(std::move(entry));
  return trace.entries.size() - 1;
}

// Must run straight after the successful try, since it reads the last placement. With base 40 and
// three placements the entity index is 42. An event whose tries all fail stays in the trace
// without these values.
void complete_event(Trace& trace, std::size_t ordinal, const std::vector<TechPlacement>& placements,
                    std::uint64_t base) {
  if (placements.empty()) util::invariant_failed("successful placement was appended");
  if (ordinal >= trace.entries.size()) util::invariant_failed("construction trace ordinal was just allocated");
  const TechPlacement& placed = placements.back();
  auto& entry = trace.entries[ordinal];
  entry.cell = std::pair{static_cast<std::uint16_t>(placed.x), static_cast<std::uint16_t>(placed.y)};
  entry.entity_index = base + placements.size() - 1;
}

}  // namespace

// Tests the whole foundation before it marks anything, so a refusal leaves no cell occupied. Every
// cell must be clear, unoccupied, on the anchor's level, not rock, inside the local playable area
// and outside the start areas.
bool try_place(TechContext& context, const TechInputs& inputs, std::size_t type, std::int32_t x, std::int32_t y,
               std::vector<TechPlacement>& placements) {
  grid::RmgGrid& grid = context.grid;
  const grid::GridCell* anchor = grid.get(x, y);
  if (anchor == nullptr) return false;
  const std::uint8_t level = anchor->level;
  const urban_catalog::TechType& tech = context.types[type];
  const zones::LocalRect local{inputs.local_x, inputs.local_y, inputs.local_width, inputs.local_height};
  for (const auto& [dx, dy] : tech.foot) {
    const std::int32_t cx = x + dx;
    const std::int32_t cy = y + dy;
    const grid::GridCell* cell = grid.get(cx, cy);
    if (cell == nullptr || cell->occupied != 0 || !(cell->tile == 0 || cell->tile == grid::kNoTile) ||
        cell->level != level)
      return false;
    if (zones::recalc_land(grid, context.blocks, inputs.cliff_back, false, 0, cx, cy) == kRockLand) return false;
    if (!zones::in_playable_area(inputs.map_width, local, cx, cy, static_cast<std::int8_t>(level), cell->ramp))
      return false;
    if (context.scratch.get(cx, cy).in_start_area != 0) return false;
  }
  for (const auto& [dx, dy] : tech.foot)
    if (grid::GridCell* cell = grid.get_mut(x + dx, y + dy)) cell->occupied = 1;
  placements.push_back(TechPlacement{tech.name, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)});
  return true;
}

// Draws the type once and keeps it for up to 100 cells of the region, stopping at the first that
// fits. The caller must make sure that types is not empty.
bool place_from_region(TechContext& context, const TechInputs& inputs, std::size_t region,
                       std::vector<TechPlacement>& placements, Trace& trace, std::uint64_t base) {
  const std::int32_t t = context.rng.uniform(0, static_cast<std::int32_t>(context.types.size()) - 1);
  const std::size_t ordinal = open_event(trace, context.types[static_cast<std::size_t>(t)].name);
  const regions::RmgRegion& r = context.regions.regions.at(region);
  bool placed = false;
  for (int attempt = 0; attempt < kTries && !placed; ++attempt) {
    const std::int32_t k = context.rng.uniform(0, static_cast<std::int32_t>(r.cells.size()) - 1);
    const auto [x, y] = r.cells.at(static_cast<std::size_t>(k));
    placed = try_place(context, inputs, static_cast<std::size_t>(t), x, y, placements);
  }
  if (placed) complete_event(trace, ordinal, placements, base);
  return placed;
}

std::vector<TechPlacement> run_start_flips_traced(TechContext& context, const TechInputs& inputs,
                                                  std::span<const std::uint64_t> start_regions, Trace& trace,
                                                  std::uint64_t base) {
  std::vector<TechPlacement> placements;
  if (inputs.map_type != 0 || start_regions.empty()) return placements;
  for (std::uint64_t index : start_regions) {
    if (context.regions.regions.at(index).start_quota != 0) continue;
    // Drawn before the check for types, so the generator moves on by the same amount whether or
    // not there is anything to place. Only regions without players reach this point.
    const double u = context.rng.next_unit();
    if (!context.types.empty() && u < 0.5)
      place_from_region(context, inputs, static_cast<std::size_t>(index), placements, trace, base);
  }
  return placements;
}

std::vector<TechPlacement> run_traced(TechContext& context, const TechInputs& inputs, Trace& trace,
                                      std::uint64_t base) {
  std::vector<TechPlacement> placements;
  if (inputs.map_type == 0 || context.types.empty()) return placements;
  // Each of the zero to two rounds tries one building in every region with players, so three such
  // regions get at most six.
  if (inputs.map_type == 2) {
    const std::int32_t rounds = context.rng.uniform(0, 2);
    for (std::int32_t round = 0; round < rounds; ++round)
      for (std::size_t r = 0; r < context.regions.regions.size(); ++r)
        if (context.regions.regions[r].start_quota > 0) place_from_region(context, inputs, r, placements, trace, base);
    return placements;
  }
  const std::int32_t count = context.rng.uniform(0, 4);
  const std::int32_t side = inputs.side;
  for (std::int32_t n = 0; n < count; ++n) {
    const std::int32_t t = context.rng.uniform(0, static_cast<std::int32_t>(context.types.size()) - 1);
    const std::size_t ordinal = open_event(trace, context.types[static_cast<std::size_t>(t)].name);
    bool placed = false;
    for (int attempt = 0; attempt < kTries && !placed; ++attempt) {
      std::int32_t ax = 0;
      std::int32_t ay = 0;
      // Looks for a clear anchor among up to 200 cells. One whose scratch x and y are both 0 is
      // redrawn without being counted. If none is clear, ax and ay stay 0 and try_place judges
      // that cell like any other.
      for (int counted = 0; counted < kAnchorCells;) {
        // One draw covers both coordinates: with side 100, 1234 becomes x = 34 and y = 12.
        const std::int32_t i = context.rng.uniform(0, side * side - 1);
        const std::int32_t x = i % side;
        const std::int32_t y = i / side;
        const grid::ScratchCell& s = context.scratch.get(x, y);
        if (s.x == 0 && s.y == 0) continue;
        ++counted;
        const grid::GridCell* cell = context.grid.get(x, y);
        if (cell != nullptr && (cell->tile == 0 || cell->tile == grid::kNoTile)) {
          ax = x;
          ay = y;
          break;
        }
      }
      placed = try_place(context, inputs, static_cast<std::size_t>(t), ax, ay, placements);
    }
    if (placed) complete_event(trace, ordinal, placements, base);
  }
  return placements;
}

}  // namespace map::rmg::tech_buildings

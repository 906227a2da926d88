/*
 * Tests a whole smudge footprint before writing any of it, for a map's own entries and for smudges
 * made during play. Both from_map_entries and try_place call passes_placement_gates and then
 * write_footprint, which does not ask the gates itself. Each write changes what later gates see,
 * so the order of placements decides which of two overlapping smudges stays. try_place also draws
 * a random number, takes two ids and stores an object, and these steps begin only once a type is
 * known to fit.
 */
#include "sim/terrain/smudge_place.h"

#include <fmt/format.h>

#include <vector>

#include "map/map_file.h"
#include "map/resolved_terrain/grid.h"
#include "map/resolved_terrain/native_cell.h"
#include "rules/art_data/image_names.h"
#include "rules/smudge_type.h"
#include "sim/occupancy/occupancy_grid.h"
#include "sim/rng/sim_rng.h"
#include "sim/session/native_identity.h"
#include "sim/terrain/overlay_grid.h"
#include "util/log.h"
#include "util/panic.h"

namespace sim::smudge_grid {

namespace {

using map::cell_grid::NativeCellIdentity;

// The grid cell index of (x, y); none outside the grid.
std::optional<std::size_t> grid_index(std::uint16_t width, std::uint16_t height, std::int32_t x, std::int32_t y) {
  // The x bound matters as much as the y bound: in a grid 10 wide, (10, 0) would otherwise give
  // index 10, which is cell (0, 1).
  if (x < 0 || y < 0 || x >= width || y >= height) return std::nullopt;
  return static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x);
}

bool holds_smudge(const SmudgeGrid& smudges, std::int32_t x, std::int32_t y) {
  const auto index = grid_index(smudges.width, smudges.height, x, y);
  // The index is also held against the list's real length, because width and height are separate
  // fields that need not agree with it.
  return index && *index < smudges.cells.size() && smudges.cells[*index].type_id.has_value();
}

bool holds_overlay(const overlay_grid::OverlayGrid* overlays, std::int32_t x, std::int32_t y) {
  if (overlays == nullptr) return false;
  const auto index = grid_index(overlays->width, overlays->height, x, y);
  return index && *index < overlays->cells.size() && overlays->cells[*index].overlay_id.has_value();
}

bool holds_ground_building(const occupancy::OccupancyGrid& occupancy, std::int32_t x, std::int32_t y) {
  // Tested before the casts below, which would turn 65536 into 0 and ask about the wrong column or
  // row.
  if (x < 0 || y < 0 || x > 0xFFFF || y > 0xFFFF) return false;
  const auto* cell = occupancy.get(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y));
  if (cell == nullptr) return false;
  for (const auto& o : cell->occupants()) {
    if (o.is_building && o.layer == movement::locomotor::MovementLayer::Ground) return true;
  }
  return false;
}

// Says whether one cell of a footprint blocks it. The ground and accepts-smudge tests apply to
// real cells and the dummy alike; only the tests for what already lies there differ between them.
bool cell_refuses(const SmudgeGrid& smudges, std::int32_t x, std::int32_t y, const ResolvedTerrainGrid& terrain,
                  const overlay_grid::OverlayGrid* overlays, const occupancy::OccupancyGrid* occupancy) {
  const NativeCellIdentity identity =
      terrain.native_cell_identity(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y));
  if (terrain.native_cell_ground_fields(identity) != 0) return true;
  // Cells off the map have no entry of their own in the smudge or overlay grid, so the dummy's
  // state answers for them, with -1 meaning none. Buildings are not looked up for it.
  if (identity.is_dummy()) {
    const auto& dummy = terrain.shared_cell_dummy;
    if (dummy.smudge_identity_data().first != -1 || dummy.overlay_identity_state().first != -1) return true;
  } else if (holds_smudge(smudges, x, y) || holds_overlay(overlays, x, y) ||
             (occupancy != nullptr && holds_ground_building(*occupancy, x, y))) {
    return true;
  }
  return !terrain.native_cell_accepts_smudge(identity);
}

}  // namespace

bool passes_placement_gates(const SmudgeGrid& smudges, std::int32_t x, std::int32_t y, std::int32_t width,
                            std::int32_t height, const ResolvedTerrainGrid& terrain,
                            const overlay_grid::OverlayGrid* overlays, const occupancy::OccupancyGrid* occupancy,
                            bool skip_objects) {
  // An empty footprint has no cell that could refuse, so it passes before the anchor is even
  // looked at; write_footprint likewise writes nothing for it.
  if (width < 1 || height < 1) return true;
  // Only the anchor has to be a real cell. The other cells may hang over the map's edge, where
  // cell_refuses asks the dummy. The range test comes first so that the casts below keep the
  // value.
  if (x < 0 || x >= terrain.cell_grid().side() || y < 0 || y > 0xFFFF) return false;
  if (!terrain.canonical_cell_index(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y))) return false;
  // A null grid is how cell_refuses is told to leave buildings out.
  const occupancy::OccupancyGrid* objects = skip_objects ? nullptr : occupancy;
  for (std::int32_t r = 0; r < height; ++r) {
    for (std::int32_t c = 0; c < width; ++c) {
      if (cell_refuses(smudges, x + c, y + r, terrain, overlays, objects)) return false;
    }
  }
  return true;
}

void write_footprint(SmudgeGrid& smudges, std::int32_t x, std::int32_t y, std::uint16_t type, std::int32_t width,
                     std::int32_t height, const ResolvedTerrainGrid& terrain) {
  if (width < 1 || height < 1) return;
  for (std::int32_t r = 0; r < height; ++r) {
    for (std::int32_t c = 0; c < width; ++c) {
      // The cell's place in the footprint, row by row: in one 3 wide, row 1 and column 2 give 5.
      // The byte holds places up to 255.
      const auto offset = static_cast<std::uint8_t>(r * width + c);
      const std::int32_t cx = x + c;
      const std::int32_t cy = y + r;
      const NativeCellIdentity identity =
          terrain.native_cell_identity(static_cast<std::int16_t>(cx), static_cast<std::int16_t>(cy));
      // The dummy is changed through a const terrain and is shared, so several off-map cells of
      // one footprint all write to the same place.
      if (identity.is_dummy()) {
        terrain.shared_cell_dummy.write_smudge_identity_data(type, offset);
      } else if (const auto index = grid_index(smudges.width, smudges.height, cx, cy);
                 index && *index < smudges.cells.size()) {
        smudges.cells.write(*index) = SmudgeCell{type, offset};
      }
    }
  }
}

SmudgeGrid from_map_entries(const std::vector<map::map_file::MapSmudgeEntry>& entries,
                            const rules::smudge_type::SmudgeTypeRegistry& types, const ResolvedTerrainGrid& terrain,
                            const overlay_grid::OverlayGrid* overlays, std::uint16_t width, std::uint16_t height) {
  SmudgeGrid grid;
  grid.width = width;
  grid.height = height;
  grid.cells = util::synced::ChunkedVec<SmudgeCell>::filled({}, std::size_t{width} * std::size_t{height});
  for (const auto& entry : entries) {
    const auto id = types.find_by_name(entry.name);
    const auto* type = id ? types.get(*id) : nullptr;
    if (type == nullptr) {
      util::log::warn("tilmark_core::sim::smudge_grid", "[Smudge] entry references unknown SmudgeType '{}', skipping",
                      entry.name);
      continue;
    }
    // Gated against the grid as filled so far, so an earlier entry blocks a later one that
    // overlaps it. With no occupancy grid passed, the false for skip_objects has no effect.
    if (!passes_placement_gates(grid, entry.x, entry.y, type->width, type->height, terrain, overlays, nullptr, false))
      continue;
    write_footprint(grid, entry.x, entry.y, *id, type->width, type->height, terrain);
  }
  return grid;
}

bool try_place(SmudgeGrid& smudges, SmudgeKind kind, const SimCoord& position, std::uint32_t frame_width,
               std::uint32_t frame_height, bool large, Placement& placement, SmudgeProducer* producer) {
  // A cell is 256 units wide, so x = 700 lies in cell 2. The division rounds toward zero, so -100
  // gives cell 0 and not -1.
  const std::int32_t ax = position.x / 256;
  const std::int32_t ay = position.y / 256;
  // Compares the low 16 bits only, so cell (65536, 0) counts as (0, 0) too. Both must be zero: (0,
  // 5) goes on.
  if ((ax & 0xFFFF) == 0 && (ay & 0xFFFF) == 0) return false;
  struct Candidate {
    std::uint16_t id;
    std::int32_t width;
    std::int32_t height;
  };
  std::vector<Candidate> candidates;
  // Candidates keep the registry's order, and the random pick below is an index into them, so a
  // change of that order changes which smudge a given draw yields.
  for (const auto& [id, type] : placement.types.iter_with_id()) {
    if (!(kind == SmudgeKind::Crater ? type->crater : type->burn)) continue;
    // `large` is handed on as skip_objects, so a large smudge may cover cells with ground
    // buildings.
    if (!passes_placement_gates(smudges, ax, ay, type->width, type->height, placement.terrain, placement.overlays,
                                &placement.occupancy, large)) {
      continue;
    }
    candidates.push_back({id, type->width, type->height});
  }
  // Must stay ahead of the draw and the id counters, so that a failed placement advances none of
  // them.
  if (candidates.empty()) return false;
  const bool every_size = rules::art_data::smudge_frame_is_large(static_cast<std::int32_t>(frame_width),
                                                                 static_cast<std::int32_t>(frame_height));
  std::vector<Candidate> preferred;
  for (const Candidate& c : candidates) {
    const bool big = c.width > 1 && c.height > 1;
    const bool single = c.width == 1 && c.height == 1;
    // With `large`, only types above 1 in both directions are preferred, so 2 × 2 counts and 1 × 2
    // does not. Without it, 1 × 1 types are preferred, or every candidate when the frame is large.
    if (large ? big : (single || every_size)) preferred.push_back(c);
  }
  // The preference is no requirement: if only a 1 × 2 type fits, it is still used.
  const std::vector<Candidate>& pool = preferred.empty() ? candidates : preferred;
  // The upper bound is inclusive, hence size - 1; the pool cannot be empty here. The call is made
  // even for a single candidate.
  const std::uint32_t pick = placement.rng.next_range_u32_inclusive(0, static_cast<std::uint32_t>(pool.size() - 1));
  const Candidate chosen = pool[pick];

  if (producer == nullptr) util::invariant_failed("runtime Smudge requires the shared ID owners");
  if (producer->produced) util::invariant_failed("one smudge per producer request");
  const std::uint64_t stable_id = placement.next_stable_id;
  // Stays at the maximum instead of wrapping to 0, which would hand out old ids again. A repeat of
  // the last id meets the check for an existing object below.
  if (placement.next_stable_id != UINT64_MAX) ++placement.next_stable_id;
  if (!placement.native_ids) {
    util::invariant_failed("runtime constructor requires the admitted Scenario native-ID cursor");
  }
  const std::int32_t native_id = placement.native_ids->take_next();
  if (smudges.objects.get().contains(stable_id)) {
    util::invariant_failed(fmt::format("Smudge {} already exists", stable_id));
  }
  // The key and the object's own stable_id must be equal, or check_grid refuses to save the grid.
  smudges.objects.write().emplace(stable_id, SmudgeObject{.stable_id = stable_id,
                                                          .native_unique_id = native_id,
                                                          .type_id = chosen.id,
                                                          .location = position,
                                                          .object_alive = true,
                                                          .in_limbo = false});
  producer->produced = stable_id;
  write_footprint(smudges, ax, ay, chosen.id, chosen.width, chosen.height, placement.terrain);
  return true;
}

}  // namespace sim::smudge_grid

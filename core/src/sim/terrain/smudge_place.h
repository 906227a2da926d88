#pragma once

// Placing smudges in the live map's smudge grid: the grid of a map's own
// smudges, the gates a footprint must pass, the footprint write and the
// placement of one crater or scorch mark for an explosion.

#include <cstdint>
#include <optional>
#include <vector>

#include "sim/terrain/smudge_grid.h"

namespace map::map_file {
struct MapSmudgeEntry;
}
namespace map::resolved_terrain::grid {
struct ResolvedTerrainGrid;
}
namespace rules::smudge_type {
class SmudgeTypeRegistry;
}
namespace sim::overlay_grid {
struct OverlayGrid;
}
namespace sim::occupancy {
class OccupancyGrid;
}
namespace sim::rng {
class SimRng;
}
namespace sim::native_identity {
struct NativeUniqueIdCursor;
}

namespace sim::smudge_grid {

using map::resolved_terrain::grid::ResolvedTerrainGrid;

enum class SmudgeKind : std::uint8_t { Crater, Burn };

// Whether the footprint anchored at (x, y) may take a smudge: a real anchor
// cell, and every cell flat, free of smudges and overlays, accepting
// smudges and (with an occupancy grid and not `skip_objects`) free of
// ground-layer buildings. Cells off the map answer through the grid's dummy.
bool passes_placement_gates(const SmudgeGrid& smudges, std::int32_t x, std::int32_t y, std::int32_t width,
                            std::int32_t height, const ResolvedTerrainGrid& terrain,
                            const overlay_grid::OverlayGrid* overlays, const occupancy::OccupancyGrid* occupancy,
                            bool skip_objects);

// The grid of the map's [Smudge] entries: width × height empty cells, then
// each entry whose type is known written at its cell when its footprint
// passes the gates (objects are not asked). Unknown names are logged and
// skipped. Map smudges make no smudge objects.
SmudgeGrid from_map_entries(const std::vector<map::map_file::MapSmudgeEntry>& entries,
                            const rules::smudge_type::SmudgeTypeRegistry& types, const ResolvedTerrainGrid& terrain,
                            const overlay_grid::OverlayGrid* overlays, std::uint16_t width, std::uint16_t height);

// Writes the footprint without checks; cells off the grid are skipped, the
// dummy cell takes its own.
void write_footprint(SmudgeGrid& smudges, std::int32_t x, std::int32_t y, std::uint16_t type, std::int32_t width,
                     std::int32_t height, const ResolvedTerrainGrid& terrain);

// The record of one smudge request: the id of the smudge it produced.
struct SmudgeProducer {
  std::optional<std::uint64_t> produced;
};

// Everything a placement reads or advances besides the grid.
struct Placement {
  const rules::smudge_type::SmudgeTypeRegistry& types;
  const ResolvedTerrainGrid& terrain;
  const overlay_grid::OverlayGrid* overlays;
  const occupancy::OccupancyGrid& occupancy;
  rng::SimRng& rng;
  // The shared stable id counter and the scenario's native-id cursor.
  std::uint64_t& next_stable_id;
  std::optional<native_identity::NativeUniqueIdCursor>& native_ids;
};

// Places one smudge of the kind at the position: a type of that kind whose
// footprint passes the gates, preferring large ones with `large`, else the
// 1 × 1 ones unless the frame is large (above 60 by 50). False, with
// nothing drawn, when none fits or the anchor is cell (0, 0).
bool try_place(SmudgeGrid& smudges, SmudgeKind kind, const SimCoord& position, std::uint32_t frame_width,
               std::uint32_t frame_height, bool large, Placement& placement, SmudgeProducer* producer);

}  // namespace sim::smudge_grid

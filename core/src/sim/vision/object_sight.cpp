/*
 * Moves an object's sight in and out of the viewers' planes. An update latches sources, retains
 * admissions and then lowers the shroud counters over the area; a release works from the stored
 * source and raises them again. The latch on the source pairs the two: a second update or release
 * without the other between them reveals or raises nothing.
 */
#include "sim/vision/object_sight.h"

#include <algorithm>
#include <vector>

namespace sim::vision::object_sight {

void reveal_area(FogState& fog, InternedId viewer, const SightOrigin& centre, std::int32_t radius, bool raise,
                 const std::optional<CellHeights>& heights) {
  std::vector<Cell> cells;
  extend_reveal_cells(cells, centre.x, centre.y, radius, centre.z, heights, fog.width, fog.height);
  fog.by_owner.write(viewer, fog.width, fog.height, RevealWrite{raise}, cells);
}

void update_sight_for_viewers(FogState& fog, std::uint64_t object, const SightGeometry& geometry,
                              std::span<const InternedId> viewers, const Entitled& entitled,
                              const std::optional<CellHeights>& heights) {
  if (fog.width == 0 || fog.height == 0) return;
  std::vector<InternedId> chosen;
  for (const InternedId viewer : viewers) {
    // Every viewer gets a source; only the entitled ones see.
    if (fog.retain_source_sight(object, viewer, geometry) && entitled(viewer, geometry.owner)) {
      chosen.push_back(viewer);
    }
  }
  // Computed once and shared, since the covered cells depend on the geometry and not on the
  // viewer.
  auto admission = sight_admission(fog, geometry, heights);
  if (!admission) return;
  // Origin and radius are copied out here because the loop moves the admission away at its last
  // viewer.
  const SightOrigin origin = admission->origin;
  const std::int32_t radius = std::clamp(admission->radius, 0, 10);
  for (std::size_t i = 0; i < chosen.size(); ++i) {
    const InternedId viewer = chosen[i];
    const auto held = fog.sight_admissions.find({object, viewer});
    // An admission still latched is taken back before the new one replaces it.
    if (held != fog.sight_admissions.end() && held->second.latched) {
      fog.note_sight(object, viewer);
      fog.take_sight_admission(object, viewer, false);
    }
    // The last viewer takes the admission itself, the others a copy.
    if (i + 1 == chosen.size()) {
      fog.retain_sight_admission(object, viewer, std::move(*admission), false);
    } else {
      fog.retain_sight_admission(object, viewer, *admission, false);
    }
  }
  for (const InternedId viewer : chosen) reveal_area(fog, viewer, origin, radius, false, heights);
}

void release_sight_event(FogState& fog, std::uint64_t object, std::span<const InternedId> viewers,
                         const Entitled& entitled, const std::optional<CellHeights>& heights) {
  for (const InternedId viewer : viewers) {
    fog.note_sight(object, viewer);
    const auto source = fog.sight_sources.find({object, viewer});
    if (source == fog.sight_sources.end() || !source->second.latched) continue;
    source->second.latched = false;
    // The area to raise comes from where the object looked when it was latched, not from where it
    // stands now.
    const SightSource released = source->second;
    if (entitled(viewer, released.owner)) {
      fog.take_sight_admission(object, viewer, false);
      reveal_area(fog, viewer, released.origin, std::clamp(released.radius, 0, 10), true, heights);
    } else {
      fog.note_sight(object, viewer);
      fog.sight_admissions.erase({object, viewer});
    }
  }
}

}  // namespace sim::vision::object_sight

#pragma once

// An object's sight kept in the fog: per (object, viewer house) a sight
// source and, for the houses entitled to see through the object, an
// admission whose cells are counted in the viewer's plane. An update
// latches the records and reveals the area; a release unlatches them and
// lets the area fall back to fog.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "sim/vision/fog_state.h"

namespace sim::vision::object_sight {

// Whether a viewer may see through an object of the owner.
using Entitled = std::function<bool(InternedId viewer, InternedId owner)>;

// Latches a source for each viewer that holds none and, for the entitled
// ones among them, retains the admission and reveals its area.
void update_sight_for_viewers(FogState& fog, std::uint64_t object, const SightGeometry& geometry,
                              std::span<const InternedId> viewers, const Entitled& entitled,
                              const std::optional<CellHeights>& heights);

// Unlatches each viewer's source for the object; an entitled viewer gives
// back its admission and its area is raised again, any other loses its
// admission record.
void release_sight_event(FogState& fog, std::uint64_t object, std::span<const InternedId> viewers,
                         const Entitled& entitled, const std::optional<CellHeights>& heights);

// The plain reveal of an area for one viewer: the covered cells go to the
// viewer's plane as one counted reveal write (`raise` on the release).
void reveal_area(FogState& fog, InternedId viewer, const SightOrigin& centre, std::int32_t radius, bool raise,
                 const std::optional<CellHeights>& heights);

}  // namespace sim::vision::object_sight

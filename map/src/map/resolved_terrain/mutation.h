#pragma once

// Single-field writes a cell takes when only its overlay changed.

#include "map/resolved_terrain/terrain_cell.h"
#include "rules/overlay_types.h"

namespace map::resolved_terrain::mutation {

// land_type := land and speed_costs := the overlay type's land speed costs
// (all absent when it records none); nothing else.
void apply_overlay_land(terrain_cell::ResolvedTerrainCell& cell, rules::terrain_rules::LandType land,
                        const rules::overlay_types::OverlayTypeFlags& overlay);

}  // namespace map::resolved_terrain::mutation

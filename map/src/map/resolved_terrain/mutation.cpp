/*
 * Replaces land type and speed costs together; an overlay without costs yields a default profile,
 * so the cell's earlier costs never linger.
 */
#include "map/resolved_terrain/mutation.h"

#include "rules/overlay_types.h"

namespace map::resolved_terrain::mutation {

void apply_overlay_land(terrain_cell::ResolvedTerrainCell& cell, rules::terrain_rules::LandType land,
                        const rules::overlay_types::OverlayTypeFlags& overlay) {
  cell.land_type = rules::terrain_rules::as_index(land);
  cell.speed_costs = overlay.land_speed_costs.value_or(rules::terrain_rules::SpeedCostProfile{});
}

}  // namespace map::resolved_terrain::mutation

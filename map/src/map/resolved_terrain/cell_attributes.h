#pragma once

// Targeted cell updates for when one input of a cell changed: its overlay,
// the terrain object on it, a building-driven zone rule, the playfield, or
// the cliff-back reclassification after a cliff collapses. Each rewrites
// only the fields its input governs and the cell's zone type, by the zone
// table of the full recalculation. Every single-cell write advances the
// grid's mutation_epoch first, whether or not anything changes.

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "map/playfield.h"
#include "map/resolved_terrain/grid.h"
#include "rules/overlay_types.h"
#include "rules/terrain_rules.h"

namespace map::resolved_terrain::cell_attributes {

using grid::ResolvedTerrainGrid;
using rules::overlay_types::OverlayTypeFlags;
using rules::terrain_rules::LandType;
using rules::terrain_rules::LandTypeSemantics;

// A land type's row; without rules every speed absent, buildable, not
// blocked.
LandTypeSemantics land_row(const rules::terrain_rules::TerrainRules* rules, LandType land);

// The overlay fields of the allocated cell (x, y) inside the grid from the
// passability overlay and the land overlay, over the cell's base land; a
// land overlay of the early branch behind a cliff takes the rock row. Goes
// through the cell's shadow, so only a real change is stored. Whether an
// overlay-governed field changed; false and no epoch step for a cell that
// is not there.
bool apply_overlay_attributes(ResolvedTerrainGrid& grid, std::uint16_t x, std::uint16_t y,
                              const OverlayTypeFlags* passability, const OverlayTypeFlags* land,
                              const std::optional<LandTypeSemantics>& cliff_back_rock);

// The terrain object's occupation of the cell the engine's lookup finds at
// (x, y): it blocks when present with any of bits 0 to 2.
void set_terrain_object_occupation(ResolvedTerrainGrid& grid, std::int16_t x, std::int16_t y, bool present,
                                   std::int32_t occupation);

// The zone type with buildings blocking every land but Water and Beach;
// whether it changed.
bool recalc_zone_type_with_buildings_at(ResolvedTerrainGrid& grid, std::uint16_t x, std::uint16_t y,
                                        bool buildings_block);

// Every allocated cell's playfield flag and zone type against the bounds,
// written in bulk; the (rx, ry) of every allocated cell in index order.
std::vector<std::pair<std::uint16_t, std::uint16_t>> recalc_playfield_attributes(
    ResolvedTerrainGrid& grid, const playfield::PlayfieldBounds& bounds);

// Rock from the row for a Clear, Water, Beach or Ice cell behind a cliff;
// whether the cell was reclassified.
bool reclass_cell_behind_cliff(ResolvedTerrainGrid& grid, std::size_t cell, const LandTypeSemantics& rock);

// Whether the allocated cell (x, y) stands behind a cliff; false when not
// enabled.
bool read_cliff_back_neighbours(const ResolvedTerrainGrid& grid, std::uint16_t x, std::uint16_t y, bool enabled);

// The land of a cell from its TMP terrain type or its overlay's land, Rock
// behind a cliff in mode 2; the test runs only where it can decide.
LandType recalc_land_decision(std::uint8_t tmp_terrain_type, std::optional<LandType> overlay_land,
                              std::uint8_t cliff_back_mode, const std::function<bool()>& behind_cliff);

}  // namespace map::resolved_terrain::cell_attributes

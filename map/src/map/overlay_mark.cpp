/*
 * Holds the two low-bridge tables and the small lookups behind the overlay mark: moving a cell
 * coordinate, matching a trigger overlay to its table and turning crate image names into overlay
 * indexes.
 */
#include "map/overlay_mark.h"

#include "rules/overlay_types.h"
#include "util/direction.h"

namespace map::overlay_mark {

// Overlay 122 is trigger number 0: its end piece 92 is laid in direction 4, the scan goes in
// direction 6, the far anchor is entry 6 / 2 = 3, so 94, and the body uses 74 to 77.
const LowBridgeTable LowBridgeTables::kTableA = {
    {4, 4, 2, 2}, {92, 94, 96, 98}, {6, 2, 4, 0}, {96, 92, 98, 94}, {83, 74}, 122,
};
const LowBridgeTable LowBridgeTables::kTableB = {
    {4, 4, 2, 2}, {223, 225, 227, 229}, {6, 2, 4, 0}, {227, 223, 229, 225}, {214, 205}, 233,
};

CellXY offset(CellXY cell, std::int16_t dx, std::int16_t dy) {
  return {static_cast<std::uint16_t>(cell.first + static_cast<std::uint16_t>(dx)),
          static_cast<std::uint16_t>(cell.second + static_cast<std::uint16_t>(dy))};
}

CellXY step(CellXY cell, std::uint8_t direction) {
  const auto delta = util::direction::cell_delta_unchecked(direction);
  return offset(cell, static_cast<std::int16_t>(delta[0]), static_cast<std::int16_t>(delta[1]));
}

std::optional<std::pair<const LowBridgeTable*, std::uint8_t>> LowBridgeTables::for_trigger(std::uint8_t overlay) {
  for (const LowBridgeTable* table : {&kTableA, &kTableB}) {
    // Overlay 124 gives the first table and number 2.
    if (overlay >= table->first_trigger && overlay < table->first_trigger + 4) {
      return std::pair{table, static_cast<std::uint8_t>(overlay - table->first_trigger)};
    }
  }
  return std::nullopt;
}

MarkCrateImages::Resolved MarkCrateImages::resolve(const OverlayTypeRegistry& registry) const {
  const auto id = [&registry](const std::optional<std::string>& name) -> std::optional<std::uint8_t> {
    if (!name) return std::nullopt;
    return registry.id_for_name(*name);
  };
  return {id(wood_crate_img), id(crate_img), id(water_crate_img)};
}

}  // namespace map::overlay_mark

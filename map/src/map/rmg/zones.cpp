/*
 * Sorts each cell of a generated map into a zone class by its land, overlay and place in the
 * playable area, then has the base zone builder group the classes into zones and components.
 * compute fills two arrays indexed y * stride + x, narrows the builder's numbers to 16 bits and
 * returns a ZoneField, whose is_reference_ground reads those tables without the grid. The field is
 * therefore a snapshot: a later change to tiles, levels or overlays needs a new compute. The cliff
 * test and tile lookup also serve recalc_land, which follows the same rules for a single cell.
 */
#include "map/rmg/zones.h"

#include <algorithm>
#include <limits>

#include "fmt/format.h"
#include "map/base_zone_build.h"
#include "map/rmg/grid.h"
#include "map/rmg/tile_blocks.h"
#include "rules/terrain_rules.h"

namespace map::rmg::zones {

namespace {

using rules::terrain_rules::LandType;

constexpr std::uint8_t kClear = static_cast<std::uint8_t>(LandType::Clear);
constexpr std::uint8_t kWaterLand = static_cast<std::uint8_t>(LandType::Water);
constexpr std::uint8_t kRock = static_cast<std::uint8_t>(LandType::Rock);
constexpr std::uint8_t kBeachLand = static_cast<std::uint8_t>(LandType::Beach);
constexpr std::uint8_t kIce = static_cast<std::uint8_t>(LandType::Ice);

// Land types outside these four keep their value behind a cliff. The rule holds for land read from
// a tile; an overlay's own land becomes Rock there whatever it was.
bool turns_to_rock(std::uint8_t land) {
  return land == kClear || land == kWaterLand || land == kBeachLand || land == kIce;
}

// The land from the terrain type, Rock behind a cliff when the byte is 2.
std::uint8_t tile_land(grid::RmgGrid& grid, const tile_blocks::TileBlocks& blocks, std::uint8_t cliff_back,
                       std::int32_t x, std::int32_t y) {
  // Both callers have checked that the cell exists before they come here.
  const grid::GridCell& cell = grid.cell_native(x, y);
  std::uint8_t land = static_cast<std::uint8_t>(
      rules::terrain_rules::tmp_terrain_to_land_type(terrain_type_of(blocks, cell.tile, cell.sub_tile)));
  if (cliff_back == 2 && turns_to_rock(land) && behind_cliff(grid, x, y)) land = kRock;
  return land;
}

}  // namespace

bool in_playable_area(std::int32_t map_width, const LocalRect& local, std::int32_t x, std::int32_t y, std::int8_t level,
                      std::uint8_t ramp) {
  // On the diagonal map x + y grows down the screen and x - y to the right. With map_width 50,
  // local (2, 5, 46, 40), level 0 and no ramp, s must lie in 61 to 142 and d in -45 to 45. Each
  // level moves both limits of s by one.
  const std::int64_t s = static_cast<std::int64_t>(x) + y;
  const std::int64_t d = static_cast<std::int64_t>(x) - y;
  std::int64_t base = static_cast<std::int64_t>(map_width) + level;
  // In the example above, a ramp cell with s below 64 raises base to 51, so s = 61 drops out while
  // 62 and 63 stay in.
  if (ramp != 0 && s < base + 2 * local.y + 4) ++base;
  return base + 2 * local.y < s && s <= base + 2 * (static_cast<std::int64_t>(local.height) + local.y) + 2 &&
         2 * local.x - map_width < d && d < 2 * (static_cast<std::int64_t>(local.x) + local.width) - map_width;
}

bool behind_cliff(grid::RmgGrid& grid, std::int32_t x, std::int32_t y) {
  const grid::GridCell* own = grid.get(x, y);
  // Levels are compared as signed bytes, and a cell that is not there counts as level 0. From
  // level 2 a neighbour must stand at 6 or more.
  const std::int32_t threshold = (own != nullptr ? static_cast<std::int8_t>(own->level) : 0) + 4;
  // The set is not symmetric: (1, 0), (0, 1) and (-1, -1) are not looked at, so turning or
  // mirroring a map can change the answer.
  constexpr std::array<std::pair<std::int32_t, std::int32_t>, 6> kOffsets = {
      {{0, -1}, {-1, 0}, {2, 2}, {1, 1}, {-1, 1}, {1, -1}}};
  for (const auto& [dx, dy] : kOffsets) {
    const auto nx = static_cast<std::int16_t>(x + dx);
    const auto ny = static_cast<std::int16_t>(y + dy);
    if (static_cast<std::int8_t>(grid.cell_native(nx, ny).level) >= threshold) return true;
  }
  return false;
}

std::uint8_t terrain_type_of(const tile_blocks::TileBlocks& blocks, std::uint32_t tile, std::uint8_t sub_tile) {
  // A tile number above the signed range, such as 0xFFFFFFFF, would turn negative in the cast
  // below, so it is answered first as having no block.
  if (tile > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())) return 0;
  const tile_blocks::TileBlock* block = blocks.block(static_cast<std::int32_t>(tile));
  if (block == nullptr || sub_tile >= block->cells.size() || !block->cells[sub_tile]) return 0;
  return block->cells[sub_tile]->terrain_type;
}

std::uint8_t recalc_land(grid::RmgGrid& grid, const tile_blocks::TileBlocks& blocks, std::uint8_t cliff_back,
                         bool early, std::uint8_t given_land, std::int32_t x, std::int32_t y) {
  if (!grid.contains(x, y)) return kClear;
  // An overlay that decides its own land skips the tile lookup; compute treats such cells the same
  // way.
  if (early) return cliff_back == 2 && behind_cliff(grid, x, y) ? kRock : given_land;
  return tile_land(grid, blocks, cliff_back, x, y);
}

std::string ZoneError::message() const {
  return fmt::format("the generated map has zone or component number {}, beyond the 16-bit zone field", value);
}

bool ZoneField::is_reference_ground(std::int32_t x, std::int32_t y) const {
  // With an empty list the upper clamp bound would be -1, below the lower one, which std::clamp
  // does not allow.
  if (classes.empty()) return false;
  const std::int64_t raw = static_cast<std::int64_t>(y) * static_cast<std::int64_t>(stride) + x;
  // The flat index is clamped, not x and y apart: with stride 100, (-1, 0) reads cell 0, and (100,
  // 0) reads the first cell of the next row.
  const auto at =
      static_cast<std::size_t>(std::clamp<std::int64_t>(raw, 0, static_cast<std::int64_t>(classes.size()) - 1));
  if (classes[at] != kOpen) return false;
  const std::int16_t zone = zone_of_cell[at];
  if (zone < 0 || static_cast<std::size_t>(zone) >= component_of_zone.size()) return false;
  return component_of_zone[static_cast<std::size_t>(zone)] == reference_component;
}

std::expected<ZoneField, ZoneError> compute(grid::RmgGrid& grid, const tile_blocks::TileBlocks& blocks,
                                            const ZoneInputs& inputs, bool ground_only) {
  const std::uint64_t stride = grid.side();
  // Slots with no grid cell are skipped by the loop and keep kOutside at level 0.
  std::vector<std::uint8_t> classes(stride * stride, kOutside);
  std::vector<std::uint8_t> levels(stride * stride, 0);
  for (std::uint64_t uy = 0; uy < stride; ++uy) {
    for (std::uint64_t ux = 0; ux < stride; ++ux) {
      const auto x = static_cast<std::int32_t>(ux);
      const auto y = static_cast<std::int32_t>(uy);
      const grid::GridCell* cell = grid.get(x, y);
      if (cell == nullptr) continue;
      const std::uint8_t level = cell->level;
      const std::uint8_t ramp = cell->ramp;
      const OverlayZoneFacts* facts = nullptr;
      if (cell->overlay >= 0 && static_cast<std::size_t>(cell->overlay) < inputs.overlay_facts.size())
        facts = &inputs.overlay_facts[static_cast<std::size_t>(cell->overlay)];
      std::uint8_t land = 0;
      if (facts != nullptr && facts->early_land) {
        land = facts->land;
        if (inputs.cliff_back == 2 && behind_cliff(grid, x, y)) land = kRock;
      } else {
        land = tile_land(grid, blocks, inputs.cliff_back, x, y);
      }
      // The table has 16 entries; a land index past it counts as open.
      const std::uint8_t g = land < 16 && inputs.wheel_impassable[land] ? kImpassable : kOpen;
      const bool inside = in_playable_area(inputs.map_width, inputs.local, x, y, static_cast<std::int8_t>(level), ramp);
      std::uint8_t zone_class = kOutside;
      if (inside) {
        // An overlay's class beats the land, but only inside the playable area. Without one, water
        // and beach are tested before g, so they keep their own class even when wheels cannot pass
        // them.
        if (facts != nullptr && facts->has_class) {
          zone_class = facts->zone_class;
        } else {
          zone_class = land == kWaterLand ? kWater : land == kBeachLand ? kBeach : g;
        }
      }
      classes[uy * stride + ux] = zone_class;
      levels[uy * stride + ux] = level;
    }
  }
  const auto side16 = static_cast<std::uint16_t>(stride);
  const auto built = base_zone_build::build_base_zone_components(classes, levels, side16, side16, ground_only, -1);
  constexpr auto kMax = static_cast<std::uint32_t>(std::numeric_limits<std::int16_t>::max());
  ZoneField field;
  field.stride = stride;
  field.zone_of_cell.reserve(built.cell_nodes.size());
  for (std::uint32_t zone : built.cell_nodes) {
    // A number above 32767 would turn negative in the signed field and read as no zone, so the
    // whole map is refused.
    if (zone > kMax) return std::unexpected(ZoneError{zone});
    field.zone_of_cell.push_back(static_cast<std::int16_t>(zone));
  }
  field.component_of_zone.reserve(built.node_components.size());
  for (std::int32_t component : built.node_components) {
    if (component > static_cast<std::int32_t>(kMax) || component < std::numeric_limits<std::int16_t>::min())
      return std::unexpected(ZoneError{static_cast<std::uint64_t>(component)});
    field.component_of_zone.push_back(static_cast<std::int16_t>(component));
  }
  // Entry 0 stands for no zone and must exist before the next line overwrites it, even when the
  // builder returned no components.
  if (field.component_of_zone.empty()) field.component_of_zone.push_back(-1);
  field.component_of_zone[0] = -1;
  if (built.largest_node > kMax) return std::unexpected(ZoneError{built.largest_node});
  field.reference_zone = static_cast<std::uint16_t>(built.largest_node);
  field.reference_component = built.largest_node < field.component_of_zone.size()
                                  ? field.component_of_zone[built.largest_node]
                                  : std::int16_t{-1};
  // Moved only now, because the builder reads the classes above.
  field.classes = std::move(classes);
  return field;
}

}  // namespace map::rmg::zones

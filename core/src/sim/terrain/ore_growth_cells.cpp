/*
 * Keeps a tiberium type's growth queue and its companion cell set in step with the overlay grid. A
 * rebuild starts both afresh and scans the candidates; adding a single cell calls that rebuild
 * first when the entry array nears the queue's capacity. Both paths change the class state inside
 * OreGrowthState and read the map through GrowthWorld. The random draw comes after the rebuild, so
 * a failed rebuild leaves the generator untouched.
 */
#include "sim/terrain/ore_growth_cells.h"

#include "map/resolved_terrain/grid.h"
#include "sim/terrain/ore_growth_queues.h"

namespace sim::ore_growth {

namespace {

// Coordinates off the grid or past the end of its cell array yield one shared empty cell, so
// callers need only test overlay_id.
const overlay_grid::OverlayCell& overlay_at(const overlay_grid::OverlayGrid& grid, std::uint16_t x, std::uint16_t y) {
  static const overlay_grid::OverlayCell kEmpty{};
  if (x >= grid.width || y >= grid.height) return kEmpty;
  const std::size_t index = std::size_t{y} * grid.width + x;
  if (index >= grid.cells.size()) return kEmpty;
  return grid.cells[index];
}

bool sloped(const GrowthWorld& world, std::uint16_t x, std::uint16_t y) {
  if (world.terrain == nullptr) return false;
  const auto* cell = world.terrain->cell(x, y);
  return cell != nullptr && cell->slope_type != 0;
}

}  // namespace

GrowthResult<std::uint32_t> rebuild_growth_queue_for_type(OreGrowthState& state, std::uint8_t type, bool grows,
                                                          std::span<const Cell> candidates, const GrowthWorld& world) {
  const auto* rules_type = world.types.get(type);
  if (rules_type == nullptr || type >= state.native_tiberium.classes.size()) return 0u;
  NativeTiberiumClassState& each = state.native_tiberium.classes[type];
  // Starting a new queue also drops the entries that pop_root left behind in the array. A lookup
  // failure in the loop below returns with the queue and set only partly refilled.
  each.growth = queue_with_capacity(native_queue_capacity(state.native_rect));
  each.growth_bitmap.clear();
  std::uint32_t queued = 0;
  for (const Cell& cell : candidates) {
    const overlay_grid::OverlayCell& overlay = overlay_at(world.overlays, cell.first, cell.second);
    if (!overlay.overlay_id) continue;
    const auto found = world.tiberium_of(*overlay.overlay_id);
    if (!found) return std::unexpected(found.error());
    if (!grows || *found != type) continue;
    if (sloped(world, cell.first, cell.second)) continue;
    // With 12 density levels, data 10 is still queued and data 11 is not.
    if (std::int32_t{overlay.overlay_data} >= rules_type->image.density_levels - 1) continue;
    if (!native_percentage_admits(rules_type->growth_percentage.bits())) continue;
    push(each.growth, {cell.first, cell.second, 0});
    each.growth_bitmap.insert(cell);
    ++queued;
  }
  return queued;
}

GrowthResult<std::optional<QueuedCell>> add_native_growth_queue_cell(OreGrowthState& state, std::uint8_t type,
                                                                     std::uint16_t x, std::uint16_t y,
                                                                     std::int32_t frame, bool grows,
                                                                     std::span<const Cell> candidates,
                                                                     const GrowthWorld& world, rng::SimRng& rng) {
  if (overlay_at(world.overlays, x, y).overlay_data > 10 || type >= state.native_tiberium.classes.size()) {
    return std::nullopt;
  }
  const std::uint32_t capacity = native_queue_capacity(state.native_rect);
  // Counts the entry array, not the heap, so popped entries weigh in too. For a 100 by 100
  // rectangle the capacity is 20800, and the rebuild starts at 20791 entries.
  if (state.native_tiberium.classes[type].growth.entries.size() + 10 > capacity) {
    if (auto rebuilt = rebuild_growth_queue_for_type(state, type, grows, candidates, world); !rebuilt) {
      return std::unexpected(rebuilt.error());
    }
  }
  NativeTiberiumClassState& each = state.native_tiberium.classes[type];
  const std::uint32_t priority = native_priority_bits(frame, static_cast<std::int32_t>(rng.next_u32()));
  push(each.growth, {x, y, priority});
  each.growth_bitmap.insert({x, y});
  return QueuedCell{priority, {x, y}};
}

}  // namespace sim::ore_growth

/*
 * Runs the timed work on the growth and spread queues. Each driver takes the list of due types,
 * draws a batch size, rebuilds the queue if its heap is too full, then pops cells in priority
 * order and hands them to OreOperations. Cells that can go on are pushed back, and the type's
 * timer restarts at the end. The generator is shared by all of this, so moving, adding or skipping
 * a draw changes every later random result.
 */
#include "sim/terrain/ore_growth_drivers.h"

#include <array>
#include <optional>
#include <utility>

#include "sim/terrain/ore_growth_queues.h"
#include "util/wrapping.h"

namespace sim::ore_growth {

namespace {

constexpr std::uint32_t kGrowthCap = 50;
constexpr std::uint32_t kSpreadCap = 25;

std::uint8_t overlay_data_at(const overlay_grid::OverlayGrid& grid, std::uint16_t x, std::uint16_t y) {
  if (x >= grid.width || y >= grid.height) return 0;
  const std::size_t index = std::size_t{y} * grid.width + x;
  return index < grid.cells.size() ? grid.cells[index].overlay_data : 0;
}

// Whether the cell holds ore of the type.
util::Result<bool> holds_type(const GrowthWorld& world, std::uint16_t x, std::uint16_t y, std::uint8_t type) {
  // An off-grid or empty cell answers false without calling the lookup, so an error can only come
  // from a cell that has an overlay.
  if (x >= world.overlays.width || y >= world.overlays.height) return false;
  const std::size_t index = std::size_t{y} * world.overlays.width + x;
  if (index >= world.overlays.cells.size() || !world.overlays.cells[index].overlay_id) return false;
  const auto found = world.tiberium_of(*world.overlays.cells[index].overlay_id);
  if (!found) return util::fail("ore growth at ({}, {}): {}", x, y, found.error().message());
  return *found == type;
}

std::int32_t draw(rng::SimRng& rng) { return static_cast<std::int32_t>(rng.next_u32()); }

}  // namespace

util::Result<void> tick_native_growth_driver(OreGrowthState& state, const OreGrowthConfig& config, std::int32_t frame,
                                             std::span<const Cell> candidates, const GrowthWorld& world,
                                             rng::SimRng& rng, OreOperations& operations) {
  if (!config.grows) return {};
  for (const std::uint8_t type : due_classes(state.native_tiberium, frame, true)) {
    const auto* rules_type = world.types.get(type);
    if (rules_type == nullptr) continue;
    const std::uint64_t percentage = rules_type->growth_percentage.bits();
    // Looks the class up anew at each use, so no reference into the class list is held across the
    // calls to operations.
    auto cls = [&]() -> NativeTiberiumClassState& { return state.native_tiberium.classes[type]; };
    if (cls().growth.heap.slots.size() != 0 && native_percentage_drives(percentage)) {
      const std::int32_t batch = native_processor_batch(cls().growth.heap.slots.size(), percentage, kGrowthCap);
      // Gives 0 to batch - 1, and the loop handles up to count + 1 cells. The one negative case is
      // a draw of the least int32, whose wrapped absolute value stays negative; the loop body then
      // does not run.
      const std::int32_t count = util::wrapping::abs(draw(rng)) % batch;
      // Leaves two heap places for each cell of the batch. With capacity 20800 and count 9 the
      // margin is 20780, so a heap of 20781 is rebuilt. Signed 64-bit arithmetic lets a small
      // capacity give a negative margin instead of wrapping.
      const std::int64_t margin =
          std::int64_t{native_queue_capacity(state.native_rect)} - 2 * (std::int64_t{count} + 1);
      if (static_cast<std::int64_t>(cls().growth.heap.slots.size()) > margin) {
        if (auto rebuilt = rebuild_growth_queue_for_type(state, type, true, candidates, world); !rebuilt) {
          return util::fail("ore growth: {}", rebuilt.error().message());
        }
      }
      std::optional<NativeTiberiumQueueEntry> popped = pop_root(cls().growth);
      std::int32_t processed = 0;
      while (count >= 0 && popped) {
        const std::uint16_t x = popped->rx;
        const std::uint16_t y = popped->ry;
        auto holds = holds_type(world, x, y, type);
        if (!holds) return std::unexpected(std::move(holds.error()));
        // A popped cell that no longer holds this type's ore is not pushed back, yet it still uses
        // up one place in the batch.
        if (*holds) {
          if (auto placed = operations.place_tiberium(x, y, type); !placed) return placed;
          // Read after place_tiberium, so the test sees the density which that call leaves: at 10
          // the cell is queued again, at 11 it leaves the set.
          if (overlay_data_at(world.overlays, x, y) > 10) {
            cls().growth_bitmap.erase({x, y});
          } else {
            // The cell goes back into the heap being drained, so a short heap can serve it
            // repeatedly: one cell with count 2 can be grown three times in one run.
            push(cls().growth, {x, y, native_requeue_priority_bits(frame, draw(rng))});
            cls().growth_bitmap.insert({x, y});
            if (auto offered = operations.offer_spread_cell(type, x, y, frame); !offered) return offered;
          }
        }
        // Leaves before the next pop, because a popped entry that is not handled would be lost
        // from the heap.
        if (++processed >= count + 1) break;
        popped = pop_root(cls().growth);
      }
    }
    // Restarts even when the queue was empty or the percentage too low, so an idle type also waits
    // a full interval.
    cls().growth_timer =
        timer::CdTimer::started(frame, native_growth_interval(rules_type->growth, config.tiberium_grows_flag));
  }
  return {};
}

util::Result<void> tick_native_spread_driver(OreGrowthState& state, const OreGrowthConfig& config, std::int32_t frame,
                                             const GrowthWorld& world, rng::SimRng& rng, OreOperations& operations) {
  if (!config.grows) return {};
  static constexpr std::array<std::pair<std::int32_t, std::int32_t>, 8> kNeighbours = {
      {{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}}};
  for (const std::uint8_t type : due_classes(state.native_tiberium, frame, false)) {
    const auto* rules_type = world.types.get(type);
    if (rules_type == nullptr) continue;
    const std::uint64_t percentage = rules_type->spread_percentage.bits();
    auto cls = [&]() -> NativeTiberiumClassState& { return state.native_tiberium.classes[type]; };
    if (cls().spread.heap.slots.size() != 0 && native_percentage_drives(percentage)) {
      const std::int32_t batch = native_processor_batch(cls().spread.heap.slots.size(), percentage, kSpreadCap);
      // Drawn before the rebuild but reduced to a count only after the first pop. Unlike growth,
      // the margin below does not depend on the count.
      const std::int32_t r = draw(rng);
      const std::int64_t margin = std::int64_t{native_queue_capacity(state.native_rect)} - 20;
      if (static_cast<std::int64_t>(cls().spread.heap.slots.size()) > margin) {
        if (auto rebuilt = operations.rebuild_spread_queue(type); !rebuilt) return rebuilt;
      }
      std::optional<NativeTiberiumQueueEntry> popped = pop_root(cls().spread);
      const std::int32_t count = util::wrapping::abs(r) % batch;
      std::int32_t processed = 0;
      while (count >= 0 && popped) {
        const std::uint16_t x = popped->rx;
        const std::uint16_t y = popped->ry;
        std::int32_t admitted = 0;
        if (world.terrain != nullptr) {
          for (const auto& [dx, dy] : kNeighbours) {
            if (operations.admit_new_tiberium_target(std::int32_t{x} + dx, std::int32_t{y} + dy)) ++admitted;
          }
        }
        // A cell with no open neighbour is dropped without counting towards the batch, so one run
        // may pop many more than count + 1 cells. Nothing is pushed on this path, so the loop
        // still ends when the heap is empty.
        if (admitted == 0) {
          cls().spread_bitmap.erase({x, y});
          popped = pop_root(cls().spread);
          continue;
        }
        if (auto spread = operations.spread_tiberium(x, y); !spread) return spread;
        // One spread uses up one open neighbour, so the cell is queued again only if another was
        // open. Priority 0 puts it ahead of entries with a positive priority.
        if (admitted > 1) {
          push(cls().spread, {x, y, 0});
          cls().spread_bitmap.insert({x, y});
        }
        if (++processed >= count + 1) break;
        popped = pop_root(cls().spread);
      }
    }
    cls().spread_timer = timer::CdTimer::started(frame, rules_type->spread);
  }
  return {};
}

}  // namespace sim::ore_growth

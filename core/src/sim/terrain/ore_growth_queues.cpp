/*
 * Holds the queue mechanics and number rules that the drivers and the queue builders share. A
 * queue is an array of entries that only grows, plus a heap of indexes into it ordered by the
 * entries' priorities. Priorities are kept as the bits of single-precision floats and compared as
 * integers, while percentages and intervals go through emulated x87 arithmetic, so results do not
 * hang on the host's floating point. Capacity derives from the native rectangle, which the reset
 * must store before any queue is rebuilt.
 */
#include "sim/terrain/ore_growth_queues.h"

#include <algorithm>
#include <compare>
#include <limits>

#include "util/native_x87.h"
#include "util/panic.h"
#include "util/wrapping.h"

namespace sim::ore_growth {

namespace {

using util::native_x87::X87Chop53;

constexpr std::uint64_t kLeastPercentage = 0x3EE4F8B588E368F1ull;  // 0.00001
constexpr std::uint64_t kGrowsMultiplier = 0x3FD3333333333333ull;  // 0.3
constexpr std::uint64_t kPlainMultiplier = 0x3FF0000000000000ull;  // 1.0

// a < b as singles: false when either is not a number, and -0 equals +0.
bool single_less(std::uint32_t a, std::uint32_t b) {
  constexpr std::uint32_t kMagnitude = 0x7FFFFFFFu;
  constexpr std::uint32_t kInfinity = 0x7F800000u;
  // A magnitude above the infinity pattern is not a number. As such a value is never less than
  // another, the heap treats it as equal to everything.
  if ((a & kMagnitude) > kInfinity || (b & kMagnitude) > kInfinity) return false;
  // Single bits are sign and magnitude, so for positive values integer order is float order: 100.0
  // is 0x42C80000 and 150.0 is 0x43160000. Negating the magnitude turns the order round for
  // negative values, and both zeros become 0.
  auto ordered = [](std::uint32_t bits) -> std::int64_t {
    const std::int64_t magnitude = bits & kMagnitude;
    return (bits >> 31) != 0 ? -magnitude : magnitude;
  };
  return ordered(a) < ordered(b);
}

std::uint32_t priority_of(const NativeTiberiumQueue& queue, std::uint32_t slot) {
  util::check_invariant(slot < queue.entries.size(), "an ore queue's heap names one of its entries");
  return queue.entries[slot].priority_bits;
}

// Whole numbers above 2^24 no longer all fit a single: 16777217 becomes 16777216, so nearby frames
// can then share a priority.
std::uint32_t single_of(std::int32_t value) { return X87Chop53::store_f32_masked_chop(X87Chop53::load_i32(value)); }

// The percentage compared with 0.00001; none when it is not finite.
std::optional<std::strong_ordering> against_least(std::uint64_t percentage_bits) {
  const auto percentage = X87Chop53::load_f64(percentage_bits);
  if (!percentage) return std::nullopt;
  return X87Chop53::compare(*percentage, *X87Chop53::load_f64(kLeastPercentage));
}

}  // namespace

std::uint32_t native_queue_capacity(Cell rect) {
  // Each side is widened first so that the product is unsigned and wraps rather than overflowing.
  // A 100 by 100 rectangle gives 2 × 100 × 104 = 20800.
  return 2u * std::uint32_t{rect.first} * (std::uint32_t{rect.second} + 4u);
}

NativeTiberiumQueue queue_with_capacity(std::uint32_t capacity) {
  NativeTiberiumQueue queue;
  queue.heap.size = capacity;
  return queue;
}

bool push(NativeTiberiumQueue& queue, const NativeTiberiumQueueEntry& entry) {
  util::check_invariant(queue.entries.size() < std::numeric_limits<std::uint32_t>::max(), "queue array fits u32");
  const auto index = static_cast<std::uint32_t>(queue.entries.size());
  // Appended before the heap sees the index, since the comparison reads the priority through the
  // entry array.
  queue.entries.push_back(entry);
  // One place stays unused: with a size of 20800 the heap takes at most 20799 indexes.
  if (queue.heap.slots.size() + 1 >= queue.heap.size) return true;
  queue.heap.push(index, [&](std::uint32_t a, std::uint32_t b) {
    return single_less(priority_of(queue, a), priority_of(queue, b));
  });
  return false;
}

std::optional<NativeTiberiumQueueEntry> pop_root(NativeTiberiumQueue& queue) {
  const auto slot = queue.heap.pop(
      [&](std::uint32_t a, std::uint32_t b) { return single_less(priority_of(queue, a), priority_of(queue, b)); });
  if (!slot) return std::nullopt;
  // Returns a copy and leaves the entry where it is, because erasing it would shift the indexes
  // still in the heap.
  return queue.entries[*slot];
}

NativeTiberiumClassState new_due_class(std::int32_t frame, std::uint32_t capacity) {
  NativeTiberiumClassState state;
  state.growth_timer = timer::CdTimer::started(frame, 0);
  state.spread_timer = timer::CdTimer::started(frame, 0);
  state.growth = queue_with_capacity(capacity);
  state.spread = queue_with_capacity(capacity);
  return state;
}

void reset_native_tiberium_classes(OreGrowthState& state, std::int32_t frame, Cell rect, std::size_t type_count) {
  // Kept for later, as rebuilds and the drivers' margins work out the capacity from it again.
  state.native_rect = rect;
  state.native_tiberium.classes.assign(type_count, new_due_class(frame, native_queue_capacity(rect)));
}

void clear_native_spread_bitmap_cell(OreGrowthState& state, std::uint16_t x, std::uint16_t y) {
  for (NativeTiberiumClassState& each : state.native_tiberium.classes) each.spread_bitmap.erase({x, y});
}

std::vector<std::uint8_t> due_classes(const NativeTiberiumState& state, std::int32_t frame, bool growth) {
  std::vector<std::uint8_t> due;
  // Indexes are returned as bytes, so index 256 would wrap to 0 and serve the first class twice.
  const std::size_t served = std::min<std::size_t>(state.classes.size(), 256);
  for (std::size_t i = 0; i < served; ++i) {
    const NativeTiberiumClassState& each = state.classes[i];
    if ((growth ? each.growth_timer : each.spread_timer).has_run_out(frame)) {
      due.push_back(static_cast<std::uint8_t>(i));
    }
  }
  return due;
}

std::vector<Cell> native_rebuild_cells(std::span<const std::pair<std::int16_t, std::int16_t>> cells,
                                       std::uint16_t width, std::uint16_t height) {
  std::vector<Cell> kept;
  for (const auto& [x, y] : cells) {
    // Negative values must go before the cast below, which would turn -1 into 65535.
    if (x < 0 || y < 0 || x >= width || y >= height) continue;
    kept.emplace_back(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y));
  }
  return kept;
}

std::int32_t native_processor_batch(std::size_t count, std::uint64_t percentage_bits, std::uint32_t cap) {
  const auto percentage = X87Chop53::load_f64(percentage_bits);
  if (!percentage) return 5;
  const auto held = static_cast<std::int32_t>(
      std::min<std::size_t>(count, static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())));
  // With a percentage of 0.5, a heap of 60 gives 30, which a cap of 25 lowers to 25; a heap of 8
  // gives 4 and so falls back to 5. Negative products take the same fallback, so the unsigned cast
  // below sees only positive numbers.
  const std::int32_t n = X87Chop53::ftol_i32_low_masked(X87Chop53::mul(X87Chop53::load_i32(held), *percentage));
  if (n <= 4) return 5;
  return static_cast<std::int32_t>(std::min(static_cast<std::uint32_t>(n), cap));
}

bool native_percentage_admits(std::uint64_t percentage_bits) {
  const auto order = against_least(percentage_bits);
  // Exactly 0.00001 passes here but not in native_percentage_drives, so such a type can have cells
  // queued that the drivers do not process.
  return order && *order != std::strong_ordering::less;
}

bool native_percentage_drives(std::uint64_t percentage_bits) {
  const auto order = against_least(percentage_bits);
  return order && *order == std::strong_ordering::greater;
}

std::uint32_t native_priority_bits(std::int32_t frame, std::int32_t r) {
  // For r = -73 this adds 23, as the requeue form does. The two differ at the least int32: its
  // absolute value wraps to itself, so here the remainder is -48, while the requeue form adds 48.
  return single_of(util::wrapping::add(frame, util::wrapping::abs(r) % 50));
}

std::uint32_t native_requeue_priority_bits(std::int32_t frame, std::int32_t r) {
  return single_of(util::wrapping::add(frame, util::wrapping::abs(r % 50)));
}

std::int32_t native_growth_interval(std::int32_t growth, bool tiberium_grows_flag) {
  const auto multiplier = X87Chop53::load_f64(tiberium_grows_flag ? kGrowsMultiplier : kPlainMultiplier);
  util::check_invariant(multiplier.has_value(), "retail reload multipliers are finite normals");
  // Truncation drops the fraction: with the flag set, 25 becomes 7.5 and then 7.
  return X87Chop53::ftol_i32_low_masked(X87Chop53::mul(X87Chop53::load_i32(growth), *multiplier));
}

}  // namespace sim::ore_growth

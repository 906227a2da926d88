#pragma once

// The ore growth queues' own rules: a queue's push and pop in the retail
// heap order, the class states' reset and which of them a driver serves,
// the rebuild's cell filter, and the x87 numbers the drivers compute
// (batch sizes, priorities, the growth interval).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "sim/terrain/ore_growth.h"

namespace sim::ore_growth {

// The capacity of every queue for a native rectangle of width a and height
// b: 2 × a × (b + 4), in 32 bits.
std::uint32_t native_queue_capacity(Cell rect);

// An empty queue whose heap holds at most capacity - 1 indexes.
NativeTiberiumQueue queue_with_capacity(std::uint32_t capacity);
// Appends the entry and heaps its index, lowest priority first (an index
// never passes an equal parent); true when the heap was full and the index
// was left out (the entry stays appended).
bool push(NativeTiberiumQueue& queue, const NativeTiberiumQueueEntry& entry);
// Takes the heap's root (on equal children the left one rises); none when
// the heap is empty. Entries are never removed.
std::optional<NativeTiberiumQueueEntry> pop_root(NativeTiberiumQueue& queue);

// Both timers due at `frame`, both queues empty with the capacity, both
// sets empty.
NativeTiberiumClassState new_due_class(std::int32_t frame, std::uint32_t capacity);
// Stores the native rectangle (width, height), then gives each of the
// `type_count` tiberium types a class state due at `frame`.
void reset_native_tiberium_classes(OreGrowthState& state, std::int32_t frame, Cell rect, std::size_t type_count);
// Takes the cell out of every class's spread set (the queues keep it).
void clear_native_spread_bitmap_cell(OreGrowthState& state, std::uint16_t x, std::uint16_t y);

// The class indexes a driver serves at `frame`, ascending: those below 256
// whose growth (or spread) timer has run out.
std::vector<std::uint8_t> due_classes(const NativeTiberiumState& state, std::int32_t frame, bool growth);

// The cells that lie on a map of width × height, in their order.
std::vector<Cell> native_rebuild_cells(std::span<const std::pair<std::int16_t, std::int16_t>> cells,
                                       std::uint16_t width, std::uint16_t height);

// A driver's batch: the heap length (at most 2^31 - 1) times the percentage
// on the x87, truncated, and at most the cap; 5 when that is not above 4 or
// the percentage is not finite.
std::int32_t native_processor_batch(std::size_t count, std::uint64_t percentage_bits, std::uint32_t cap);
// Whether the percentage is finite and not below 0.00001 (placing ore).
bool native_percentage_admits(std::uint64_t percentage_bits);
// Whether the percentage is finite and above 0.00001 (the drivers).
bool native_percentage_drives(std::uint64_t percentage_bits);

// A newly queued cell's priority: frame + (|r| mod 50), |r| wrapping and
// the remainder signed, stored as a single.
std::uint32_t native_priority_bits(std::int32_t frame, std::int32_t r);
// A grown cell's new priority: frame + |r mod 50|.
std::uint32_t native_requeue_priority_bits(std::int32_t frame, std::int32_t r);
// The growth timer's interval: `growth` times 0.3 when the tiberium grows
// flag is set (else 1.0) on the x87, truncated.
std::int32_t native_growth_interval(std::int32_t growth, bool tiberium_grows_flag);

}  // namespace sim::ore_growth

#pragma once

// The saved state of ore growth: the switches, and per native tiberium class
// the growth and spread countdowns, their queues of candidate cells (entries
// in push order with a heap of entry indexes, smallest priority first) and
// the sets of cells those queues hold.

#include <cstdint>
#include <expected>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sim/components/timer.h"
#include "util/native_heap.h"
#include "util/save_codec/forms.h"

namespace sim::ore_growth {

using Cell = std::pair<std::uint16_t, std::uint16_t>;

struct OreGrowthConfig {
  bool grows = false;
  bool spreads = false;
  bool tiberium_grows_flag = false;
  friend bool operator==(const OreGrowthConfig&, const OreGrowthConfig&) = default;

  static constexpr std::string_view kSavedName = "OreGrowthConfig";
  template <class V>
  void fields(V& v) {
    v.field("grows", grows);
    v.field("spreads", spreads);
    v.field("tiberium_grows_flag", tiberium_grows_flag, util::save_codec::kJsonDefault);
  }
};

struct NativeTiberiumQueueEntry {
  std::uint16_t rx = 0;
  std::uint16_t ry = 0;
  std::uint32_t priority_bits = 0;  // a single's stored bits
  friend bool operator==(const NativeTiberiumQueueEntry&, const NativeTiberiumQueueEntry&) = default;

  static constexpr std::string_view kSavedName = "NativeTiberiumQueueEntry";
  template <class V>
  void fields(V& v) {
    v.field("rx", rx);
    v.field("ry", ry);
    v.field("priority_bits", priority_bits);
  }
};

struct NativeTiberiumQueueFields {
  std::vector<NativeTiberiumQueueEntry> entries;
  util::native_heap::NativeHeap<std::uint32_t> heap;
  friend bool operator==(const NativeTiberiumQueueFields& a, const NativeTiberiumQueueFields& b) {
    return a.entries == b.entries && a.heap.slots == b.heap.slots && a.heap.size == b.heap.size;
  }

  static constexpr std::string_view kSavedName = "NativeTiberiumQueue";
  template <class V>
  void fields(V& v) {
    v.field("entries", entries);
    v.field("heap", heap);
  }
};

// Reading refuses a heap slot that names no entry and a heap fuller than its
// bound allows.
struct NativeTiberiumQueue : NativeTiberiumQueueFields {
  friend bool operator==(const NativeTiberiumQueue&, const NativeTiberiumQueue&) = default;
};

struct NativeTiberiumClassState {
  timer::CdTimer growth_timer;
  timer::CdTimer spread_timer;
  NativeTiberiumQueue growth;
  NativeTiberiumQueue spread;
  std::set<Cell> growth_bitmap;
  std::set<Cell> spread_bitmap;
  friend bool operator==(const NativeTiberiumClassState&, const NativeTiberiumClassState&) = default;

  static constexpr std::string_view kSavedName = "NativeTiberiumClassState";
  template <class V>
  void fields(V& v) {
    v.field("growth_timer", growth_timer);
    v.field("spread_timer", spread_timer);
    v.field("growth", growth);
    v.field("spread", spread);
    v.field("growth_bitmap", growth_bitmap);
    v.field("spread_bitmap", spread_bitmap);
  }
};

struct NativeTiberiumState {
  std::vector<NativeTiberiumClassState> classes;  // in tiberium type order
  friend bool operator==(const NativeTiberiumState&, const NativeTiberiumState&) = default;

  static constexpr std::string_view kSavedName = "NativeTiberiumState";
  template <class V>
  void fields(V& v) {
    v.field("classes", classes);
  }
};

struct OreGrowthStateFields {
  std::uint64_t total_cells = 0;
  std::uint16_t map_width = 0;
  std::uint16_t map_height = 0;
  NativeTiberiumState native_tiberium;
  // Width and height of the native map rectangle; a queue's heap has room
  // for 2 × width × (height + 4) entries.
  Cell native_rect{};
  friend bool operator==(const OreGrowthStateFields&, const OreGrowthStateFields&) = default;

  static constexpr std::string_view kSavedName = "OreGrowthState";
  template <class V>
  void fields(V& v) {
    v.field("total_cells", total_cells);
    v.field("map_width", map_width);
    v.field("map_height", map_height, util::save_codec::kJsonDefault);
    v.field("native_tiberium", native_tiberium, util::save_codec::kJsonDefault);
    v.field("native_rect", native_rect, util::save_codec::kJsonDefault);
  }
};

// Reading refuses a map width or height of 0: the state is always built for
// a map, and the state hash divides by them.
struct OreGrowthState : OreGrowthStateFields {
  friend bool operator==(const OreGrowthState&, const OreGrowthState&) = default;
};

// The first fault, or none.
std::optional<std::string> check_queue(const NativeTiberiumQueueFields& queue);
std::optional<std::string> check_state(const OreGrowthStateFields& state);

// A refusal of a read record, with its text.
struct OreGrowthRefusal {
  std::string text;
  const std::string& message() const { return text; }
};

}  // namespace sim::ore_growth

template <>
struct util::save_codec::ProxyForm<sim::ore_growth::NativeTiberiumQueue> {
  using Proxy = sim::ore_growth::NativeTiberiumQueueFields;
  static std::optional<std::string> refuse_write(const sim::ore_growth::NativeTiberiumQueue& queue) {
    return sim::ore_growth::check_queue(queue);
  }
  static const Proxy& to_proxy(const sim::ore_growth::NativeTiberiumQueue& queue) { return queue; }
  static std::expected<void, sim::ore_growth::OreGrowthRefusal> from_proxy(sim::ore_growth::NativeTiberiumQueue& queue,
                                                                           Proxy&& fields);
};

template <>
struct util::save_codec::ProxyForm<sim::ore_growth::OreGrowthState> {
  using Proxy = sim::ore_growth::OreGrowthStateFields;
  static std::optional<std::string> refuse_write(const sim::ore_growth::OreGrowthState& state) {
    return sim::ore_growth::check_state(state);
  }
  static const Proxy& to_proxy(const sim::ore_growth::OreGrowthState& state) { return state; }
  static std::expected<void, sim::ore_growth::OreGrowthRefusal> from_proxy(sim::ore_growth::OreGrowthState& state,
                                                                           Proxy&& fields);
};

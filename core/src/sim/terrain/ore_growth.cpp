/*
 * Checks ore growth records when they are saved or loaded. Each `from_proxy` runs its check on the
 * fields read and moves them into the target only when no fault is found, so a refused record
 * leaves the target unchanged. The write side shares the same checks through `refuse_write`.
 */
#include "sim/terrain/ore_growth.h"

#include <fmt/format.h>

#include "util/save_codec/layout.h"

namespace sim::ore_growth {

std::optional<std::string> check_queue(const NativeTiberiumQueueFields& queue) {
  // The heap takes an element only while it holds fewer than size - 1.
  if (!queue.heap.slots.empty() && queue.heap.slots.size() >= queue.heap.size) {
    return fmt::format("an ore queue's heap holds {} entries within a bound of {}", queue.heap.slots.size(),
                       queue.heap.size);
  }
  for (const std::uint32_t slot : queue.heap.slots) {
    if (slot >= queue.entries.size()) {
      return fmt::format("an ore queue's heap names the entry {} of {}", slot, queue.entries.size());
    }
  }
  return std::nullopt;
}

std::optional<std::string> check_state(const OreGrowthStateFields& state) {
  if (state.map_width == 0 || state.map_height == 0) {
    return fmt::format("the ore growth state is for a map of {} by {} cells", state.map_width, state.map_height);
  }
  return std::nullopt;
}

}  // namespace sim::ore_growth

using sim::ore_growth::OreGrowthRefusal;

std::expected<void, OreGrowthRefusal> util::save_codec::ProxyForm<sim::ore_growth::NativeTiberiumQueue>::from_proxy(
    sim::ore_growth::NativeTiberiumQueue& queue, Proxy&& fields) {
  if (!layout::describing()) {
    if (auto fault = sim::ore_growth::check_queue(fields)) return std::unexpected(OreGrowthRefusal{std::move(*fault)});
  }
  static_cast<Proxy&>(queue) = std::move(fields);
  return {};
}

std::expected<void, OreGrowthRefusal> util::save_codec::ProxyForm<sim::ore_growth::OreGrowthState>::from_proxy(
    sim::ore_growth::OreGrowthState& state, Proxy&& fields) {
  // A default-built state is 0 by 0 cells and would be refused, so the check is skipped while the
  // layout is being described.
  if (!layout::describing()) {
    if (auto fault = sim::ore_growth::check_state(fields)) return std::unexpected(OreGrowthRefusal{std::move(*fault)});
  }
  static_cast<Proxy&>(state) = std::move(fields);
  return {};
}

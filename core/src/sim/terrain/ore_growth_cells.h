#pragma once

// The ore growth queues following the map: a cell queued for growth when
// ore is placed on it, and a type's growth queue rebuilt from the overlay
// grid. The overlay's tiberium type is the caller's answer (the overlay
// types' lookup over the rules' images).

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>

#include "rules/tiberium_type.h"
#include "rules/tiberium_type_registry.h"
#include "sim/rng/sim_rng.h"
#include "sim/terrain/ore_growth.h"
#include "sim/terrain/overlay_grid.h"

namespace map::resolved_terrain::grid {
struct ResolvedTerrainGrid;
}  // namespace map::resolved_terrain::grid

namespace sim::ore_growth {

template <class T>
using GrowthResult = std::expected<T, rules::tiberium_type::TiberiumImageError>;

// The tiberium type whose image holds the overlay; none for an overlay
// that is no tiberium.
using TiberiumOfOverlay = std::function<GrowthResult<std::optional<std::uint8_t>>(std::uint8_t overlay)>;

// What the growth side reads of the world.
struct GrowthWorld {
  const overlay_grid::OverlayGrid& overlays;
  const rules::tiberium_type_registry::TiberiumTypeRegistry& types;
  const TiberiumOfOverlay& tiberium_of;
  // Null without terrain: then no cell counts as sloped.
  const map::resolved_terrain::grid::ResolvedTerrainGrid* terrain = nullptr;
};

// A cell taken into a queue, with its priority.
struct QueuedCell {
  std::uint32_t priority_bits = 0;
  Cell cell{};
  friend bool operator==(const QueuedCell&, const QueuedCell&) = default;
};

// Empties the type's growth queue (capacity from the native rectangle) and
// its set, then queues at priority 0 each candidate cell holding this
// type's ore that can still thicken: flat (or without terrain), below the
// image's last density level, and the type's growth percentage admits
// growth. With `grows` false the lookups run but nothing is queued. The
// number queued; 0 for a type without rules or class.
GrowthResult<std::uint32_t> rebuild_growth_queue_for_type(OreGrowthState& state, std::uint8_t type, bool grows,
                                                          std::span<const Cell> candidates, const GrowthWorld& world);

// New ore on a cell: unless its density is above 10 or the type has no
// class, rebuilds a nearly full growth queue first (over the candidates),
// then queues the cell at frame + (|r| mod 50) with r drawn from the
// generator, even when the set holds it already.
GrowthResult<std::optional<QueuedCell>> add_native_growth_queue_cell(OreGrowthState& state, std::uint8_t type,
                                                                     std::uint16_t x, std::uint16_t y,
                                                                     std::int32_t frame, bool grows,
                                                                     std::span<const Cell> candidates,
                                                                     const GrowthWorld& world, rng::SimRng& rng);

}  // namespace sim::ore_growth

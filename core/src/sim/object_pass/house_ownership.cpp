/*
 * Warps a house's units to cells around a target, finds the house a trigger means, and answers two
 * small questions about buildings. The warp is one walk over the mobile ids in which the objects
 * share a single cell index, while the host decides whether a cell can be entered and whether the
 * warp took. The selector lookup resolves start slots from the caller's map and hands other values
 * below 65536 to the country lookup. Nothing is kept here between calls.
 */
#include "sim/object_pass/house_ownership.h"

#include <algorithm>

#include "sim/vision/sight_pattern.h"
#include "sim/world/simulation.h"
#include "util/ascii.h"

namespace sim::world::house_ownership {

static_assert(kChronoPlacementEntries <= vision::sight_pattern::kOffsets);

CellOffset chrono_placement(std::size_t k) {
  const vision::sight_pattern::Offset o = vision::sight_pattern::kOffset.at(k);
  return {o.dx, o.dy};
}

namespace {

using game_entity::GameEntity;
using map::entities::EntityCategory;

bool shifts(const GameEntity& e, InternedId house) {
  if (e.owner != house) return false;
  if (e.category != EntityCategory::Unit && e.category != EntityCategory::Infantry) return false;
  return *e.passenger_role == passenger::PassengerRole{};
}

}  // namespace

std::expected<void, util::Error> chronoshift_house_to(Simulation& world, InternedId house, std::uint16_t x,
                                                      std::uint16_t y, ChronoShiftHost& host) {
  if (x == 0 && y == 0) return {};
  const auto& foot = world.substrate.store.columns().mobile_ids;
  std::vector<std::uint64_t> ids = foot.to_vector();
  std::size_t k = 0;
  // The unsigned index is tested before it is lowered, so three ids are visited as 2, 1, 0 and an
  // empty list ends at once.
  for (std::size_t i = ids.size(); i-- > 0;) {
    // The list may shrink while the walk runs.
    if (foot.size() != ids.size()) ids = foot.to_vector();
    // If the list shrinks from five ids to three before i = 3, that index is passed over and the
    // walk goes on at 2.
    if (i >= ids.size()) continue;
    const std::uint64_t id = ids[i];
    const GameEntity* e = world.substrate.store.get(id);
    if (!e || !shifts(*e, house)) continue;
    const bool infantry = e->category == EntityCategory::Infantry;
    while (true) {
      const CellOffset step = chrono_placement(k);
      // Offsets are added modulo 65536: x = 10 with dx = -1 gives 10 + 65535, which the outer cast
      // cuts to 9.
      const auto cx = static_cast<std::uint16_t>(x + static_cast<std::uint16_t>(step.dx));
      const auto cy = static_cast<std::uint16_t>(y + static_cast<std::uint16_t>(step.dy));
      auto enters = host.mover_can_enter(world, id, cx, cy);
      if (!enters) return std::unexpected(std::move(enters.error()));
      if (!*enters) {
        // k is never reset between objects, so a cell refused to one is not tried for the next.
        // Running out of entries is a success that leaves the remaining objects where they are.
        if (++k == kChronoPlacementEntries) return {};
        continue;
      }
      auto coord = host.chrono_warp_coord(world, id, cx, cy, infantry);
      if (!coord) return std::unexpected(std::move(coord.error()));
      auto took = host.foot_chrono_warp_to(world, id, *coord);
      if (!took) return std::unexpected(std::move(took.error()));
      if (*took) {
        // Only a taken cell uses up its entry; after a warp that did not take, the next object
        // starts at the same k.
        if (k == kChronoPlacementEntries - 1) return {};
        ++k;
      }
      break;
    }
  }
  return {};
}

std::optional<InternedId> house_by_country_index(std::uint32_t index, const HouseLookupHost& host) {
  const std::optional<std::string> name = host.country_name(index);
  if (!name) return std::nullopt;
  const std::optional<std::int32_t> back = host.country_index(*name);
  // Only the low 16 bits are compared, so an answer of -1 would match index 65535.
  if (!back || static_cast<std::uint16_t>(*back) != static_cast<std::uint16_t>(index)) return std::nullopt;
  for (const auto& [house, country] : host.houses_in_array_order()) {
    if (country && util::ascii::equals_ignore_case(*country, *name)) return house;
  }
  return std::nullopt;
}

std::optional<InternedId> house_by_trigger_selector(std::uint32_t selector,
                                                    const std::map<std::int32_t, InternedId>& start_slot_houses,
                                                    const HouseLookupHost& host) {
  // 4475 gives slot 0 and 4594 slot 119. A slot without a house answers none and does not fall
  // through to the country lookup.
  if (selector >= kFirstStartSlotSelector && selector <= kLastStartSlotSelector) {
    const auto at = start_slot_houses.find(static_cast<std::int32_t>(selector - kFirstStartSlotSelector));
    return at == start_slot_houses.end() ? std::nullopt : std::optional<InternedId>(at->second);
  }
  if (selector < 65536) return house_by_country_index(selector, host);
  return std::nullopt;
}

bool weapons_factory_unloading(const Simulation& world, std::uint64_t id, bool weapons_factory_type) {
  const GameEntity* e = world.substrate.store.get(id);
  return e && e->mission.current == static_cast<std::int32_t>(kMissionUnload) &&
         e->category == EntityCategory::Structure && weapons_factory_type;
}

SelfHealTotals remove_self_heal(SelfHealTotals totals, std::int32_t infantry_gain, std::int32_t unit_gain,
                                bool actually_placed) {
  if (!actually_placed || (infantry_gain == 0 && unit_gain == 0)) return totals;
  const auto less = [](std::int32_t total, std::int32_t gain) {
    // The 64-bit difference cannot overflow: 10 less 25 is -15 and becomes 0, while a negative
    // gain raises the total up to INT32_MAX at most.
    const std::int64_t left = static_cast<std::int64_t>(total) - gain;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(left, 0, INT32_MAX));
  };
  return {less(totals.infantry, infantry_gain), less(totals.units, unit_gain)};
}

}  // namespace sim::world::house_ownership

#pragma once

// House bookkeeping that stands on its own: the chrono shift of a house's
// units to a cell, the house look-ups of triggers, the weapons-factory
// unloading test and the old owner's self-heal totals. The house records
// and the movement services are reached through role interfaces.

#include <array>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sim/intern/intern.h"
#include "util/error.h"

namespace sim::world {
class Simulation;
}

namespace sim::world::house_ownership {

using intern::InternedId;

struct CellOffset {
  std::int16_t dx = 0;
  std::int16_t dy = 0;
  friend bool operator==(const CellOffset&, const CellOffset&) = default;
};

inline constexpr std::size_t kChronoPlacementEntries = 351;
// The order in which a chrono shift tries cells around its target: the first
// entries of the sight pattern's ring order, its retail quirk included.
CellOffset chrono_placement(std::size_t k);

inline constexpr std::uint32_t kFirstStartSlotSelector = 4475;
inline constexpr std::uint32_t kLastStartSlotSelector = 4594;
inline constexpr std::uint32_t kMissionUnload = 16;

struct WarpCoord {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t z = 0;
  friend bool operator==(const WarpCoord&, const WarpCoord&) = default;
};

// The movement services a chrono shift calls.
class ChronoShiftHost {
 public:
  virtual ~ChronoShiftHost() = default;
  virtual std::expected<bool, util::Error> mover_can_enter(Simulation& world, std::uint64_t id, std::uint16_t x,
                                                           std::uint16_t y) = 0;
  virtual std::expected<WarpCoord, util::Error> chrono_warp_coord(Simulation& world, std::uint64_t id, std::uint16_t x,
                                                                  std::uint16_t y, bool infantry) = 0;
  // True when the object took the cell.
  virtual std::expected<bool, util::Error> foot_chrono_warp_to(Simulation& world, std::uint64_t id,
                                                               const WarpCoord& coord) = 0;
};

// Moves the house's units and infantry that are not passengers to the cell
// and the cells around it, from the highest id down; a target of (0, 0)
// does nothing. The first failing step's error ends it, after the objects
// before have moved.
std::expected<void, util::Error> chronoshift_house_to(Simulation& world, InternedId house, std::uint16_t x,
                                                      std::uint16_t y, ChronoShiftHost& host);

// The rules' countries and the houses, as triggers look houses up.
class HouseLookupHost {
 public:
  virtual ~HouseLookupHost() = default;
  virtual std::optional<std::string> country_name(std::uint32_t index) const = 0;
  virtual std::optional<std::int32_t> country_index(std::string_view name) const = 0;
  // Each house in the houses' array order with its country name, when set.
  virtual std::vector<std::pair<InternedId, std::optional<std::string>>> houses_in_array_order() const = 0;
};

// The first house in array order whose country is the index's country,
// ignoring ASCII case; none when the name does not map back to the index.
std::optional<InternedId> house_by_country_index(std::uint32_t index, const HouseLookupHost& host);

// Selectors 4475 to 4594 name a multiplayer start slot; others below
// 65,536 are country indices; larger ones name no house.
std::optional<InternedId> house_by_trigger_selector(std::uint32_t selector,
                                                    const std::map<std::int32_t, InternedId>& start_slot_houses,
                                                    const HouseLookupHost& host);

// A weapons factory whose current mission is Unload.
bool weapons_factory_unloading(const Simulation& world, std::uint64_t id, bool weapons_factory_type);

struct SelfHealTotals {
  std::int32_t infantry = 0;
  std::int32_t units = 0;
  friend bool operator==(const SelfHealTotals&, const SelfHealTotals&) = default;
};

// The old owner's totals after a placed building with these gains leaves
// it; never below 0, unchanged for an unplaced building or zero gains.
SelfHealTotals remove_self_heal(SelfHealTotals totals, std::int32_t infantry_gain, std::int32_t unit_gain,
                                bool actually_placed);

}  // namespace sim::world::house_ownership

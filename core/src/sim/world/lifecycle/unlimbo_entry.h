#pragma once

// The run-time entry answers of a placement check, asked of the object
// entry role: a mobile object (an aircraft too, until the aircraft entry
// rules are held) may be placed where that role lets it enter the cell.

#include <cstdint>

#include "sim/world/lifecycle/unlimbo.h"

namespace sim::roles {
class ObjectEntry;
}

namespace sim::world::lifecycle {

class ObjectEntryChecks final : public UnlimboEntryChecks {
 public:
  explicit ObjectEntryChecks(roles::ObjectEntry& entry) : entry_(&entry) {}

  std::uint8_t aircraft_can_enter_cell(const Simulation& world, std::uint64_t id, std::uint16_t x,
                                       std::uint16_t y) const override;
  util::Result<std::uint8_t> foot_can_enter(const Simulation& world, std::uint64_t id, std::uint16_t x,
                                            std::uint16_t y) const override;

 private:
  roles::ObjectEntry* entry_;
};

}  // namespace sim::world::lifecycle

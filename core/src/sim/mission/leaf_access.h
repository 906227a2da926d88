#pragma once

// Reads and verified writes of the mission leaf. A writer of the wrong
// kind is a programming error and stops with the writer's sentence; a
// `doing` outside -1..42 is an ordinary error that leaves the leaf as it
// was.

#include <cstdint>
#include <expected>
#include <string>

#include "sim/game_entity/mission/leaf.h"

namespace sim::mission::leaf {

struct InvalidInfantryDoing {
  std::int32_t value = 0;
  // "InvalidInfantryDoing(43)"
  std::string debug() const;
  std::string message() const { return debug(); }
  friend bool operator==(InvalidInfantryDoing, InvalidInfantryDoing) = default;
};

const UnitMissionLeaf* as_unit(const MissionLeafState& leaf);
const InfantryMissionLeaf* as_infantry(const MissionLeafState& leaf);

// Of a Unit, Infantry or Aircraft leaf; 0 for a Building leaf.
std::uint8_t foot_idle_entry_latch(const MissionLeafState& leaf);
std::uint8_t foot_firing_sequence_latch(const MissionLeafState& leaf);
void set_foot_idle_entry_latch(MissionLeafState& leaf, std::uint8_t value);
void set_foot_firing_sequence(MissionLeafState& leaf, std::uint8_t value);

// Infantry leaf only.
std::expected<void, InvalidInfantryDoing> set_infantry_doing_verified(MissionLeafState& leaf, std::int32_t doing);
// Building leaf only: advances the repair stage (a rate of 0 counts as 1)
// and returns the stage value after the call.
std::int32_t advance_building_repair_progress(MissionLeafState& leaf, std::int32_t frame);

}  // namespace sim::mission::leaf

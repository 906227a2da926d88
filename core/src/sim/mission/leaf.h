/*
 * Holds the mission state that differs by category as plain values with default equality, kept in
 * one variant so that an object carries the fields of a single kind. The idle entry and firing
 * sequence latches have the same names in the three foot leaves, which lets the leaf access
 * functions treat those alike; the building leaf has neither.
 */
#pragma once

// The per-kind latches and counters of an object's missions.

#include <cstdint>
#include <optional>
#include <utility>
#include <variant>

#include "sim/stage.h"

namespace sim::mission::leaf {

struct UnitMissionLeaf {
  std::uint8_t idle_entry_latch = 0;
  std::uint8_t firing_sequence_latch = 0;
  std::uint8_t deployed = 0;
  std::uint8_t deploy_begin_active = 0;
  std::uint8_t deploy_reverse_active = 0;
  std::uint8_t tracker_byte_18 = 0;
  std::uint8_t tracker_byte_19 = 0;
  friend bool operator==(const UnitMissionLeaf&, const UnitMissionLeaf&) = default;
};

struct InfantryMissionLeaf {
  std::uint8_t idle_entry_latch = 0;
  std::uint8_t firing_sequence_latch = 0;
  // The current action; −1 for none.
  std::int32_t doing = -1;
  std::int32_t water_state = 2;
  std::uint8_t pending_deploy = 0;
  friend bool operator==(const InfantryMissionLeaf&, const InfantryMissionLeaf&) = default;
};

struct AircraftMissionLeaf {
  std::uint8_t idle_entry_latch = 0;
  std::uint8_t firing_sequence_latch = 0;
  std::uint8_t action_latch = 0;
  // Starts set, unlike the other latches here.
  std::uint8_t transition_ready_latch = 1;
  std::int8_t paradrop_passes = 5;
  friend bool operator==(const AircraftMissionLeaf&, const AircraftMissionLeaf&) = default;
};

struct BuildingMissionLeaf {
  std::uint8_t ready_latch = 0;
  // Stepped by `advance_building_repair_progress`, which raises a zero rate to 1 before using it.
  stage::StageClass repair_progress;
  std::int32_t firing_super_weapon = -1;
  std::optional<std::pair<std::uint16_t, std::uint16_t>> own_nuke_target;
  friend bool operator==(const BuildingMissionLeaf&, const BuildingMissionLeaf&) = default;
};

// Variant order is the saved index: 0 Unit, 1 Infantry, 2 Aircraft, 3 Building.
using MissionLeafState = std::variant<UnitMissionLeaf, InfantryMissionLeaf, AircraftMissionLeaf, BuildingMissionLeaf>;

}  // namespace sim::mission::leaf

/*
 * Keeps the mission state that differs by object kind, as one variant with a record for each of
 * four kinds. Each record brings its own starting values, equality and `fields` visitor, while the
 * `VariantForm` specialisation at the end names the alternatives for the save code. Those names
 * and the variant's types are tied by position alone, so they have to change together.
 */
#pragma once

// The per-kind latches and counters of an object's missions.

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>

#include "sim/components/stage.h"

#include <array>
#include <string_view>

#include "util/save_codec/forms.h"

namespace sim::mission::leaf {

// As the variant's first alternative, this is what a default-constructed `MissionLeafState` holds;
// another kind has to be put in explicitly.
struct UnitMissionLeaf {
  // A byte, not a bool: equality tells 1 from 2.
  std::uint8_t idle_entry_latch = 0;
  std::uint8_t firing_sequence_latch = 0;
  std::uint8_t deployed = 0;
  std::uint8_t deploy_begin_active = 0;
  std::uint8_t deploy_reverse_active = 0;
  std::uint8_t tracker_byte_18 = 0;
  std::uint8_t tracker_byte_19 = 0;
  friend bool operator==(const UnitMissionLeaf&, const UnitMissionLeaf&) = default;

  static constexpr std::string_view kSavedName = "UnitMissionLeaf";
  template <class V>
  void fields(V& v) {
    v.field("idle_entry_latch", idle_entry_latch);
    v.field("firing_sequence_latch", firing_sequence_latch);
    v.field("deployed", deployed);
    v.field("deploy_begin_active", deploy_begin_active);
    v.field("deploy_reverse_active", deploy_reverse_active);
    v.field("tracker_byte_18", tracker_byte_18);
    v.field("tracker_byte_19", tracker_byte_19);
  }
};

struct InfantryMissionLeaf {
  std::uint8_t idle_entry_latch = 0;
  std::uint8_t firing_sequence_latch = 0;
  // The current action; −1 for none.
  std::int32_t doing = -1;
  // Starts at 2, so zero is not the starting state.
  std::int32_t water_state = 2;
  std::uint8_t pending_deploy = 0;
  friend bool operator==(const InfantryMissionLeaf&, const InfantryMissionLeaf&) = default;

  static constexpr std::string_view kSavedName = "InfantryMissionLeaf";
  template <class V>
  void fields(V& v) {
    v.field("idle_entry_latch", idle_entry_latch);
    v.field("firing_sequence_latch", firing_sequence_latch);
    v.field("doing", doing);
    v.field("water_state", water_state);
    v.field("pending_deploy", pending_deploy);
  }
};

struct AircraftMissionLeaf {
  std::uint8_t idle_entry_latch = 0;
  std::uint8_t firing_sequence_latch = 0;
  std::uint8_t action_latch = 0;
  // Starts set, unlike the other latches here.
  std::uint8_t transition_ready_latch = 1;
  std::int8_t paradrop_passes = 5;
  friend bool operator==(const AircraftMissionLeaf&, const AircraftMissionLeaf&) = default;

  static constexpr std::string_view kSavedName = "AircraftMissionLeaf";
  template <class V>
  void fields(V& v) {
    v.field("idle_entry_latch", idle_entry_latch);
    v.field("firing_sequence_latch", firing_sequence_latch);
    v.field("action_latch", action_latch);
    v.field("transition_ready_latch", transition_ready_latch);
    v.field("paradrop_passes", paradrop_passes);
  }
};

struct BuildingMissionLeaf {
  std::uint8_t ready_latch = 0;
  stage::StageClass repair_progress;
  // Starts at −1, so 0 can be told from the starting state.
  std::int32_t firing_super_weapon = -1;
  // Optional, so the pair (0, 0) stays distinct from having no target.
  std::optional<std::pair<std::uint16_t, std::uint16_t>> own_nuke_target;
  friend bool operator==(const BuildingMissionLeaf&, const BuildingMissionLeaf&) = default;

  static constexpr std::string_view kSavedName = "BuildingMissionLeaf";
  template <class V>
  void fields(V& v) {
    v.field("ready_latch", ready_latch);
    v.field("repair_progress", repair_progress);
    v.field("firing_super_weapon", firing_super_weapon);
    v.field("own_nuke_target", own_nuke_target);
  }
};

// Variant order is the saved index: 0 Unit, 1 Infantry, 2 Aircraft, 3 Building.
using MissionLeafState = std::variant<UnitMissionLeaf, InfantryMissionLeaf, AircraftMissionLeaf, BuildingMissionLeaf>;

}  // namespace sim::mission::leaf

// Has to be visible before the save code first uses the variant's form, hence its place beside the
// type.
template <>
struct util::save_codec::VariantForm<sim::mission::leaf::MissionLeafState> {
  static constexpr std::string_view kName = "MissionLeafState";
  // Entry i describes alternative i: index 2 is Aircraft in both lists. Inserting a kind before
  // Aircraft would move it to 3, and data saved as 2 would then be read as another kind.
  static constexpr std::array<VariantInfo, 4> kVariants = {{{"Unit", VariantKind::Struct},
                                                            {"Infantry", VariantKind::Struct},
                                                            {"Aircraft", VariantKind::Struct},
                                                            {"Building", VariantKind::Struct}}};
};

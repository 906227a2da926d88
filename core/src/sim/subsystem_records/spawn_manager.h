/*
 * Stores a spawner's children as a fixed set of slots, each with its own state and timer, beside
 * the settings, timers and targets that the whole manager shares. A spawned object carries the
 * reverse link, SpawnOwner, as an optional id. All of it is plain data: the records compare by
 * value and list their fields for saving, and the transitions between states are left to their
 * users.
 */
#pragma once

// The spawner (carrier) manager and the owner link of a spawned object.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "rules/missile_spawn.h"
#include "sim/components/timer.h"
#include "sim/game_entity/combat/attack_target.h"
#include "sim/intern/intern.h"
#include "util/save_codec/forms.h"

namespace sim::spawn_manager {

// The order is tied to the name table at the end, from ReadyDocked at 0 to Regenerating at 6.
enum class SpawnSlotState : std::uint8_t {
  ReadyDocked,
  KamikazeWait,
  InFlight,
  Attacking,
  ComingHome,
  Reloading,
  Regenerating,
};

enum class SpawnManagerMode : std::uint8_t { Idle, Launching, Returning };

// One child's place; it has no spawn exactly while it regenerates.
struct SpawnSlot {
  std::optional<std::uint64_t> spawn;
  // State and spawn have to change together: entering Regenerating empties spawn, and leaving it
  // needs a new id. A default slot is ReadyDocked with no spawn, so a new record must have its
  // slots filled in.
  SpawnSlotState state = SpawnSlotState::ReadyDocked;
  timer::CdTimer timer;
  bool is_missile_spawn = false;
  friend bool operator==(const SpawnSlot&, const SpawnSlot&) = default;

  static constexpr std::string_view kSavedName = "SpawnSlot";
  template <class V>
  void fields(V& v) {
    v.field("spawn", spawn);
    v.field("state", state);
    v.field("timer", timer);
    v.field("is_missile_spawn", is_missile_spawn);
  }
};

struct SpawnManagerState {
  intern::InternedId spawn_type;
  // Empty when the spawn type belongs to no missile family.
  std::optional<rules::missile_spawn::MissileFamily> missile_family;
  // Unsigned, unlike the signed rates of the slave manager, so a negative setting has to be dealt
  // with before it is stored here.
  std::uint32_t regen_rate = 0;
  std::uint32_t reload_rate = 0;
  std::uint32_t kamikaze_wait_frames = 0;
  // The count is fixed when the record is made.
  std::vector<SpawnSlot> slots;
  // Two timers for the manager as a whole, kept apart from the timer in each slot, so they run
  // whatever state a single child is in.
  timer::CdTimer update_timer;
  timer::CdTimer spawn_timer;
  std::optional<combat::attack_target::TargetKind> current_target;
  // Held beside the current target, so a new one can wait without replacing the one in use; either
  // may be empty.
  std::optional<combat::attack_target::TargetKind> queued_target;
  SpawnManagerMode mode = SpawnManagerMode::Idle;
  friend bool operator==(const SpawnManagerState&, const SpawnManagerState&) = default;

  static constexpr std::string_view kSavedName = "SpawnManagerState";
  template <class V>
  void fields(V& v) {
    v.field("spawn_type", spawn_type);
    v.field("missile_family", missile_family);
    v.field("regen_rate", regen_rate);
    v.field("reload_rate", reload_rate);
    v.field("kamikaze_wait_frames", kamikaze_wait_frames);
    v.field("slots", slots);
    v.field("update_timer", update_timer);
    v.field("spawn_timer", spawn_timer);
    v.field("current_target", current_target);
    v.field("queued_target", queued_target);
    v.field("mode", mode);
  }
};

struct SpawnOwner {
  // Empty for an object that has no spawner.
  std::optional<std::uint64_t> id;
  friend bool operator==(const SpawnOwner&, const SpawnOwner&) = default;

  static constexpr std::string_view kSavedName = "SpawnOwner";
  template <class V>
  void fields(V& v) {
    v.field("id", id);
  }
};

}  // namespace sim::spawn_manager

// Seven names, one for each slot state, matched by index.
template <>
struct util::save_codec::EnumForm<sim::spawn_manager::SpawnSlotState> {
  static constexpr std::string_view kName = "SpawnSlotState";
  static constexpr std::array<std::string_view, 7> kVariants = {
      "ReadyDocked", "KamikazeWait", "InFlight", "Attacking", "ComingHome", "Reloading", "Regenerating"};
};

// Idle, Launching and Returning stand at 0, 1 and 2, as in the enum.
template <>
struct util::save_codec::EnumForm<sim::spawn_manager::SpawnManagerMode> {
  static constexpr std::string_view kName = "SpawnManagerMode";
  static constexpr std::array<std::string_view, 3> kVariants = {"Idle", "Launching", "Returning"};
};

#pragma once

// An object's shield: a second pool of hit points that takes damage before
// the object, breaks, respawns and heals itself.

#include <cstdint>
#include <string>
#include <string_view>

#include "rules/helios_shields.h"
#include "sim/components/timer.h"

namespace sim::shield {

// A timer with a start flag; started with start frame −1 is paused, its
// duration then holding the frames that were left.
struct ShieldTimer {
  timer::CdTimer timer;
  bool started = false;

  void start(std::int32_t frame, std::int32_t frames) {
    timer = timer::CdTimer::started(frame, frames);
    started = true;
  }
  void stop() {
    timer = timer::CdTimer{};
    started = false;
  }
  void pause(std::int32_t frame);
  void resume(std::int32_t frame);
  bool running() const { return started && timer.start_frame != timer::CdTimer::kStopped; }
  bool expired(std::int32_t frame) const;
  friend bool operator==(const ShieldTimer&, const ShieldTimer&) = default;

  static constexpr std::string_view kSavedName = "ShieldTimer";
  template <class V>
  void fields(V& v) {
    v.field("timer", timer);
    v.field("started", started);
  }
};

struct ShieldTimers {
  ShieldTimer self_healing_combat_restart;
  ShieldTimer self_healing;
  ShieldTimer respawn_combat_restart;
  ShieldTimer respawn;
  friend bool operator==(const ShieldTimers&, const ShieldTimers&) = default;

  static constexpr std::string_view kSavedName = "ShieldTimers";
  template <class V>
  void fields(V& v) {
    v.field("self_healing_combat_restart", self_healing_combat_restart);
    v.field("self_healing", self_healing);
    v.field("respawn_combat_restart", respawn_combat_restart);
    v.field("respawn", respawn);
  }
};

struct ShieldState {
  std::string type_name;
  // 0 or less: broken.
  std::int32_t hp = 0;
  // False while a powered shield lacks power.
  bool online = true;
  // Set while the object is being erased; cleared by the next tick.
  bool temporal = false;
  bool self_healing_enabled = true;
  std::uint32_t last_break_frame = 0;
  ShieldTimers timers;

  bool is_active() const { return hp > 0 && online; }
  bool broken_non_respawning(const rules::helios_shields::ShieldType& type) const;
  friend bool operator==(const ShieldState&, const ShieldState&) = default;

  static constexpr std::string_view kSavedName = "ShieldState";
  template <class V>
  void fields(V& v) {
    v.field("type_name", type_name);
    v.field("hp", hp);
    v.field("online", online);
    v.field("temporal", temporal);
    v.field("self_healing_enabled", self_healing_enabled);
    v.field("last_break_frame", last_break_frame);
    v.field("timers", timers);
  }
};

void break_shield(ShieldState& state, const rules::helios_shields::ShieldType& type, std::int32_t frame);
void respawn(ShieldState& state, const rules::helios_shields::ShieldType& type, std::int32_t frame);
void self_healing(ShieldState& state, const rules::helios_shields::ShieldType& type, std::int32_t frame);
// The object is being erased this frame.
void enter_temporal(ShieldState& state, std::int32_t frame);

// What the per-frame step needs to know of the object besides its shield.
struct TickFacts {
  // Without power: deactivated, or its building is not powered.
  bool unpowered = false;
};
// The per-frame step of a live object outside limbo and warps.
void tick(ShieldState& state, const rules::helios_shields::ShieldType& type, const TickFacts& facts,
          std::int32_t frame);

// The armour the shield takes hits with: `type_armor` is the type's
// `armor` name resolved through the armour catalog.
std::int32_t shield_armor(const rules::helios_shields::ShieldType& type, std::int32_t type_armor,
                          std::string_view techno_type, std::int32_t techno_armor);

// The amount a respawn or self-healing value gives: the value × strength
// rounded half away from zero when its magnitude is at most 1, else the value
// truncated.
std::int32_t heal_amount(util::native_x87::NativeF64Bits value, std::int32_t strength);

// A hit that reached the shield's arithmetic (the bypass and pass-through
// tests are the caller's).
struct ShieldHit {
  std::int32_t damage = 0;
  // The warhead may target the object's house and is not temporal.
  bool affects = false;
  // The kernel's result for the shield armour, the base before absorb.
  std::int32_t base = 0;
  // The divisor the damage was scaled by (1.0 without `ApplyArmorMult`).
  util::native_x87::NativeF64Bits divisor = rules::helios_shields::ShieldType::kOne;
  // The warhead's verses against the shield armour and the object's own.
  util::native_x87::NativeF64Bits verses = rules::helios_shields::ShieldType::kOne;
  util::native_x87::NativeF64Bits object_verses = rules::helios_shields::ShieldType::kOne;
  util::native_x87::NativeF64Bits absorb = rules::helios_shields::ShieldType::kOne;
  util::native_x87::NativeF64Bits pass{};
  // The received-damage limits after their multipliers.
  std::int32_t minimum = -2147483647 - 1;
  std::int32_t maximum = 2147483647;
};

// What an active shield makes of a hit.
struct ShieldOutcome {
  std::int32_t object_damage = 0;
  // 1: the shield took damage; 0: handled without shield damage.
  std::uint8_t status = 0;
};

// Steps 5 to 9 of a hit on an active shield: the absorbed share, the clamp,
// the break and its over-damage, the healing of a negative hit.
ShieldOutcome absorb_hit(ShieldState& state, const rules::helios_shields::ShieldType& type, const ShieldHit& hit,
                         std::int32_t frame);

}  // namespace sim::shield

#pragma once

// The shared health commit: lowers (or heals) a victim's strength, works out
// what the hit crossed and raises the events that follow, in a fixed order,
// through the world's ObjectHealthHost.

#include <cstdint>
#include <optional>

#include "util/native_x87.h"

namespace sim::game_entity {
struct GameEntity;
}

namespace sim::combat::object_health {

using util::native_x87::NativeF64Bits;

// What the host is asked to do, numbered as the low byte of the event code.
enum class HealthAction : std::uint8_t {
  Flash = 0,
  TagInput = 1,
  RecordKill = 2,
  Detach = 3,
};

// The trigger events a commit raises on the victim's tag.
inline constexpr std::uint32_t kAttackedByAnyHouse = 6;
inline constexpr std::uint32_t kFirstDamagedCombat = 38;
inline constexpr std::uint32_t kHalfHealthCombat = 39;
inline constexpr std::uint32_t kQuarterHealthCombat = 40;
inline constexpr std::uint32_t kFirstDamagedAny = 41;
inline constexpr std::uint32_t kHalfHealthAny = 42;
inline constexpr std::uint32_t kQuarterHealthAny = 43;
inline constexpr std::uint32_t kAttackedByHouse = 44;
inline constexpr std::uint32_t kAttackedOrDestroyedByAnybody = 83;
inline constexpr std::uint32_t kAttackedOrDestroyedByHouse = 84;

struct HealthInvocation {
  HealthAction action = HealthAction::Flash;
  std::uint32_t event = 0;
  // The event goes with the attacker's id.
  bool by_attacker = false;
  friend bool operator==(const HealthInvocation&, const HealthInvocation&) = default;

  // The 64-bit code: the action in the low byte, the attacker flag in bit 8,
  // the event number in the high half.
  std::uint64_t code() const {
    return static_cast<std::uint64_t>(action) | (by_attacker ? 0x100ull : 0ull) |
           (static_cast<std::uint64_t>(event) << 32);
  }
};

// The world's side of one commit; it is made for one victim.
class ObjectHealthHost {
 public:
  virtual ~ObjectHealthHost() = default;
  // The damage to use, after the extension modules' say.
  virtual std::int32_t decide_damage(std::int32_t damage) = 0;
  // The full strength of the victim's current type; none when the victim is
  // gone or its type does not resolve.
  virtual std::optional<std::int32_t> current_strength() const = 0;
  // Whether the hit culls the victim (its damage becomes its whole health).
  virtual bool culls() = 0;
  virtual void invoke(const HealthInvocation& action) = 0;
  // The victim's record; none when it is gone.
  virtual game_entity::GameEntity* object() = 0;
  // The damage applied, after the strength is written.
  virtual void committed(std::int32_t amount) = 0;
};

// What a commit did.
enum class DamageOutcome : std::uint8_t {
  Unharmed = 0,
  Damaged = 1,
  BelowHalf = 2,  // from half strength or more to below half
  BelowRed = 3,   // from above the red line to below it
  Destroyed = 4,
  Gone = 5,  // the victim stopped being live while its events ran
};

struct CommitInputs {
  std::int32_t max_strength = 0;
  // False: the receipt decided not to touch health.
  bool allowed = true;
  // Raise the damage to at least 1 first.
  bool at_least_one = false;
  // A hit with a known attacker.
  bool combat = false;
  // Raise the attacked-or-destroyed events.
  bool attacked_events = false;
  // The NPatch fixes switch: the half line counts from strictly above half.
  bool npatch_fixes = false;
  NativeF64Bits red_ratio;
};

// Unharmed unless the victim is there with strength above 0 and the commit
// is allowed. `damage` is read and rewritten: cut to the victim's strength,
// raised to 1, replaced by a cull or a module's decision.
DamageOutcome commit(ObjectHealthHost& host, std::int32_t& damage, const CommitInputs& inputs);

// 0 red, 1 yellow, 2 green: the strength over the full strength compared
// with the two ratios in the x87 emulation (at or below red is red, at or
// below yellow is yellow); a dead object reads green.
std::uint8_t health_category(std::int32_t strength, std::int32_t full_strength, NativeF64Bits yellow,
                             NativeF64Bits red);

// Health / strength against a ratio: 0 less, 1 equal, 2 greater, 3
// unordered (a zero strength included).
std::uint8_t compare_ratio(std::int32_t health, std::int32_t strength, NativeF64Bits ratio);

// With max above 0, current at or above it; below 0, at or below it; with
// max 0, current above 0.
bool is_full(std::int32_t current, std::int32_t max);

}  // namespace sim::combat::object_health

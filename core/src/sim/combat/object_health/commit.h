#pragma once

// The shared health commit: lowers (or heals) a victim's strength and tells
// the world, through its ObjectHealthHost, what the commit crossed.

#include <cstdint>
#include <optional>

#include "util/native_x87.h"

namespace sim::game_entity {
struct GameEntity;
}

namespace sim::combat::object_health {

using util::native_x87::NativeF64Bits;

// What the host is asked to do, numbered as the slots of `invoke`.
enum class HealthAction : std::uint8_t {
  Flash = 0,
  TagInput = 1,
  RecordKill = 2,
  Detach = 3,
};

// The trigger inputs a commit sends for its victim.
inline constexpr std::uint32_t kTagDamaged = 0;
inline constexpr std::uint32_t kTagHalfStrength = 1;
inline constexpr std::uint32_t kTagConditionRatio = 2;
inline constexpr std::uint32_t kTagDestroyed = 3;

struct HealthInvocation {
  HealthAction action = HealthAction::Flash;
  std::uint32_t event = 0;
  bool by_attacker = false;
};

// The world's side of one commit; it is made for one victim.
class ObjectHealthHost {
 public:
  virtual ~ObjectHealthHost() = default;
  // The damage to use, after the extension modules' say.
  virtual std::int32_t decide_damage(std::int32_t damage) = 0;
  // The full strength of the victim's current type; none when the victim is
  // gone or has no object type.
  virtual std::optional<std::int32_t> current_strength() const = 0;
  // Whether the hit culls the victim (its damage becomes its whole health).
  virtual bool culls() = 0;
  virtual void invoke(const HealthInvocation& action) = 0;
  // The victim's record; none when it is gone.
  virtual game_entity::GameEntity* object() = 0;
  virtual void committed(std::int32_t amount) = 0;
};

// Commit results.
inline constexpr std::uint8_t kNothing = 0;
inline constexpr std::uint8_t kDamaged = 1;       // damaged or healed within its health category
inline constexpr std::uint8_t kStateLowered = 2;  // fell into a lower health category
inline constexpr std::uint8_t kStateRaised = 3;   // healed into a higher health category
inline constexpr std::uint8_t kDestroyed = 4;
inline constexpr std::uint8_t kVictimGone = 5;

struct CommitInputs {
  std::int32_t full_strength = 0;
  bool commit = true;
  bool minimum_damage = false;
  bool has_attacker = false;
  bool onyx = false;
  NativeF64Bits condition_ratio;
};

// Nothing unless the victim's strength is above 0 and the commit flag is
// set. `damage` is read and rewritten: a heal is cut to what the full
// strength leaves room for, a hit is kept as dealt.
std::uint8_t commit(ObjectHealthHost& host, std::int32_t& damage, const CommitInputs& inputs);

// 0 red, 1 yellow, 2 green: the strength over the full strength compared
// with the two ratios in the x87 emulation (at or below red is red, at or
// below yellow is yellow).
std::uint8_t health_category(std::int32_t strength, std::int32_t full_strength, NativeF64Bits yellow,
                             NativeF64Bits red);

// Health / strength against a ratio: 0 less, 1 equal, 2 greater, 3
// unordered (a zero strength included).
std::uint8_t compare_ratio(std::int32_t health, std::int32_t strength, NativeF64Bits ratio);

}  // namespace sim::combat::object_health

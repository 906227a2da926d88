#pragma once

// The timed effects attached to an entity, and the statistics they imply.

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "rules/attach_effect.h"
#include "rules/object_type/category.h"
#include "sim/intern.h"
#include "util/native_x87.h"

namespace sim::game_entity::attach_effect {

inline constexpr util::native_x87::NativeF64Bits kF64One =
    util::native_x87::NativeF64Bits::from_bits(0x3FF0000000000000);

// The effect of a warhead; the id is the interned warhead name.
struct WarheadOrigin {
  intern::InternedId warhead;
  friend bool operator==(const WarheadOrigin&, const WarheadOrigin&) = default;
};

// The self effect of a techno type.
struct TechnoTypeOrigin {
  rules::object_type::ObjectCategory category = rules::object_type::ObjectCategory::Infantry;
  intern::InternedId type;
  friend bool operator==(const TechnoTypeOrigin&, const TechnoTypeOrigin&) = default;
};

class SettingsSource;

// What an effect came from; the variant index is the saved one.
struct EffectOrigin {
  std::variant<WarheadOrigin, TechnoTypeOrigin> value;

  static EffectOrigin warhead(intern::InternedId id) { return {WarheadOrigin{id}}; }
  static EffectOrigin techno_type(rules::object_type::ObjectCategory category, intern::InternedId id) {
    return {TechnoTypeOrigin{category, id}};
  }
  // The settings of this origin in the rules in force, if any.
  std::optional<rules::attach_effect::AttachEffectRules> settings(const SettingsSource& source) const;
  friend bool operator==(const EffectOrigin&, const EffectOrigin&) = default;
};

// Finds the attach-effect settings in the rules in force. Answers none where
// the rules lack the warhead, the type or its effect; never changes the
// world.
class SettingsSource {
 public:
  virtual ~SettingsSource() = default;
  virtual std::optional<rules::attach_effect::AttachEffectRules> warhead_effect(intern::InternedId warhead) const = 0;
  virtual std::optional<rules::attach_effect::AttachEffectRules> self_effect(
      rules::object_type::ObjectCategory category, intern::InternedId type) const = 0;
};

struct AttachedEffect {
  EffectOrigin origin;
  std::optional<std::uint64_t> animation;
  // Counted down once per frame while positive; the entry goes at 0.
  std::int32_t remaining = 0;
  std::optional<intern::InternedId> source_house;
  friend bool operator==(const AttachedEffect&, const AttachedEffect&) = default;
};

// The self effect's state; the kind's order is the saved variant index.
struct SelfEffectState {
  // Pending: frames before the next attach (kNotStarted: the countdown has
  // not begun). Applied and Disabled keep the pending count of the moment.
  enum class Kind : std::uint8_t { Pending, Applied, Disabled };
  static constexpr std::int32_t kNotStarted = 2147483647;

  Kind kind = Kind::Pending;
  std::int32_t count = kNotStarted;

  static constexpr SelfEffectState pending(std::int32_t n) { return {Kind::Pending, n}; }
  static constexpr SelfEffectState applied(std::int32_t n) { return {Kind::Applied, n}; }
  static constexpr SelfEffectState disabled(std::int32_t n) { return {Kind::Disabled, n}; }
  friend bool operator==(const SelfEffectState&, const SelfEffectState&) = default;
};

struct AttachEffects {
  // In attach order.
  std::vector<AttachedEffect> entries;
  // True while the entries' animations are withdrawn (cloaked or in limbo).
  bool animations_hidden = false;
  SelfEffectState self_effect;
  util::native_x87::NativeF64Bits rof_multiplier = kF64One;
  friend bool operator==(const AttachEffects&, const AttachEffects&) = default;
};

// The statistics the entries imply.
struct AttachedStats {
  util::native_x87::NativeF64Bits firepower = kF64One;
  util::native_x87::NativeF64Bits speed = kF64One;
  util::native_x87::NativeF64Bits armor = kF64One;
  util::native_x87::NativeF64Bits rate_of_fire = kF64One;
  bool cloak = false;
  friend bool operator==(const AttachedStats&, const AttachedStats&) = default;
};

}  // namespace sim::game_entity::attach_effect

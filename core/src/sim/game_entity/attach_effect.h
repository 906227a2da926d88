#pragma once

// The timed effects attached to an entity, and the statistics they imply.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "rules/attach_effect.h"
#include "rules/object_type/category.h"
#include "sim/intern/intern.h"
#include "util/native_x87.h"
#include "util/save_codec/forms.h"

namespace sim::game_entity::attach_effect {

inline constexpr util::native_x87::NativeF64Bits kF64One =
    util::native_x87::NativeF64Bits::from_bits(0x3FF0000000000000);

// The effect of a warhead; the id is the interned warhead name.
struct WarheadOrigin {
  intern::InternedId warhead;
  friend bool operator==(const WarheadOrigin&, const WarheadOrigin&) = default;
  template <class V>
  void fields(V& v) {
    v.field("warhead", warhead);
  }
};

// The self effect of a techno type.
struct TechnoTypeOrigin {
  rules::object_type::ObjectCategory category = rules::object_type::ObjectCategory::Infantry;
  intern::InternedId type;
  friend bool operator==(const TechnoTypeOrigin&, const TechnoTypeOrigin&) = default;
  template <class V>
  void fields(V& v) {
    v.field("category", category);
    v.field("type", type);
  }
};

class SettingsSource;

// What an effect came from; the variant index is the saved one.
struct EffectOrigin {
  using Value = std::variant<WarheadOrigin, TechnoTypeOrigin>;
  Value value;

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

  static constexpr std::string_view kSavedName = "AttachedEffect";
  template <class V>
  void fields(V& v) {
    v.field("origin", origin);
    v.field("animation", animation);
    v.field("remaining", remaining);
    v.field("source_house", source_house);
  }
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

  // The saved form: the kind's variant carrying the count.
  struct Count {
    std::int32_t count = 0;
    template <class V>
    void fields(V& v) {
      v.field("count", count);
    }
  };
  using Saved = std::variant<Count, Count, Count>;
};

struct AttachEffects {
  // In attach order.
  std::vector<AttachedEffect> entries;
  // True while the entries' animations are withdrawn (cloaked or in limbo).
  bool animations_hidden = false;
  SelfEffectState self_effect;
  util::native_x87::NativeF64Bits rof_multiplier = kF64One;
  friend bool operator==(const AttachEffects&, const AttachEffects&) = default;

  static constexpr std::string_view kSavedName = "AttachEffects";
  template <class V>
  void fields(V& v) {
    v.field("entries", entries);
    v.field("animations_hidden", animations_hidden);
    v.field("self_effect", self_effect);
    v.field("rof_multiplier", rof_multiplier);
  }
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

template <>
struct util::save_codec::VariantForm<sim::game_entity::attach_effect::EffectOrigin::Value> {
  static constexpr std::string_view kName = "EffectOrigin";
  static constexpr std::array<VariantInfo, 2> kVariants = {
      {{"Warhead", VariantKind::Struct}, {"TechnoType", VariantKind::Struct}}};
};

template <>
struct util::save_codec::ProxyForm<sim::game_entity::attach_effect::EffectOrigin> {
  using Proxy = sim::game_entity::attach_effect::EffectOrigin::Value;
  static const Proxy& to_proxy(const sim::game_entity::attach_effect::EffectOrigin& origin) { return origin.value; }
  static void from_proxy(sim::game_entity::attach_effect::EffectOrigin& origin, Proxy&& value) {
    origin.value = std::move(value);
  }
};

template <>
struct util::save_codec::VariantForm<sim::game_entity::attach_effect::SelfEffectState::Saved> {
  static constexpr std::string_view kName = "SelfEffectState";
  static constexpr std::array<VariantInfo, 3> kVariants = {
      {{"Pending", VariantKind::Struct}, {"Applied", VariantKind::Struct}, {"Disabled", VariantKind::Struct}}};
};

template <>
struct util::save_codec::ProxyForm<sim::game_entity::attach_effect::SelfEffectState> {
  using State = sim::game_entity::attach_effect::SelfEffectState;
  using Proxy = State::Saved;
  static Proxy to_proxy(const State& state) {
    const State::Count count{state.count};
    switch (state.kind) {
      case State::Kind::Applied:
        return Proxy(std::in_place_index<1>, count);
      case State::Kind::Disabled:
        return Proxy(std::in_place_index<2>, count);
      case State::Kind::Pending:
        break;
    }
    return Proxy(std::in_place_index<0>, count);
  }
  static void from_proxy(State& state, Proxy&& value) {
    state.kind = static_cast<State::Kind>(value.index());
    state.count = std::visit([](const State::Count& c) { return c.count; }, value);
  }
};

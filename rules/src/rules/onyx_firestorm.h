#pragma once

// The game-wide settings of firestorm wall segments.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "rules/ini_parser.h"
#include "rules/saved_real.h"

namespace rules::onyx_firestorm {

using saved_real::Real64;

// Not given (outer unset), none (inner unset) or a type's key.
using TypeReference = std::optional<std::optional<std::string>>;

// What the pass processor resolved for one pass.
struct FirestormInputs {
  // The root layer's stock animations (active, idle, ground, air), each the
  // key of an existing animation type or unset; not given in other passes.
  std::optional<std::array<std::optional<std::string>, 4>> stock;
  std::array<TypeReference, 4> anims;  // active, idle, ground, air
  TypeReference warhead;
};

struct FirestormGlobalRules {
  std::optional<std::string> active_anim_;
  std::optional<std::string> idle_anim_;
  std::optional<std::string> ground_anim;
  std::optional<std::string> air_anim;
  TypeReference warhead_;
  Real64 damage_coefficient_;

  static constexpr std::string_view kSavedName = "FirestormGlobalRules";
  template <class V>
  void fields(V& v) {
    v.field("active_anim", active_anim_);
    v.field("idle_anim", idle_anim_);
    v.field("ground_anim", ground_anim);
    v.field("air_anim", air_anim);
    v.field("warhead", warhead_);
    v.field("damage_coefficient", damage_coefficient_);
  }
  friend bool operator==(const FirestormGlobalRules&, const FirestormGlobalRules&) = default;

  // Applies the resolved values, then [General]
  // "DamageToFirestormDamageCoefficient".
  void read_after_type_data(const ini_parser::IniFile& pass, const FirestormInputs& inputs);

  const std::optional<std::string>& active_anim() const { return active_anim_; }
  const std::optional<std::string>& idle_anim() const { return idle_anim_; }
  // The ground animation below height 100, the air one from there up.
  const std::optional<std::string>& victim_anim(std::int32_t height) const {
    return height < 100 ? ground_anim : air_anim;
  }
  // The default when not given, nothing for none.
  std::optional<std::string> warhead(std::string_view fallback) const {
    return warhead_ ? *warhead_ : std::optional<std::string>(fallback);
  }
  Real64 damage_coefficient() const { return damage_coefficient_; }
};

}  // namespace rules::onyx_firestorm

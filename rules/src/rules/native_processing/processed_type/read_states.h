/*
 * Plain value records that carry settings from one rules pass to the next. Each record hands its
 * members to a visitor through the fields template, under a fixed text key for each, so the
 * visitor alone decides what happens to the values. The defaulted equality compares the same
 * members. A new member therefore belongs in the struct and in fields: left out of the latter, it
 * would still count in comparisons but no visitor would see it.
 */
#pragma once

// The weapon, warhead and selection-animation read states of the rules
// passes.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rules/onyx_mouse_cursor.h"
#include "rules/warhead_type.h"

namespace rules::native_processing::processed_type {

// A name that was not given (absent), given without a name (an empty inner
// value) or given as a name.
using ThreeStateName = std::optional<std::optional<std::string>>;

struct WeaponReadState {
  std::int32_t speed = 0;
  std::int32_t range_leptons = 0;
  // Zero is a valid index, so presence must be tested on the optional and not on the number. The
  // index holds only as long as the family keeps its order.
  std::optional<std::uint64_t> projectile;  // index in the Projectile family
  std::int32_t damage = 0;
  std::optional<std::uint64_t> warhead;  // index in the Warhead family
  std::vector<std::string> anim;
  std::optional<std::string> assault_anim;
  std::optional<std::string> occupant_anim;
  std::optional<std::string> open_topped_anim;
  std::optional<std::string> attached_particle_system;
  // Testing only the outer optional of these two also accepts a key given without a name, so check
  // the inner one before reading the text.
  ThreeStateName onyx_bolt_particle_system;
  ThreeStateName onyx_ivan_bomb_warhead;
  std::optional<std::string> onyx_abductor_anim;
  onyx_mouse_cursor::WeaponCursors onyx_cursors;

  static constexpr std::string_view kSavedName = "WeaponReadState";
  template <class V>
  void fields(V& v) {
    // The key is a text of its own: renaming the member leaves it alone, while changing it changes
    // what the visitor sees.
    v.field("speed", speed);
    v.field("range_leptons", range_leptons);
    v.field("projectile", projectile);
    v.field("damage", damage);
    v.field("warhead", warhead);
    v.field("anim", anim);
    v.field("assault_anim", assault_anim);
    v.field("occupant_anim", occupant_anim);
    v.field("open_topped_anim", open_topped_anim);
    v.field("attached_particle_system", attached_particle_system);
    v.field("onyx_bolt_particle_system", onyx_bolt_particle_system);
    v.field("onyx_ivan_bomb_warhead", onyx_ivan_bomb_warhead);
    v.field("onyx_abductor_anim", onyx_abductor_anim);
    v.field("onyx_cursors", onyx_cursors);
  }
  friend bool operator==(const WeaponReadState&, const WeaponReadState&) = default;
};

struct WarheadAnimReadState {
  bool conventional = false;
  bool em_effect = false;
  bool sparky = false;
  std::vector<std::string> anim_list;
  std::vector<std::string> debris_types;
  std::optional<warhead_type::WarheadWeb> web;

  static constexpr std::string_view kSavedName = "WarheadAnimReadState";
  template <class V>
  void fields(V& v) {
    v.field("conventional", conventional);
    v.field("em_effect", em_effect);
    v.field("sparky", sparky);
    v.field("anim_list", anim_list);
    v.field("debris_types", debris_types);
    v.field("web", web);
  }
  friend bool operator==(const WarheadAnimReadState&, const WarheadAnimReadState&) = default;
};

// Held once by the registry.
struct SelectAnimRulesState {
  // These three are plain strings, so unlike the optional names above, an unset name and an empty
  // one look the same.
  std::string lightning_warhead;
  std::string weather_con_bolt_explosion;
  std::string weapon_nullify_anim;
  std::vector<std::string> splash_list;

  static constexpr std::string_view kSavedName = "SelectAnimRulesState";
  template <class V>
  void fields(V& v) {
    v.field("lightning_warhead", lightning_warhead);
    v.field("weather_con_bolt_explosion", weather_con_bolt_explosion);
    v.field("weapon_nullify_anim", weapon_nullify_anim);
    v.field("splash_list", splash_list);
  }
  friend bool operator==(const SelectAnimRulesState&, const SelectAnimRulesState&) = default;
};

}  // namespace rules::native_processing::processed_type

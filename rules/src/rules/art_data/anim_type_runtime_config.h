#pragma once

// An animation's runtime configuration.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rules::art_data {

// The values that the animation references set.
struct AnimTypeRuntimeConfig {
  std::optional<std::string> next;
  std::optional<std::string> spawns;
  std::optional<std::string> tiberium_spawn_type;
  std::optional<std::string> bounce_anim;
  std::optional<std::string> expire_anim;
  std::optional<std::string> trailer_anim;
  std::optional<std::string> warhead;
  std::optional<std::string> spawned_particle_system;
  std::optional<std::string> weapon;
  std::optional<std::string> start_sound;
  std::optional<std::string> stop_sound;
  std::optional<std::string> bounce_sound;
  std::optional<std::string> expire_sound;

  static constexpr std::string_view kSavedName = "AnimTypeRuntimeConfig";
  template <class V>
  void fields(V& v) {
    v.field("next", next);
    v.field("spawns", spawns);
    v.field("tiberium_spawn_type", tiberium_spawn_type);
    v.field("bounce_anim", bounce_anim);
    v.field("expire_anim", expire_anim);
    v.field("trailer_anim", trailer_anim);
    v.field("warhead", warhead);
    v.field("spawned_particle_system", spawned_particle_system);
    v.field("weapon", weapon);
    v.field("start_sound", start_sound);
    v.field("stop_sound", stop_sound);
    v.field("bounce_sound", bounce_sound);
    v.field("expire_sound", expire_sound);
  }
  friend bool operator==(const AnimTypeRuntimeConfig&, const AnimTypeRuntimeConfig&) = default;
};

}  // namespace rules::art_data

#pragma once

// The spawned missiles' parameters of the general rules.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "util/native_x87.h"
#include "util/save_codec/forms.h"

namespace rules::missile_spawn {

using util::native_x87::NativeF32Bits;

struct MissileSpawnParams {
  std::string type_name;
  std::int32_t pause_frames = 0;
  std::int32_t tilt_frames = 0;
  NativeF32Bits pitch_initial;
  NativeF32Bits pitch_final;
  NativeF32Bits turn_rate;
  std::int32_t raise_rate = 0;
  NativeF32Bits acceleration;
  std::int32_t altitude = 0;
  std::int32_t damage = 0;
  std::int32_t elite_damage = 0;
  std::int32_t body_length = 0;
  bool lazy_curve = false;
  std::string warhead;
  std::string elite_warhead;

  static constexpr std::string_view kSavedName = "MissileSpawnParams";
  template <class V>
  void fields(V& v) {
    v.field("type_name", type_name);
    v.field("pause_frames", pause_frames);
    v.field("tilt_frames", tilt_frames);
    v.field("pitch_initial", pitch_initial);
    v.field("pitch_final", pitch_final);
    v.field("turn_rate", turn_rate);
    v.field("raise_rate", raise_rate);
    v.field("acceleration", acceleration);
    v.field("altitude", altitude);
    v.field("damage", damage);
    v.field("elite_damage", elite_damage);
    v.field("body_length", body_length);
    v.field("lazy_curve", lazy_curve);
    v.field("warhead", warhead);
    v.field("elite_warhead", elite_warhead);
  }
  friend bool operator==(const MissileSpawnParams&, const MissileSpawnParams&) = default;
};

// The three missile families of the spawn manager.
enum class MissileFamily : std::uint8_t { V3Rocket = 0, DMisl = 1, CMisl = 2 };

struct MissileSpawnRules {
  MissileSpawnParams v3;
  MissileSpawnParams dmisl;
  MissileSpawnParams cmisl;

  static constexpr std::string_view kSavedName = "MissileSpawnRules";
  template <class V>
  void fields(V& v) {
    v.field("v3", v3);
    v.field("dmisl", dmisl);
    v.field("cmisl", cmisl);
  }
  friend bool operator==(const MissileSpawnRules&, const MissileSpawnRules&) = default;
};

}  // namespace rules::missile_spawn

template <>
struct util::save_codec::EnumForm<rules::missile_spawn::MissileFamily> {
  static constexpr std::string_view kName = "MissileFamily";
  static constexpr std::array<std::string_view, 3> kVariants = {"V3Rocket", "DMisl", "CMisl"};
};

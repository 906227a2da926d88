#pragma once

// The spawned missiles' parameters of the general rules.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "util/native_x87.h"
#include "util/save_codec/forms.h"

namespace rules::ini_parser {
class IniSection;
}

namespace rules::missile_spawn {

using util::native_x87::NativeF32Bits;

// 0 V3Rocket, 1 DMisl, 2 CMisl.
enum class MissileFamily : std::uint8_t { V3Rocket, DMisl, CMisl };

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

  // Reads the General keys of one family ("V3Rocket", "DMisl" or "CMisl");
  // each default is the current value except the acceleration's.
  void read_general(const ini_parser::IniSection& general, std::string_view prefix, NativeF32Bits acceleration_default);
  // Reads a type's Onyx keys "<prefix>.<name>".
  void read_onyx(const ini_parser::IniSection& section, std::string_view prefix);

  std::int32_t damage_for(bool elite) const { return elite ? elite_damage : damage; }
  std::string_view warhead_for(bool elite) const { return elite ? elite_warhead : warhead; }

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

// A warhead name to its resolution: absent (the key is not given), none, or
// the resolved name.
struct WarheadResolution {
  enum class Kind : std::uint8_t { Absent, None, Name };
  Kind kind = Kind::Absent;
  std::string name;
};
using WarheadResolver = std::function<WarheadResolution(std::string_view key)>;

struct MissileSpawnRules {
  MissileSpawnParams v3 = defaults(MissileFamily::V3Rocket);
  MissileSpawnParams dmisl = defaults(MissileFamily::DMisl);
  MissileSpawnParams cmisl = defaults(MissileFamily::CMisl);

  static MissileSpawnParams defaults(MissileFamily family);

  // Reads the three families' General keys in the retail order.
  void read_general(const ini_parser::IniSection& general);
  // Resolves the six warhead keys in the retail order.
  void read_warheads(const WarheadResolver& resolve);

  // 0 the V3 set, 1 the DMisl set, any other value the CMisl set.
  const MissileSpawnParams& params(std::uint8_t family) const;
  // The first family whose type name equals `name` ignoring ASCII case.
  std::optional<MissileFamily> family_of(std::string_view name) const;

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

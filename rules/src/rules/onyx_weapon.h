#pragma once

// The Onyx records of a weapon: its beam, wave and bolt looks, the attached
// bomb of a bomb weapon and the abduction of a weapon that takes its target
// away. Each is built fresh from the weapon's section of the finished rules.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "rules/ini_parser.h"
#include "rules/ini_value.h"
#include "util/native_x87.h"

namespace rules::onyx_weapon {

using ini_value::Rgb;
using util::native_x87::NativeF64Bits;
using Triple = std::array<std::int32_t, 3>;
// Not given (outer unset), none (inner unset) or a type's key.
using TypeReference = std::optional<std::optional<std::string>>;

// Who a wave runs backwards against.
enum class WaveTarget : std::uint32_t { Vehicle = 0, Aircraft = 1, Building = 2, Infantry = 3, Other = 4 };

struct OnyxWeaponVisuals {
  bool is_detached_railgun = false;
  std::int32_t beam_duration = 15;
  NativeF64Bits beam_amplitude = NativeF64Bits::from_bits(0x4044000000000000ull);  // 40.0
  bool beam_is_house_color = false;
  std::optional<Rgb> beam_color_value;
  bool wave_is_laser = false;
  bool wave_is_big_laser = false;
  bool wave_is_house_color = false;
  std::optional<Triple> wave_intensity;
  std::optional<Triple> wave_color;
  bool wave_reverse_against_vehicles = false;
  bool wave_reverse_against_aircraft = false;
  bool wave_reverse_against_buildings = false;
  bool wave_reverse_against_infantry = false;
  bool wave_reverse_against_others = false;
  std::array<std::optional<Rgb>, 3> bolt_colors;
  std::int32_t laser_thickness = -1;
  // "Bolt.ParticleSystem", laid over from the processed weapon; this reader
  // leaves it unset.
  TypeReference bolt_particle_system;

  friend bool operator==(const OnyxWeaponVisuals&, const OnyxWeaponVisuals&) = default;

  // The keys in table order over the defaults; "Wave.ReverseAgainstVehicles"
  // defaults to the weapon's "IsMagBeam".
  static OnyxWeaponVisuals read(const ini_parser::IniSection& section, bool is_mag_beam);

  // "Beam.Color" when set; else `first` when `flag` is set, else `second`.
  Rgb beam_color(bool flag, Rgb first, Rgb second) const;
  // Absent without a laser wave; 2 for a big laser wave, else 1.
  std::optional<std::int32_t> laser_wave_type() const;
  // Intensity then colour of a wave of kind 0 to 2 (kind 2 when `force_third`),
  // or absent when all six are 0. A kind above 2 reads as kind 2.
  std::optional<std::array<std::int32_t, 6>> wave_color_data(bool force_third, std::uint32_t kind,
                                                             std::optional<Rgb> house_color) const;
  bool wave_reversed_against(WaveTarget target) const;
};

struct OnyxIvanBomb {
  bool death_bomb = false;
  bool death_bomb_on_allies = false;
  bool destroys_bridges = true;
  bool detachable = true;
  std::optional<std::int32_t> damage;
  std::optional<std::int32_t> delay;
  std::optional<std::int32_t> flicker_rate;
  std::vector<std::string> images;  // file names with ".shp"
  std::optional<bool> can_detonate_time_bomb;
  std::optional<bool> can_detonate_death_bomb;
  bool detonate_on_sell = true;
  // "IvanBomb.Warhead", laid over from the processed weapon; this reader
  // leaves it unset. The ticking and attach sounds are bound with the
  // weapon's sounds.
  TypeReference warhead;

  friend bool operator==(const OnyxIvanBomb&, const OnyxIvanBomb&) = default;

  static OnyxIvanBomb read(const ini_parser::IniSection& section);

  const std::vector<std::string>& image_names() const { return images; }
  // The owner's permission to detonate: the death-bomb or time-bomb key when
  // set, else the matching default.
  bool can_detonate(bool is_death_bomb, bool time_bomb_default, bool death_bomb_default) const;
};

struct OnyxAbductor {
  bool abductor = false;
  bool change_owner = false;
  bool temporal = false;
  NativeF64Bits abduct_below_percent = NativeF64Bits::from_bits(0x3FF0000000000000ull);  // 1.0
  std::int32_t max_health = 0;
  // "Abductor.Anim", laid over from the processed weapon; this reader leaves
  // it unset.
  std::optional<std::string> anim;

  friend bool operator==(const OnyxAbductor&, const OnyxAbductor&) = default;

  static OnyxAbductor read(const ini_parser::IniSection& section);
};

// An image file name of a bomb value: the value and ".shp", cut to at most
// 255 bytes without splitting a character.
std::string bomb_image_name(std::string_view value);

}  // namespace rules::onyx_weapon

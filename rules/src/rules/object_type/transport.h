#pragma once

// The transport keys of a techno type: passengers and their sizes,
// open-topped and deploy-fire settings, occupants, thieves, pips,
// absorption and grinding; the pip scale; and the per-pass reading of an
// infantry type's infiltration flags.

#include <cstdint>
#include <string_view>

#include "rules/object_type/category.h"
#include "rules/zavido_freeze.h"
#include "util/native_x87.h"

namespace rules::ini_parser {
class IniSection;
}

namespace rules::object_type {

struct InfantryInfiltration;

enum class PipScale : std::uint8_t { None = 0, Ammo = 1, Tiberium = 2, Passengers = 3, Power = 4, MindControl = 5 };

// The pip scale a trimmed value names, ASCII case ignored; None for any
// other text.
PipScale pip_scale_from_ini(std::string_view text);

// One rules pass over an infantry type's infiltration flags: each flag is
// read with its current value as the default (an absent thief flag counts
// as false), and the infiltrate flag becomes set when the values just read
// for Infiltrate, C4, Engineer or Agent are.
void apply_infiltration_pass(InfantryInfiltration& infiltration, const ini_parser::IniSection& section);

struct ObjectTransportKeys {
  using NativeF64Bits = util::native_x87::NativeF64Bits;

  bool engineer = false;  // not infantry, which take it from the infiltration record
  std::int32_t passengers = 0;
  NativeF64Bits size = NativeF64Bits::from_bits(0x3FF0000000000000ull);  // 1.0
  NativeF64Bits size_limit{};                                            // 0.0
  bool open_topped = false;
  std::int32_t ifv_mode = 0;
  std::int32_t open_transport_weapon = -1;
  bool deploy_fire = false;
  std::int32_t undeploy_delay = -1;
  std::int32_t fire_angle = 8;
  std::int32_t deploy_fire_weapon = 1;
  std::int32_t max_number_occupants = 0;
  bool occupier = false;
  bool assaulter = false;
  bool thief = false;          // infantry only
  bool vehicle_thief = false;  // infantry only
  PipScale pip_scale = PipScale::None;
  bool pips_draw_for_all = false;
  std::int32_t pip_wrap = 0;
  bool unit_absorb = false;
  bool infantry_absorb = false;
  bool grinding = false;
  bool bunkerable = false;
  zavido_freeze::FreezeRules freeze;

  static ObjectTransportKeys read(std::string_view id, const ini_parser::IniSection& section, ObjectCategory category);

  bool absorbs_passengers() const { return unit_absorb || infantry_absorb; }

  friend bool operator==(const ObjectTransportKeys&, const ObjectTransportKeys&) = default;
};

}  // namespace rules::object_type

/*
 * Reads the transport, occupant and pip keys of a techno type, and separately updates an infantry
 * type's infiltration flags. The transport record is built afresh from defaults on each call,
 * while the infiltration pass changes an existing record, so its result depends on the passes
 * before it.
 */
#include "rules/object_type/transport.h"

#include <array>
#include <utility>

#include "rules/ini_parser.h"
#include "rules/object_type.h"
#include "util/ascii.h"

namespace rules::object_type {

namespace {

// None has no spelling here; it is what the lookup returns when nothing matches.
constexpr std::array<std::pair<std::string_view, PipScale>, 5> kPipScales = {{
    {"ammo", PipScale::Ammo},
    {"tiberium", PipScale::Tiberium},
    {"passengers", PipScale::Passengers},
    {"power", PipScale::Power},
    {"mindcontrol", PipScale::MindControl},
}};

}  // namespace

// The text is compared as it comes, so surrounding spaces must already be gone.
PipScale pip_scale_from_ini(std::string_view text) {
  for (const auto& [spelling, scale] : kPipScales) {
    if (util::ascii::equals_ignore_case(text, spelling)) return scale;
  }
  return PipScale::None;
}

void apply_infiltration_pass(InfantryInfiltration& infiltration, const ini_parser::IniSection& section) {
  // Held in a local until the other flags are read, because the final value combines all four.
  const bool infiltrate = section.read_bool("Infiltrate", infiltration.infiltrate);
  infiltration.c4 = section.read_bool("C4", infiltration.c4);
  infiltration.engineer = section.read_bool("Engineer", infiltration.engineer);
  infiltration.agent = section.read_bool("Agent", infiltration.agent);
  // After one pass the optional always holds a value, even if the key was absent.
  infiltration.thief = section.read_bool("Thief", infiltration.thief.value_or(false));
  infiltration.vehicle_thief = section.read_bool("VehicleThief", infiltration.vehicle_thief.value_or(false));
  // The combined result is the next pass's fallback, so it persists. If one pass has C4=yes and
  // the next has C4=no without an Infiltrate key, infiltrate stays true; clearing it takes
  // Infiltrate=no with the other three false.
  infiltration.infiltrate = infiltrate || infiltration.c4 || infiltration.engineer || infiltration.agent;
}

ObjectTransportKeys ObjectTransportKeys::read(std::string_view, const ini_parser::IniSection& section,
                                              ObjectCategory category) {
  const bool infantry = category == ObjectCategory::Infantry;
  ObjectTransportKeys t;
  if (!infantry) t.engineer = section.read_bool("Engineer", t.engineer);
  t.passengers = section.read_int("Passengers", t.passengers);
  t.size = section.read_double_bits("Size", t.size);
  t.size_limit = section.read_double_bits("SizeLimit", t.size_limit);
  t.open_topped = section.read_bool("OpenTopped", t.open_topped);
  t.ifv_mode = section.read_int("IFVMode", t.ifv_mode);
  t.open_transport_weapon = section.read_int("OpenTransportWeapon", t.open_transport_weapon);
  t.deploy_fire = section.read_bool("DeployFire", t.deploy_fire);
  t.undeploy_delay = section.read_int("UndeployDelay", t.undeploy_delay);
  t.fire_angle = section.read_int("FireAngle", t.fire_angle);
  t.deploy_fire_weapon = section.read_int("DeployFireWeapon", t.deploy_fire_weapon);
  t.max_number_occupants = section.read_int("MaxNumberOccupants", t.max_number_occupants);
  t.occupier = section.read_bool("Occupier", t.occupier);
  t.assaulter = section.read_bool("Assaulter", t.assaulter);
  // For other categories both flags stay false, whatever the section says.
  if (infantry) {
    t.thief = section.read_bool("Thief", t.thief);
    t.vehicle_thief = section.read_bool("VehicleThief", t.vehicle_thief);
  }
  // An absent key and an unknown name both end as None.
  if (const auto scale = section.read_name("PipScale", 32)) t.pip_scale = pip_scale_from_ini(*scale);
  t.pips_draw_for_all = section.read_bool("PipsDrawForAll", t.pips_draw_for_all);
  t.pip_wrap = section.read_int("PipWrap", t.pip_wrap);
  t.unit_absorb = section.read_bool("UnitAbsorb", t.unit_absorb);
  t.infantry_absorb = section.read_bool("InfantryAbsorb", t.infantry_absorb);
  t.grinding = section.read_bool("Grinding", t.grinding);
  // Only vehicles are bunkerable by default; the key can override this for any category.
  t.bunkerable = section.read_bool("Bunkerable", category == ObjectCategory::Vehicle);
  t.freeze = zavido_freeze::FreezeRules::read(section);
  return t;
}

}  // namespace rules::object_type

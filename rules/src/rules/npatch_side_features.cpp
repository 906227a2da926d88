/*
 * Works out from raw ini layers and a launch setting whether a group of side features is in force.
 * Under Auto it goes over the layers twice: the first pass looks for an explicit answer, and the
 * second, which probes for telltale keys and notes a hit, runs only when no layer gave one.
 */
#include "rules/npatch_side_features.h"

#include <array>
#include <optional>
#include <string_view>

#include "rules/onyx_switch.h"

namespace rules::npatch_side_features {

using util::extension_setting::ExtensionSetting;

bool NpatchSideFeatures::read(const ini_parser::IniFile& ini) {
  const ini_parser::IniSection* general = ini.section("General");
  if (general == nullptr) return false;
  static constexpr std::array<std::string_view, 4> kKeys{"OverlayWalls", "PlayableCountries", "SideGateOne",
                                                         "SideGateTwo"};
  for (std::string_view key : kKeys) {
    // Presence alone counts, the value is not examined. Returning here means one call notes at
    // most one key.
    if (general->get(key)) {
      onyx_switch::note_found(general->name(), key);
      return true;
    }
  }
  return false;
}

bool NpatchSideFeatures::applies(ExtensionSetting setting, std::span<const ini_parser::IniFile* const> layers) {
  switch (setting) {
    case ExtensionSetting::On:
      return true;
    case ExtensionSetting::Off:
      return false;
    case ExtensionSetting::Auto:
      break;
  }
  std::optional<bool> general;
  for (const ini_parser::IniFile* layer : layers) {
    const ini_parser::IniSection* section = layer == nullptr ? nullptr : layer->section("General");
    if (section == nullptr) continue;
    // There is no early exit, since a later layer wins: yes in the first and no in the third gives
    // no.
    if (const std::optional<bool> value = section->read_bool_value("NPatch")) general = value;
  }
  if (general) return *general;
  for (const ini_parser::IniFile* layer : layers) {
    if (layer != nullptr && read(*layer)) return true;
  }
  return false;
}

}  // namespace rules::npatch_side_features

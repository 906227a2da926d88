#include "rules/npatch_switch.h"

#include "rules/onyx_switch.h"

namespace rules::npatch_switch {

using util::extension_setting::ExtensionSetting;

bool NPatchInputs::fixes(std::uint8_t general_npatch) const {
  switch (setting) {
    case ExtensionSetting::On:
      return true;
    case ExtensionSetting::Auto:
      return general_npatch == onyx_switch::kGeneralYes;
    case ExtensionSetting::Off:
      break;
  }
  return false;
}

bool NPatchInputs::fixes_from_layers(ExtensionSetting setting, std::span<const ini_parser::IniFile* const> layers) {
  std::uint8_t general = onyx_switch::kGeneralNotGiven;
  for (const ini_parser::IniFile* layer : layers) {
    const ini_parser::IniSection* section = layer == nullptr ? nullptr : layer->section("General");
    if (section == nullptr) continue;
    if (const std::optional<bool> value = section->read_bool_value("NPatch")) {
      general = *value ? onyx_switch::kGeneralYes : onyx_switch::kGeneralNo;
    }
  }
  return NPatchInputs{{}, setting}.fixes(general);
}

}  // namespace rules::npatch_switch

/*
 * Answers two questions about one extension: whether it plays, and whether its fixes apply. The
 * first weighs the setting, the [General] value and the smallest key found, and leaves the verdict
 * to the decision code shared with Helios. The second looks at the setting and the [General] value
 * only, so found keys have no bearing on it.
 */
#include "rules/npatch_switch.h"

#include "rules/helios_switch.h"
#include "rules/ini_value.h"
#include "util/ascii.h"

namespace rules::npatch_switch {

using util::extension_setting::ExtensionSetting;

std::optional<onyx_switch::KeyPair> NPatchInputs::key(const onyx_switch::KeyReads& projection) const {
  std::optional<onyx_switch::KeyPair> stored;
  // Taking the first element as the smallest relies on KeyPairs iterating in ascending order.
  if (!keys.empty()) stored = *keys.begin();
  return onyx_switch::smaller(std::move(stored), projection.smallest_only(onyx_switch::ReadKind::NPatch));
}

bool NPatchInputs::decide(std::uint8_t general_npatch, const onyx_switch::KeyReads& projection) const {
  static constexpr helios_switch::ExtensionTexts kTexts{"NPatch", "an NPatch key", kLogTarget,
                                                        helios_switch::GeneralNoLog::Always};
  return helios_switch::decide_extension(kTexts, setting, general_npatch, key(projection));
}

bool NPatchInputs::fixes(std::uint8_t general_npatch) const {
  switch (setting) {
    case ExtensionSetting::On:
      return true;
    case ExtensionSetting::Auto:
      // A value that was not given counts as no here, even when extension keys were found.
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
  // The key set can stay empty because `fixes` reads only the setting.
  return NPatchInputs{{}, setting}.fixes(general);
}

void NPatchInputs::record_superweapon_actions(onyx_switch::KeyPairs& keys, const ini_parser::IniFile& merged,
                                              bool reads_onyx_way) {
  if (reads_onyx_way) return;
  const ini_parser::IniSection* list = merged.section("SuperWeaponTypes");
  if (list == nullptr) return;
  for (std::string_view id : list->registry_ids()) {
    const ini_parser::IniSection* section = merged.section(id);
    if (section == nullptr) continue;
    const std::optional<std::string_view> raw = section->get("Action");
    if (!raw) continue;
    // The cut comes before the trim, so blanks left at the new end by the cut are removed as well.
    const std::string_view action = ini_value::strtrim_ascii(ini_value::truncate_native_bytes(*raw, 31));
    for (std::string_view npatch_only : {"NewChronoWarp", "NewIronCurtain", "NewChronoSphere"}) {
      if (util::ascii::equals_ignore_case(action, npatch_only)) {
        // The pair carries the section's own name, not the spelling used in the list.
        keys.emplace(section->name(), "Action");
        break;
      }
    }
  }
}

}  // namespace rules::npatch_switch

#pragma once

// The recorded inputs that decide whether the NPatch extension plays, and
// whether NPatch's corrections of retail behaviour (its fixes) apply.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rules/ini_parser.h"
#include "rules/onyx_switch.h"
#include "util/extension_setting.h"

namespace rules::npatch_switch {

inline constexpr std::string_view kLogTarget = "tilmark_rules::rules::npatch_switch";

// The (section, key) pairs of the extension's keys that the data sets.
struct NPatchInputs {
  // The NPatch keys the passes found, and the super weapon actions only
  // NPatch gives meaning to.
  onyx_switch::KeyPairs keys;
  // The launch's NPatch setting, carried by the layer stack.
  util::extension_setting::ExtensionSetting setting = util::extension_setting::ExtensionSetting::Auto;

  // The smallest pair among the stored keys and the projection's NPatch-only
  // keys.
  std::optional<onyx_switch::KeyPair> key(const onyx_switch::KeyReads& projection) const;
  // Whether NPatch plays, from [General] NPatch= (0 no, 1 yes, 2 not given)
  // and the projection's reads; logs why in one line.
  bool decide(std::uint8_t general_npatch, const onyx_switch::KeyReads& projection) const;

  // Setting On: yes; Off (or any value but Auto): no; Auto: exactly for a
  // [General] NPatch= of yes (0 no, 1 yes, 2 not given).
  bool fixes(std::uint8_t general_npatch) const;

  // The fixes before any pass runs: [General] NPatch= of each layer that
  // gives it, a later layer overriding an earlier one, decides under Auto.
  static bool fixes_from_layers(util::extension_setting::ExtensionSetting setting,
                                std::span<const ini_parser::IniFile* const> layers);

  // Adds (section, "Action") for every [SuperWeaponTypes] entry whose
  // section's Action is one only NPatch gives meaning to ("NewChronoWarp",
  // "NewIronCurtain", "NewChronoSphere", ASCII case ignored); nothing when
  // rules were read the Onyx way. The lookups note nothing to the recorder.
  static void record_superweapon_actions(onyx_switch::KeyPairs& keys, const ini_parser::IniFile& merged,
                                         bool reads_onyx_way);

  static constexpr std::string_view kSavedName = "NPatchInputs";
  template <class V>
  void fields(V& v) {
    v.field("keys", keys);
    v.field("setting", setting);
  }
  friend bool operator==(const NPatchInputs&, const NPatchInputs&) = default;
};

}  // namespace rules::npatch_switch

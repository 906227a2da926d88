#pragma once

// Whether the Helios extension plays, decided once per rule set from the
// launch's Helios setting, [General] Helios= and the Helios keys found in
// the data. The inputs travel with the processed rules together with a
// marker pair that says the [General] switches Onyx=, Helios= and Zavido= of
// the projected rules are to be honoured.
//
// The Zavido and NPatch switches decide the same way; `decide_extension`
// is their shared decision.

#include <cstdint>
#include <optional>
#include <string_view>

#include "rules/onyx_switch.h"
#include "util/extension_setting.h"

namespace rules::helios_switch {

inline constexpr std::string_view kLogTarget = "tilmark_rules::rules::helios_switch";

// How [General] NPatch=no is logged: like the others (only with a deciding
// key, naming it) or always, without a key.
enum class GeneralNoLog : std::uint8_t { WithKey, Always };

// The texts of one extension's decision lines.
struct ExtensionTexts {
  std::string_view name;    // "Helios"
  std::string_view key_of;  // "a Helios key"
  std::string_view target;  // the switch's log target
  GeneralNoLog general_no = GeneralNoLog::WithKey;
};

// The decision of an extension switch, by `setting` first, then [General]
// (0 no, 1 yes, 2 not given), then whether a deciding key exists; logs why
// in one line at info level (nothing when it stays off for want of a key).
// A setting other than On and Auto counts as Off.
bool decide_extension(const ExtensionTexts& texts, util::extension_setting::ExtensionSetting setting,
                      std::uint8_t general, const std::optional<onyx_switch::KeyPair>& key);

struct HeliosInputs {
  // The Helios keys the passes found, and the marker pair.
  onyx_switch::KeyPairs keys;
  // The launch's Helios setting, carried by the layer stack.
  util::extension_setting::ExtensionSetting setting = util::extension_setting::ExtensionSetting::Auto;

  // The pass processor's Helios-only keys, the marker and the setting.
  static HeliosInputs from_passes(const onyx_switch::KeyReads& reads,
                                  util::extension_setting::ExtensionSetting setting);

  // A pair no INI file can give: a zero byte begins both texts.
  static onyx_switch::KeyPair marker();
  // The inputs carry the marker: [General] Onyx=, Helios= and Zavido= of the
  // projected rules are honoured.
  bool saved_with_switches() const;

  // The smallest pair among the stored keys but the marker and the
  // projection's Helios-only keys.
  std::optional<onyx_switch::KeyPair> deciding_key(const onyx_switch::KeyReads& projection) const;
  // Whether Helios plays, from [General] Helios= (0 no, 1 yes, 2 not given)
  // and the projection's reads; logs why in one line.
  bool decide(std::uint8_t general_helios, const onyx_switch::KeyReads& projection) const;

  static constexpr std::string_view kSavedName = "HeliosInputs";
  template <class V>
  void fields(V& v) {
    v.field("keys", keys);
    v.field("setting", setting);
  }
  friend bool operator==(const HeliosInputs&, const HeliosInputs&) = default;
};

}  // namespace rules::helios_switch

#pragma once

// Whether the Zavido extension plays, decided once per rule set from the
// launch's Zavido setting, [General] Zavido= and the Zavido keys found in
// the data, the same way as the Helios switch.

#include <cstdint>
#include <optional>
#include <string_view>

#include "rules/onyx_switch.h"
#include "util/extension_setting.h"

namespace rules::zavido_switch {

inline constexpr std::string_view kLogTarget = "tilmark_rules::rules::zavido_switch";

struct ZavidoInputs {
  // The Zavido keys the passes found, the crawling reads included.
  onyx_switch::KeyPairs keys;
  // The launch's Zavido setting, carried by the layer stack.
  util::extension_setting::ExtensionSetting setting = util::extension_setting::ExtensionSetting::Auto;

  static ZavidoInputs from_passes(const onyx_switch::KeyReads& reads,
                                  util::extension_setting::ExtensionSetting setting);

  // The smallest pair among the stored keys and the projection's Zavido-only
  // keys.
  std::optional<onyx_switch::KeyPair> deciding_key(const onyx_switch::KeyReads& projection) const;
  // Whether Zavido plays, from [General] Zavido= (0 no, 1 yes, 2 not given)
  // and the projection's reads; logs why in one line.
  bool decide(std::uint8_t general_zavido, const onyx_switch::KeyReads& projection) const;

  static constexpr std::string_view kSavedName = "ZavidoInputs";
  template <class V>
  void fields(V& v) {
    v.field("keys", keys);
    v.field("setting", setting);
  }
  friend bool operator==(const ZavidoInputs&, const ZavidoInputs&) = default;
};

}  // namespace rules::zavido_switch

#pragma once

// The recorded inputs that decide whether the Zavido extension plays.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "util/extension_setting.h"

namespace rules::zavido_switch {

// The (section, key) pairs of the extension's keys that the data sets.
struct ZavidoInputs {
  std::vector<std::pair<std::string, std::string>> keys;
  // The launch's Zavido setting, carried by the layer stack.
  util::extension_setting::ExtensionSetting setting = util::extension_setting::ExtensionSetting::Auto;

  static constexpr std::string_view kSavedName = "ZavidoInputs";
  template <class V>
  void fields(V& v) {
    v.field("keys", keys);
    v.field("setting", setting);
  }
  friend bool operator==(const ZavidoInputs&, const ZavidoInputs&) = default;
};

}  // namespace rules::zavido_switch

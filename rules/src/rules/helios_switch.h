#pragma once

// The recorded inputs that decide whether the Helios extension plays.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "util/extension_setting.h"

namespace rules::helios_switch {

// The (section, key) pairs of the extension's keys that the data sets.
struct HeliosInputs {
  std::vector<std::pair<std::string, std::string>> keys;
  // The launch's Helios setting, carried by the layer stack.
  util::extension_setting::ExtensionSetting setting = util::extension_setting::ExtensionSetting::Auto;

  static constexpr std::string_view kSavedName = "HeliosInputs";
  template <class V>
  void fields(V& v) {
    v.field("keys", keys);
    v.field("setting", setting);
  }
  friend bool operator==(const HeliosInputs&, const HeliosInputs&) = default;
};

}  // namespace rules::helios_switch

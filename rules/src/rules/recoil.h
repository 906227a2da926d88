#pragma once

// Turret and barrel recoil settings.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rules::recoil {

struct RecoilConfig {
  static constexpr std::string_view kSavedName = "RecoilConfig";
  template <class V>
  void fields(V&) {}
  friend bool operator==(const RecoilConfig&, const RecoilConfig&) = default;
};

}  // namespace rules::recoil

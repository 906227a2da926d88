#pragma once

// A building's secret-lab settings.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rules::secret_lab {

struct SecretLabRules {
  bool enabled = false;
  std::array<std::optional<std::string>, 3> overrides{};  // infantry, vehicles, buildings

  bool is_enabled() const { return enabled; }
  // The first present override list as (object category, list): 0 for
  // infantry, 1 for vehicles, 3 for buildings.
  std::optional<std::pair<std::uint32_t, std::string_view>> production_override() const {
    constexpr std::array<std::uint32_t, 3> kCategories = {0, 1, 3};
    for (std::size_t i = 0; i < overrides.size(); ++i) {
      if (overrides[i]) return std::pair<std::uint32_t, std::string_view>(kCategories[i], *overrides[i]);
    }
    return std::nullopt;
  }

  static constexpr std::string_view kSavedName = "SecretLabRules";
  template <class V>
  void fields(V& v) {
    v.field("enabled", enabled);
    v.field("overrides", overrides);
  }
  friend bool operator==(const SecretLabRules&, const SecretLabRules&) = default;
};

}  // namespace rules::secret_lab

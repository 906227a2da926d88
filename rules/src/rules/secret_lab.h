#pragma once

// A building's secret-lab settings.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rules::secret_lab {

struct SecretLabRules {
  bool enabled = false;
  std::array<std::optional<std::string>, 3> overrides{};

  static constexpr std::string_view kSavedName = "SecretLabRules";
  template <class V>
  void fields(V& v) {
    v.field("enabled", enabled);
    v.field("overrides", overrides);
  }
  friend bool operator==(const SecretLabRules&, const SecretLabRules&) = default;
};

}  // namespace rules::secret_lab

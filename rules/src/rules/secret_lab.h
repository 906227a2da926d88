#pragma once

// A building's secret-lab settings, and the houses a secret lab may give a
// techno type to.

#include <array>
#include <cstdint>
#include <functional>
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

// A house type's index by name: -2 for the random-house placeholder, -1 for
// a name no house type has.
using HouseIndexOfName = std::function<std::int32_t(std::string_view name)>;

struct SecretLabHouseRules {
  std::optional<std::vector<std::string>> required;
  std::optional<std::vector<std::string>> forbidden;

  // Whether a secret lab may give the type to the candidates (bit n for the
  // house type of index n). An unset required list admits any non-empty
  // mask, an empty one admits nothing; a forbidden house refuses the type.
  bool admit(const HouseIndexOfName& house_index, std::uint32_t candidates) const;

  static constexpr std::string_view kSavedName = "SecretLabHouseRules";
  template <class V>
  void fields(V& v) {
    v.field("required", required);
    v.field("forbidden", forbidden);
  }
  friend bool operator==(const SecretLabHouseRules&, const SecretLabHouseRules&) = default;
};

}  // namespace rules::secret_lab

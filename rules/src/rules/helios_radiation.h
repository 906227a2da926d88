#pragma once

// The radiation types of the Helios extension.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rules::helios_radiation {

struct RadiationType {
  std::string name;

  static constexpr std::string_view kSavedName = "RadiationType";
  template <class V>
  void fields(V& v) {
    v.field("name", name);
  }
  friend bool operator==(const RadiationType&, const RadiationType&) = default;
};

struct RadiationTypeCatalog {
  std::vector<RadiationType> types;

  static constexpr std::string_view kSavedName = "RadiationTypeCatalog";
  template <class V>
  void fields(V& v) {
    v.field("types", types);
  }
  friend bool operator==(const RadiationTypeCatalog&, const RadiationTypeCatalog&) = default;
};

// The catalog holding its one default type, "Radiation".
inline RadiationTypeCatalog with_default() { return RadiationTypeCatalog{{RadiationType{"Radiation"}}}; }

}  // namespace rules::helios_radiation

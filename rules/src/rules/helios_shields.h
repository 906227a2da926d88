#pragma once

// The shield types of the Helios extension.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rules::helios_shields {

struct ShieldTypeCatalog {
  static constexpr std::string_view kSavedName = "ShieldTypeCatalog";
  template <class V>
  void fields(V&) {}
  friend bool operator==(const ShieldTypeCatalog&, const ShieldTypeCatalog&) = default;
};

}  // namespace rules::helios_shields

#pragma once

// The digital display types.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rules::digital_display {

struct DigitalDisplayTypeCatalog {
  static constexpr std::string_view kSavedName = "DigitalDisplayTypeCatalog";
  template <class V>
  void fields(V&) {}
  friend bool operator==(const DigitalDisplayTypeCatalog&, const DigitalDisplayTypeCatalog&) = default;
};

}  // namespace rules::digital_display

#pragma once

// A techno type's veterancy and academy settings.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rules::onyx_veterancy {

struct VeterancyTypeRules {
  static constexpr std::string_view kSavedName = "VeterancyTypeRules";
  template <class V>
  void fields(V&) {}
  friend bool operator==(const VeterancyTypeRules&, const VeterancyTypeRules&) = default;
};

struct AcademyTypeRules {
  static constexpr std::string_view kSavedName = "AcademyTypeRules";
  template <class V>
  void fields(V&) {}
  friend bool operator==(const AcademyTypeRules&, const AcademyTypeRules&) = default;
};

}  // namespace rules::onyx_veterancy

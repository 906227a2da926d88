#pragma once

// A warhead's web settings.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rules::warhead_type {

struct WarheadWeb {
  bool webby = false;
  std::int32_t duration = 0;
  std::int32_t duration_variation = 0;
  std::int32_t radius = 0;

  static constexpr std::string_view kSavedName = "WarheadWeb";
  template <class V>
  void fields(V& v) {
    v.field("webby", webby);
    v.field("duration", duration);
    v.field("duration_variation", duration_variation);
    v.field("radius", radius);
  }
  friend bool operator==(const WarheadWeb&, const WarheadWeb&) = default;
};

}  // namespace rules::warhead_type

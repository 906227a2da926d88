#pragma once

// A techno type's airstrike settings.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rules::airstrike {

struct AirstrikeSettings {
  std::int32_t normal_count = 0;
  std::int32_t elite_count = 0;
  std::optional<std::string> normal_type;
  std::optional<std::string> elite_type;
  std::int32_t normal_recharge = 0;
  std::int32_t elite_recharge = 0;

  static constexpr std::string_view kSavedName = "AirstrikeSettings";
  template <class V>
  void fields(V& v) {
    v.field("normal_count", normal_count);
    v.field("elite_count", elite_count);
    v.field("normal_type", normal_type);
    v.field("elite_type", elite_type);
    v.field("normal_recharge", normal_recharge);
    v.field("elite_recharge", elite_recharge);
  }
  friend bool operator==(const AirstrikeSettings&, const AirstrikeSettings&) = default;
};

}  // namespace rules::airstrike

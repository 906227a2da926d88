#pragma once

// A techno type's airstrike settings.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rules::ini_parser {
class IniSection;
}

namespace rules::airstrike {

// A team type name to the registered name of its aircraft type, or nothing
// (also for "none" and "<none>").
using AircraftResolver = std::function<std::optional<std::string>(std::string_view)>;

struct AirstrikeSettings {
  std::int32_t normal_count = 0;
  std::int32_t elite_count = 0;
  std::optional<std::string> normal_type;
  std::optional<std::string> elite_type;
  std::int32_t normal_recharge = 0;
  std::int32_t elite_recharge = 0;

  // Reads one pass's keys; each default is the current value, and each elite
  // value defaults to the normal one of the same pass.
  void apply_pass(const ini_parser::IniSection& section, const AircraftResolver& resolve);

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

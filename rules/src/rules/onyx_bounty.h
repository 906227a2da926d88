#pragma once

// A techno type's bounty settings.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rules::ini_parser {
class IniSection;
}

namespace rules::onyx_bounty {

struct BountyTypeRules {
  std::array<std::int32_t, 3> values{};  // rookie, veteran, elite
  bool enabled = false;
  std::optional<bool> display;

  static constexpr std::string_view kSavedName = "BountyTypeRules";
  template <class V>
  void fields(V& v) {
    v.field("values", values);
    v.field("enabled", enabled);
    v.field("display", display);
  }
  friend bool operator==(const BountyTypeRules&, const BountyTypeRules&) = default;

  // "Bounty.Value" for all ranks, then the rank keys, "Bounty" and
  // "Bounty.Display".
  static void read_pass(BountyTypeRules& bounty, const ini_parser::IniSection& section);
};

}  // namespace rules::onyx_bounty

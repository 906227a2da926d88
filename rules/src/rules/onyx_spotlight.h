#pragma once

// A techno type's extension spotlight settings.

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

namespace rules::onyx_spotlight {

// What the light is attached to.
inline constexpr std::uint8_t kBody = 0;
inline constexpr std::uint8_t kTurret = 1;
inline constexpr std::uint8_t kBarrel = 2;

// The glow flag bits.
inline constexpr std::uint8_t kGlowDisableColor = 1u << 0;
inline constexpr std::uint8_t kGlowDisableRed = 1u << 1;
inline constexpr std::uint8_t kGlowDisableGreen = 1u << 2;
inline constexpr std::uint8_t kGlowDisableBlue = 1u << 3;

struct SpotlightTypeRules {
  std::int32_t start_height = 430;
  std::int32_t distance = 1024;
  std::uint8_t attached_to = kBody;
  bool disable_red = false;
  bool disable_green = false;
  bool disable_blue = false;
  bool disable_color = false;

  static constexpr std::string_view kSavedName = "SpotlightTypeRules";
  template <class V>
  void fields(V& v) {
    v.field("start_height", start_height);
    v.field("distance", distance);
    v.field("attached_to", attached_to);
    v.field("disable_red", disable_red);
    v.field("disable_green", disable_green);
    v.field("disable_blue", disable_blue);
    v.field("disable_color", disable_color);
  }
  friend bool operator==(const SpotlightTypeRules&, const SpotlightTypeRules&) = default;

  // Reads one pass's keys; an attachment word other than body, turret or
  // barrel keeps the current attachment.
  static void read_pass(SpotlightTypeRules& spotlight, const ini_parser::IniSection& section);

  bool follows_secondary() const { return attached_to == kTurret || attached_to == kBarrel; }
  std::uint8_t glow_flags() const;
};

}  // namespace rules::onyx_spotlight

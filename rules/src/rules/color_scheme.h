#pragma once

// The colour schemes of the rules' "Colors" section and the retail integer
// conversion from hue, saturation and value to red, green and blue.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rules/ini_parser.h"

namespace rules::color_scheme {

// Hue, saturation and value, or red, green and blue, one byte each.
using Triple = std::array<std::uint8_t, 3>;

// One "Colors" entry; its position in the list is its entry number, named
// by the retail scheme index 2k + 1.
struct ColorSchemeEntry {
  std::string name;  // the key as written
  Triple hsv{};
  friend bool operator==(const ColorSchemeEntry&, const ColorSchemeEntry&) = default;
};

// The entries in section order; a key repeated in any ASCII case is skipped.
std::vector<ColorSchemeEntry> parse_color_schemes(const ini_parser::IniFile& ini);

// All in unsigned integers with truncating divisions.
constexpr Triple hsv_to_rgb(std::uint8_t hue, std::uint8_t saturation, std::uint8_t value) {
  const std::uint32_t h = hue, s = saturation, v = value;
  const std::uint32_t i = (6 * h) / 255;
  const std::uint32_t f = 6 * h - 255 * i;
  const auto p = static_cast<std::uint8_t>(v * (255 - s) / 255);
  const auto q = static_cast<std::uint8_t>(v * (255 - (f * s) / 255) / 255);
  const auto t = static_cast<std::uint8_t>(v * (255 - ((255 - f) * s) / 255) / 255);
  const auto V = static_cast<std::uint8_t>(v);
  switch (i) {
    case 1:
      return {q, V, p};
    case 2:
      return {p, V, t};
    case 3:
      return {p, q, V};
    case 4:
      return {t, p, V};
    case 5:
      return {V, p, q};
    default:
      return {V, t, p};  // 0, and 6 for hue 255
  }
}

std::optional<Triple> scheme_hsv_by_entry(std::span<const ColorSchemeEntry> schemes, std::size_t entry);
// The first entry whose name equals the trimmed name, ASCII case ignored.
std::optional<std::size_t> scheme_entry_by_name(std::span<const ColorSchemeEntry> schemes, std::string_view name);

}  // namespace rules::color_scheme

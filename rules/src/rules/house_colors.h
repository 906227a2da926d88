#pragma once

// The 16-colour house ramps that tint house-coloured art, computed from the
// colour schemes with the user's colour strength, and a house's text colour.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "assets/pal_file.h"
#include "rules/color_scheme.h"

namespace rules::house_colors {

using Ramp = assets::pal_file::HouseColorRamp;

// A ramp selector: an entry number below the list, 248 blue, 249 green,
// 250 red; 255 and anything past the list fall back.
using HouseColorIndex = std::uint8_t;
inline constexpr HouseColorIndex kBlue = 248;
inline constexpr HouseColorIndex kGreen = 249;
inline constexpr HouseColorIndex kRed = 250;

extern const Ramp kFixedBlueRamp;
extern const Ramp kFixedGreenRamp;
extern const Ramp kFixedRedRamp;
extern const Ramp kFallbackRamp;

// Strength 0 and 1 give the plain ramp; higher ones saturate more and
// brighten the darker entries.
Ramp boosted_scheme_ramp(std::uint8_t hue, std::uint8_t saturation, std::uint8_t value, std::uint8_t strength);

// The options profile's strength: 1 below 2, 10 above 10.
std::int32_t clamped_strength(std::int32_t strength);

// The entry's own colour (not its ramp); white past the list.
color_scheme::Triple house_text_rgb(std::span<const color_scheme::ColorSchemeEntry> schemes, HouseColorIndex index);

class HouseColorRamps {
 public:
  HouseColorRamps() = default;
  static HouseColorRamps from_schemes(std::span<const color_scheme::ColorSchemeEntry> schemes);

  // 0 means 1, above 10 means 10; recomputes the scheme ramps on a change.
  void set_strength(std::uint8_t strength);
  std::uint8_t strength() const { return strength_; }
  const Ramp& ramp(HouseColorIndex index) const;
  std::size_t size() const { return ramps_.size(); }

 private:
  std::vector<color_scheme::Triple> hsv_;
  std::vector<Ramp> ramps_;
  std::uint8_t strength_ = 1;
};

}  // namespace rules::house_colors

/*
 * Turns hue, saturation and value triples into 16-entry ramps by scaling saturation up and value
 * down along two factor tables, then boosting both by strength. HouseColorRamps keeps the source
 * triples beside the computed ramps, index for index, so a change of strength starts again from
 * the source. Lookups test the three fixed selectors before the list, so a scheme entry at 248 to
 * 250 can't be reached by its number.
 */
#include "rules/house_colors.h"

#include <algorithm>
#include <cmath>

namespace rules::house_colors {

namespace {

using assets::pal_file::Color;

// Saturation and value factors of the ramp entries (single precision).
constexpr std::array<float, 16> kSaturation{0.76615393f, 0.7949071f,  0.8224137f,  0.84812033f, 0.8719708f, 0.8935689f,
                                            0.91358703f, 0.93160576f, 0.94734025f, 0.96128047f, 0.9731169f, 0.9826817f,
                                            0.99027276f, 0.9956966f,  0.99890566f, 1.0f};
// A value of 255 gives 250 in the first entry (250.1 floored) and 231 in the second. The last
// factor is so small that the value floors to 0, and the boost leaves 0 as it is.
constexpr std::array<float, 16> kValue{0.98078525f, 0.9088483f,  0.8719708f,  0.8289041f,    0.7807372f,  0.7274126f,
                                       0.66928256f, 0.6067311f,  0.5395258f,  0.4693662f,    0.39610583f, 0.32022873f,
                                       0.2422361f,  0.16188638f, 0.08121144f, 1.2246064e-16f};

// `big` is the channel index, 0 red, 1 green, 2 blue, and must stay in that range. The second
// number of each pair goes to that channel and the first to the other two: fixed_ramp(2) starts
// with (77, 77, 250).
constexpr Ramp fixed_ramp(int big) {
  constexpr std::array<std::array<std::uint8_t, 2>, 16> kLevels{{{77, 250},
                                                                 {66, 231},
                                                                 {57, 222},
                                                                 {49, 211},
                                                                 {42, 199},
                                                                 {36, 185},
                                                                 {30, 170},
                                                                 {24, 154},
                                                                 {20, 137},
                                                                 {15, 119},
                                                                 {12, 101},
                                                                 {9, 81},
                                                                 {6, 61},
                                                                 {4, 41},
                                                                 {2, 20},
                                                                 {0, 0}}};
  Ramp ramp{};
  for (std::size_t i = 0; i < 16; ++i) {
    std::array<std::uint8_t, 3> rgb{kLevels[i][0], kLevels[i][0], kLevels[i][0]};
    rgb[static_cast<std::size_t>(big)] = kLevels[i][1];
    ramp[i] = Color::rgb(rgb[0], rgb[1], rgb[2]);
  }
  return ramp;
}

constexpr Ramp uniform_ramp(Color color) {
  Ramp ramp{};
  ramp.fill(color);
  return ramp;
}

std::uint8_t capped_floor(double product) { return static_cast<std::uint8_t>(std::min(std::floor(product), 255.0)); }

Color from_hsv(std::uint8_t h, std::uint8_t s, std::uint8_t v) {
  const color_scheme::Triple rgb = color_scheme::hsv_to_rgb(h, s, v);
  return Color::rgb(rgb[0], rgb[1], rgb[2]);
}

}  // namespace

// constinit forces these to be built at compile time, so static initialisers in other files can
// read them whatever the order.
constinit const Ramp kFixedBlueRamp = fixed_ramp(2);
constinit const Ramp kFixedGreenRamp = fixed_ramp(1);
constinit const Ramp kFixedRedRamp = fixed_ramp(0);
constinit const Ramp kFallbackRamp = uniform_ramp(Color::rgb(180, 180, 180));

Ramp boosted_scheme_ramp(std::uint8_t hue, std::uint8_t saturation, std::uint8_t value, std::uint8_t strength) {
  // Maps strength to steps 0 to 9: 0 and 1 give 0, 2 gives 1, and 10 or more gives 9, so x runs
  // from 0 to 1.
  const int st = strength == 0 ? 0 : std::min<int>(strength, 10) - 1;
  const double x = static_cast<double>(st) / 9.0;
  Ramp ramp{};
  for (std::size_t i = 0; i < 16; ++i) {
    const std::uint8_t s = capped_floor(static_cast<double>(saturation) * static_cast<double>(kSaturation[i]));
    const std::uint8_t v = capped_floor(static_cast<double>(value) * static_cast<double>(kValue[i]));
    if (x == 0.0) {
      ramp[i] = from_hsv(hue, s, v);
      continue;
    }
    const double boost = 1.0 + 0.9 * x;
    const double gamma = 1.0 / (1.0 + 0.35 * x);
    const double boosted_s = std::min(std::round(static_cast<double>(s) * boost), 255.0);
    // An exponent below 1 lifts dark values more than bright ones. At strength 10 gamma is about
    // 0.74: 81 becomes 109, while 250 only becomes 251.
    const double boosted_v =
        std::clamp(std::round(255.0 * std::pow(static_cast<double>(v) / 255.0, gamma)), 0.0, 255.0);
    ramp[i] = from_hsv(hue, static_cast<std::uint8_t>(boosted_s), static_cast<std::uint8_t>(boosted_v));
  }
  return ramp;
}

std::int32_t clamped_strength(std::int32_t strength) { return std::clamp(strength, 1, 10); }

color_scheme::Triple house_text_rgb(std::span<const color_scheme::ColorSchemeEntry> schemes, HouseColorIndex index) {
  if (index == kBlue) return color_scheme::hsv_to_rgb(170, 230, 255);
  if (index == kGreen) return color_scheme::hsv_to_rgb(85, 230, 255);
  if (index == kRed) return color_scheme::hsv_to_rgb(0, 230, 255);
  if (index >= schemes.size()) return {255, 255, 255};
  const color_scheme::Triple& hsv = schemes[index].hsv;
  return color_scheme::hsv_to_rgb(hsv[0], hsv[1], hsv[2]);
}

HouseColorRamps HouseColorRamps::from_schemes(std::span<const color_scheme::ColorSchemeEntry> schemes) {
  HouseColorRamps ramps;
  ramps.hsv_.reserve(schemes.size());
  ramps.ramps_.reserve(schemes.size());
  for (const color_scheme::ColorSchemeEntry& entry : schemes) {
    ramps.hsv_.push_back(entry.hsv);
    // Strength 1 matches the initial strength_; set_strength returns early on an equal value, so
    // the two must agree.
    ramps.ramps_.push_back(boosted_scheme_ramp(entry.hsv[0], entry.hsv[1], entry.hsv[2], 1));
  }
  return ramps;
}

void HouseColorRamps::set_strength(std::uint8_t strength) {
  const std::uint8_t next = strength == 0 ? 1 : std::min<std::uint8_t>(strength, 10);
  if (next == strength_) return;
  strength_ = next;
  const std::size_t count = std::min(hsv_.size(), ramps_.size());
  for (std::size_t k = 0; k < count; ++k) ramps_[k] = boosted_scheme_ramp(hsv_[k][0], hsv_[k][1], hsv_[k][2], next);
}

// The reference may point into ramps_, whose entries set_strength overwrites in place, so a held
// reference then shows the new colours.
const Ramp& HouseColorRamps::ramp(HouseColorIndex index) const {
  if (index == kBlue) return kFixedBlueRamp;
  if (index == kGreen) return kFixedGreenRamp;
  if (index == kRed) return kFixedRedRamp;
  if (index < ramps_.size()) return ramps_[index];
  // With five schemes, index 9 gives the third scheme's ramp; with fewer than three it gives the
  // plain grey one.
  return ramps_.size() >= 3 ? ramps_[2] : kFallbackRamp;
}

}  // namespace rules::house_colors

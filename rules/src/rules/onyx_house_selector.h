#pragma once

// The house an extension effect hands a unit or building to.

#include <array>
#include <cstdint>
#include <string_view>

#include "rules/ini_parser.h"
#include "util/save_codec/forms.h"

namespace rules::onyx_warhead {

// Saved as the 32-bit variant index.
enum class HouseSelector : std::uint8_t { Default, Invoker, Killer, Victim, Civilian, Special, Neutral, Random };

inline constexpr std::array<std::string_view, 8> kHouseSelectorNames = {"Default",  "Invoker", "Killer",  "Victim",
                                                                        "Civilian", "Special", "Neutral", "Random"};

// The selector the key's word names ignoring case (an Onyx read, each
// layer's value cut to 2047 characters and trimmed); another word, an empty
// value or no key keeps `current`.
HouseSelector read_house_selector(HouseSelector current, const ini_parser::IniSection& section, std::string_view key);

}  // namespace rules::onyx_warhead

template <>
struct util::save_codec::EnumForm<rules::onyx_warhead::HouseSelector> {
  static constexpr std::string_view kName = "HouseSelector";
  static constexpr std::array<std::string_view, 8> kVariants = rules::onyx_warhead::kHouseSelectorNames;
};

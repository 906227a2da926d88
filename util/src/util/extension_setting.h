#pragma once

// The three-way switch of an engine extension (Zavido, NPatch, Helios):
// Auto lets the installed game decide; On and Off force it. Stored in saved
// games by its number.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace util::extension_setting {

enum class ExtensionSetting : std::uint8_t { Auto = 0, On = 1, Off = 2 };

// Trimmed, ASCII-lower-cased: "1", "on", "yes", "true" are On; "0", "no",
// "off", "false" are Off; "auto" is Auto; anything else is nothing.
std::optional<ExtensionSetting> parse(std::string_view text);
// The parsed value, or Auto.
ExtensionSetting from_ini_text(std::string_view text);
// "Auto", "On", "Off".
std::string_view ini_value(ExtensionSetting setting);

}  // namespace util::extension_setting

namespace util::save_codec {
template <class E>
struct EnumForm;
}

// Saved as an enum of three unit variants, by its number.
template <>
struct util::save_codec::EnumForm<util::extension_setting::ExtensionSetting> {
  static constexpr std::string_view kName = "ExtensionSetting";
  static constexpr std::array<std::string_view, 3> kVariants = {"Auto", "On", "Off"};
};

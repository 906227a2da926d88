/*
 * Converts between the three-way setting and its INI text. The words ini_value writes are among
 * those parse accepts, so a written setting reads back unchanged.
 */
#include "util/extension_setting.h"

#include "util/ascii.h"
#include "util/utf8.h"

namespace util::extension_setting {

std::optional<ExtensionSetting> parse(std::string_view text) {
  text = utf8::trim(text);
  if (text.empty()) return std::nullopt;
  std::string lower = ascii::lowercase(text);
  if (lower == "1" || lower == "on" || lower == "yes" || lower == "true") return ExtensionSetting::On;
  if (lower == "0" || lower == "no" || lower == "off" || lower == "false") return ExtensionSetting::Off;
  if (lower == "auto") return ExtensionSetting::Auto;
  return std::nullopt;
}

// Empty and unknown text both fall back to Auto; call parse to tell them from a written "auto".
ExtensionSetting from_ini_text(std::string_view text) { return parse(text).value_or(ExtensionSetting::Auto); }

std::string_view ini_value(ExtensionSetting setting) {
  switch (setting) {
    case ExtensionSetting::Auto:
      return "Auto";
    case ExtensionSetting::On:
      return "On";
    case ExtensionSetting::Off:
      return "Off";
  }
  // Reached by a number outside the three enumerators, which the underlying byte can hold.
  return "Auto";
}

}  // namespace util::extension_setting

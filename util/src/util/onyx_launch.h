#pragma once

// The three-way switch of the Onyx extension and the process-wide flag that
// tells the rules code whether Onyx plays in the game opened for play.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace util::onyx_launch {

enum class OnyxSetting : std::uint8_t { Auto = 0, On = 1, Off = 2 };

// As extension_setting::parse.
std::optional<OnyxSetting> parse(std::string_view text);
OnyxSetting from_ini_text(std::string_view text);
std::string_view ini_value(OnyxSetting setting);

// The part of the choice the setting itself makes, Auto when it changes
// nothing: `ships` is whether the install brings Onyx without the setting,
// `other` whether the match's processed rules keep Onyx off.
OnyxSetting where_it_decides(OnyxSetting setting, bool ships, bool other);

// Set each time the asset store opens a game for play.
void open_for_play(bool plays);
bool game_ships_onyx();

// The [Settings] section of an outside match client's launch file, read the
// retail engine's way. Implemented by the INI dialect.
class LaunchSettingsSection {
 public:
  virtual ~LaunchSettingsSection() = default;
  // Whether the section holds the key, whatever its value.
  virtual bool is_present(std::string_view key) const = 0;
  // The value cut to buffer_size - 1 bytes, then trimmed of ASCII white space.
  virtual std::string read_string(std::string_view key, std::string_view fallback, std::size_t buffer_size) const = 0;
};

// The launch's Onyx choice from its "Onyx" key: nothing without the key; an
// unrecognised value is logged and plays Auto.
std::optional<OnyxSetting> launch_file_setting(const LaunchSettingsSection& settings);

}  // namespace util::onyx_launch

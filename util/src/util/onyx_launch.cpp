/*
 * Converts the three-way Onyx setting to and from text and keeps one process-wide flag that says
 * whether Onyx plays. Text handling is delegated to extension_setting by casting between the two
 * enums, so their numeric values have to stay aligned. The flag starts false and changes only
 * through open_for_play.
 */
#include "util/onyx_launch.h"

#include <atomic>

#include "util/extension_setting.h"
#include "util/log.h"
#include "util/quoted.h"

namespace util::onyx_launch {
namespace {

std::atomic<bool> SHIPS_ONYX{false};

}  // namespace

std::optional<OnyxSetting> parse(std::string_view text) {
  auto parsed = extension_setting::parse(text);
  if (!parsed) return std::nullopt;
  return static_cast<OnyxSetting>(*parsed);
}

OnyxSetting from_ini_text(std::string_view text) { return parse(text).value_or(OnyxSetting::Auto); }

std::string_view ini_value(OnyxSetting setting) {
  return extension_setting::ini_value(static_cast<extension_setting::ExtensionSetting>(setting));
}

OnyxSetting where_it_decides(OnyxSetting setting, bool ships, bool other) {
  switch (setting) {
    case OnyxSetting::Auto:
      return OnyxSetting::Auto;
    case OnyxSetting::On:
      return ships ? OnyxSetting::Auto : OnyxSetting::On;
    case OnyxSetting::Off:
      return ships || other ? OnyxSetting::Off : OnyxSetting::Auto;
  }
  return OnyxSetting::Auto;
}

// Relaxed order makes the flag itself atomic but publishes nothing else: a thread that reads true
// cannot rely on seeing other writes made before the store.
void open_for_play(bool plays) { SHIPS_ONYX.store(plays, std::memory_order_relaxed); }

bool game_ships_onyx() { return SHIPS_ONYX.load(std::memory_order_relaxed); }

std::optional<OnyxSetting> launch_file_setting(const LaunchSettingsSection& settings) {
  // An absent key gives nothing while a rejected value gives Auto, so the caller can tell the two
  // apart.
  if (!settings.is_present("Onyx")) return std::nullopt;
  std::string value = settings.read_string("Onyx", "", 32);
  if (auto parsed = parse(value)) return parsed;
  log::warn("tilmark_util::util::onyx_launch", "[Settings] Onyx={} is not Auto, On or Off; this launch plays Auto",
            quoted::debug(value));
  return OnyxSetting::Auto;
}

}  // namespace util::onyx_launch

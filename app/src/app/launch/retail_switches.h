#pragma once

// The retail game's dash switches: every one is accepted so that a launch
// never fails on it, a few are applied, and every other argument is passed
// on to the launch-mode selection.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assets/asset_manager/store_records.h"

namespace app::launch::retail_switches {

enum class StartupExit : std::uint8_t { Usage, InvalidSwitch };

struct RetailStartupOptions {
  std::optional<StartupExit> exit;
  assets::asset_manager::MediaArchiveMode media_archive_mode = assets::asset_manager::MediaArchiveMode::numbered(2);
  bool windowed = false;
  bool audio_enabled = true;
  bool theme_and_eva_quiet = false;
  std::int32_t screen_width = -1;
  std::int32_t screen_height = -1;
  friend bool operator==(const RetailStartupOptions&, const RetailStartupOptions&) = default;
};

// "RetailStartupOptions { exit: None, ... }", the options' debug form.
std::string debug_form(const RetailStartupOptions& options);

struct Consumed {
  RetailStartupOptions options;
  // The arguments that are no retail switch, in order, as given.
  std::vector<std::string> rest;
};

Consumed consume_retail_switches(const std::vector<std::string>& arguments);

struct ScannedI32 {
  bool ok = false;
  std::int32_t value = 0;
  std::string_view rest;
};
// The longest prefix of ASCII digits as a 32-bit signed number.
ScannedI32 scan_i32(std::string_view text);

struct ScreenSize {
  std::int32_t width = 0;
  std::optional<std::int32_t> height;
  friend bool operator==(const ScreenSize&, const ScreenSize&) = default;
};
// "-<W>" or "-<W>X<H>"; characters after the digits are ignored.
std::optional<ScreenSize> scan_screen_size(std::string_view argument);

// The fifteen lines, joined by line feeds, without a final one.
std::string usage_text();

}  // namespace app::launch::retail_switches

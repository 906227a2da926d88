/*
 * Sorts launch arguments into retail switches, folded into one options record, and the rest,
 * handed back as given. Each argument is matched through an upper-cased copy against an ordered
 * chain of tests: exact names, names found anywhere in the text, a leading number, then -WIN and
 * -X. The order decides the outcome when an argument fits more than one test. A usage request or a
 * bad -X form is not an error here, only a note in the options for the caller to act on.
 */
#include "app/launch/retail_switches.h"

#include <fmt/format.h>

#include <array>

#include "i18n/text.h"

namespace app::launch::retail_switches {
namespace {

// Changes ASCII letters only, so the bytes of multi-byte UTF-8 characters pass through intact.
std::string ascii_upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Applies what one argument is recognised as; false when it is no switch.
bool recognise(std::string_view arg, RetailStartupOptions& options) {
  // The first exit reason wins: "-H" followed by "-XA" stays Usage.
  auto set_exit = [&](StartupExit exit) {
    if (!options.exit) options.exit = exit;
  };
  static constexpr std::array<std::string_view, 7> kIgnoredExact = {"-DU2",   "-STR",  "-JABBER", "-RECORD",
                                                                    "-NOSTR", "-PLAY", "-O"};
  for (std::string_view exact : kIgnoredExact) {
    if (arg == exact) return true;
  }
  if (arg == "-NOAUDIO") {
    options.audio_enabled = false;
    return true;
  }
  if (arg == "-?" || arg == "/?" || arg == "-H" || arg == "/H") {
    set_exit(StartupExit::Usage);
    return true;
  }
  // Matches anywhere in the argument and returns before the number test, so "-640-CD" changes the
  // media mode and sets no width.
  if (contains(arg, "-CD")) {
    options.media_archive_mode = assets::asset_manager::MediaArchiveMode::cd_wildcard();
    return true;
  }
  for (std::string_view part : {"-DESTNET", "-SOCKET", "-DROP=", "-STEALTH", "-MESSAGES", "-ATTRACT"}) {
    if (contains(arg, part)) return true;
  }
  // Unlike the names above, these do not end the tests: "-640X480-DLINK1" is recognised here and
  // still sets the screen size below.
  bool recognised = false;
  for (std::string_view part : {"-MPDEBUG", "-SPEEDCONTROL", "-DLINK1", "-NETGEAR", "-NOROUTER"}) {
    if (contains(arg, part)) recognised = true;
  }
  // Only the second character is tested here, so "/640" also gets in; scan_screen_size then
  // refuses it for want of a dash, and it is passed on as no switch.
  if (arg.size() >= 2 && is_digit(arg[1])) {
    if (auto size = scan_screen_size(arg)) {
      options.screen_width = size->width;
      // "-480" sets the width to 480 and leaves the height at its earlier value.
      if (size->height) options.screen_height = *size->height;
      return true;
    }
    return recognised;
  }
  if (arg == "-WIN") {
    options.windowed = true;
    return true;
  }
  if (arg.starts_with("-X")) {
    const std::string_view after = arg.substr(2);
    // A bare "-X" is accepted without effect, "-XQQ" sets the quiet flag, and "-XQA" records
    // InvalidSwitch but still counts as recognised.
    if (after.empty()) return true;
    if (after.find_first_not_of('Q') == std::string_view::npos) {
      options.theme_and_eva_quiet = true;
    } else {
      set_exit(StartupExit::InvalidSwitch);
    }
    return true;
  }
  return recognised;
}

}  // namespace

std::string debug_form(const RetailStartupOptions& o) {
  std::string exit = "None";
  if (o.exit) exit = *o.exit == StartupExit::Usage ? "Some(Usage)" : "Some(InvalidSwitch)";
  std::string media = "CdWildcard";
  if (const auto* numbered =
          std::get_if<assets::asset_manager::MediaArchiveMode::Numbered>(&o.media_archive_mode.value)) {
    media = fmt::format("Numbered {{ media_index: {} }}", numbered->media_index);
  }
  return fmt::format(
      "RetailStartupOptions {{ exit: {}, media_archive_mode: {}, windowed: {}, audio_enabled: {}, "
      "theme_and_eva_quiet: {}, screen_width: {}, screen_height: {} }}",
      exit, media, o.windowed, o.audio_enabled, o.theme_and_eva_quiet, o.screen_width, o.screen_height);
}

// rest starts after the whole run of digits even when ok is false. Testing the limit after each
// digit stops at 2147483648, long before the 64-bit value could overflow.
ScannedI32 scan_i32(std::string_view text) {
  std::size_t digits = 0;
  while (digits < text.size() && is_digit(text[digits])) ++digits;
  ScannedI32 out;
  out.rest = text.substr(digits);
  if (digits == 0) return out;
  std::int64_t value = 0;
  for (std::size_t i = 0; i < digits; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > 2147483647) return out;
  }
  out.ok = true;
  out.value = static_cast<std::int32_t>(value);
  return out;
}

// Expects upper-case text, since a small "x" does not separate the sizes. "-800X600" gives both
// numbers, while "-800X" or a height too large for 32 bits keeps the width alone.
std::optional<ScreenSize> scan_screen_size(std::string_view argument) {
  if (!argument.starts_with('-')) return std::nullopt;
  const ScannedI32 width = scan_i32(argument.substr(1));
  if (!width.ok) return std::nullopt;
  ScreenSize size{.width = width.value, .height = std::nullopt};
  if (width.rest.starts_with('X')) {
    const ScannedI32 height = scan_i32(width.rest.substr(1));
    if (height.ok) size.height = height.value;
  }
  return size;
}

Consumed consume_retail_switches(const std::vector<std::string>& arguments) {
  Consumed out;
  for (const std::string& argument : arguments) {
    const std::string upper = ascii_upper(i18n::to_utf8_lossy(argument));
    if (!recognise(upper, out.options)) out.rest.push_back(argument);
  }
  return out;
}

std::string usage_text() {
  return "Usage: tilmark [options]\n"
         "\n"
         "  -CD             Use the wildcard media-archive branch.\n"
         "  -WIN            No effect: full screen is a choice on the Options page.\n"
         "  -NOAUDIO        Disable music and sound output.\n"
         "  -du2            Play original Zar Idari 2.\n"
         "  -SPAWN          Start an offline NetHub session from ./spawn.ini.\n"
         "  --mod <folder>  Play with the mod in that folder of Mods.\n"
         "  --no-mod        Play the original game, whatever config.toml says.\n"
         "  -? -h /? /h     Show this message.\n"
         "\n"
         "Other retail switches are accepted so a launch never fails on them,\n"
         "but are not applied yet: -<W>X<H>, -480, -16 (the window keeps\n"
         "whatever size it is given), -RECORD, -PLAY, -SOCKET, -DESTNET\n"
         "and the remaining net/debug flags.";
}

}  // namespace app::launch::retail_switches

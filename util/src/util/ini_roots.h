#pragma once

// The root INI files that define a game of the retail family (rules, art,
// computer-player rules, sounds, speech, themes, campaign lists, multiplayer
// modes, the map catalog and the theater INI suffix), the user's overrides
// from config.toml's [ini] section, and their validation and resolution.

#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace util::ini_roots {

struct IniRootError {
  std::string text;
  const std::string& message() const { return text; }
};

enum class IniProfile : std::uint8_t {
  Md,      // the expansion's stock files
  Auto,    // the expansion's files, tested to exist
  Du2,     // the base game's stock files
  Custom,  // rules, art and ai named by the user
};

// "md", "auto", "du2", "custom" exactly.
std::expected<IniProfile, IniRootError> parse_profile(std::string_view text);
std::string_view profile_text(IniProfile profile);
// "Md", "Auto", "Du2", "Custom", as messages show the profile.
std::string_view profile_display_name(IniProfile profile);

// Every name is a file name without a folder, looked up through the asset
// store. Default-constructed: the expansion's stock set.
struct IniRoots {
  IniProfile profile = IniProfile::Md;
  std::string rules = "rulesmd.ini";
  std::string art = "artmd.ini";
  std::string ai = "aimd.ini";
  std::string sound = "soundmd.ini";
  std::string eva = "evamd.ini";
  std::string theater_suffix = "md";
  std::string theme = "thememd.ini";
  std::string battle = "BATTLEMD.INI";
  std::string mission = "MISSIONMD.INI";
  std::string mapsel = "MAPSELMD.INI";
  std::string modes = "MPModesMD.ini";
  std::string map_catalog = "missionsmd.pkt";

  // The base game's stock set.
  static IniRoots du2();

  // The eleven file names in field order (all but the theater suffix).
  std::array<std::string_view, 11> files() const;
  // rules, art, ai.
  std::array<std::string_view, 3> names() const;
  // The names multiplayer peers must agree on: rules, art, ai, modes, map catalog.
  std::array<std::string_view, 5> agreed_files() const;
  // Each agreed name equals the expansion's stock name, ignoring ASCII case.
  bool agreed_files_are_stock() const;
  // The agreed names and the theater suffix are the expansion's.
  bool is_stock() const;
  // Theater name, suffix, ".ini": "TEMPERAT" gives "TEMPERATmd.ini".
  std::string theater_ini(std::string_view theater) const;
  IniRoots with_gameplay_files(std::string rules, std::string art, std::string ai) const;
  // The rule roots of the stock set of this profile (the base game's for Du2).
  IniRoots with_official_gameplay_files() const;

  friend bool operator==(const IniRoots&, const IniRoots&) = default;
};

// The [ini] overrides; all absent and profile Md by default.
struct IniRootConfig {
  std::optional<std::string> rules;
  std::optional<std::string> art;
  std::optional<std::string> ai;
  std::optional<std::string> sound;
  std::optional<std::string> eva;
  std::optional<std::string> theater_suffix;
  std::optional<std::string> theme;
  std::optional<std::string> battle;
  std::optional<std::string> mission;
  std::optional<std::string> mapsel;
  std::optional<std::string> modes;
  std::optional<std::string> map_catalog;
  IniProfile profile = IniProfile::Md;

  std::expected<void, IniRootError> validate() const;

  // Resolves the overrides into the names a match uses. `unusable` answers
  // true for a file whose contents cannot be found or read, or are empty; it
  // is asked only about the rule roots of the Auto, Du2 and Custom profiles.
  std::expected<IniRoots, IniRootError> resolve(const std::function<bool(std::string_view)>& unusable) const;

  // Copies the present overrides other than rules, art and ai into `target`.
  void apply_optional_roots(IniRoots& target) const;

  friend bool operator==(const IniRootConfig&, const IniRootConfig&) = default;
};

// A plain, nonempty basename ending in `suffix` (ASCII case ignored), with no
// surrounding white space, no control character and none of " * / : < > ? \ |.
std::expected<void, IniRootError> validate_basename(std::string_view label, std::string_view name,
                                                    std::string_view suffix);

}  // namespace util::ini_roots

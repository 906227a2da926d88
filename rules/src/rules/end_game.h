#pragma once

// The end-game screens a mod defines per country for victory and defeat,
// and the rule that picks one for a finished match.

#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rules/ini_parser.h"

namespace rules::end_game {

struct EndGameDef {
  std::string name;
  std::optional<std::set<std::string>> countries;  // upper-cased; none is any country
  std::optional<std::string> victory_art;
  std::optional<std::string> victory_palette;
  std::optional<std::string> victory_music;
  std::optional<std::string> defeat_art;
  std::optional<std::string> defeat_palette;
  std::optional<std::string> defeat_music;
  std::optional<std::string> score_victory_art;
  std::optional<std::string> score_victory_palette;
  std::optional<std::string> score_victory_music;
  std::optional<std::string> score_defeat_art;
  std::optional<std::string> score_defeat_palette;
  std::optional<std::string> score_defeat_music;

  // Whether the screen has art or music for that result (palettes alone
  // do not count).
  bool covers(bool victory) const;
  friend bool operator==(const EndGameDef&, const EndGameDef&) = default;
};

using ArtWithPalette = std::pair<std::string_view, std::optional<std::string_view>>;

struct EndGamePresentation {
  const EndGameDef* screen = nullptr;
  bool victory = false;

  std::optional<ArtWithPalette> banner_art() const;
  std::optional<ArtWithPalette> score_art() const;
  std::optional<std::string_view> banner_music() const;
  std::optional<std::string_view> score_music() const;
};

class EndGameCatalog {
 public:
  EndGameCatalog() = default;
  explicit EndGameCatalog(std::vector<EndGameDef> screens) : screens_(std::move(screens)) {}

  // The first screen, in catalog order, that admits the country and covers
  // the result.
  std::optional<EndGamePresentation> presentation(std::string_view country, bool victory) const;
  bool is_empty() const { return screens_.empty(); }
  std::span<const EndGameDef> screens() const { return screens_; }

 private:
  std::vector<EndGameDef> screens_;
};

// The music key, else the old key with a warning.
std::optional<std::string> read_music(const ini_parser::IniSection& section, std::string_view screen,
                                      std::string_view key, std::string_view old_key);

// `names` are the values of the "EndGameScreens" registry.
EndGameCatalog parse_end_game_screens(const ini_parser::IniFile& rules, std::span<const std::string> names);

}  // namespace rules::end_game

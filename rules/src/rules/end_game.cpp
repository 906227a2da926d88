/*
 * Turns the INI sections named by a registry list into a catalog of screen definitions, then picks
 * one for a country and a result. The parser keeps the order of the names, and the lookup walks
 * that same order, so registry order decides which screen wins. Country names are upper-cased both
 * when parsed and when looked up, which makes the match ignore case. A chosen presentation holds a
 * pointer into the catalog, and its accessors return views of the strings there, so it is usable
 * only while those definitions live.
 */
#include "rules/end_game.h"

#include <algorithm>
#include <map>

#include "util/ascii.h"
#include "util/log.h"

namespace rules::end_game {

namespace {

constexpr std::string_view kTarget = "rules::end_game";

// An empty value counts as absent, so a set optional holds non-empty text and covers() can go by
// presence alone.
std::optional<std::string> name_of(const ini_parser::IniSection& section, std::string_view key, std::size_t size) {
  const std::optional<std::string_view> text = section.read_name(key, size);
  if (!text || text->empty()) return std::nullopt;
  return std::string(*text);
}

// No set means any country: that is the result for an absent key, for a value made only of
// separators, and for a wildcard. "Americans, russia" gives {AMERICANS, RUSSIA}.
std::optional<std::set<std::string>> read_countries(const ini_parser::IniSection& section) {
  const std::optional<std::string_view> value = section.read_name("Country", 1024);
  if (!value) return std::nullopt;
  std::set<std::string> countries;
  std::string_view rest = *value;
  while (!rest.empty()) {
    // Without a separator the search returns npos; the clamp turns that into the rest of the text,
    // so adding one below cannot wrap.
    const std::size_t end = std::min(rest.find_first_of(", "), rest.size());
    const std::string_view piece = rest.substr(0, end);
    // Skips the separator as well, clamped because the last piece has none after it and
    // remove_prefix must not pass the end.
    rest.remove_prefix(std::min(end + 1, rest.size()));
    // The comma and the space in "A, B" are separate separators, with an empty piece between them.
    if (piece.empty()) continue;
    // A wildcard at any position discards the names gathered so far.
    if (piece == "*" || util::ascii::equals_ignore_case(piece, "all")) return std::nullopt;
    countries.insert(util::ascii::uppercase(piece));
  }
  if (countries.empty()) return std::nullopt;
  return countries;
}

// The result points into the argument's string, so that string must outlive it.
std::optional<std::string_view> view(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return std::string_view(*text);
}

std::optional<ArtWithPalette> art_of(const std::optional<std::string>& art, const std::optional<std::string>& palette) {
  if (!art) return std::nullopt;
  return ArtWithPalette{*art, view(palette)};
}

}  // namespace

bool EndGameDef::covers(bool victory) const {
  if (victory) return victory_music || victory_art || score_victory_music || score_victory_art;
  return defeat_music || defeat_art || score_defeat_music || score_defeat_art;
}

std::optional<ArtWithPalette> EndGamePresentation::banner_art() const {
  // Reads through screen, which is null in a default-constructed value; presentation() sets it.
  return victory ? art_of(screen->victory_art, screen->victory_palette)
                 : art_of(screen->defeat_art, screen->defeat_palette);
}

std::optional<ArtWithPalette> EndGamePresentation::score_art() const {
  return victory ? art_of(screen->score_victory_art, screen->score_victory_palette)
                 : art_of(screen->score_defeat_art, screen->score_defeat_palette);
}

std::optional<std::string_view> EndGamePresentation::banner_music() const {
  return view(victory ? screen->victory_music : screen->defeat_music);
}

std::optional<std::string_view> EndGamePresentation::score_music() const {
  return view(victory ? screen->score_victory_music : screen->score_defeat_music);
}

std::optional<EndGamePresentation> EndGameCatalog::presentation(std::string_view country, bool victory) const {
  const std::string upper = util::ascii::uppercase(country);
  for (const EndGameDef& screen : screens_) {
    // A screen without a country set admits everyone, so listed early it hides later
    // country-specific screens for the results it covers.
    if (screen.countries && !screen.countries->contains(upper)) continue;
    if (screen.covers(victory)) return EndGamePresentation{&screen, victory};
  }
  return std::nullopt;
}

// The old key is consulted only when the new one is absent or empty; if both are set, the new one
// is used and no warning appears.
std::optional<std::string> read_music(const ini_parser::IniSection& section, std::string_view screen,
                                      std::string_view key, std::string_view old_key) {
  if (auto music = name_of(section, key, 128)) return music;
  auto old = name_of(section, old_key, 128);
  if (old) {
    util::log::warn(kTarget, "[{}] {}= names music, not a picture; the key is now {}=", screen, old_key, key);
  }
  return old;
}

EndGameCatalog parse_end_game_screens(const ini_parser::IniFile& rules, std::span<const std::string> names) {
  std::vector<EndGameDef> screens;
  for (const std::string& name : names) {
    const ini_parser::IniSection* section = rules.section(name);
    // A missing section costs only its own entry; the remaining names are still read.
    if (section == nullptr) {
      util::log::warn(kTarget, "[EndGameScreens] names {}, but that section is missing", name);
      continue;
    }
    EndGameDef def;
    def.name = name;
    def.countries = read_countries(*section);
    def.victory_art = name_of(*section, "VictoryArt", 260);
    def.defeat_art = name_of(*section, "DefeatArt", 260);
    def.score_victory_art = name_of(*section, "ScoreVictoryArt", 260);
    def.score_defeat_art = name_of(*section, "ScoreDefeatArt", 260);
    def.victory_palette = name_of(*section, "VictoryPalette", 260);
    def.defeat_palette = name_of(*section, "DefeatPalette", 260);
    def.score_victory_palette = name_of(*section, "ScoreVictoryPalette", 260);
    def.score_defeat_palette = name_of(*section, "ScoreDefeatPalette", 260);
    // Holds pointers into def, so the check has to run before def is moved into the vector.
    const std::array<std::tuple<std::string_view, const std::optional<std::string>*, const std::optional<std::string>*>,
                     4>
        pairs{{{"Victory", &def.victory_art, &def.victory_palette},
               {"Defeat", &def.defeat_art, &def.defeat_palette},
               {"ScoreVictory", &def.score_victory_art, &def.score_victory_palette},
               {"ScoreDefeat", &def.score_defeat_art, &def.score_defeat_palette}}};
    for (const auto& [prefix, art, palette] : pairs) {
      if (!*art && *palette) {
        util::log::warn(kTarget, "[{}] {}Palette= is ignored without {}Art=", name, prefix, prefix);
      }
    }
    def.victory_music = read_music(*section, name, "VictoryMusic", "VictoryTheme");
    def.defeat_music = read_music(*section, name, "DefeatMusic", "DefeatTheme");
    def.score_victory_music = read_music(*section, name, "ScoreVictoryMusic", "ScoreVictoryTheme");
    def.score_defeat_music = read_music(*section, name, "ScoreDefeatMusic", "ScoreDefeatTheme");
    screens.push_back(std::move(def));
  }

  // The values are views of the names inside screens. The map is built in a second pass because
  // growing the vector could move those strings.
  std::map<std::string, std::string_view> first_lister;
  for (const EndGameDef& screen : screens) {
    if (!screen.countries) continue;
    for (const std::string& country : *screen.countries) {
      // try_emplace leaves an existing entry alone, so a third screen with the same country is
      // also reported against the first.
      auto [at, fresh] = first_lister.try_emplace(country, screen.name);
      if (!fresh) {
        util::log::warn(kTarget, "[EndGameScreens] {} is listed by both {} and {}; {} wins", country, at->second,
                        screen.name, at->second);
      }
    }
  }
  const std::size_t with_countries = static_cast<std::size_t>(
      std::ranges::count_if(screens, [](const EndGameDef& d) { return d.countries.has_value(); }));
  util::log::info(kTarget, "EndGameScreens: {} loaded ({} with Country=, {} any country)", screens.size(),
                  with_countries, screens.size() - with_countries);
  return EndGameCatalog(std::move(screens));
}

}  // namespace rules::end_game

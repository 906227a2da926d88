/*
 * Checks three small rules readers against short INI texts. The end game tests parse a list of
 * screen sections, then ask the catalog which screen a country gets for a win or a loss; the order
 * of the list decides between screens. The theater tests look up built-in definitions by name, and
 * the radar test compares values read from [General] with the defaults. Warnings are read from a
 * shared log capture, which has to be emptied before the parse being checked.
 */
#include "rules/end_game.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>

#include "log_capture.h"
#include "rules/radar_event_config.h"
#include "rules/theater.h"

namespace {

using rules::ini_parser::IniFile;
using namespace rules::end_game;

// The names stand for the screen list and fix the order of the screens; the text supplies their
// sections. value() throws on unparsable text, which fails the test.
EndGameCatalog catalog(std::string_view text, std::vector<std::string> names) {
  return parse_end_game_screens(IniFile::from_str(text).value(), names);
}

TEST(EndGameScreens, CountriesPickTheFirstCoveringScreen) {
  // A has something for a defeat only, and B is open to every country. Russians therefore get B
  // for a win but A, the earlier screen, for a loss, while Americans can only get B.
  const EndGameCatalog c = catalog(
      "[A]\nCountry=Russians,Cubans\nDefeatArt=adefeat.shp\n[B]\nCountry=all\nVictoryArt=bwin.shp\n"
      "VictoryPalette=bwin.pal\nScoreDefeatMusic=sad\n",
      {"A", "B"});
  const auto russian_win = c.presentation("russians", true);
  ASSERT_TRUE(russian_win);
  EXPECT_EQ(russian_win->screen->name, "B");  // A has nothing for victory
  EXPECT_EQ(russian_win->banner_art(), (ArtWithPalette{"bwin.shp", "bwin.pal"}));
  // B names a victory banner but no score picture, and the accessor reports the gap as empty.
  EXPECT_EQ(russian_win->score_art(), std::nullopt);
  const auto russian_loss = c.presentation("Russians", false);
  ASSERT_TRUE(russian_loss);
  EXPECT_EQ(russian_loss->screen->name, "A");
  EXPECT_EQ(russian_loss->banner_music(), std::nullopt);
  const auto american_loss = c.presentation("Americans", false);
  ASSERT_TRUE(american_loss);
  EXPECT_EQ(american_loss->screen->name, "B");
  EXPECT_EQ(american_loss->score_music(), "sad");
  EXPECT_FALSE(EndGameCatalog().presentation("Americans", true));
  EXPECT_TRUE(EndGameCatalog().is_empty());
}

TEST(EndGameScreens, CountryListsAndWarnings) {
  // Empties the capture so that messages from earlier tests cannot satisfy the search below.
  rules_test::capture_logs().take();
  // Gone is named without a section and is left out, so four screens remain. Country names may be
  // separated by spaces alone, and one * opens the whole list to any country, whatever else it
  // names.
  const EndGameCatalog c = catalog(
      "[One]\nCountry=russians  cubans\nVictoryPalette=p.pal\nVictoryTheme=march\n"
      "[Two]\nCountry=Russians,*,Cubans\n[Three]\nCountry=CUBANS\n[Four]\nCountry=cubans\n",
      {"One", "Gone", "Two", "Three", "Four"});
  ASSERT_EQ(c.screens().size(), 4u);
  const EndGameDef& one = c.screens()[0];
  EXPECT_EQ(one.countries, (std::set<std::string>{"CUBANS", "RUSSIANS"}));
  EXPECT_EQ(one.victory_music, "march");
  EXPECT_EQ(one.victory_palette, "p.pal");
  // A palette does not count as something to show: the screen below that has only a palette covers
  // nothing.
  EXPECT_TRUE(one.covers(true));  // through the music
  EXPECT_FALSE(c.screens()[1].countries);

  const EndGameCatalog palette_only = catalog("[P]\nVictoryPalette=p.pal\n", {"P"});
  EXPECT_FALSE(palette_only.screens()[0].covers(true));

  const auto messages = rules_test::capture_logs().take_messages();
  const std::vector<std::string> expected{
      "[EndGameScreens] names Gone, but that section is missing",
      "[One] VictoryPalette= is ignored without VictoryArt=",
      "[One] VictoryTheme= names music, not a picture; the key is now VictoryMusic=",
      "[EndGameScreens] CUBANS is listed by both One and Three; One wins",
      "[EndGameScreens] CUBANS is listed by both One and Four; One wins",
      "EndGameScreens: 4 loaded (3 with Country=, 1 any country)",
      "[P] VictoryPalette= is ignored without VictoryArt=",
  };
  // Each line is searched for separately, so neither the order of the messages nor extra ones
  // matter.
  for (const std::string& line : expected) {
    EXPECT_NE(std::ranges::find(messages, line), messages.end()) << line;
  }
}

TEST(Theaters, NamesAndBrightness) {
  using namespace rules::theater;
  ASSERT_NE(theater_def("newurban"), nullptr);
  EXPECT_EQ(theater_def("newurban")->base_name, "urbann");
  EXPECT_EQ(theater_extension("Snow"), "sno");
  // Case is ignored but spaces are not: neither an inner nor a leading space is forgiven.
  EXPECT_EQ(theater_def("NEW URBAN"), nullptr);
  EXPECT_EQ(theater_def(" SNOW"), nullptr);
  EXPECT_EQ(std::bit_cast<float>(theater_radar_brightness("SNOW").bits()), 0.8f);
  // An unknown theater gets the neutral brightness 1 instead of an error.
  EXPECT_EQ(std::bit_cast<float>(theater_radar_brightness("Nowhere").bits()), 1.0f);
  EXPECT_EQ(theater_def("snow")->mix_files().size(), 5u);
  EXPECT_EQ(theater_def("snow")->mix_files()[0], "snowmd.mix");
}

TEST(RadarEventConfig, DefaultsAndReadValues) {
  using rules::radar_event_config::RadarEventConfig;
  // An INI without any keys must give the same values as default construction.
  const RadarEventConfig defaults = RadarEventConfig::from_ini(IniFile());
  EXPECT_EQ(defaults, RadarEventConfig{});
  EXPECT_EQ(std::bit_cast<float>(defaults.rotation_speed.bits()), 0.1f);
  EXPECT_EQ(std::bit_cast<float>(defaults.color_speed.bits()), 0.05f);

  const RadarEventConfig read = RadarEventConfig::from_ini(
      IniFile::from_str("[General]\nRadarEventMinRadius=9\nRadarEventSpeed=2.5\nRadarEventColorSpeed=0.1\n").value());
  EXPECT_EQ(read.min_radius, 9);
  // The second radius follows the first when it has no key of its own, so one 9 sets both. The
  // colour speeds behave alike, while the rotation speed keeps its default.
  EXPECT_EQ(read.second_min_radius, 9);
  EXPECT_EQ(std::bit_cast<float>(read.speed.bits()), 2.5f);
  EXPECT_EQ(read.color_speed.bits(), 0x3DCCCCCDu);  // the x87 store of the double 0.1
  EXPECT_EQ(read.second_color_speed, read.color_speed);
  EXPECT_EQ(read.rotation_speed, defaults.rotation_speed);
}

}  // namespace

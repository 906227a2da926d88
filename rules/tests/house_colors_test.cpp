/*
 * Checks how colours given in INI text become the colours that houses are drawn with. Scheme lines
 * are parsed into hue, saturation and value entries, which are turned into single RGB colours or
 * into ramps whose boldness depends on a strength setting. A ramp or text colour is then picked by
 * index, with fixed colours at some high indices and a fallback for the rest. The additive colour
 * table and the ordering of enemy colours are separate from that path and are tested on their own.
 */
#include "rules/house_colors.h"

#include <gtest/gtest.h>

#include <string>

#include "rules/color_add.h"
#include "rules/team_colors.h"

namespace {

using rules::ini_parser::IniFile;
using namespace rules::color_scheme;
using namespace rules::house_colors;
using assets::pal_file::Color;

std::vector<ColorSchemeEntry> schemes_of(std::string_view text) {
  return parse_color_schemes(IniFile::from_str(text).value());
}

TEST(ColorSchemes, FirstSpellingWinsAndValuesAreBytes) {
  const auto schemes = schemes_of("[Colors]\nGold=40,230,245\nGOLD=1,2,3\nRed=256,-1\nBlank=x\n");
  ASSERT_EQ(schemes.size(), 3u);
  // GOLD repeats Gold in another case, so it is dropped along with its values.
  EXPECT_EQ(schemes[0], (ColorSchemeEntry{"Gold", {40, 230, 245}}));
  // Numbers wrap to a byte: 256 becomes 0 and -1 becomes 255. The missing third value is 0.
  EXPECT_EQ(schemes[1], (ColorSchemeEntry{"Red", {0, 255, 0}}));
  EXPECT_EQ(schemes[2], (ColorSchemeEntry{"Blank", {0, 0, 0}}));
  EXPECT_TRUE(schemes_of("[Other]\n").empty());

  // The lookup strips surrounding white space, the no-break space included, and ignores case. It
  // needs the full name, so "Gol" finds nothing.
  EXPECT_EQ(scheme_entry_by_name(schemes, " \u00a0red\t"), 1u);
  EXPECT_EQ(scheme_entry_by_name(schemes, "GOLD"), 0u);
  EXPECT_EQ(scheme_entry_by_name(schemes, "Gol"), std::nullopt);
  EXPECT_EQ(scheme_hsv_by_entry(schemes, 1), (Triple{0, 255, 0}));
  // Index 3 is one past the last of three entries and gives no value.
  EXPECT_EQ(scheme_hsv_by_entry(schemes, 3), std::nullopt);
}

TEST(ColorSchemes, HsvToRgb) {
  // With zero saturation the hue must not matter. Steps of 17 run from 0 to 255 exactly, so both
  // ends are covered.
  for (int h = 0; h < 256; h += 17) {
    EXPECT_EQ(hsv_to_rgb(static_cast<std::uint8_t>(h), 0, 99), (Triple{99, 99, 99})) << h;
  }
  // Hue 255 closes the circle and equals hue 0.
  EXPECT_EQ(hsv_to_rgb(255, 200, 180), hsv_to_rgb(0, 200, 180));
  // The weaker channels come to 255 * (255 - 230) / 255 = 25.
  EXPECT_EQ(hsv_to_rgb(170, 230, 255), (Triple{25, 25, 255}));
  EXPECT_EQ(hsv_to_rgb(85, 255, 255), (Triple{0, 255, 0}));
  // 42 * 6 = 252 is still inside the first sixth of the circle, so red is full and green has risen
  // to 252.
  EXPECT_EQ(hsv_to_rgb(42, 255, 255), (Triple{255, 252, 0}));
}

TEST(HouseColorRamps, StrengthOneIsThePlainRampAndMatchesTheFixedOnes) {
  // Strength 0 is clamped to 1, the plain ramp.
  EXPECT_EQ(boosted_scheme_ramp(170, 230, 255, 1), boosted_scheme_ramp(170, 230, 255, 0));
  EXPECT_EQ(boosted_scheme_ramp(170, 230, 255, 1), kFixedBlueRamp);
  EXPECT_EQ(boosted_scheme_ramp(85, 230, 255, 1), kFixedGreenRamp);
  EXPECT_EQ(boosted_scheme_ramp(0, 230, 255, 1), kFixedRedRamp);
  EXPECT_EQ(kFixedBlueRamp[0], Color::rgb(77, 77, 250));
  EXPECT_EQ(kFixedRedRamp[1], Color::rgb(231, 66, 66));
  EXPECT_EQ(boosted_scheme_ramp(40, 100, 200, 1)[15], Color::rgb(0, 0, 0));

  const Ramp plain = boosted_scheme_ramp(40, 100, 200, 1);
  const Ramp bold = boosted_scheme_ramp(40, 100, 200, 10);
  EXPECT_NE(plain, bold);
  EXPECT_EQ(bold, boosted_scheme_ramp(40, 100, 200, 200));
  // Boosting must not lower the brightest channel of a step. The loop ends before step 15, which
  // is black in the plain ramp.
  for (std::size_t i = 1; i < 15; ++i) {
    EXPECT_GE(std::max({bold[i].r, bold[i].g, bold[i].b}), std::max({plain[i].r, plain[i].g, plain[i].b})) << i;
  }
  EXPECT_EQ(clamped_strength(-3), 1);
  EXPECT_EQ(clamped_strength(7), 7);
  EXPECT_EQ(clamped_strength(11), 10);
}

TEST(HouseColorRamps, IndicesFallBackAndStrengthRecomputes) {
  const auto two = schemes_of("[Colors]\nA=10,200,200\nB=20,200,200\n");
  HouseColorRamps ramps = HouseColorRamps::from_schemes(two);
  // Index 255 matches no scheme, and with two schemes loaded the built-in fallback ramp is used.
  // Once a third scheme exists, unmatched indices take that one, as the second half of this test
  // shows.
  EXPECT_EQ(ramps.ramp(255), kFallbackRamp);
  EXPECT_EQ(ramps.ramp(249), kFixedGreenRamp);
  EXPECT_EQ(ramps.ramp(1), boosted_scheme_ramp(20, 200, 200, 1));
  ramps.set_strength(0);
  EXPECT_EQ(ramps.strength(), 1);
  EXPECT_EQ(ramps.ramp(1), boosted_scheme_ramp(20, 200, 200, 1));
  // Changing the strength clamps it to 10 and recomputes the scheme ramps, while the fixed ramp at
  // 248 stays as it was.
  ramps.set_strength(200);
  EXPECT_EQ(ramps.strength(), 10);
  EXPECT_EQ(ramps.ramp(1), boosted_scheme_ramp(20, 200, 200, 10));
  EXPECT_EQ(ramps.ramp(248), kFixedBlueRamp);

  const auto three = schemes_of("[Colors]\nA=1,2,3\nB=4,5,6\nC=7,8,9\n");
  const HouseColorRamps more = HouseColorRamps::from_schemes(three);
  EXPECT_EQ(more.ramp(3), more.ramp(2));
  EXPECT_EQ(more.ramp(255), boosted_scheme_ramp(7, 8, 9, 1));
  EXPECT_EQ(HouseColorRamps().ramp(0), kFallbackRamp);

  // Text colours fall back to white for an unmatched index, not to the third scheme as ramps do.
  EXPECT_EQ(house_text_rgb(three, 7), (Triple{255, 255, 255}));
  EXPECT_EQ(house_text_rgb(three, 250), hsv_to_rgb(0, 230, 255));
  EXPECT_EQ(house_text_rgb(three, 1), hsv_to_rgb(4, 5, 6));
}

TEST(ColorAddTable, PassesFillSlotsByPositionAndShareAScratch) {
  std::string twenty = "[ColorAdd]\n";
  for (int i = 0; i < 20; ++i) twenty += "C" + std::to_string(i) + "=" + std::to_string(i) + ",0,0\n";
  rules::color_add::ColorAddTable table;
  table.apply_pass(IniFile::from_str(twenty).value());
  // Twenty entries are offered, but slot 15 is the last one, so C16 and later must not overwrite
  // it.
  EXPECT_EQ(table.slots[15].name, "C15");
  EXPECT_EQ(table.slots[15].rgb, (std::array<std::uint8_t, 3>{15, 0, 0}));

  table.apply_pass(IniFile::from_str("[ColorAdd]\nFirst=10,20,30\nSecond=40,50\n").value());
  EXPECT_EQ(table.slots[0].name, "First");
  EXPECT_EQ(table.slots[0].rgb, (std::array<std::uint8_t, 3>{10, 20, 30}));
  // Second has no third number, so it takes the 30 left over from First, not the 0 its own slot
  // held. Reading the entries in another order would change the result.
  EXPECT_EQ(table.slots[1].rgb, (std::array<std::uint8_t, 3>{40, 50, 30}));
  EXPECT_EQ(table.slots[2].name, "C2");
  table.apply_pass(IniFile::from_str("[Other]\n").value());
  EXPECT_EQ(table.slots[0].name, "First");

  rules::color_add::ColorAddTable words;
  words.slots[0].rgb = {255, 255, 255};
  words.slots[1].rgb = {31, 63, 31};
  words.slots[2].rgb = {255, 0, 0};
  words.slots[3].rgb = {0, 255, 0};
  EXPECT_EQ(words.helios_word(0, true), 0xFFFF);
  // With false, 31,63,31 already fills the five, six and five bits of the word.
  EXPECT_EQ(words.helios_word(1, false), 0xFFFF);
  EXPECT_EQ(words.rgb565_word(2), 0xFC00);
  EXPECT_EQ(words.rgb565_word(3), 0x1FE0);
  // Slot 16 is past the end and yields 0.
  EXPECT_EQ(words.rgb565_word(16), 0);
  EXPECT_EQ(words.helios_word(16, true), 0);
}

TEST(TeamColors, EnemyCandidatesClosestToRedFirst) {
  using rules::team_colors::TeamColorCandidate;
  std::vector<TeamColorCandidate> candidates{
      {0, {128, 0, 0}, {}}, {1, {250, 0, 0}, {}}, {2, {5, 0, 0}, {}}, {3, {3, 0, 0}, {}}};
  rules::team_colors::order_enemy_candidates(candidates);
  std::vector<std::size_t> order;
  for (const auto& c : candidates) order.push_back(c.entry);
  // The first number is compared as a distance from 0 around a circle: 250 is 255 - 250 = 5 away,
  // which ties with 5. The tied pair keeps its input order, after 3 and before 128.
  EXPECT_EQ(order, (std::vector<std::size_t>{3, 1, 2, 0}));
}

}  // namespace

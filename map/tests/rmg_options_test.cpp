/*
 * Checks the settings of a random map and the forms they are saved in: clamping, the seed file
 * text, the compact share code and the digest. Most tests build a set of options, write it out,
 * read it back and compare whole objects, so a field lost on the way shows up. The two forms
 * differ in what they carry: a share code leaves out the description, and both treat the
 * urban-areas setting as present only when the caller passes true. Reading starts from existing
 * options, which supply what the text does not.
 */
#include "map/rmg/options.h"

#include <algorithm>
#include <cctype>
#include <string>

#include <gtest/gtest.h>

#include "map/rmg/seed_options.h"
#include "rules/ini_parser/file.h"

namespace {

using map::rmg::extras::Extra;
using map::rmg::options::RmgOptions;
using map::rmg::options::ShareVersion;

// The text has to parse, since the value is moved out of the result right after the check.
rules::ini_parser::IniFile ini_of(std::string_view text) {
  auto ini = rules::ini_parser::IniFile::from_str(text);
  EXPECT_TRUE(ini.has_value());
  return std::move(*ini);
}

RmgOptions normalized_defaults() {
  RmgOptions options;
  options.normalize();
  return options;
}

// Theater 2, map type 3, resources 2, time 0, 4 players, size 5 x 6 and the
// sliders below, with urban and fair set, seed 0xBEEF and three extras.
RmgOptions full_options() {
  // Nearly every field gets a value of its own, so two fields swapped in writing or reading would
  // not compare equal.
  RmgOptions o;
  o.theater = 2;
  o.map_type = 3;
  o.resources = 2;
  o.time = 0;
  o.num_players = 4;
  o.width = 5;
  o.height = 6;
  o.ruggedness = 40;
  o.water_amount = 10;
  o.tiberium = 55;
  o.tiberium_layout = 20;
  o.vegetation = 30;
  o.urban_presence = 15;
  o.accessibility = 60;
  o.region_size = 70;
  o.tilm_urban = true;
  o.tilm_fair = true;
  o.seed = 0xBEEF;
  o.extras.set(Extra::OreVariant, 3);
  o.extras.set(Extra::Mood, 2);
  o.extras.set(Extra::SeaAccess, 1);
  o.tech_buildings = 5;
  o.derelicts = 6;
  o.damage = 7;
  o.civilians = 8;
  o.animals = 9;
  o.wild = 10;
  return o;
}

// Skips the three characters of the prefix and the dashes, then counts 5 bits per symbol and keeps
// whole bytes. The default code has 36 symbols: 180 bits, so 22 bytes with 4 bits of padding.
std::size_t code_bytes(const std::string& code) {
  const std::size_t symbols = std::count_if(code.begin() + 3, code.end(), [](char c) { return c != '-'; });
  return symbols * 5 / 8;
}

TEST(RmgOptions, NormalizingTheDefaultsSetsOnlyTiberiumAndSeed) {
  RmgOptions expected;
  expected.tiberium = 1;
  expected.seed = 0;
  // Comparing whole objects also shows that no other default is moved by normalizing.
  EXPECT_EQ(normalized_defaults(), expected);

  RmgOptions wild;
  wild.map_type = 9;
  wild.num_players = 500;
  wild.width = -2;
  wild.seed = 70000;
  wild.theater = 77;
  wild.extras.set(Extra::Mood, 200);
  wild.normalize();
  EXPECT_EQ(wild.map_type, 4);
  EXPECT_EQ(wild.num_players, 120);
  EXPECT_EQ(wild.width, 0);
  EXPECT_EQ(wild.seed, 65535);
  EXPECT_EQ(wild.theater, 77);                   // not clamped
  EXPECT_EQ(wild.extras.get(Extra::Mood), 200);  // extras are left alone
  EXPECT_EQ(RmgOptions{}.seed_u16(), 0);
}

TEST(RmgOptions, TheSystemCatalogIsWantedForItsOwnFeatures) {
  EXPECT_FALSE(RmgOptions{}.wants_tilm_catalog());
  RmgOptions o;
  // These two sliders alone do not call for the catalog; each setting in the list below does so by
  // itself.
  o.tech_buildings = 50;
  o.damage = 50;
  EXPECT_FALSE(o.wants_tilm_catalog());
  // The plus sign turns each lambda into a plain function pointer. Without it every lambda has its
  // own type and the list could not be formed.
  for (auto set : {+[](RmgOptions& x) { x.tilm_urban = true; }, +[](RmgOptions& x) { x.derelicts = 1; },
                   +[](RmgOptions& x) { x.wild = 1; }, +[](RmgOptions& x) { x.extras.set(Extra::Countryside, 1); },
                   +[](RmgOptions& x) { x.extras.set(Extra::Landmark, 1); }}) {
    RmgOptions wanting;
    set(wanting);
    EXPECT_TRUE(wanting.wants_tilm_catalog());
  }
}

TEST(RmgOptions, SedTextListsTheKeysInOrderWithCrLf) {
  RmgOptions o = normalized_defaults();
  o.description = u"Hi";
  // The description is written as hexadecimal character codes, each followed by a comma: H is 48
  // and i is 69. Flags and extras that are off produce no line.
  EXPECT_EQ(o.to_sed_bytes(false),
            "[RandomMap]\r\nDescription=48,69,\r\nWidth=0\r\nHeight=0\r\nNumPlayers=2\r\nSeed=0\r\nMapType=1\r\n"
            "Theater=0\r\nTime=1\r\nRegionSize=0\r\nRuggedness=0\r\nAccessibility=0\r\nWaterAmount=0\r\nTiberium=1\r\n"
            "TiberiumLayout=0\r\nVegetation=0\r\nUrbanPresence=0\r\nResources=1\r\n");
  o.tilm_fair = true;
  o.damage = 12;
  // Landmark is set before OreVariant but must come out after it: the text follows a fixed order,
  // not the order of setting.
  o.extras.set(Extra::Landmark, 1);
  o.extras.set(Extra::OreVariant, 4);
  const std::string text = o.to_sed_bytes(true);
  // UrbanAreas comes last and is written even when it is off, but only because the argument is
  // true; the call above passes false and has no such line.
  EXPECT_TRUE(
      text.ends_with("Resources=1\r\nTilmFair=yes\r\nTilmDamage=12\r\nTilmOreVariant=4\r\nTilmLandmark=1\r\n"
                     "UrbanAreas=no\r\n"))
      << text;
}

TEST(RmgOptions, SedTextReadsBackAndMissingFlagsClear) {
  RmgOptions o = full_options();
  o.description = u"Twin Lakes";
  o.urban_areas = true;
  const std::string text = o.to_sed_bytes(true);
  RmgOptions back;
  back.apply_sed(ini_of(text), true);
  EXPECT_EQ(back, o);

  // Flags and extras missing from the section clear; other keys keep theirs.
  RmgOptions kept = full_options();
  kept.apply_sed(ini_of("[RandomMap]\nSeed=9\n"), false);
  EXPECT_EQ(kept.seed, 9);
  EXPECT_EQ(kept.map_type, 3);
  EXPECT_FALSE(kept.tilm_urban);
  EXPECT_FALSE(kept.tilm_fair);
  EXPECT_EQ(kept.extras, map::rmg::extras::RmgExtras{});
  EXPECT_EQ(kept.civilians, 8);

  RmgOptions untouched = full_options();
  // Without a RandomMap section nothing is read at all, so even the flags stay as they were.
  untouched.apply_sed(ini_of("[Basic]\nName=x\n"), true);
  EXPECT_EQ(untouched, full_options());
}

TEST(RmgOptions, SedExtrasAreCappedAsUnsignedNumbers) {
  RmgOptions o;
  o.apply_sed(ini_of("[RandomMap]\nTilmMood=-1\nTilmOreVariant=40\nTilmRuins=1\nTilmRoads=7\nTilmFences=-3\n"
                     "UrbanAreas=yes\n"),
              false);
  // Minus one read as an unsigned number is huge and ends at the cap of 5. Not every key treats a
  // negative that way: TilmFences=-3 gives 0.
  EXPECT_EQ(o.extras.get(Extra::Mood), 5);
  EXPECT_EQ(o.extras.get(Extra::OreVariant), 9);
  EXPECT_EQ(o.extras.get(Extra::Ruins), 1);
  EXPECT_EQ(o.extras.get(Extra::Roads), 1);
  EXPECT_EQ(o.extras.get(Extra::Fences), 0);
  EXPECT_FALSE(o.urban_areas);  // not read without the flag
}

TEST(RmgOptions, ShareCodesMatchTheirLayout) {
  EXPECT_EQ(ShareVersion::this_build(), (ShareVersion{0, 4, 8}));
  // The exact text is pinned because codes already handed out must stay readable; a change in
  // field order or width shows here.
  EXPECT_EQ(normalized_defaults().share_code(false), "QR1-0020G-00104-0G400-00000-20000-00000-00001-0");
  EXPECT_EQ(full_options().share_code(false),
            "QR1-0020G-0G308-00818-65053-E50Y1-WY4C6-ZFQR1-G00G0-00000-00000-00218-60W40-J2KC");
  RmgOptions urban = normalized_defaults();
  urban.urban_areas = true;
  // Without the flag the setting is left out and both codes are equal; with it the code changes.
  EXPECT_EQ(urban.share_code(false), normalized_defaults().share_code(false));
  EXPECT_NE(urban.share_code(true), normalized_defaults().share_code(false));
}

TEST(RmgOptions, ShareCodesCarryOnlyTheExtrasUpToTheLastSetOne) {
  RmgOptions sea = normalized_defaults();
  sea.extras.set(Extra::SeaAccess, 1);
  // SeaAccess is the last of the 12 extras, so all 12 are carried after the 22 fixed bytes.
  // OreVariant is the first and costs a single byte.
  EXPECT_EQ(code_bytes(sea.share_code(false)), 22u + 12u);
  RmgOptions ore = normalized_defaults();
  ore.extras.set(Extra::OreVariant, 1);
  EXPECT_EQ(code_bytes(ore.share_code(false)), 22u + 1u);
}

TEST(RmgOptions, ShareCodesRoundTrip) {
  // What the code does not carry is taken from the base, so the base holds values that differ from
  // the defaults and would be missed if they were dropped.
  RmgOptions base;
  base.description = u"kept";
  base.urban_areas = true;
  RmgOptions all_extras = normalized_defaults();
  for (std::size_t i = 0; i < 12; ++i) all_extras.extras.values[i] = 1;
  all_extras.tech_buildings = 40;  // 37 bytes with three block bytes
  RmgOptions maxima = full_options();
  for (std::size_t i = 0; i < 12; ++i)
    maxima.extras.values[i] = static_cast<std::uint8_t>(map::rmg::extras::kValueCounts[i] - 1);
  // Each set makes a code of a different make-up: no extras, extras with all six sliders, all
  // extras with three slider bytes, and the largest value each extra allows.
  for (RmgOptions o : {normalized_defaults(), full_options(), all_extras, maxima}) {
    o.description = u"kept";
    o.urban_areas = true;
    const auto back = RmgOptions::from_share_code(base, o.share_code(false), false);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->first, o);
    EXPECT_EQ(back->second, (ShareVersion{0, 4, 8}));
    // The base says true and the code says false: with the flag passed, the code has to win.
    o.urban_areas = false;
    const auto with_flag = RmgOptions::from_share_code(base, o.share_code(true), true);
    ASSERT_TRUE(with_flag.has_value());
    EXPECT_EQ(with_flag->first, o);
  }
  // 22 fixed bytes, 12 extras and 3 slider bytes. Setting civilians, animals or wild would make it
  // 6 slider bytes.
  EXPECT_EQ(code_bytes(all_extras.share_code(false)), 37u);
}

TEST(RmgOptions, ShareCodesOfOlderBuildsCarrySixBlockBytes) {
  // 45 symbols hold 28 whole bytes: the 22 fixed ones and six sliders, with no room for extras.
  const auto six = RmgOptions::from_share_code({}, "QR1-0020G-00104-0G400-00000-20000-00002-00005-187H8-68YDY", false);
  ASSERT_TRUE(six.has_value());
  EXPECT_EQ(six->first.tech_buildings, 10);
  EXPECT_EQ(six->first.derelicts, 20);
  EXPECT_EQ(six->first.damage, 30);
  EXPECT_EQ(six->first.civilians, 40);
  EXPECT_EQ(six->first.animals, 50);
  EXPECT_EQ(six->first.wild, 60);
  EXPECT_EQ(six->first.extras, map::rmg::extras::RmgExtras{});

  // Three trailing bytes would leave extras ending on zero: six it is.
  const auto zeros =
      RmgOptions::from_share_code({}, "QR1-0020G-00104-0G400-00000-20000-00002-00000-G0000-00000-10", false);
  ASSERT_TRUE(zeros.has_value());
  EXPECT_EQ(zeros->first.extras.get(Extra::OreVariant), 1);
  EXPECT_EQ(zeros->first.tech_buildings, 0);
}

TEST(RmgOptions, ShareCodeSpellingsAreLenient) {
  const std::string code = full_options().share_code(false);
  std::string loose = "  qr1 ";
  // The prefix is written by hand above and skipped here, so its own 1 is not replaced. The rest
  // gets lower case, letters for 0 and 1, and spaces around the dashes, and must still read as the
  // same options.
  for (char c : code.substr(3)) {
    if (c == '0')
      loose += 'o';
    else if (c == '1')
      loose += 'L';
    else if (c == '-')
      loose += " - ";
    else
      loose += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  loose += "\n";
  const auto back = RmgOptions::from_share_code({}, loose, false);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->first, full_options());
}

TEST(RmgOptions, BrokenShareCodesGiveNothing) {
  const std::string code = full_options().share_code(false);
  std::string flipped = code;
  // Swaps one valid symbol for another, so the text stays well formed and only its content is
  // wrong.
  flipped[8] = flipped[8] == '2' ? '3' : '2';
  std::string with_u = code;
  // An unknown letter is refused, not skipped as spaces and dashes are.
  with_u.insert(10, "U");
  for (std::string_view text : {std::string_view("QR1"), std::string_view(""), std::string_view("QR2-0020G"),
                                std::string_view("QR1-0020G-00104"), std::string_view(flipped),
                                std::string_view(with_u), std::string_view(code).substr(0, code.size() - 3),
                                // population flag without the slider flag
                                std::string_view("QR1-0020G-00104-0G400-00000-20000-00004-00000-G40TZ")}) {
    EXPECT_FALSE(RmgOptions::from_share_code({}, text, false).has_value()) << text;
  }
}

TEST(RmgOptions, NativeDigestIgnoresTheDescriptionAndExtras) {
  // Seed 0 gives 00 at the end and seed 1 gives 01, so the seed shows in the last digits. Settings
  // outside the digest must leave all of it alone.
  EXPECT_EQ(normalized_defaults().native_digest(), "00006D00");
  RmgOptions other = normalized_defaults();
  other.description = u"x";
  other.extras.set(Extra::Roads, 1);
  other.tilm_fair = true;
  EXPECT_EQ(other.native_digest(), "00006D00");
  other.seed = 1;
  EXPECT_EQ(other.native_digest(), "00006D01");
}

TEST(RmgOptions, ShareVersionsParseTheirComponents) {
  EXPECT_EQ(ShareVersion::parse("0.4.8"), (ShareVersion{0, 4, 8}));
  // A part that is not a number counts as 0, one above 255 is capped, and missing parts are 0.
  EXPECT_EQ(ShareVersion::parse("1.x.300"), (ShareVersion{1, 0, 255}));
  EXPECT_EQ(ShareVersion::parse("2"), (ShareVersion{2, 0, 0}));
}

TEST(RmgSeedOptions, SeedTextIsReadClampedAndWrittenBack) {
  const map::rmg::seed_options::RmgSeedOptions seeds;
  // The result is written anew from the parsed options, not edited in place: the note is gone,
  // keys absent from the input appear with their normalized defaults, and 300 players become 120.
  auto text = seeds.normalized_seed_text(ini_of("; note\n[RandomMap]\nNumPlayers=300\nSeed=12\nMapType=2\n"), true);
  ASSERT_TRUE(text.has_value());
  RmgOptions expected = normalized_defaults();
  expected.num_players = 120;
  expected.seed = 12;
  expected.map_type = 2;
  EXPECT_EQ(*text, expected.to_sed_bytes(true));
  // Text without a RandomMap section is no seed at all and gives nothing, where defaults would
  // hide the mistake.
  EXPECT_FALSE(seeds.normalized_seed_text(ini_of("[Basic]\n"), false).has_value());
}

}  // namespace

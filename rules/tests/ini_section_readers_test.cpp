// The named readers of a section: sizes, defaults, layers and the Onyx,
// Helios and Zavido forms.

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "assets/mix_hash.h"
#include "layered_section.h"
#include "rules/ini_parser.h"
#include "util/onyx_launch.h"

namespace {

using ini_test::layered;
using rules::ini_parser::IniFile;
using rules::ini_parser::IniSection;
using rules::ini_value::PartialIntPair;
using rules::ini_value::Rgb;
using Triple = std::array<std::int32_t, 3>;
using Pair = std::array<std::int32_t, 2>;

// A section [S] holding key=value, set directly (values may be blank).
IniSection one(std::string_view key, std::string_view value) {
  IniSection section("S");
  section.set(key, value);
  return section;
}

TEST(IniSectionReaders, StringsAndNames) {
  const IniSection s = one("K", "abcdef");
  // A buffer of size 0 gives an empty string at once. K exists in the section, but no read is
  // recorded for it.
  auto [empty, reads] = rules::onyx_switch::record([&] { return s.read_string("K", "x", 0); });
  EXPECT_EQ(empty, "");
  EXPECT_TRUE(reads.empty());
  // The size includes room for a terminator, so 4 leaves three characters.
  EXPECT_EQ(s.read_string("K", "", 4), "abc");
  // The default is trimmed like a value. After two leading blanks the trim keeps two characters,
  // which is why "  x  " on the next line gives "x " with a blank at its end.
  EXPECT_EQ(s.read_string("Missing", " x ", 32), "x");
  EXPECT_EQ(s.read_string("Missing", "  x  ", 32), "x ");
  // Layers are applied in order, and a blank layer leaves the name found so far. With blanks alone
  // there is no name at all, not an empty one.
  EXPECT_EQ(layered("K", {"a", "", "  "}).read_name("K", 32), "a");
  EXPECT_EQ(layered("K", {"", "  "}).read_name("K", 32), std::nullopt);
  EXPECT_EQ(one("K", "  ").read_name("K", 32), std::nullopt);
  EXPECT_EQ(one("K", "x").read_name("K", 0), std::nullopt);
  // A value past the buffer is cut and the blanks the cut leaves are trimmed.
  EXPECT_EQ(one("AlphaImage", std::string(20, 'a') + "    bbbbbb").read_object_alpha_image("AlphaImage", "d"),
            std::string(20, 'a'));
}

TEST(IniSectionReaders, LaunchFileSettings) {
  const IniFile launch = IniFile::load_plain("[Settings]\nOnyx=  On  \n");
  EXPECT_EQ(util::onyx_launch::launch_file_setting(*launch.section("Settings")), util::onyx_launch::OnyxSetting::On);
  // A missing setting gives no value, which callers can tell apart from any setting written in the
  // file.
  EXPECT_EQ(util::onyx_launch::launch_file_setting(IniSection("Settings")), std::nullopt);
}

TEST(IniSectionReaders, RetailNumbers) {
  // A leading $ or a trailing h marks hexadecimal, so both forms of 10 give 16.
  EXPECT_EQ(one("K", "$10").read_int("K", 0), 16);
  EXPECT_EQ(one("K", "10h").read_int("K", 0), 16);
  // A hexadecimal form without digits keeps the default, while plain text such as "abc" goes
  // through the decimal path and becomes 0, whatever the default is.
  EXPECT_EQ(one("K", "$zz").read_int("K", 3), 3);
  EXPECT_EQ(one("K", "abc").read_int("K", 3), 0);
  // The result of one layer is the default of the next, so the unreadable "$zz" leaves the 5 in
  // place.
  EXPECT_EQ(layered("K", {"5", "$zz"}).read_int("K", 0), 5);
  EXPECT_TRUE(one("K", "yes").read_bool("K", false));
  // The first byte decides a flag. Here it is a blank, which decides nothing, so the default
  // stands.
  EXPECT_FALSE(one("K", " yes").read_bool("K", false));
  EXPECT_FALSE(one("K", "maybe").read_bool("K", false));
  // The text is read in single precision and then widened, which gives the long tail instead of
  // the double nearest 0.1.
  EXPECT_EQ(one("K", "0.1").read_double("K", 1.0), 0.100000001490116119384765625);
  EXPECT_EQ(one("K", "abc").read_double("K", 1.0), 0.0);
  // This reader rounds to the nearest single, unlike the Onyx float readers further down, which
  // cut toward zero.
  EXPECT_EQ(one("K", "0.3").read_double_to_float("K", {}).bits(), std::bit_cast<std::uint32_t>(0.3f));
  EXPECT_EQ(one("K", "3,7").read_minmax("K", {1, 2}), (Pair{3, 7}));
  // Both numbers must be present. With one, the whole default pair stays and the 3 is not mixed
  // into it.
  EXPECT_EQ(one("K", "3").read_minmax("K", {1, 2}), (Pair{1, 2}));
  EXPECT_EQ(one("K", "3,").read_minmax("K", {1, 2}), (Pair{1, 2}));
}

TEST(IniSectionReaders, Lists) {
  using Views = std::vector<std::string_view>;
  // Empty pieces vanish, but blanks inside a piece stay, as in " b".
  EXPECT_EQ(one("K", "a, b,,c").read_list("K", 128), (Views{"a", " b", "c"}));
  EXPECT_EQ(one("K", "a, b,,c").read_trimmed_list("K", 128), (Views{"a", "b", "c"}));
  // Splitting comes before trimming. The piece between the commas is a blank, not empty, so it
  // survives the split and is then trimmed to an empty string.
  EXPECT_EQ(one("K", "a, ,b").read_trimmed_list("K", 128), (Views{"a", "", "b"}));
  // A piece that is no number becomes 0 and keeps its place in the list. The Onyx list reader
  // drops such a piece instead.
  EXPECT_EQ(one("K", "1,x,-3").read_int_list("K"), (std::vector<std::int32_t>{1, 0, -3}));
  EXPECT_EQ(one("K", "(255,0,0),(0,255,0)").read_color_list("K"), (std::vector<Rgb>{{255, 0, 0}, {0, 255, 0}}));
  // The second colour has two components, so it is dropped and the complete first one is kept.
  EXPECT_EQ(one("K", "(1,2,3),(4,5").read_color_list("K"), (std::vector<Rgb>{{1, 2, 3}}));
  // Components wrap to a byte: 300 - 256 = 44.
  EXPECT_EQ(one("K", "(300,0,0)").read_color_list("K"), (std::vector<Rgb>{{44, 0, 0}}));
  // Without an opening bracket the result is as if the first character were skipped in its place:
  // "300" turns into "00", which reads as 0.
  EXPECT_EQ(one("K", "300,2,3)").read_color_list("K"), (std::vector<Rgb>{{0, 2, 3}}));
  EXPECT_EQ(one("K", "1,2").read_color_list("K"), std::vector<Rgb>{});
  // A missing key gives no list, which is different from the empty list that unusable text gives
  // above.
  EXPECT_EQ(IniSection("S").read_list("K", 128), std::nullopt);
}

TEST(IniSectionReaders, TokensAndRectangles) {
  const Triple nines{9, 9, 9};
  EXPECT_EQ(IniSection("S").read_coord_tokens("K", nines), nines);
  // Once the key is present, missing tokens become 0 and the default is not used for them. A
  // fourth token is ignored.
  EXPECT_EQ(one("K", "5").read_coord_tokens("K", nines), (Triple{5, 0, 0}));
  EXPECT_EQ(one("K", "1,2,3,4").read_coord_tokens("K", nines), (Triple{1, 2, 3}));
  const auto floats = one("K", "0.1,x").read_float_tokens("K", {});
  EXPECT_EQ(floats[0].bits(), 0x3DCCCCCCu);  // 0.1 narrowed toward zero
  EXPECT_EQ(floats[1].bits(), 0u);
  EXPECT_EQ(floats[2].bits(), 0u);
  const std::array<std::int32_t, 4> rect{1, 2, 3, 4};
  // A missing key gives a zero rectangle and not the default passed in. The default fills in where
  // the key is present but short, as in {10, 20, 3, 4}.
  EXPECT_EQ(IniSection("S").read_rect("K", rect), (std::array<std::int32_t, 4>{0, 0, 0, 0}));
  EXPECT_EQ(one("K", "10,20").read_rect("K", rect), (std::array<std::int32_t, 4>{10, 20, 3, 4}));
  // Reading stops at the first bad field, so the 30 and 40 after the x are not used either.
  EXPECT_EQ(one("K", "10,x,30,40").read_rect("K", rect), (std::array<std::int32_t, 4>{10, 2, 3, 4}));
  EXPECT_EQ(one("K", "5,6,7,8").read_rect("K", rect), (std::array<std::int32_t, 4>{5, 6, 7, 8}));
}

TEST(IniSectionReaders, EdgesMoviesAndPips) {
  // Edges are matched without regard to case. An unknown word gives -1, while a blank value keeps
  // the default 9.
  EXPECT_EQ(one("E", "north").read_edge("E", 9), 0);
  EXPECT_EQ(one("E", "AIR").read_edge("E", 9), 4);
  EXPECT_EQ(one("E", "Up").read_edge("E", 9), -1);
  EXPECT_EQ(one("E", "  ").read_edge("E", 9), 9);
  const std::vector<std::string> movies = {"INTRO", "OUTRO"};
  // The result is the place in the list, found without regard to case. Both "<NONE>" and an
  // unknown title keep the current 7.
  EXPECT_EQ(one("M", "outro").read_movie("M", 7, movies), 1);
  EXPECT_EQ(one("M", "<NONE>").read_movie("M", 7, movies), 7);
  EXPECT_EQ(one("M", "missing").read_movie("M", 7, movies), 7);

  // An OnyxWay object sets the way for the reads that follow while it lives. The second one below
  // is created inside the scope of the first and takes over from there, so the order of these
  // lines matters.
  const rules::onyx_switch::OnyxWay stock(rules::onyx_switch::kStockWay);
  const IniSection empty("S");
  EXPECT_EQ(empty.read_pip_with("Pip", 0, false), 1u);
  // With false, the stock way does not hand the current value back as it stands: 5 gives 7, and
  // both 0 and 11 give 1. With true, the 4 below stays 4.
  EXPECT_EQ(empty.read_pip_with("Pip", 5, false), 7u);
  EXPECT_EQ(empty.read_pip_with("Pip", 11, false), 1u);
  EXPECT_EQ(one("Pip", "PersonBlue").read_pip_with("Pip", 0, false), 11u);
  EXPECT_EQ(one("Pip", "purple").read_pip_with("Pip", 0, false), 1u);
  EXPECT_EQ(empty.read_pip_with("Pip", 4, true), 4u);
  EXPECT_EQ(one("Pip", "red").read_pip_with("Pip", 9, true), 4u);
  const rules::onyx_switch::OnyxWay onyx(rules::onyx_switch::kOnyxWay);
  // Under the Onyx way a plain number is taken as the frame itself. The negative one is not
  // accepted and leaves 2.
  EXPECT_EQ(one("Pip", "6").read_pip_with("Pip", 2, false), 6u);
  EXPECT_EQ(one("Pip", "-2").read_pip_with("Pip", 2, false), 2u);
  EXPECT_EQ(one("Pip", "White").read_pip_with("Pip", 2, false), 3u);
}

// The DeathTest suffix makes GoogleTest run this suite before the others, as it advises for tests
// that end a child process. A current value of 11 still works in the test above; 13 must stop the
// program with this message.
TEST(IniSectionReadersDeathTest, PipAboveTheTableStops) {
  const rules::onyx_switch::OnyxWay stock(rules::onyx_switch::kStockWay);
  EXPECT_DEATH((void)IniSection("S").read_pip_with("Pip", 13, false),
               "ReadPip current must be a constructor or returned frame");
}

TEST(IniSectionReaders, PackedTextsTimesAndUtf16) {
  EXPECT_EQ(IniFile::load_plain("[P]\n1=AB\n2=CD\n").section("P")->read_packed_text(), "ABCD");
  const std::string long_line = "[P]\n1=" + std::string(200, 'x') + "\n";
  // Each line gives at most 127 characters of its value, so 200 are cut to 127.
  EXPECT_EQ(IniFile::load_plain(long_line).section("P")->read_packed_text().size(), 127u);
  // A repeated key appends its first value again, but the text never passes
  // the bytes of the lines' own values.
  EXPECT_EQ(IniFile::load_plain("[P]\n1=AB\n2=CD\n1=EF\n").section("P")->read_packed_text(), "ABCDAB");
  std::string repeated = "[P]\n1=" + std::string(127, 'x') + "\n";
  // Every repeated line would append the first value's 127 characters again. The limit is the
  // bytes of the lines' own values, 127 + 3000 = 3127, so the text cannot grow far beyond its
  // source.
  for (int i = 0; i < 3000; ++i) repeated += "1=A\n";
  EXPECT_EQ(IniFile::load_plain(repeated).section("P")->read_packed_text(), std::string(3127, 'x'));
  EXPECT_EQ(IniSection("S").read_talk_bubble_time(120), 120);
  // The value is scaled by 60: 1.5 gives 90. The default 120 is already in the result's unit and
  // is returned unscaled.
  EXPECT_EQ(one("TalkBubbleTime", "1.5").read_talk_bubble_time(120), 90);
  IniSection x("X");
  x.set("Name", "zz");
  const std::uint8_t name = 'X';
  // "zz" is not hexadecimal and there is no earlier unit to repeat, so the reader falls back on
  // the low 16 bits of the CRC of the section name, here "X".
  const auto fill = static_cast<char16_t>(assets::mix_hash::crc_engine(std::span(&name, 1)) & 0xFFFF);
  EXPECT_EQ(x.read_comma_hex_utf16("Name", u"", 10), std::u16string(1, fill));
  EXPECT_EQ(x.read_comma_hex_utf16("Missing", u"Def", 10), u"Def");
}

TEST(IniSectionReaders, CategoriesAndAlphaImages) {
  EXPECT_EQ(one("Category", "AFV").read_techno_type_category("Category", 0), 4);
  EXPECT_EQ(one("Category", "air transport").read_techno_type_category("Category", 0), 10);
  // An unknown category replaces the earlier layer with -1, whereas the blank layer on the next
  // line leaves Recon's 3 alone.
  EXPECT_EQ(layered("Category", {"Soldier", "Unknown"}).read_techno_type_category("Category", 3), -1);
  EXPECT_EQ(layered("Category", {"Recon", " "}).read_techno_type_category("Category", 0), 3);
  // The text is cut to 24 characters. The same limit cuts the 30 characters of the blank-trimming
  // case in the first test down to 20 letters and four blanks.
  EXPECT_EQ(one("AlphaImage", std::string(30, 'n')).read_object_alpha_image("AlphaImage", ""), std::string(24, 'n'));
}

TEST(IniSectionReaders, ColourSchemesAndHouses) {
  const std::vector<std::string> schemes = {"Gold", "Red", "Blue"};
  // A scheme at place n gives 2n + 1: blue is at place 2, so 5.
  EXPECT_EQ(one("Color", "blue").read_color_scheme("Color", -1, schemes), 5);
  // The current value is adjusted too: an even 4 becomes 5, an odd 5 stays, and a negative value
  // passes through.
  EXPECT_EQ(IniSection("S").read_color_scheme("Color", 4, schemes), 5);
  EXPECT_EQ(IniSection("S").read_color_scheme("Color", 5, schemes), 5);
  EXPECT_EQ(IniSection("S").read_color_scheme("Color", -3, schemes), -3);
  const std::vector<std::pair<std::string, int>> pairs = {{"Gold", 1}, {"Red", 2}, {"Blue", 3}};
  EXPECT_EQ(one("Color", "Red").read_color_scheme("Color", 0, pairs), 3);
  // The Onyx index is twice the place, so blue gives 4 here and not 5. "<None>" gives -1, and an
  // unknown name keeps the current 9.
  EXPECT_EQ(one("Color", "blue").read_onyx_color_scheme_index("Color", 9, schemes), 4);
  EXPECT_EQ(one("Color", "<None>").read_onyx_color_scheme_index("Color", 9, schemes), -1);
  EXPECT_EQ(one("Color", "pink").read_onyx_color_scheme_index("Color", 9, schemes), 9);
  const std::vector<std::string> cursors = {"Move", "Attack"};
  EXPECT_EQ(one("Cursor", "attack").read_onyx_mouse_cursor("Cursor", 7, cursors), 1);
  EXPECT_EQ(one("Cursor", "none").read_onyx_mouse_cursor("Cursor", 7, cursors), -1);

  const rules::onyx_switch::OnyxWay stock(rules::onyx_switch::kStockWay);
  const std::vector<std::string> houses = {"Americans", "Russians"};
  // Each known house sets the bit of its place, and an unknown name sets bit 31. Case counts:
  // "russians" on the next line is unknown.
  EXPECT_EQ(one("Houses", "Russians,Nobody").read_houses_list("Houses", 5, houses), (1u << 1) | (1u << 31));
  EXPECT_EQ(one("Houses", "russians").read_houses_list("Houses", 5, houses), 1u << 31);
  // The key is present but holds no names, so the mask is 0. The default 5 is for a missing key.
  EXPECT_EQ(one("Houses", ",").read_houses_list("Houses", 5, houses), 0u);
  EXPECT_EQ(IniSection("S").read_houses_list("Houses", 5, houses), 5u);
}

TEST(IniSectionReaders, OnyxReaders) {
  // Onyx integers skip the $ and read decimal, while the retail reader takes the same text as
  // hexadecimal 12, which is 18.
  EXPECT_EQ(one("K", "$12").read_onyx_int("K", 0), 12);
  EXPECT_EQ(one("K", "$12").read_int("K", 0), 18);
  EXPECT_EQ(one("K", "x").read_onyx_int("K", 4), 4);
  EXPECT_EQ(one("K", "7").read_onyx_nullable_int("K", std::nullopt), 7);
  // One unit is 256 leptons: 1.5 gives 384, and 0.1 gives 25.6, cut to 25.
  EXPECT_EQ(one("K", "1.5").read_onyx_leptons("K", 0), 384);
  EXPECT_EQ(one("K", "0.1").read_onyx_leptons("K", 0), 25);
  EXPECT_EQ(one("K", "x").read_onyx_nullable_leptons("K", std::nullopt), std::nullopt);
  EXPECT_EQ(one("K", "MyIcon.PCX").read_onyx_pcx_filename("K"), "myicon.pcx");
  // The name is cut to 31 characters and put in lower case. The label reader below has the same
  // limit but keeps the case.
  EXPECT_EQ(one("K", std::string(40, 'A')).read_onyx_pcx_filename("K"), std::string(31, 'a'));
  // A word for "in air" gives -1, a number is used as it is, and yes or no become 1 or 0. Blank
  // text keeps the current value.
  EXPECT_EQ(one("K", "InAir").read_onyx_emp_threshold("K", 5), -1);
  EXPECT_EQ(one("K", "250").read_onyx_emp_threshold("K", 5), 250);
  EXPECT_EQ(one("K", "yes").read_onyx_emp_threshold("K", 5), 1);
  EXPECT_EQ(one("K", "no").read_onyx_emp_threshold("K", 5), 0);
  EXPECT_EQ(one("K", "").read_onyx_emp_threshold("K", 5), 5);
  EXPECT_EQ(one("K", "255,128,0").read_onyx_nullable_color("K", std::nullopt), (Rgb{255, 128, 0}));
  EXPECT_EQ(one("K", "256,0,0").read_onyx_nullable_color("K", std::nullopt), std::nullopt);
  // The results fit a range check on the low 16 bits: 65536 leaves 0 and passes, 256 is above 255,
  // and -1 turns into 65535, so both are refused.
  EXPECT_EQ(one("K", "65536,0,0").read_onyx_nullable_color("K", std::nullopt), (Rgb{0, 0, 0}));
  EXPECT_EQ(one("K", "-1,0,0").read_onyx_nullable_color("K", Rgb{1, 1, 1}), (Rgb{1, 1, 1}));
  EXPECT_EQ(one("K", "1,2").read_onyx_coord3("K", {7, 7, 7}), (Triple{7, 7, 7}));
  EXPECT_EQ(one("K", "1,2,3").read_onyx_nullable_coord3("K", std::nullopt), (Triple{1, 2, 3}));
  // The third number is how many values the text gave. "4" replaces the first value, leaves the
  // second and sets the count to 1; unreadable text leaves all three alone.
  EXPECT_EQ(one("K", "4").read_onyx_partial_int_pair("K", PartialIntPair{1, 2, 2}), (PartialIntPair{4, 2, 1}));
  EXPECT_EQ(one("K", "x").read_onyx_partial_int_pair("K", PartialIntPair{1, 2, 2}), (PartialIntPair{1, 2, 2}));
  EXPECT_EQ(one("K", "0.1").read_onyx_double_bits("K", {}).bits(), 0x3FB9999999999999ull);
  EXPECT_EQ(one("K", "0.1").read_onyx_float_bits("K", {}).bits(), 0x3DCCCCCCu);
  EXPECT_EQ(one("K", std::string(40, 'L')).read_onyx_csf_label("K", "d"), std::string(31, 'L'));
  EXPECT_EQ(one("K", " ").read_onyx_csf_label("K", "d"), "d");
  EXPECT_EQ(one("K", "1,x,$3").read_onyx_int_list("K"), (std::vector<std::int32_t>{1, 3}));
  EXPECT_TRUE(one("K", "y").read_onyx_bool("K", false));
  EXPECT_EQ(one("K", "x").read_onyx_nullable_bool("K", std::nullopt), std::nullopt);
}

TEST(IniSectionReaders, OnyxReadersCountAsOnyxReadsOnlyWhileTheyRun) {
  const IniSection s = one("K", "1");
  // The readers mark their reads as Onyx while they run. Comparing this state afterwards shows
  // that the mark is taken back.
  const auto before = rules::onyx_switch::recorder_state();
  auto [value, reads] = rules::onyx_switch::record([&] {
    return std::pair(s.read_onyx_int("K", 0), s.read_onyx_mouse_cursor("Missing", 3, std::vector<std::string>{}));
  });
  EXPECT_EQ(value.first, 1);
  // Only the key that exists is listed; the cursor read of a missing key adds nothing.
  EXPECT_EQ(reads.keys(rules::onyx_switch::ReadKind::Onyx), (rules::onyx_switch::KeyPairs{{"S", "K"}}));
  EXPECT_TRUE(reads.map(rules::onyx_switch::ReadKind::Plain).empty());
  EXPECT_EQ(rules::onyx_switch::recorder_state(), before);
  // A not-Onyx read around an Onyx reader records a plain key.
  auto [plain, plain_reads] = rules::onyx_switch::record(
      [&] { return rules::onyx_switch::not_onyx_read([&] { return s.read_onyx_int("K", 0); }); });
  EXPECT_EQ(plain, 1);
  EXPECT_EQ(plain_reads.keys(rules::onyx_switch::ReadKind::Plain), (rules::onyx_switch::KeyPairs{{"S", "K"}}));
}

TEST(IniSectionReaders, HeliosAndZavidoReaders) {
  EXPECT_EQ(one("K", "1,2,3").read_helios_color("K", Rgb{9, 9, 9}), (Rgb{1, 2, 3}));
  EXPECT_EQ(one("K", "1,2").read_helios_color("K", Rgb{9, 9, 9}), (Rgb{9, 9, 9}));
  // Helios pairs and coordinates take the fields that are there and keep the current rest, unlike
  // the colour above, which needs all three.
  EXPECT_EQ(one("K", "5").read_helios_int_pair("K", {1, 2}), (Pair{5, 2}));
  EXPECT_EQ(one("K", "5,6").read_helios_coord3("K", {1, 2, 3}), (Triple{5, 6, 3}));
  EXPECT_EQ(one("K", "8").read_helios_int("K", 1), 8);
  EXPECT_EQ(one("K", "0.1").read_helios_double("K", 1.0), 0.100000001490116119384765625);
  EXPECT_EQ(one("K", " x").read_helios_double("K", 1.0), 1.0);
  // "<DEFAULT>" in a later layer clears the pair that an earlier layer set.
  EXPECT_EQ(layered("K", {"3,4", "<DEFAULT>"}).read_helios_nullable_int_pair("K", std::nullopt), std::nullopt);
  // One number cannot make a pair when there is no current value to supply the second. With {1, 2}
  // as current, the next line gives {5, 2}.
  EXPECT_EQ(one("K", "5").read_helios_nullable_int_pair("K", std::nullopt), std::nullopt);
  EXPECT_EQ(one("K", "5").read_helios_nullable_int_pair("K", Pair{1, 2}), (Pair{5, 2}));
  EXPECT_EQ(one("K", "5,6").read_helios_nullable_int_pair("K", std::nullopt), (Pair{5, 6}));
  // The Zavido reader accepts two numbers and sets the third to 0, where the Onyx reader refuses
  // the same text and keeps the default.
  EXPECT_EQ(one("PrimaryFireFLH", "1,2").read_zavido_coord3("PrimaryFireFLH", {7, 7, 7}), (Triple{1, 2, 0}));
  EXPECT_EQ(one("PrimaryFireFLH", "1,2").read_onyx_coord3("PrimaryFireFLH", {7, 7, 7}), (Triple{7, 7, 7}));
  EXPECT_EQ(one("K", "x").read_zavido_coord3("K", {7, 7, 7}), (Triple{7, 7, 7}));
  const auto nullable = layered("K", {"1,2,3", "none"})
                            .read_helios_nullable_with<Rgb>("K", std::nullopt, rules::ini_value::parse_helios_color);
  EXPECT_EQ(nullable, std::nullopt);
}

TEST(IniSectionReaders, GenericReaders) {
  const IniSection s = one("K", "1, 2,x");
  // Size 0 returns the defaults without looking the key up, so nothing is recorded.
  auto [fields, reads] = rules::onyx_switch::record([&] { return s.read_int_fields<3>("K", 0, {7, 8, 9}); });
  EXPECT_EQ(fields, (Triple{7, 8, 9}));
  EXPECT_TRUE(reads.empty());
  // The fields 1 and 2 are stored before the x stops the scan, so the last slot keeps its 9.
  EXPECT_EQ(s.read_int_fields<3>("K", 64, {7, 8, 9}), (Triple{1, 2, 9}));
  EXPECT_EQ(one("K", " ").read_int_fields_present<2>("K", 64, {7, 8}), (std::pair<bool, Pair>{false, {7, 8}}));
  EXPECT_EQ(IniSection("S").read_int_fields_present<2>("K", 64, {7, 8}).first, false);
  const double recharge =
      one("RechargeTime", "1.5").read_double_with("RechargeTime", 7.0, [](double running, double d) {
        return d == 0.0 ? running : d * 900.0;
      });
  EXPECT_EQ(recharge, 1350.0);
  // Layers are folded from first to last, and the blank one does not reach the function, so "ab"
  // and "cd" are joined.
  EXPECT_EQ(layered("K", {"ab", "  ", "cd"})
                .read_string_with("K", 64, std::string(),
                                  [](std::string r, std::string_view t) { return r + std::string(t); }),
            "abcd");
}

}  // namespace

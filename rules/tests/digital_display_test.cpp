// The digital display types: the catalog pass, the word tables, the globals,
// the presentation accessors, the hash fold and the saved form.

#include "rules/digital_display.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <limits>

#include "util/state_hasher.h"

#include "rules/ini_parser.h"
#include "saved_bytes.h"
#include "util/save_codec/save_codec.h"

namespace {

using namespace rules::digital_display;
using rules::ini_parser::IniFile;
namespace sc = util::save_codec;

// Each text goes through its own apply_pass on the same catalog, in the order given, so a later
// text acts on whatever the earlier ones left behind.
DigitalDisplayTypeCatalog built(std::initializer_list<std::string_view> passes) {
  DigitalDisplayTypeCatalog catalog;
  for (std::string_view text : passes) catalog.apply_pass(IniFile::load_plain(text));
  return catalog;
}

// The type "D" after the given bodies of its section, one file per text.
DigitalDisplayType read_type(std::initializer_list<std::string_view> bodies) {
  // A first pass lists D, so types.at(0) exists before any body is read. Each body then arrives as
  // a separate file, which lets a test check what a later pass keeps or replaces.
  DigitalDisplayTypeCatalog catalog = built({"[DigitalDisplayTypes]\n0=D\n"});
  for (std::string_view body : bodies) catalog.apply_pass(IniFile::load_plain("[D]\n" + std::string(body)));
  return catalog.types.at(0);
}

TEST(DigitalDisplay, CatalogListsNamesOnce) {
  // The second entry differs from the first only in case and the third has no name, so one type
  // remains. index_of ignores case in the same way.
  const auto catalog = built({"[DigitalDisplayTypes]\n0=Health\n1=HEALTH\n2=\n"});
  ASSERT_EQ(catalog.types.size(), 1u);
  EXPECT_EQ(catalog.index_of("health"), 0u);
  EXPECT_FALSE(catalog.index_of("Ammo"));
  // Stored names are cut to 31 characters. Unlike the short duplicate above, a 35-character name
  // listed again in a second pass gives a second type, with the same cut name.
  const std::string long_name(35, 'D');
  const auto cut =
      built({"[DigitalDisplayTypes]\n0=" + long_name + "\n", "[DigitalDisplayTypes]\n0=" + long_name + "\n"});
  ASSERT_EQ(cut.types.size(), 2u);
  EXPECT_EQ(cut.types[1].name, std::string(31, 'D'));
  // A section without keys leaves all fields except the name equal to a default-constructed type.
  EXPECT_EQ(read_type({""}), DigitalDisplayType{.name = "D"});
}

TEST(DigitalDisplay, Shapes) {
  // The values are applied one per pass; shape is the value left at the end, and history is what
  // the passes recorded along the way.
  struct Case {
    std::vector<std::string_view> values;
    std::string shape;
    std::vector<std::string> history;
  };
  // The extension is added when it is missing and kept as written when present. A value equal to
  // the current one adds no history entry, but A, B, A records three, so only direct repeats
  // collapse. An empty value changes neither the shape nor the history.
  for (const Case& c :
       {Case{{"number"}, "number.shp", {"number.shp"}}, Case{{"Number.SHP"}, "Number.SHP", {"Number.SHP"}},
        Case{{"A", "A"}, "A.shp", {"A.shp"}}, Case{{"A", "B", "A"}, "A.shp", {"A.shp", "B.shp", "A.shp"}},
        Case{{"A", ""}, "A.shp", {"A.shp"}}}) {
    // A fresh catalog for each case keeps the history of one case out of the next.
    DigitalDisplayTypeCatalog catalog = built({"[DigitalDisplayTypes]\n0=D\n"});
    for (std::string_view value : c.values) {
      catalog.apply_pass(IniFile::load_plain("[D]\nShape=" + std::string(value) + "\n"));
    }
    EXPECT_EQ(catalog.types[0].shape, c.shape) << c.values.back();
    EXPECT_EQ(catalog.types[0].shape_history, c.history) << c.values.back();
  }
}

TEST(DigitalDisplay, Keys) {
  const DigitalDisplayType t =
      read_type({"Offset=5\nOffset.ShieldDelta=5\nAlign=none\nAnchor.Horizontal=none\n"
                 "Anchor.Building=leftbottom\nShowType=idle,selected\nInfoType=shield\n"
                 "Text.Color=1,2,3\nVisibleToHouses=enemies\nPalette=p.pal\n"});
  // A single number sets only the first half of a pair. Offset has a starting value to supply the
  // second half, giving {5, 0}; Offset.ShieldDelta has none, so the same text leaves it unset.
  EXPECT_EQ(t.offset, (Pair{5, 0}));
  EXPECT_FALSE(t.offset_shield_delta);
  EXPECT_EQ(t.align, DigitalTextAlign::Center);
  EXPECT_EQ(t.anchor_horizontal, DigitalHorizontalAnchor::Right);
  EXPECT_EQ(t.anchor_building, BuildingSelectBracketPosition::LeftBottom);
  // The set holds one bit per word: selected is 2 and idle is 4, which makes 6. CursorHover,
  // tested further down, is 1.
  EXPECT_EQ(t.show_type.bits, 6);
  EXPECT_EQ(t.info_type, DigitalInfoType::Shield);
  EXPECT_EQ(t.text_color[0], (Color{1, 2, 3}));
  // Text.Color replaces only the first of the three colours; the second still has its default.
  EXPECT_EQ(t.text_color[1], (Color{255, 255, 0}));
  EXPECT_EQ(t.visible_to_houses.bits, 4);
  EXPECT_EQ(t.palette, "p.pal");

  // The second pass is mostly made of values that must not take effect: a list with an empty last
  // item, an unknown info word and an empty palette each leave the first pass's value standing.
  // The one-number delta now finds {1, 2} to build on and becomes {5, 2}. The divisor text $10 is
  // read as 10, not as hexadecimal 16.
  const DigitalDisplayType later =
      read_type({"Offset.ShieldDelta=1,2\nShowType=all\nInfoType=Ammo\nPalette=p.pal\n",
                 "Offset.ShieldDelta=5\nShowType=idle,\nInfoType=Hitpoints\nPalette=\nValueScaleDivisor=$10\n"});
  EXPECT_EQ(later.offset_shield_delta, (Pair{5, 2}));
  EXPECT_EQ(later.show_type.bits, DigitalShowType::kAll);
  EXPECT_EQ(later.info_type, DigitalInfoType::Ammo);
  EXPECT_EQ(later.palette, "p.pal");
  EXPECT_EQ(later.value_scale_divisor, 10);
}

TEST(DigitalDisplay, WordTables) {
  // Words match in any case, and this one is a second spelling of Center. A word missing from a
  // table gives an empty result, which leaves the choice of fallback to the caller.
  EXPECT_EQ(parse_text_align("CENTRE"), DigitalTextAlign::Center);
  EXPECT_EQ(parse_vertical_anchor("Bottom"), DigitalVerticalAnchor::Bottom);
  EXPECT_FALSE(parse_vertical_anchor("none"));
  EXPECT_EQ(parse_info_type("factoryprocess"), DigitalInfoType::FactoryProcess);
  EXPECT_EQ(parse_bracket_position("RIGHTTOP"), BuildingSelectBracketPosition::RightTop);
  // Empty text is no set at all, which is different from a set with no bits. Spaces around the
  // words of a list are ignored, so the next line gives 1 + 4 = 5.
  EXPECT_FALSE(DigitalShowType::parse(""));
  EXPECT_EQ(DigitalShowType::parse(" CursorHover , idle")->bits, 5);
}

TEST(DigitalDisplay, Globals) {
  // A file without the display keys gives the same result as default construction.
  EXPECT_EQ(DigitalDisplayGlobals::from_ini(IniFile::load_plain("[General]\n")), DigitalDisplayGlobals{});
  const auto g = DigitalDisplayGlobals::from_ini(IniFile::load_plain(
      "[AudioVisual]\nBuildings.DefaultDigitalDisplayTypes=A , B,,\nDigitalDisplay.Health.FakeAtDisguise=no\n"));
  // Items are trimmed and the empty ones between or after commas are dropped. A list whose key is
  // absent stays empty.
  EXPECT_EQ(g.building_defaults, (std::vector<std::string>{"A", "B"}));
  EXPECT_TRUE(g.infantry_defaults.empty());
  EXPECT_FALSE(g.health_fake_at_disguise);
}

TEST(DigitalDisplay, PresentationAccessors) {
  const DigitalDisplayType plain = read_type({""});
  EXPECT_EQ(plain.palette_name(), "palette.pal");
  // While Shape.Spacing is unset, the flag picks the default: the vertical part is -2 for true and
  // 0 for false. A spacing that was set is returned whatever the flag says, as the second half of
  // this test shows.
  EXPECT_EQ(plain.shape_spacing_on(true), (Pair{4, -2}));
  EXPECT_EQ(plain.shape_spacing_on(false), (Pair{4, 0}));
  // The argument is only a fallback for an unset key. Further down the same argument meets
  // HideMaxValue=no, and the key wins.
  EXPECT_TRUE(plain.hide_max_value_or(true));
  EXPECT_EQ(plain.divisor(), 1);
  // Without an explicit divisor the result is 1, or 15 when the value is shown as a timer. An
  // explicit divisor beats both, and even 0 is handed back unchanged, so callers can receive 0.
  EXPECT_EQ(read_type({"ValueAsTimer=yes\n"}).divisor(), 15);
  EXPECT_EQ(read_type({"ValueAsTimer=yes\nValueScaleDivisor=0\n"}).divisor(), 0);

  const DigitalDisplayType set =
      read_type({"Palette=Hud.pal\nShape.Spacing=7,3\nHideMaxValue=no\nText.Color=1,1,1\n"
                 "Text.Color.ConditionYellow=2,2,2\nText.Color.ConditionRed=3,3,3\n"});
  EXPECT_EQ(set.palette_name(), "Hud.pal");
  EXPECT_EQ(set.shape_spacing_on(true), (Pair{7, 3}));
  EXPECT_FALSE(set.hide_max_value_or(true));
  struct Case {
    double ratio;
    std::uint8_t colour;
  };
  // With limits 0.5 and 0.25, a ratio must lie strictly above a limit to earn the better colour:
  // 0.5 is already yellow and 0.25 already red. NaN fails every such comparison and therefore ends
  // at red.
  for (const Case& c : {Case{0.9, 1}, Case{0.5, 2}, Case{0.3, 2}, Case{0.25, 3}, Case{0.0, 3},
                        Case{std::numeric_limits<double>::quiet_NaN(), 3}}) {
    EXPECT_EQ(set.text_color_for(c.ratio, 0.5, 0.25), (Color{c.colour, c.colour, c.colour})) << c.ratio;
  }

  // The raw single-precision bits are compared so that the match is exact: they encode 0, 0.5 and
  // 1.
  EXPECT_EQ(vertical_anchor_offset(DigitalVerticalAnchor::Top).bits(), 0u);
  EXPECT_EQ(vertical_anchor_offset(DigitalVerticalAnchor::Center).bits(), 0x3F000000u);
  EXPECT_EQ(vertical_anchor_offset(DigitalVerticalAnchor::Bottom).bits(), 0x3F800000u);
}

// The fold of one type written out step by step in the documented order.
void fold_by_hand(util::state_hasher::StateHasher& h, const DigitalDisplayType& t) {
  // The closing 0xFF never occurs in UTF-8 text, so it marks where a string ends. Without it, "ab"
  // followed by "c" would fold the same bytes as "a" followed by "bc".
  const auto text = [&h](std::string_view value) {
    h.write(std::span(reinterpret_cast<const std::uint8_t*>(value.data()), value.size()));
    h.write_u8(0xFF);
  };
  // A pair folds as its length, 2, and then the eight bytes of its two numbers as they lie in
  // memory.
  const auto pair = [&h](const Pair& p) {
    h.write_u64(2);
    std::array<std::uint8_t, 8> bytes{};
    std::memcpy(bytes.data(), p.data(), 8);
    h.write(bytes);
  };
  text(t.name);
  h.write_u64(3);
  // The outer array and each colour write their own length of 3 ahead of their content.
  for (const Color& c : t.text_color) {
    h.write_u64(3);
    h.write(c);
  }
  h.write_u8(t.text_background);
  pair(t.offset);
  // Each optional writes 1 or 0 before its value, so an unset field and a set one holding zero
  // fold differently.
  h.write_isize(t.offset_shield_delta ? 1 : 0);
  if (t.offset_shield_delta) pair(*t.offset_shield_delta);
  // Enums fold by their numeric value, so reordering the enumerators would change the hash.
  h.write_isize(static_cast<std::ptrdiff_t>(t.align));
  h.write_isize(static_cast<std::ptrdiff_t>(t.anchor_horizontal));
  h.write_isize(static_cast<std::ptrdiff_t>(t.anchor_vertical));
  h.write_isize(static_cast<std::ptrdiff_t>(t.anchor_building));
  h.write_isize(t.shape ? 1 : 0);
  if (t.shape) text(*t.shape);
  h.write_u64(t.shape_history.size());
  for (const std::string& name : t.shape_history) text(name);
  h.write_isize(t.palette ? 1 : 0);
  if (t.palette) text(*t.palette);
  h.write_isize(t.shape_spacing ? 1 : 0);
  if (t.shape_spacing) pair(*t.shape_spacing);
  h.write_u8(t.shape_percentage_frame);
  h.write_u8(t.percentage);
  h.write_isize(t.hide_max_value ? 1 : 0);
  if (t.hide_max_value) h.write_u8(*t.hide_max_value);
  h.write_u8(t.visible_to_houses.bits);
  h.write_u8(t.visible_to_houses_observer);
  h.write_u8(t.visible_in_special_state);
  h.write_isize(static_cast<std::ptrdiff_t>(t.info_type));
  h.write_i32(t.info_index);
  h.write_isize(t.value_scale_divisor ? 1 : 0);
  if (t.value_scale_divisor) h.write_i32(*t.value_scale_divisor);
  h.write_u8(t.value_as_timer);
  h.write_u8(t.show_type.bits);
}

TEST(DigitalDisplay, HashSliceFoldsEveryFieldInOrder) {
  // D sets every optional field while E has no section at all, so both the present and the absent
  // form of each optional are folded.
  const DigitalDisplayTypeCatalog catalog =
      built({"[DigitalDisplayTypes]\n0=D\n1=E\n[D]\nShape=n\nShape=m\nOffset=-3,4\nOffset.ShieldDelta=1,2\n"
             "Palette=p.pal\nShape.Spacing=5,6\nHideMaxValue=yes\nInfoType=Reload\nInfoIndex=-2\n"
             "ValueScaleDivisor=9\nShowType=idle\nAnchor.Building=RightTop\nVisibleToHouses=allies\n"
             "Percentage=yes\n"});
  util::state_hasher::StateHasher folded;
  DigitalDisplayType::hash_slice(catalog.types, folded);
  util::state_hasher::StateHasher by_hand;
  // The types follow each other with no count in front, as in hash_slice.
  for (const DigitalDisplayType& t : catalog.types) fold_by_hand(by_hand, t);
  EXPECT_EQ(folded.finish(), by_hand.finish());

  // Every field takes part.
  DigitalDisplayTypeCatalog changed = catalog;
  // This is the last field of the last type, the one that would go unnoticed if the fold stopped
  // early.
  changed.types[1].show_type.bits = DigitalShowType::kIdle;
  util::state_hasher::StateHasher other;
  DigitalDisplayType::hash_slice(changed.types, other);
  EXPECT_NE(other.finish(), folded.finish());
}

TEST(DigitalDisplay, SavedFormRoundTripsEveryShowSet) {
  const DigitalDisplayTypeCatalog catalog =
      built({"[DigitalDisplayTypes]\n0=D\n1=E\n[D]\nShape=n\nOffset.ShieldDelta=1,2\nInfoType=Reload\n"
             "HideMaxValue=yes\nShowType=idle\nAnchor.Building=RightTop\n"});
  const std::vector<std::uint8_t> bytes = saved_test::bytes_of(catalog);
  auto read = sc::deserialize<DigitalDisplayTypeCatalog>(bytes);
  ASSERT_TRUE(read) << read.error().message();
  EXPECT_EQ(read->value, catalog);
  auto from_json = sc::from_json_text<DigitalDisplayTypeCatalog>(*sc::to_json_text(catalog));
  ASSERT_TRUE(from_json);
  EXPECT_EQ(*from_json, catalog);
  // Dropping the final byte must make the read fail, not fill the missing field with a default.
  EXPECT_FALSE(sc::deserialize<DigitalDisplayTypeCatalog>(std::vector<std::uint8_t>(bytes.begin(), bytes.end() - 1)));
  // The show set is the last byte of the last type: every bit set reads
  // back unchanged, bits no INI token sets included.
  for (const std::uint8_t set : {std::uint8_t{8}, std::uint8_t{255}}) {
    std::vector<std::uint8_t> shows = bytes;
    shows.back() = set;
    const auto kept = sc::deserialize<DigitalDisplayTypeCatalog>(shows);
    ASSERT_TRUE(kept) << kept.error().message();
    EXPECT_EQ(kept->value.types.back().show_type.bits, set);
    // Writing the value again must give the same bytes, so an unusual set is neither masked on
    // reading nor on writing.
    EXPECT_EQ(saved_test::bytes_of(kept->value), shows);
  }
}

}  // namespace

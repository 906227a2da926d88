// Image file name candidates: the theater letter rules and the ordered lists
// of objects, buildings, animations and voxels.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rules/art_data.h"
#include "rules/art_data/image_names.h"
#include "rules/ini_parser.h"

namespace {

using rules::art_data::ArtRegistry;
using rules::ini_parser::IniFile;
using rules::object_image::ImageTheater;
using Names = std::vector<std::string>;

// Theater 0 has no letter, so names keep their second character under it. The cases below give
// temperate the letter T and snow the letter A.
constexpr ImageTheater kUnknown{0};
constexpr ImageTheater kTemperate{1};
constexpr ImageTheater kSnow{2};

ArtRegistry registry_of(std::string_view text) { return ArtRegistry::from_ini(IniFile::load_plain(text)).value(); }

TEST(ImageNames, LetterRules) {
  struct Case {
    std::string_view name;
    ImageTheater theater;
    std::string_view themed;
    std::string_view generic;
  };
  // The themed name changes just for certain upper-case prefixes, so MYBLDG and gabldg stay as
  // they are. The generic name puts a G in second place whatever the first letter is, and a
  // one-letter name has no second place to change.
  for (const Case& c : {Case{"GABLDG", kSnow, "GABLDG", "GGBLDG"}, Case{"GABLDG", kTemperate, "GTBLDG", "GGBLDG"},
                        Case{"GABLDG", kUnknown, "GABLDG", "GGBLDG"}, Case{"MYBLDG", kTemperate, "MYBLDG", "MGBLDG"},
                        Case{"Y", kTemperate, "Y", "Y"}, Case{"gabldg", kTemperate, "gabldg", "gGbldg"}}) {
    const auto [themed, generic] = rules::art_data::theater_shp_names(c.name, c.theater);
    EXPECT_EQ(themed, c.themed) << c.name;
    EXPECT_EQ(generic, c.generic) << c.name;
  }
  // Characters, not bytes: the second character of "ÄBC" is "B".
  EXPECT_EQ(rules::art_data::apply_generic_letter("\xC3\x84"
                                                  "BC"),
            "\xC3\x84"
            "GC");
  // The two-byte character is replaced as a whole, and this helper does not test the prefix. The
  // literal is split because a following C would be read as another hex digit of the escape.
  EXPECT_EQ(rules::art_data::apply_theater_letter("A\xC3\x84"
                                                  "C",
                                                  kSnow),
            "AAC");
  EXPECT_EQ(rules::art_data::apply_theater_letter("A", kSnow), "A");
  for (std::string_view prefix : {"GA", "GT", "NA", "NT", "CA", "CT"}) {
    EXPECT_TRUE(rules::art_data::has_hardcoded_new_theater_prefix(std::string(prefix) + "X")) << prefix;
  }
  // The prefix test is case-sensitive, so names have to be upper-cased before they get here.
  EXPECT_FALSE(rules::art_data::has_hardcoded_new_theater_prefix("ga"));
  EXPECT_FALSE(rules::art_data::has_hardcoded_new_theater_prefix("G"));
  EXPECT_FALSE(rules::art_data::has_hardcoded_new_theater_prefix("YA"));
}

TEST(ImageNames, ObjectCandidates) {
  // No registry is needed for a built-in prefix such as NA. The name is upper-cased, then tried
  // with the theater letter, with G and unchanged, each first as .SHP and then with the theater's
  // extension.
  EXPECT_EQ(rules::art_data::object_shp_candidates(nullptr, "natowr", "tem", kTemperate),
            (Names{"NTTOWR.SHP", "NTTOWR.TEM", "NGTOWR.SHP", "NGTOWR.TEM", "NATOWR.SHP", "NATOWR.TEM"}));
  const ArtRegistry art = registry_of("[TREE01]\nTheater=yes\n[Light]\nNewTheater=yes\n");
  // TR is no built-in prefix and the section has no NewTheater, so the letter rules stay out and
  // two names remain.
  EXPECT_EQ(rules::art_data::object_shp_candidates(&art, "TREE01", "tem", kTemperate),
            (Names{"TREE01.SHP", "TREE01.TEM"}));
  // A section's NewTheater brings in the letter rule; duplicates drop.
  EXPECT_EQ(rules::art_data::object_shp_candidates(&art, "light", "tem", kTemperate),
            (Names{"LTGHT.SHP", "LTGHT.TEM", "LGGHT.SHP", "LGGHT.TEM", "LIGHT.SHP", "LIGHT.TEM"}));
  // The snow letter turns NATOWR into itself, so the themed and unchanged names coincide and four
  // candidates remain instead of six.
  EXPECT_EQ(rules::art_data::object_shp_candidates(&art, "NATOWR", "sno", kSnow),
            (Names{"NATOWR.SHP", "NATOWR.SNO", "NGTOWR.SHP", "NGTOWR.SNO"}));
}

TEST(ImageNames, BuildingBodyCandidates) {
  const ArtRegistry art = registry_of("[ThemedBldg]\nTheater=yes\n[PlainBldg]\n");
  // The section is looked up by the building's name while the file names come from the image.
  // Theater=yes skips the letter rules and adds the theater extension.
  EXPECT_EQ(rules::art_data::building_body_shp_candidates(&art, "ThemedBldg", "tree01", "urb", ImageTheater{3}),
            (Names{"TREE01.SHP", "TREE01.URB"}));
  // Unlike objects, a building body gets no candidate with the unchanged name: GABLDG itself is
  // not in the list.
  EXPECT_EQ(rules::art_data::building_body_shp_candidates(&art, "PlainBldg", "gabldg", "tem", kTemperate),
            (Names{"GTBLDG.SHP", "GGBLDG.SHP"}));
  // Both rules leave GGBLDG as it is, so the duplicate is dropped.
  EXPECT_EQ(rules::art_data::building_body_shp_candidates(nullptr, "PlainBldg", "ggbldg", "tem", kTemperate),
            (Names{"GGBLDG.SHP"}));
}

TEST(ImageNames, EffectCandidates) {
  const ArtRegistry art = registry_of("[Burn]\nTheater=yes\n[Spark]\n[Glow]\nNewTheater=yes\n");
  // Theater=yes puts the theater extension ahead of .SHP; in the cases that follow it comes last.
  EXPECT_EQ(rules::art_data::effect_shp_candidates(false, &art, "burn", "image", "sno", kSnow),
            (Names{"IMAGE.SNO", "IMAGE.SHP"}));
  // The G form is offered even though IMAGE has no built-in prefix and Spark has no NewTheater.
  EXPECT_EQ(rules::art_data::effect_shp_candidates(false, &art, "Spark", "image", "sno", kSnow),
            (Names{"IMAGE.SHP", "IGAGE.SHP", "IMAGE.SNO"}));
  EXPECT_EQ(rules::art_data::effect_shp_candidates(false, &art, "Glow", "GAGLOW", "sno", kSnow),
            (Names{"GAGLOW.SHP", "GGGLOW.SHP", "GAGLOW.SNO"}));
  EXPECT_EQ(rules::art_data::effect_shp_candidates(false, &art, "Glow", "GTGLOW", "tem", kTemperate),
            (Names{"GTGLOW.SHP", "GGGLOW.SHP", "GTGLOW.TEM"}));

  // An animation without an art section has no candidates, unless loads are
  // skipped; stored image loads take over.
  ArtRegistry bound = registry_of("[Spark]\n");
  // Adds the configuration without an art section, which is the state the next two checks need.
  // The key is upper case although the lookups use lower case.
  ASSERT_TRUE(bound.anim_configs.insert("LOST", rules::art_data::unread_anim_type_config("Lost")));
  EXPECT_EQ(rules::art_data::effect_shp_candidates(false, &bound, "lost", "lost", "tem", kTemperate), Names{});
  EXPECT_EQ(rules::art_data::effect_shp_candidates(true, &bound, "lost", "lost", "tem", kTemperate),
            (Names{"LOST.SHP", "LGST.SHP", "LOST.TEM"}));
  rules::object_image::ObjectImageState state;
  // The two loads are expanded in order and their names joined. They replace the image name passed
  // in, so "x" does not appear in the result.
  state.shp_loads = {{"catree", true, false, true}, {"natree", false, true, false}};
  bound.anim_image_loads.insert_or_assign("SPARK", state);
  EXPECT_EQ(rules::art_data::effect_shp_candidates(false, &bound, "spark", "x", "sno", kSnow),
            (Names{"CATREE.SNO", "CGTREE.SNO", "NATREE.SHP"}));
}

TEST(ImageNames, LoadNamesVoxelsAndSmudges) {
  struct Case {
    rules::object_image::ObjectImageLoad load;
    Names names;
  };
  // The first flag selects the theater extension and keeps the name's own letter, even with the
  // second flag set: gtbldg stays GTBLDG.SNO. Without it, the second flag applies the theater
  // letter, so gtbldg becomes GABLDG.SHP in snow. The third flag adds the G form after the main
  // name.
  for (const Case& c : {Case{{"gabldg", true, false, false}, {"GABLDG.SNO"}},
                        Case{{"gabldg", false, true, true}, {"GABLDG.SHP", "GGBLDG.SHP"}},
                        Case{{"gtbldg", false, true, false}, {"GABLDG.SHP"}},
                        Case{{"gtbldg", true, true, true}, {"GTBLDG.SNO", "GGBLDG.SNO"}}}) {
    EXPECT_EQ(c.load.shp_names("sno", kSnow), c.names) << c.load.image;
  }
  EXPECT_EQ(rules::art_data::voxel_asset_names("htnk"), (std::pair<std::string, std::string>{"HTNK.VXL", "HTNK.HVA"}));
  // Upper-casing follows the full Unicode mapping, where one sharp s becomes two letters, so the
  // result can have more characters than the input.
  EXPECT_EQ(rules::art_data::upper_name("stra\xC3\x9F"
                                        "e"),
            "STRASSE");
  // Both limits are exclusive and both must be passed: the first number has to exceed 60 and the
  // second 50, so 60 by 100 and 100 by 50 are not large.
  EXPECT_TRUE(rules::art_data::smudge_frame_is_large(61, 51));
  EXPECT_FALSE(rules::art_data::smudge_frame_is_large(60, 100));
  EXPECT_FALSE(rules::art_data::smudge_frame_is_large(100, 50));
}

}  // namespace

// The map theater, the image swap of object image states, the check of
// restored states and a building's voxel turret names.

#include <gtest/gtest.h>

#include <string>

#include "rules/ini_parser.h"
#include "rules/object_image.h"
#include "rules/voxel_frame_catalog.h"

namespace {

using rules::ini_parser::IniFile;
using rules::ini_parser::IniSection;
using rules::object_image::ObjectImageLoad;
using rules::object_image::ObjectImageState;

// Leaves all fields but the image at their defaults, so a case that changes one more field is
// judged on that field.
ObjectImageState named(std::string image) {
  ObjectImageState state;
  state.image = std::move(image);
  return state;
}

TEST(ImageTheater, MapTheaterNamesAndValues) {
  using rules::object_image::ImageTheater;
  using rules::object_image::read_map_theater;
  // The value is trimmed and put in capitals before use, so later comparisons need not care about
  // case.
  EXPECT_EQ(read_map_theater(IniFile::load_plain("[Map]\nTheater= snow \n")), "SNOW");
  EXPECT_EQ(read_map_theater(IniFile::load_plain("[Basic]\nName=x\n")), "TEMPERATE");
  // Names keep at most 127 bytes: of the 130 letters the last three are dropped.
  EXPECT_EQ(read_map_theater(IniFile::load_plain("[Map]\nTheater=" + std::string(130, 'u') + "\n")),
            std::string(127, 'U'));
  EXPECT_EQ(ImageTheater::from_map(IniFile::load_plain("[Map]\nTheater=newUrban\n")), ImageTheater{5});
  // An absent theater and an unknown one end differently. With no [Map] section the name falls
  // back to TEMPERATE, which is index 1, while the unknown name Jungle gives index 0.
  EXPECT_EQ(ImageTheater::from_map(IniFile::load_plain("")), ImageTheater{1});
  EXPECT_EQ(ImageTheater::from_map(IniFile::load_plain("[Map]\nTheater=Jungle\n")), ImageTheater{0});
  EXPECT_EQ(ImageTheater::from_name("lunar"), ImageTheater{6});
}

TEST(ObjectImageState, HeliosImageSwapTakesTheArtSectionsImage) {
  // The Image value of TANK has 30 letters to run past the limit of 24. The other two sections
  // cover an absent Image key and one that holds only blanks.
  const IniFile art =
      IniFile::load_plain("[TANK]\nImage=" + std::string(30, 'w') + "\n[BARE]\nVoxel=yes\n[BLANK]\nImage=  \n");
  ObjectImageState tank = named("TANK");
  ObjectImageState::apply_helios_art_image_swap(tank, art);
  EXPECT_EQ(tank.image_swap, std::string(24, 'w'));
  // The swap is kept beside the image and takes precedence in effective_image, while the image
  // itself still reads TANK.
  EXPECT_EQ(tank.effective_image(), std::string(24, 'w'));
  EXPECT_EQ(tank.image, "TANK");

  // No Image key, a blank one and no section at all must leave the swap unset. An empty string
  // there would be a name of its own and could hide the real image.
  for (const char* image : {"BARE", "BLANK", "MISSING"}) {
    ObjectImageState state = named(image);
    ObjectImageState::apply_helios_art_image_swap(state, art);
    EXPECT_EQ(state.image_swap, std::nullopt) << image;
  }
}

TEST(ObjectImageState, RestoredStatesAreChecked) {
  // One byte over the limit: the plain case with 24 letters passes and 25 fails.
  const std::string long_name(25, 'x');
  // The explicit length of 4 keeps the byte after the NUL. Without it the string would end at AB
  // and be an ordinary valid name.
  const std::string nul_name = std::string("AB\0C", 4);
  const ObjectImageLoad load{"TANK", false, false, true};
  struct Case {
    const char* what;
    ObjectImageState state;
    bool valid;
  };
  std::vector<Case> cases;
  cases.push_back({"plain", named(std::string(24, 'x')), true});
  cases.push_back({"long image", named(long_name), false});
  cases.push_back({"NUL in image", named(nul_name), false});
  ObjectImageState two = named("TANK");
  two.shp_loads = {load, load};
  cases.push_back({"two loads", two, true});
  // Copied from the valid state with two loads, so the third load is the one thing that can make
  // it fail.
  ObjectImageState three = two;
  three.shp_loads.push_back(load);
  cases.push_back({"three loads", three, false});
  // Names inside the load lists obey the same 24 byte limit as the image, although the list itself
  // is short enough.
  ObjectImageState bad_load = named("TANK");
  bad_load.shp_loads = {ObjectImageLoad{long_name, false, false, false}};
  cases.push_back({"long load image", bad_load, false});
  ObjectImageState bounds = named("TANK");
  bounds.anim_theater_bounds_loads = {load, load, load};
  cases.push_back({"three bounds loads", bounds, false});
  // The optional names are checked once they are set: a voxel load that is too long and a swap
  // with a NUL are both refused.
  ObjectImageState voxel = named("TANK");
  voxel.voxel_load = long_name;
  cases.push_back({"long voxel load", voxel, false});
  ObjectImageState swap = named("TANK");
  swap.image_swap = nul_name;
  cases.push_back({"NUL in swap", swap, false});

  for (const Case& c : cases) {
    const auto error = ObjectImageState::validate_saved_state(c.state);
    EXPECT_EQ(!error.has_value(), c.valid) << c.what;
    if (error) {
      // Each refusal gives this same message, even when the number of loads is at fault and not a
      // name.
      EXPECT_EQ(error->message(), "Invalid saved Rules state: invalid retained ObjectType image name");
    }
  }
}

TEST(BuildingVoxelNames, PairNamesSplitAtTurAfterTheFourthByte) {
  using rules::voxel_frame_catalog::building_voxel_pair_names;
  using Names = rules::voxel_frame_catalog::BuildingVoxelNames;
  // TUR starts at offset 6 here, so the name splits: the turret keeps the full name in capitals,
  // and the barrel is NAFLAK with BARL in place of TUR.
  EXPECT_EQ(building_voxel_pair_names("naflaktur", std::nullopt), (Names{"NAFLAKTUR", "NAFLAKBARL"}));
  // Once the name splits, the separate barrel name is ignored.
  EXPECT_EQ(building_voxel_pair_names("naflaktur", "other"), (Names{"NAFLAKTUR", "NAFLAKBARL"}));
  // TUR at offset 3 is too early to split, and so is offset 0 in TURX. The whole name then becomes
  // the barrel entry, with no turret entry.
  EXPECT_EQ(building_voxel_pair_names("GATTUR", std::nullopt), (Names{std::nullopt, "GATTUR"}));
  EXPECT_EQ(building_voxel_pair_names("TURX", std::nullopt), (Names{std::nullopt, "TURX"}));
  // Without a split, a given barrel name replaces the turret name in the barrel entry.
  EXPECT_EQ(building_voxel_pair_names("GUN", "gunbarl"), (Names{std::nullopt, "GUNBARL"}));
}

TEST(BuildingVoxelNames, ReadFromArtOnlyWithAVoxelFlag) {
  // Wraps the given keys in a section [B] and hands that section to the reader, so each check
  // below states just the keys it needs.
  const auto read = [](std::string_view body) {
    return rules::object_image::building_voxel_read_names(
        IniFile::load_plain("[B]\n" + std::string(body)).section_or_empty("B"));
  };
  using Names = rules::voxel_frame_catalog::BuildingVoxelNames;
  // With neither voxel flag set the result itself is absent, although both names are given.
  EXPECT_EQ(read("TurretAnim=naflaktur\nVoxelBarrelFile=x\n"), std::nullopt);
  EXPECT_EQ(read("TurretAnimIsVoxel=yes\nTurretAnim=naflaktur\n"), (Names{"NAFLAKTUR", "NAFLAKBARL"}));
  // The barrel file is read only with BarrelAnimIsVoxel; names keep 15 bytes.
  EXPECT_EQ(read("TurretAnimIsVoxel=yes\nTurretAnim=gun\nVoxelBarrelFile=brl\n"), (Names{std::nullopt, "GUN"}));
  EXPECT_EQ(read("BarrelAnimIsVoxel=yes\nTurretAnim=gun\nVoxelBarrelFile=brl\n"), (Names{std::nullopt, "BRL"}));
  EXPECT_EQ(read("BarrelAnimIsVoxel=yes\nTurretAnim=gun\nVoxelBarrelFile=" + std::string(20, 'b') + "\n"),
            (Names{std::nullopt, std::string(15, 'B')}));
  // A set flag with no TurretAnim still gives a result, holding an empty barrel name. That differs
  // from the absent result when no flag is set.
  EXPECT_EQ(read("TurretAnimIsVoxel=yes\n"), (Names{std::nullopt, ""}));
}

}  // namespace

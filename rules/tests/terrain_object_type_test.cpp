// Terrain object types built from their retained read state.

#include <gtest/gtest.h>

#include <string>

#include "rules/art_data.h"
#include "rules/foundation.h"
#include "rules/ini_parser.h"
#include "rules/terrain_object_type.h"

namespace {

using rules::ini_parser::IniFile;
using rules::ini_parser::IniSection;
using rules::object_image::ObjectImageState;
using rules::terrain_object_type::TerrainObjectType;
using rules::terrain_object_type::TerrainTypeReadState;

IniSection section(std::string_view body) {
  // Puts the body under a [TREE01] header, so callers pass bare key lines. An empty body gives a
  // section without keys, which is how the defaults are tested.
  return IniFile::load_plain("[TREE01]\n" + std::string(body)).section_or_empty("TREE01");
}

// Section keys, retained read state and image state are three separate inputs; the defaults let a
// test vary just one of them.
TerrainObjectType build(std::string_view body, const TerrainTypeReadState& state = TerrainTypeReadState::initial(),
                        const ObjectImageState& image = {}) {
  auto type = rules::terrain_object_type::from_retained("TREE01", section(body), state, image);
  EXPECT_TRUE(type.has_value());
  // EXPECT_TRUE doesn't stop the test, so a failed build returns a default type here rather than
  // dereferencing an empty result.
  return type ? *type : TerrainObjectType{};
}

TEST(TerrainObjectType, DefaultsWithoutKeys) {
  const TerrainObjectType type = build("");
  EXPECT_EQ(type.name, "TREE01");
  EXPECT_EQ(type.armor_name, "wood");
  EXPECT_EQ(type.armor_id().value, 6u);
  // The argument picks the climate: false reads the temperate bits and true the snow bits, as the
  // values 3 and 5 in the next test show. Both default to 7, the three lowest bits.
  EXPECT_EQ(type.raw_occupation_bits(false), 7);
  EXPECT_EQ(type.raw_occupation_bits(true), 7);
  EXPECT_EQ(type.animation_probability.bits(), 0u);
  EXPECT_TRUE(type.bombable);
  EXPECT_TRUE(type.insignificant);
  EXPECT_TRUE(type.radar_invisible);
  EXPECT_FALSE(type.spawns_tiberium);
  // An image state with neither a name nor a recorded load means the type has no image.
  EXPECT_FALSE(type.has_image);
  EXPECT_EQ(type.foundation_name, "1x1");
  // All 32 bits set, the unsigned form of -1.
  EXPECT_EQ(type.strength, 0xFFFFFFFFu);
  EXPECT_TRUE(type.is_logic);
  EXPECT_FALSE(type.occupy_list_bound);  // the initial state binds it as false
}

TEST(TerrainObjectType, ReadsItsKeys) {
  const TerrainObjectType type = build(
      "Armor=Concrete\nAnimationProbability=0.75\nSpawnsTiberium=yes\nIsAnimated=yes\nAnimationRate=4\n"
      "Immune=yes\nIsFlammable=yes\nBombable=no\nInsignificant=no\nRadarInvisible=no\nWaterBound=yes\n"
      "TemperateOccupationBits=3\nSnowOccupationBits=5\n");
  // The armour name is stored in lower case whatever the spelling in the INI.
  EXPECT_EQ(type.armor_name, "concrete");
  EXPECT_EQ(type.armor_id().value, 8u);
  EXPECT_EQ(type.animation_probability.bits(), 0x3F400000u);  // 0.75 as a single
  EXPECT_TRUE(type.spawns_tiberium);
  EXPECT_TRUE(type.is_animated);
  EXPECT_EQ(type.animation_rate, 4);
  EXPECT_TRUE(type.immune);
  EXPECT_TRUE(type.is_flammable);
  EXPECT_FALSE(type.bombable);
  EXPECT_FALSE(type.insignificant);
  EXPECT_FALSE(type.radar_invisible);
  EXPECT_TRUE(type.water_bound);
  EXPECT_EQ(type.raw_occupation_bits(false), 3);
  EXPECT_EQ(type.raw_occupation_bits(true), 5);
}

TEST(TerrainObjectType, TakesTheReadStateAndImage) {
  TerrainTypeReadState state = TerrainTypeReadState::initial();
  // Strength, foundation and the flags below come from the read state; the section passed to build
  // is empty, so no key can supply them.
  state.strength = 800;
  // An index into the stock foundation names, not a size.
  state.foundation = 4;
  state.is_veinhole = true;
  state.is_logic = false;
  state.legal_target = true;
  // Leaves the value unset, which is different from false: the result then depends on whether any
  // read pass exists.
  state.occupy_list_bound.reset();
  state.reads = {{std::string("TREE01"), std::string("10,20,30")}};
  ObjectImageState image;
  image.image = "TREEIMG";
  image.theater = true;
  const TerrainObjectType type = build("", state, image);
  EXPECT_EQ(type.image, "TREEIMG");
  EXPECT_EQ(type.strength, 800u);
  EXPECT_EQ(type.foundation_name, rules::foundation::kStockFoundationNames[4]);
  EXPECT_TRUE(type.is_veinhole);
  EXPECT_FALSE(type.is_logic);
  EXPECT_TRUE(type.legal_target);
  EXPECT_TRUE(type.occupy_list_bound);  // unset: bound when a pass was read
  EXPECT_EQ(type.reads, state.reads);
  EXPECT_TRUE(type.theater);
  EXPECT_TRUE(type.has_image);

  // With the value still unset and no passes left, the occupy list now counts as unbound.
  state.reads.clear();
  ObjectImageState loaded;
  // A recorded load is enough for has_image, even though no image name is set here.
  loaded.shp_loads = {{"TREE01", false, false, false}};
  const TerrainObjectType unread = build("", state, loaded);
  EXPECT_FALSE(unread.occupy_list_bound);
  EXPECT_TRUE(unread.has_image);
}

TEST(TerrainObjectType, OccupiedCellsByFoundation) {
  using Cells = std::vector<std::pair<std::int16_t, std::int16_t>>;
  TerrainObjectType type;
  type.name = "ROCK";
  type.occupy_list_bound = true;
  type.foundation_name = "3x3";
  ASSERT_TRUE(type.occupied_cell_offsets());
  // The result has two layers: the outer one carries an error for an unsupported foundation, the
  // inner one is empty when no list is bound.
  EXPECT_EQ(type.occupied_cell_offsets()->value().size(), 9u);
  type.foundation_name = "2x1";
  // Offsets are x first, then y, so a foundation two wide and one high gives (0,0) and (1,0).
  EXPECT_EQ(type.occupied_cell_offsets()->value(), (Cells{{0, 0}, {1, 0}}));
  type.foundation_name = "3x5";  // stands for 4x2
  EXPECT_EQ(type.occupied_cell_offsets()->value().size(), 8u);
  // The last cell (3,1) confirms four columns by two rows, where a real 3x5 would end elsewhere.
  EXPECT_EQ(type.occupied_cell_offsets()->value().back(), (std::pair<std::int16_t, std::int16_t>{3, 1}));
  type.foundation_name = "4x4";
  ASSERT_FALSE(type.occupied_cell_offsets());
  EXPECT_EQ(type.occupied_cell_offsets().error(),
            rules::RulesError::invalid_value("ROCK", "Foundation", "an initialized Terrain list (native selector0..7)",
                                             "4x4"));
  // The foundation is still the refused 4x4, yet the call now succeeds with an empty value: an
  // unbound list is decided before the foundation matters.
  type.occupy_list_bound = false;
  EXPECT_EQ(type.occupied_cell_offsets().value(), std::nullopt);
}

TEST(TerrainObjectType, DeclaredPictureByImageThenName) {
  auto art = rules::art_data::ArtRegistry::from_ini(
      IniFile::load_plain("[TREEART]\nPicture=tree.png\n[TREE01]\nPicture=own.png\n[BARE]\nRate=1\n"));
  ASSERT_TRUE(art) << art.error().message();
  TerrainObjectType type;
  type.name = "TREE01";
  // The blanks around the image name are trimmed, and the returned name is the trimmed one.
  type.image = " TREEART ";
  ASSERT_TRUE(type.declared_picture(*art).has_value());
  EXPECT_EQ(type.declared_picture(*art)->first, "TREEART");
  // No art section has this name, so the lookup falls back to the type's own name.
  type.image = "MISSING";
  EXPECT_EQ(type.declared_picture(*art)->first, "TREE01");
  // [BARE] exists but has no Picture key, so finding the section alone isn't enough and nothing is
  // returned.
  type.name = "BARE";
  type.image = "";
  EXPECT_EQ(type.declared_picture(*art), std::nullopt);
}

}  // namespace

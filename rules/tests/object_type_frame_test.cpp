// The object type reader's frame: identity, armour and building roles, the
// category branches and the clamps of assembly.

#include <gtest/gtest.h>

#include <string>

#include "object_type_sections.h"
#include "rules/object_type.h"

namespace {

using namespace object_type_test;
using rules::object_type::ObjectRoleKeys;

// An empty body leaves each field at its fallback, so this fixes what an absent key means. The id
// comes from the section name, and the image falls back to the same name. Most defaults are shared
// by the categories, and the comparisons against category mark the ones that are not.
TEST(ObjectTypeFrame, EmptySectionGivesDefaultsPerCategory) {
  for (ObjectCategory category : kCategories) {
    const ObjectType type = read("", category);
    SCOPED_TRACE(std::string(rules::object_type::name(category)));
    EXPECT_EQ(type.id, "Thing");
    EXPECT_EQ(type.image, "Thing");
    EXPECT_EQ(type.category, category);
    EXPECT_EQ(type.role.armor, "none");
    EXPECT_EQ(type.role.armor_id.value, 0u);
    EXPECT_EQ(type.role.organic, category == ObjectCategory::Infantry);
    EXPECT_EQ(type.role.strength, 0);
    EXPECT_FALSE(type.name);
    EXPECT_FALSE(type.ui_name);
    EXPECT_EQ(type.techno_category, -1);
    EXPECT_EQ(type.alpha_image, "");
    EXPECT_EQ(type.min_debris, 0);
    EXPECT_EQ(type.max_debris, 0);
    // Buildings turn three defaults round: they are not trainable, and they start immune to
    // psionics and to psionic weapons.
    EXPECT_EQ(type.ownership.trainable, category != ObjectCategory::Building);
    EXPECT_EQ(type.combat.immune_to_psionics, category == ObjectCategory::Building);
    EXPECT_EQ(type.combat.immune_to_psionic_weapons, category == ObjectCategory::Building);
  }
}

// Every key is tried in every category, so a key that leaks into a non-building type fails here.
// Key and field names differ for two rows, GDIBarracks filling ash_barracks and NODBarracks
// filling elm_barracks.
TEST(ObjectTypeFrame, BuildingRolesAreReadForBuildingsOnly) {
  struct Case {
    std::string_view key;
    bool ObjectRoleKeys::*field;
  };
  const Case cases[] = {{"Hospital", &ObjectRoleKeys::hospital},
                        {"Armory", &ObjectRoleKeys::armory},
                        {"GDIBarracks", &ObjectRoleKeys::ash_barracks},
                        {"NODBarracks", &ObjectRoleKeys::elm_barracks},
                        {"ZudoBarracks", &ObjectRoleKeys::zudo_barracks}};
  for (const Case& c : cases) {
    for (ObjectCategory category : kCategories) {
      const ObjectType type = read(std::string(c.key) + "=yes\n", category);
      // The key is set to yes in each pass, so a false outside buildings means it was ignored, not
      // that it was absent.
      EXPECT_EQ(type.role.*c.field, category == ObjectCategory::Building) << c.key;
    }
  }
}

TEST(ObjectTypeFrame, IdentityAndArmourKeys) {
  const ObjectType type = read(
      "Armor=Steel\nStrength=450\nOrganic=yes\nName=Rover Mk 2\nUIName=Name:Rover\nCategory=AFV\n"
      "AlphaImage=Glow\n");
  EXPECT_EQ(type.role.armor, "Steel");
  EXPECT_EQ(type.role.armor_id.value, 7u);
  EXPECT_EQ(type.role.strength, 450);
  EXPECT_TRUE(type.role.organic);
  EXPECT_EQ(type.name, "Rover Mk 2");
  EXPECT_EQ(type.ui_name, "Name:Rover");
  EXPECT_EQ(type.techno_category, 4);
  EXPECT_EQ(type.alpha_image, "Glow");
}

// The lookup ignores case and outer spaces, while the stored text keeps its capitals: " heavy "
// becomes "heavy" with id 5. An unknown name keeps its text but gets id 0, the same id as "none".
TEST(ObjectTypeFrame, ArmourNamesFindTheirIds) {
  struct Case {
    std::string_view value;
    std::string_view armor;
    std::uint32_t id;
  };
  const Case cases[] = {
      {"concrete", "concrete", 8},   {"SPECIAL_2", "SPECIAL_2", 10}, {" heavy ", "heavy", 5},
      {"cardboard", "cardboard", 0}, {"flak2", "flak2", 0},
  };
  for (const Case& c : cases) {
    const ObjectType type = read("Armor=" + std::string(c.value) + "\n");
    EXPECT_EQ(type.role.armor, c.armor);
    EXPECT_EQ(type.role.armor_id.value, c.id) << c.value;
  }
}

TEST(ObjectTypeFrame, MalformedValuesBehaveByTheirKind) {
  // A word gives 0 for an integer; a bool that decides nothing keeps the
  // category's default.
  EXPECT_EQ(read("Strength=strong\n").role.strength, 0);
  // The same undecided text gives opposite results here and on the next line, because infantry
  // default to organic and vehicles do not.
  EXPECT_TRUE(read("Organic=maybe\n", ObjectCategory::Infantry).role.organic);
  EXPECT_FALSE(read("Organic=maybe\n", ObjectCategory::Vehicle).role.organic);
  // A blank value counts as no name at all, not as an empty string.
  EXPECT_FALSE(read("Name=    \n").name);
  EXPECT_FALSE(read("UIName=\n").ui_name);
  EXPECT_EQ(read("Category=Tank\n").techno_category, -1);
  // Zero is a real category, so the mark for an unknown or absent one has to be -1.
  EXPECT_EQ(read("Category=Soldier\n").techno_category, 0);
}

// Each key has its own limit: 60 letters come back as 48, 31 and 24.
TEST(ObjectTypeFrame, NamesAreCutToTheirBuffers) {
  const std::string long_name(60, 'n');
  const ObjectType type = read("Name=" + long_name + "\nUIName=" + long_name + "\nAlphaImage=" + long_name + "\n");
  EXPECT_EQ(type.name, std::string(48, 'n'));
  EXPECT_EQ(type.ui_name, std::string(31, 'n'));
  EXPECT_EQ(type.alpha_image, std::string(24, 'n'));
}

// Both counts end within 0 to 256, and the maximum never ends below the minimum. With 5 and 3 the
// maximum is raised to 5; with 300 and 400 both stop at 256.
TEST(ObjectTypeFrame, DebrisCountsAreClampedAtAssembly) {
  struct Case {
    std::int32_t min_in, max_in, min_out, max_out;
  };
  const Case cases[] = {
      {-5, 300, 0, 256}, {5, 3, 5, 5}, {300, 400, 256, 256}, {0, -7, 0, 0}, {10, 20, 10, 20},
  };
  for (const Case& c : cases) {
    const ObjectType type =
        read("MinDebris=" + std::to_string(c.min_in) + "\nMaxDebris=" + std::to_string(c.max_in) + "\n");
    EXPECT_EQ(type.min_debris, c.min_out) << c.min_in << "," << c.max_in;
    EXPECT_EQ(type.max_debris, c.max_out) << c.min_in << "," << c.max_in;
  }
}

// The second pass sets only Strength, so 250 replaces 100 while the wood armour of the first pass
// survives with id 6. Merging works key by key and does not replace the whole section.
TEST(ObjectTypeFrame, LaterRulesLayersWin) {
  rules::ini_parser::IniFile projection;
  for (std::string_view pass : {"[Thing]\nStrength=100\nArmor=wood\n", "[Thing]\nStrength=250\n"}) {
    projection.merge_rules_projection(rules::ini_parser::IniFile::load_plain(pass));
  }
  rules::onyx_switch::OnyxWay way(rules::onyx_switch::kStockWay);
  const ObjectType type =
      ObjectType::from_ini_section("Thing", projection.section_or_empty("Thing"), ObjectCategory::Vehicle);
  EXPECT_EQ(type.role.strength, 250);
  EXPECT_EQ(type.role.armor_id.value, 6u);
}

}  // namespace

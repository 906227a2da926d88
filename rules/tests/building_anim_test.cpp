// Building animations from art: the slot table, the damaged and garrisoned
// fallbacks, the power-up slots' crosswise offsets, loop rates, power flags
// and the turret animation.

#include <gtest/gtest.h>

#include <string>

#include "rules/art_data/building_anim.h"
#include "rules/ini_parser.h"

namespace {

using rules::art_data::BuildingAnimConfig;
using rules::art_data::BuildingAnimPowerFlags;
using rules::art_data::BuildingAnimPowerTable;
using rules::art_data::BuildingAnimRole;
using rules::art_data::BuildingTurretAnimKeys;
using rules::art_data::read_building_anims;
using rules::ini_parser::IniFile;

// The whole file goes in beside the section because the images named there have sections of their
// own, such as [PUP], that hold loop and rate values.
std::vector<BuildingAnimConfig> anims_of(const IniFile& art) {
  return read_building_anims(art.section_or_empty("Bldg"), art);
}

TEST(BuildingAnim, PowerUpSlotsComeFirstThenTheNamedSlots) {
  const IniFile art = IniFile::load_plain("[Bldg]\nActiveAnim=DOOR_A\n");
  const auto anims = anims_of(art);
  // Three power-up entries come first even though the art names none, so the single named
  // animation lands at index 3 and the total is 4.
  ASSERT_EQ(anims.size(), 4u);
  for (std::uint8_t slot = 0; slot < 3; ++slot) {
    EXPECT_EQ(anims[slot].slot, slot);
    EXPECT_EQ(anims[slot].image, "");
    EXPECT_TRUE(anims[slot].primary);
    EXPECT_EQ(anims[slot].role, BuildingAnimRole::Other);
  }
  const BuildingAnimConfig& door = anims[3];
  EXPECT_EQ(door.slot, 3);
  EXPECT_TRUE(door.primary);
  EXPECT_EQ(door.role, BuildingAnimRole::Active);
  EXPECT_EQ(door.image, "DOOR_A");
  // ActiveAnim is the only key, so both variants exist and borrow its image. A named slot gets
  // them whenever its normal image is set.
  ASSERT_TRUE(door.damaged && door.garrisoned);
  EXPECT_EQ(door.damaged->image, "DOOR_A");
  EXPECT_EQ(door.garrisoned->image, "DOOR_A");
  // There is no [DOOR_A] section, so 67 is the default rate.
  EXPECT_EQ(door.rate, 67);

  // An empty section still gives the three power-up entries, which is why code may index named
  // slots from 3 on.
  EXPECT_EQ(anims_of(IniFile::load_plain("[Bldg]\n")).size(), 3u);
}

TEST(BuildingAnim, SlotsRolesAndVariantFallbacks) {
  const IniFile art = IniFile::load_plain(
      "[Bldg]\nActiveAnimDamaged=X\nSpecialAnimThree=SPC\nSpecialAnimThreeX=4\nSpecialAnimThreeZAdjust=-2\n"
      "SpecialAnimFourX=12\nSuperAnimTwo=SUP\nProductionAnim=PROD\nIdleAnim=IDLE\nSuperLowPower=SLP\n"
      "IdleAnimGarrisoned=IDLEG\nLowPower=AVeryLongAnimName\n");
  const auto anims = anims_of(art);
  struct Expect {
    std::uint8_t slot;
    std::string_view image;
    BuildingAnimRole role;
    bool primary;
  };
  // Entries follow slot order, not key order: LowPower is the last key in the text, yet slot 19
  // comes before slot 20. SpecialAnimFourX=12 makes no entry, since an offset without an image
  // name does not open a slot. Image names are cut to 15 characters, as "AVeryLongAnimName" shows.
  const std::vector<Expect> expected = {
      {3, "", BuildingAnimRole::Active, true},     {8, "PROD", BuildingAnimRole::Production, true},
      {12, "SPC", BuildingAnimRole::Other, false}, {15, "SUP", BuildingAnimRole::Super, false},
      {18, "IDLE", BuildingAnimRole::Idle, true},  {19, "AVeryLongAnimNa", BuildingAnimRole::Other, true},
      {20, "SLP", BuildingAnimRole::Other, true},
  };
  ASSERT_EQ(anims.size(), 3 + expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const BuildingAnimConfig& a = anims[3 + i];
    EXPECT_EQ(a.slot, expected[i].slot) << i;
    EXPECT_EQ(a.image, expected[i].image) << i;
    EXPECT_EQ(a.role, expected[i].role) << i;
    EXPECT_EQ(a.primary, expected[i].primary) << i;
  }
  // Only the damaged name: no garrisoned variant.
  ASSERT_TRUE(anims[3].damaged);
  EXPECT_EQ(anims[3].damaged->image, "X");
  EXPECT_FALSE(anims[3].garrisoned);
  // Index 5 is the third named entry, slot 12, whose offset and z adjustment come from the
  // SpecialAnimThree keys.
  EXPECT_EQ(anims[5].x, 4);
  EXPECT_EQ(anims[5].z_adjust, -2);
  // Each variant falls back on its own: IdleAnimGarrisoned supplies one image, while the missing
  // damaged name takes the normal IDLE.
  EXPECT_EQ(anims[7].garrisoned->image, "IDLEG");
  EXPECT_EQ(anims[7].damaged->image, "IDLE");
}

TEST(BuildingAnim, PowerUpOffsetsAreCrosswise) {
  const IniFile art = IniFile::load_plain(
      "[Bldg]\nPowerUp2Anim=PUP\nPowerUp2DamagedAnim=PUPD\nPowerUp2LocXX=1\nPowerUp2LocYY=2\nPowerUp2LocZZ=3\n"
      "PowerUp2YSort=4\n[PUP]\nLoopStart=2\nLoopEnd=70000\nRate=450\nPingPong=yes\n");
  const auto anims = anims_of(art);
  // Keys count power-ups from one and slots count from zero, so PowerUp2 is index 1.
  const BuildingAnimConfig& pup = anims[1];
  EXPECT_EQ(pup.image, "PUP");
  EXPECT_EQ(pup.x, 1);
  EXPECT_EQ(pup.y, 2);
  // The two depth keys swap places: LocZZ=3 ends up in y_sort, and YSort=4 in z_adjust on the next
  // line.
  EXPECT_EQ(pup.y_sort, 3);
  EXPECT_EQ(pup.z_adjust, 4);
  EXPECT_EQ(pup.loop_start, 2);
  EXPECT_EQ(pup.loop_end, 70000 - 65536);  // low 16 bits
  EXPECT_EQ(pup.rate, 133);
  EXPECT_TRUE(pup.ping_pong);
  ASSERT_TRUE(pup.damaged);
  EXPECT_EQ(pup.damaged->image, "PUPD");
  // Power-up slots do not borrow the normal image for a garrisoned variant, unlike the named
  // slots.
  EXPECT_FALSE(pup.garrisoned);
}

TEST(BuildingAnim, VariantRateInMilliseconds) {
  struct Case {
    std::string_view rate;
    std::uint16_t milliseconds;
  };
  // The results fit 900 / rate in whole steps of 1000/15 ms, cut to an integer. Rate=450 gives 2
  // steps and 133, and Rate=1000 gives 0 steps and so 0. A missing or negative rate takes the
  // default 67, one more than the 66 of Rate=900, and zero gives 0.
  for (const Case& c : {Case{"Rate=900", 66}, Case{"Rate=450", 133}, Case{"Rate=1", 60000}, Case{"", 67},
                        Case{"Rate=-1", 67}, Case{"Rate=0", 0}, Case{"Rate=1000", 0}}) {
    const IniFile art = IniFile::load_plain("[A]\n" + std::string(c.rate));
    EXPECT_EQ(rules::art_data::parse_building_anim_variant("A", art).rate, c.milliseconds) << c.rate;
  }
}

TEST(BuildingAnim, PowerFlagsSkipTheProductionSlots) {
  const IniFile art = IniFile::load_plain(
      "[Bldg]\nActiveAnimTwoPowered=no\nProductionAnimPowered=no\nPreProductionAnimPoweredLight=yes\n"
      "SuperLowPowerPoweredSpecial=yes\nIdleAnimPoweredEffect=yes\nPowerUp1AnimPowered=no\n");
  BuildingAnimPowerTable flags{};
  rules::art_data::read_building_anim_power(art.section_or_empty("Bldg"), flags);
  // Comparing whole tables shows that the production, pre-production and power-up keys in the art
  // left no trace; just slots 4, 18 and 20 differ from the defaults.
  BuildingAnimPowerTable expected{};
  expected[4].powered = false;
  expected[18].powered_effect = true;
  expected[20].powered_special = true;
  EXPECT_EQ(flags, expected);
}

TEST(BuildingAnim, TurretAnimationOnlyForSpriteTurrets) {
  BuildingTurretAnimKeys keys;
  EXPECT_FALSE(rules::art_data::shp_turret_anim_config(keys));
  keys.turret_anim = "TUR";
  // An empty damaged name removes that variant, while the garrisoned one, for which nothing is set
  // here, borrows TUR.
  keys.turret_anim_damaged = "";
  keys.x = 5;
  keys.y_sort = 7;
  const auto turret = rules::art_data::shp_turret_anim_config(keys);
  ASSERT_TRUE(turret);
  EXPECT_EQ(turret->slot, 9);
  EXPECT_TRUE(turret->primary);
  EXPECT_FALSE(turret->damaged);
  ASSERT_TRUE(turret->garrisoned);
  EXPECT_EQ(turret->garrisoned->image, "TUR");
  EXPECT_EQ(turret->x, 5);
  EXPECT_EQ(turret->y_sort, 7);
  // The other keys still hold a usable name, so the voxel flag alone withholds the animation.
  keys.turret_anim_is_voxel = true;
  EXPECT_FALSE(rules::art_data::shp_turret_anim_config(keys));
}

TEST(BuildingAnim, HashSeesEveryField) {
  const IniFile art = IniFile::load_plain("[Bldg]\nActiveAnim=DOOR\nActiveAnimX=1\n");
  const auto anims = anims_of(art);
  const auto hash_of = [](const std::vector<BuildingAnimConfig>& list) {
    util::state_hasher::StateHasher hasher;
    rules::art_data::hash_slice(hasher, list);
    return hasher.finish();
  };
  auto moved = anims;
  moved[3].x = 2;
  auto no_garrison = anims;
  // Dropping the variant altogether must change the hash too, so its absence has to be hashed and
  // not skipped silently.
  no_garrison[3].garrisoned.reset();
  auto role = anims;
  role[3].role = BuildingAnimRole::Idle;
  EXPECT_NE(hash_of(anims), hash_of(moved));
  EXPECT_NE(hash_of(anims), hash_of(no_garrison));
  EXPECT_NE(hash_of(anims), hash_of(role));
  // A second read builds new objects with equal content, so the hash may depend on values but not
  // on addresses.
  EXPECT_EQ(hash_of(anims), hash_of(anims_of(art)));
}

}  // namespace

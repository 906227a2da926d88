// Weapon fire coordinates: the unnumbered and numbered keys, elite and
// alternate defaults, the Onyx extra slots and the extra turrets.

#include <gtest/gtest.h>

#include <string>

#include "rules/ini_parser.h"
#include "rules/onyx_switch.h"
#include "rules/weapon_offsets.h"
#include "saved_bytes.h"
#include "util/save_codec/save_codec.h"

namespace {

using rules::ini_parser::IniFile;
using rules::onyx_switch::OnyxWay;
using rules::weapon_offsets::Coordinate;
using rules::weapon_offsets::WeaponOffsets;

// Feeds short [Art] bodies through WeaponOffsets and checks which coordinates a pass sets, derives
// or keeps. A body becomes a section here, goes into read_pass or read_unit_multi_turret, and the
// fields are compared afterwards. Several tests run more than one pass on the same object, so the
// order of the calls matters: later expectations rest on what earlier passes left behind.
rules::ini_parser::IniSection section(std::string_view body) {
  return IniFile::load_plain("[Art]\n" + std::string(body)).section_or_empty("Art");
}

TEST(WeaponOffsets, EliteAndAlternatesFollowThisPassesNormalValues) {
  WeaponOffsets o;
  o.read_pass(section("PrimaryFireFLH=150,0,100\nPBarrelLength=30\nSecondaryFireFLH=1,2\nAlternateFLH1=5,5,5\n"), 0, 2);
  EXPECT_EQ(o.base[0].flh, (Coordinate{150, 0, 100}));
  EXPECT_EQ(o.elite[0].flh, (Coordinate{150, 0, 100}));
  EXPECT_EQ(o.elite[0].barrel_length, 30);
  EXPECT_EQ(o.base[1].flh, Coordinate{});  // two numbers leave it
  EXPECT_EQ(o.alternate[1], (Coordinate{5, 5, 5}));
  EXPECT_EQ(o.alternate[2], (Coordinate{150, 0, 100}));

  // The elite and alternate coordinates are derived again from this pass's primary value, so the
  // earlier 5,5,5 gives way to 160,0,100. The barrel length of 30 stays because no key replaces
  // it.
  o.read_pass(section("PrimaryFireFLH=160,0,100\nElitePBarrelLength=9\n"), 0, 2);
  EXPECT_EQ(o.elite[0].flh, (Coordinate{160, 0, 100}));
  EXPECT_EQ(o.base[0].barrel_length, 30);
  EXPECT_EQ(o.elite[0].barrel_length, 9);
  EXPECT_EQ(o.alternate[1], (Coordinate{160, 0, 100}));

  auto read = util::save_codec::deserialize<WeaponOffsets>(saved_test::bytes_of(o));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->value, o);
}

TEST(WeaponOffsets, NumberedSlotsAndTheOnyxExtras) {
  const auto art = section(
      "Weapon1FLH=1,1,1\nEliteWeapon2FLH=2,2,2\nWeapon18FLH=18,0,0\nWeapon19FLH=19,0,0\n"
      "Weapon20BarrelLength=7\nPrimaryFireFLH=9,9,9\n");
  for (bool onyx : {false, true}) {
    // read_pass takes no mode argument, so the way has to be in place before the call.
    const OnyxWay way(OnyxWay::mode_of(onyx));
    WeaponOffsets o;
    o.read_pass(art, 1, 20);
    EXPECT_EQ(o.base[0].flh, (Coordinate{1, 1, 1})) << onyx;
    EXPECT_EQ(o.elite[0].flh, (Coordinate{1, 1, 1})) << onyx;
    EXPECT_EQ(o.elite[1].flh, (Coordinate{2, 2, 2})) << onyx;
    EXPECT_EQ(o.base[17].flh, (Coordinate{18, 0, 0})) << onyx;
    // Slots 1 to 18 fill base[0] to base[17]; the Onyx way puts slot 19 at extra index 0 and slot
    // 20 at index 1. The elite extra gets its 7 from the plain Weapon20BarrelLength key.
    EXPECT_EQ(o.extra_base.size(), onyx ? 2u : 0u);
    if (onyx) {
      EXPECT_EQ(o.extra_base[0].flh, (Coordinate{19, 0, 0}));
      EXPECT_EQ(o.extra_elite[1].barrel_length, 7);
    }
  }
  // The extra lists never shrink.
  const OnyxWay way(OnyxWay::mode_of(true));
  WeaponOffsets o;
  o.read_pass(art, 1, 20);
  // Nineteen slots need one extra entry, yet the two made for twenty stay.
  o.read_pass(section(""), 1, 19);
  EXPECT_EQ(o.extra_base.size(), 2u);
}

TEST(WeaponOffsets, HeliosAlternateAndFlags) {
  WeaponOffsets o;
  o.read_pass(section("AlternateFLH5=1,2,3\nAlternateFLH.OnTurret=yes\n"), 0, 0);
  EXPECT_EQ(o.alternate5, (Coordinate{1, 2, 3}));
  EXPECT_EQ(o.alternate_flh_on_turret, true);
  EXPECT_EQ(o.alternate_flh_apply_vehicle, std::nullopt);
  // The word none clears a stored coordinate, whereas an absent key, here the OnTurret one, leaves
  // the stored value alone.
  o.read_pass(section("AlternateFLH5=none\n"), 0, 0);
  EXPECT_EQ(o.alternate5, std::nullopt);
  EXPECT_EQ(o.alternate_flh_on_turret, true);
}

TEST(WeaponOffsets, ExtraTurretsAreRebuiltEachPass) {
  WeaponOffsets o;
  // Only index 0 is kept: index 1 is all zeros, the spelling 01 does not stand in for 1, and 5
  // lies outside the count of 2. Key names match without regard to case.
  o.read_unit_multi_turret(
      section("ExtraTurretCount=2\nExtraTurretOffset1=0,0,0\nExtraTurretOffset01=4,4,4\n"
              "extraturretoffset0=1,2,3\nExtraTurretOffset5=5,5,5\nBurstPerTurret=3\n"));
  EXPECT_EQ(o.extra_turret_count, 2);
  ASSERT_EQ(o.extra_turret_offsets.size(), 1u);
  EXPECT_EQ(o.extra_turret_offsets[0], (std::pair<std::uint64_t, Coordinate>{0, {1, 2, 3}}));
  EXPECT_EQ(o.burst_per_turret, 3);

  // The count of 2 carries over from the pass before, so index 1 is in range. The list comes out
  // in index order although the keys are written the other way round.
  o.read_unit_multi_turret(section("ExtraTurretOffset1=7,7,7\nExtraTurretOffset0=6,6,6\n"));
  ASSERT_EQ(o.extra_turret_offsets.size(), 2u);
  EXPECT_EQ(o.extra_turret_offsets[0].first, 0u);
  EXPECT_EQ(o.extra_turret_offsets[1].second, (Coordinate{7, 7, 7}));

  // A negative count becomes 0 and the offsets go with it; the burst has no key here and keeps its
  // 3.
  o.read_unit_multi_turret(section("ExtraTurretCount=-4\n"));
  EXPECT_EQ(o.extra_turret_count, 0);
  EXPECT_TRUE(o.extra_turret_offsets.empty());
  EXPECT_EQ(o.burst_per_turret, 3);
}

}  // namespace

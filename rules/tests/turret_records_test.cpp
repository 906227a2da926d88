// Gattling stages, recoil and gunner turrets: per-pass reads, lookups and
// saved forms.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rules/gattling_type.h"
#include "rules/gunner_turrets.h"
#include "rules/ini_parser.h"
#include "rules/onyx_switch.h"
#include "rules/recoil.h"
#include "saved_bytes.h"
#include "util/save_codec/save_codec.h"

namespace {

using rules::gattling_type::GattlingStages;
using rules::gunner_turrets::GunnerTurrets;
using rules::ini_parser::IniFile;
using rules::ini_parser::IniSection;
using rules::object_type::ObjectCategory;
using rules::onyx_switch::OnyxWay;
using rules::recoil::RecoilConfig;
using rules::recoil::RecoilControl;
namespace sc = util::save_codec;

// Wraps bare key lines in a section so a test can write just the keys. The result is a copy,
// because the parsed file is a temporary that ends with the statement.
IniSection section(std::string_view body) {
  return IniFile::load_plain("[S]\n" + std::string(body)).section_or_empty("S");
}

template <class T>
T round_trip(const T& value) {
  // Saves the value and reads it back. A failed read is reported and gives a default-built T, so
  // the caller's compare can still run without touching an absent value.
  auto read = sc::deserialize<T>(saved_test::bytes_of(value));
  EXPECT_TRUE(read) << read.error().message();
  if (!read) return T{};
  // Bytes left over would mean that the writer and the reader disagree about the length of the
  // record.
  EXPECT_TRUE(read->rest.empty());
  return std::move(read->value);
}

TEST(GattlingStages, StagesAreWrittenByPositionIntoTheSharedBlock) {
  GattlingStages stages;
  // Stage n goes to slot n of the block and EliteStage n to slot n + 6. Stage7 and EliteStage1
  // thus share slot 7, where 500 replaces 40, and EliteStage8 reaches slot 14, which rate_down
  // reads, so 77 replaces 3.
  stages.apply_pass(section("WeaponStages=8\nRateUp=2\nRateDown=3\nStage1=10\nEliteStage1=40\nStage7=500\n"
                            "EliteStage8=77\nStage13=99\n"),
                    true);
  EXPECT_EQ(stages.weapon_stages(), 8);
  EXPECT_EQ(stages.threshold(1, false), 10);
  // Stage7 is read after EliteStage1 and lands in the same slot.
  EXPECT_EQ(stages.threshold(1, true), 500);
  // EliteStage8 lands on RateDown; Stage13 is past WeaponStages and unread.
  EXPECT_EQ(stages.rate_up(), 2);
  EXPECT_EQ(stages.rate_down(), 77);

  GattlingStages many;
  // Stage14 falls on slot 14 and shows up as rate_down. EliteStage9 would need slot 15, one past
  // the block, and its 6 is not stored; the loop below checks that it did not land in slots 1 to
  // 13.
  many.apply_pass(section("WeaponStages=20\nStage14=5\nEliteStage9=6\n"), true);
  EXPECT_EQ(many.rate_down(), 5);
  for (int slot = 1; slot < 14; ++slot) EXPECT_EQ(many.block[static_cast<std::size_t>(slot)], 0) << slot;
}

TEST(GattlingStages, StagesNeedTheFlagAndMoreThanOneStage) {
  // The first case has enough stages but no flag, the second has the flag but a single stage.
  // Either one is enough to leave Stage1 unread.
  for (const auto& [body, gattling] : std::vector<std::pair<std::string, bool>>{
           {"WeaponStages=3\nStage1=10\n", false}, {"WeaponStages=1\nStage1=10\n", true}}) {
    GattlingStages stages;
    stages.apply_pass(section(body), gattling);
    EXPECT_EQ(stages.threshold(1, false), 0) << body;
  }
  // A later pass keeps what it does not give.
  GattlingStages stages;
  stages.apply_pass(section("WeaponStages=2\nStage2=7\nRateUp=4\n"), true);
  // WeaponStages is not given here, so the 2 of the first pass must still hold for Stage1 to be
  // read. RateUp is given, though not as a number, so it replaces the 4 with 0 and does not count
  // as missing.
  stages.apply_pass(section("RateUp=bad\nStage1=1\n"), true);
  EXPECT_EQ(stages.threshold(2, false), 7);
  EXPECT_EQ(stages.threshold(1, false), 1);
  EXPECT_EQ(stages.rate_up(), 0);  // the retail integer read of a word
}

TEST(GattlingStages, ThresholdOutsideTheBlockIsZero) {
  GattlingStages stages;
  // Each slot holds its own index plus 100, so a result names the slot it came from: elite stage 2
  // reads slot 2 + 6 = 8 and gives 108.
  for (std::size_t i = 0; i < stages.block.size(); ++i) stages.block[i] = static_cast<std::int32_t>(i) + 100;
  EXPECT_EQ(stages.threshold(2, true), 108);
  // The bounds are checked on the slot, not the stage: 9 + 6 = 15 is one past the end and -7 + 6 =
  // -1 is one before the start. Slot 14, read below as a normal stage, is the last valid one.
  EXPECT_EQ(stages.threshold(9, true), 0);
  EXPECT_EQ(stages.threshold(-7, true), 0);
  EXPECT_EQ(stages.threshold(-1, false), 0);
  EXPECT_EQ(stages.threshold(14, false), 114);
  EXPECT_EQ(round_trip(stages), stages);
}

TEST(RecoilConfig, BarrelStartsFromTheTurretOfThePass) {
  RecoilConfig config;
  config.apply_pass(section("TurretRecoil=yes\nTurretTravel=3\nTurretCompressFrames=0\nTurretHoldFrames=2\n"));
  EXPECT_TRUE(config.is_enabled());
  // The order is travel, compress, recover, hold. The compress count of 0 comes out as 1, the
  // recover count is not given and is 1, and the barrel has no keys, so it equals the turret.
  const RecoilControl turret{3, 1, 1, 2};
  EXPECT_EQ(config.turret, turret);
  EXPECT_EQ(config.barrel, turret);

  config.apply_pass(section("BarrelTravel=9\nBarrelRecoverFrames=-4\nTurretRecoverFrames=6\n"));
  EXPECT_EQ(config.turret.parameters(), (std::array<std::int32_t, 4>{3, 1, 6, 2}));
  // The barrel takes its own travel of 9, and its recover count of -4 comes out as 1. Compress and
  // hold have no barrel key and match the turret's 1 and 2.
  EXPECT_EQ(config.barrel.parameters(), (std::array<std::int32_t, 4>{9, 1, 1, 2}));
  EXPECT_TRUE(config.controls()[0].travel == 3 && config.controls()[1].travel == 9);
  EXPECT_EQ(round_trip(config), config);
}

TEST(GunnerTurrets, RetailKeysOnlyForTheVehicleFv) {
  // Held to the end of the test, so that each pass below is read with the Onyx keys off.
  const OnyxWay way(OnyxWay::mode_of(false));
  const IniSection keys = section(
      "IsChargeTurret=yes\nRepairTurretIndex=4\nRepairTurretWeapon=2\n"
      "FlakTurretWeapon=30\n");
  GunnerTurrets turrets;
  // The type name is matched without regard to case.
  turrets.apply_pass("fv", keys, ObjectCategory::Vehicle, 3);
  EXPECT_EQ(turrets.turret_for_weapon(2), 4);
  // Each pair without a weapon key rewrites the charge flag; the last index is 0.
  EXPECT_FALSE(turrets.is_charge_turret());

  GunnerTurrets guardian;
  // The same rewrite with a last index of 1 leaves the charge flag on.
  guardian.apply_pass("FV", section("GuardianTurretIndex=1\n"), ObjectCategory::Vehicle, 1);
  EXPECT_TRUE(guardian.is_charge_turret());

  // The whole name and the vehicle category must both match. A longer name or an infantry type
  // leaves the turret table at its starting 0.
  for (const auto& [name, category] : std::vector<std::pair<std::string, ObjectCategory>>{
           {"FVX", ObjectCategory::Vehicle}, {"FV", ObjectCategory::Infantry}}) {
    GunnerTurrets other;
    other.apply_pass(name, keys, category, 3);
    EXPECT_TRUE(other.is_charge_turret()) << name;
    EXPECT_EQ(other.turret_for_weapon(2), 0) << name;
  }
}

TEST(GunnerTurrets, OnyxKeysForVehiclesWithGunner) {
  const OnyxWay way(OnyxWay::mode_of(true));
  GunnerTurrets turrets;
  // Preparing for 21 weapons makes room for three extra turrets, each at -1 until a key sets it,
  // and three names. The pass below then brings the names to 21.
  turrets.prepare_numbered_read(21);
  EXPECT_EQ(turrets.extra_turrets, (std::vector<std::int32_t>{-1, -1, -1}));
  EXPECT_EQ(turrets.ui_names.size(), 3u);
  // record runs the function and hands back its result with the switch reads made meanwhile. The 0
  // is returned just to give it a result, and the reads are checked further down.
  auto [unused, reads] = rules::onyx_switch::record([&] {
    turrets.apply_pass("Tank",
                       section("Gunner=yes\nFlakTurretWeapon=20\nNormalTurretWeapon=1\nNormalTurretIndex=-2\n"
                               "WeaponTurretIndex2=6\nWeaponUIName3=  " +
                               std::string(40, 'n') + "  \nWeaponUIName1=\n"),
                       ObjectCategory::Vehicle, 21);
    return 0;
  });
  EXPECT_EQ(turrets.turret_for_weapon(20), 3);  // the flak default index
  // Numbered keys count from 1 while lookups count from 0, so WeaponTurretIndex2 sets weapon 1 and
  // WeaponUIName3 sets name 2.
  EXPECT_EQ(turrets.turret_for_weapon(1), 6);   // a negative index is not stored
  EXPECT_EQ(turrets.turret_for_weapon(21), -1);
  EXPECT_EQ(turrets.turret_for_weapon(-1), -1);
  EXPECT_EQ(turrets.ui_names.size(), 21u);
  // The outer spaces are dropped and the 40 letters are cut to 31.
  EXPECT_EQ(turrets.weapon_ui_name(2), std::string(31, 'n'));
  // An empty value gives no name, and so does an index past the 21 names, as the next line checks.
  EXPECT_EQ(turrets.weapon_ui_name(0), std::nullopt);
  EXPECT_EQ(turrets.weapon_ui_name(30), std::nullopt);
  EXPECT_FALSE(reads.empty());
  EXPECT_EQ(round_trip(turrets), turrets);

  GunnerTurrets plain;
  // With the Onyx way on, the name FV is not enough: without Gunner=yes the keys are passed over
  // and weapon 1 stays at 0.
  plain.apply_pass("FV", section("NormalTurretWeapon=1\nNormalTurretIndex=5\n"), ObjectCategory::Vehicle, 2);
  EXPECT_EQ(plain.turret_for_weapon(1), 0);
}

TEST(GunnerTurrets, SavedFormRefusesATruncatedRecord) {
  GunnerTurrets turrets;
  // One name present and one absent put both forms of the optional into the record. Losing even
  // its last byte must make the read fail, not give a shorter list.
  turrets.ui_names = {std::string("x"), std::nullopt};
  std::vector<std::uint8_t> bytes = saved_test::bytes_of(turrets);
  bytes.pop_back();
  EXPECT_FALSE(sc::deserialize<GunnerTurrets>(bytes));
}

}  // namespace

// The accessors of object types over the ownership, cost, combat and
// building keys and the weapon names.

#include <gtest/gtest.h>

#include <string>

#include "object_type_sections.h"
#include "rules/object_type.h"

namespace {

using namespace object_type_test;
using namespace rules::object_type;

TEST(ObjectTypeAccessors, PowerDrainAndPlanning) {
  EXPECT_EQ(read("Power=200\n").power_drain(), 0);
  EXPECT_EQ(read("Power=-150\n").power_drain(), 150);
  EXPECT_EQ(read("Power=-2147483648\n").power_drain(), -2147483647 - 1);

  const ObjectType any = read("");
  EXPECT_TRUE(any.planned_for_side(0));
  EXPECT_TRUE(any.planned_for_side(3));
  const ObjectType second = read("AIBasePlanningSide=2\n");
  EXPECT_TRUE(second.planned_for_side(2));
  EXPECT_FALSE(second.planned_for_side(1));
}

TEST(ObjectTypeAccessors, FactorSlotByCategoryAndBuildCategory) {
  struct Case {
    ObjectCategory category;
    std::string_view body;
    std::uint32_t slot;
  };
  const Case cases[] = {
      {ObjectCategory::Infantry, "", 0},
      {ObjectCategory::Vehicle, "BuildCat=Combat\n", 1},
      {ObjectCategory::Aircraft, "", 2},
      {ObjectCategory::Building, "BuildCat=Power\n", 3},
      {ObjectCategory::Building, "BuildCat=combat\n", 4},
  };
  for (const Case& c : cases) EXPECT_EQ(read(c.body, c.category).factor_slot(), c.slot) << c.body;
}

TEST(ObjectTypeAccessors, CanAttackMove) {
  struct Case {
    ObjectCategory category;
    std::string_view body;
    std::optional<std::string> primary;
    bool expected;
  };
  const Case cases[] = {
      {ObjectCategory::Vehicle, "", "Cannon", true},
      {ObjectCategory::Infantry, "", "Rifle", true},
      {ObjectCategory::Vehicle, "", "None", false},
      {ObjectCategory::Vehicle, "", "<NONE>", false},
      {ObjectCategory::Vehicle, "", std::nullopt, false},
      {ObjectCategory::Vehicle, "PreventAttackMove=yes\n", "Cannon", false},
      {ObjectCategory::Aircraft, "", "Cannon", false},
      {ObjectCategory::Building, "", "Cannon", false},
  };
  for (const Case& c : cases) {
    ObjectType type = read(c.body, c.category);
    type.weapon_names[0] = c.primary;
    EXPECT_EQ(type.can_attack_move(), c.expected) << c.primary.value_or("(absent)");
  }
  ObjectType no_weapons = read("");
  no_weapons.weapon_names.clear();
  EXPECT_FALSE(no_weapons.can_attack_move());
}

TEST(ObjectTypeAccessors, TogglePowerAndAirstrikeWeapons) {
  struct PowerCase {
    std::string_view body;
    bool expected;
  };
  for (const PowerCase& c :
       {PowerCase{"TogglePower=no\nPower=-50\n", false}, PowerCase{"Power=-50\n", true},
        PowerCase{"Power=-2147483648\n", false}, PowerCase{"Power=-2147483648\nPowered=yes\n", true},
        PowerCase{"Power=100\n", false}, PowerCase{"Power=100\nPowered=yes\n", true}}) {
    EXPECT_EQ(read(c.body, ObjectCategory::Building).can_toggle_power(), c.expected) << c.body;
  }

  struct AirstrikeCase {
    std::string_view body;
    bool flag;
    bool expected;
  };
  const AirstrikeCase cases[] = {
      {"CanC4=no\n", false, true},
      {"CanC4=no\n", true, false},
      {"CanC4=yes\n", true, true},
      {"CanC4=yes\nResourceDestination=yes\n", true, true},
      {"CanC4=yes\nResourceDestination=yes\nResourceGatherer=yes\n", true, false},
      {"CanC4=no\nAllowAirstrike=yes\n", true, true},
      {"CanC4=yes\nAllowAirstrike=no\n", false, false},
  };
  for (const AirstrikeCase& c : cases) {
    EXPECT_EQ(read(c.body, ObjectCategory::Building).allows_airstrike_weapon(c.flag), c.expected)
        << c.body << " flag " << c.flag;
  }
}

TEST(ObjectTypeAccessors, BunkersAndUndeployers) {
  EXPECT_TRUE(
      read("IsBaseDefense=yes\nCanBeOccupied=yes\nCanOccupyFire=yes\n", ObjectCategory::Building).is_battle_bunker());
  EXPECT_FALSE(read("IsBaseDefense=yes\nCanBeOccupied=yes\n", ObjectCategory::Building).is_battle_bunker());
  EXPECT_FALSE(read("CanBeOccupied=yes\nCanOccupyFire=yes\n", ObjectCategory::Building).is_battle_bunker());
  EXPECT_TRUE(read("CanOccupyFire=yes\n", ObjectCategory::Building).occupants_fire());
  EXPECT_FALSE(read("", ObjectCategory::Building).occupants_fire());

  ObjectType type = read("", ObjectCategory::Building);
  EXPECT_FALSE(type.is_1x1_with_undeploy());
  EXPECT_FALSE(type.band_selectable());
  type.undeploys_into = "Walker";
  EXPECT_TRUE(type.is_1x1_with_undeploy());
  EXPECT_TRUE(type.band_selectable());
  type.bound.building_type_ext.mass_selectable = false;
  EXPECT_FALSE(type.band_selectable());
  type.projected.foundation = rules::foundation::foundation_def("2x2");
  EXPECT_FALSE(type.is_1x1_with_undeploy());
  type.bound.building_type_ext.mass_selectable = true;
  EXPECT_TRUE(type.band_selectable());
}

TEST(ObjectTypeAccessors, SecondaryTurnRateFallsBackToRot) {
  ObjectType type = read("ROT=7\n");
  EXPECT_EQ(type.secondary_turn_rate(), 7);
  type.turret_rot_override = 3;
  EXPECT_EQ(type.secondary_turn_rate(), 3);
}

TEST(ObjectTypeAccessors, WeaponNamesBySlot) {
  ObjectType type = read("");
  EXPECT_EQ(type.weapon_record_count(), kWeaponSlots);
  type.weapon_names[1] = "Gun";
  type.elite_weapon_names[1] = "BigGun";
  EXPECT_EQ(type.weapon_at(1), "Gun");
  EXPECT_EQ(type.elite_weapon_at(1), "BigGun");
  EXPECT_FALSE(type.primary());
  EXPECT_FALSE(type.weapon_at(2));
  EXPECT_FALSE(type.weapon_at(kWeaponSlots));
  EXPECT_FALSE(type.elite_weapon_at(99));
}

TEST(ObjectTypeAccessors, PlainValues) {
  const ObjectType building = read(
      "Armory=yes\nZudoBarracks=yes\nNominal=yes\nSaboteur=yes\nArmor=plate\n"
      "Passengers.BySize=no\nNoSpawnAlt=yes\n",
      ObjectCategory::Building);
  EXPECT_TRUE(building.armory());
  EXPECT_FALSE(building.ash_barracks());
  EXPECT_FALSE(building.elm_barracks());
  EXPECT_TRUE(building.zudo_barracks());
  EXPECT_TRUE(building.nominal());
  EXPECT_TRUE(building.saboteur());
  EXPECT_EQ(building.armor_id().value, 2u);
  EXPECT_FALSE(building.onyx_passengers_by_size());
  EXPECT_TRUE(building.no_spawn_alt());
  EXPECT_EQ(building.no_spawn_alt_model(), "ThingWO");
  EXPECT_FALSE(building.keep_alive());
  EXPECT_FALSE(building.no_manual_fire());
  EXPECT_EQ(building.owner_mask(), 0u);
  EXPECT_EQ(building.required_houses_mask(), 0xFFFFFFFFu);
  EXPECT_EQ(building.forbidden_houses_mask(), 0u);
}

}  // namespace

// The accessors of object types over the ownership, cost, combat and
// building keys and the weapon names.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "object_type_sections.h"
#include "rules/object_type.h"

namespace {

using namespace object_type_test;
using namespace rules::object_type;

TEST(ObjectTypeAccessors, PowerDrainAndPlanning) {
  // A type that produces power drains none, so a positive Power gives 0 and not a negative drain.
  EXPECT_EQ(read("Power=200\n").power_drain(), 0);
  EXPECT_EQ(read("Power=-150\n").power_drain(), 150);
  // The lowest 32-bit value has no positive counterpart, so the drain stays negative. The expected
  // value is written as a subtraction because 2147483648 does not fit in an int.
  EXPECT_EQ(read("Power=-2147483648\n").power_drain(), -2147483647 - 1);

  // With no AIBasePlanningSide the type is planned for the sides tried here. Once a side is given,
  // only the matching one passes.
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
  // The category picks the slot, and BuildCat matters just for buildings: Combat moves a building
  // from 3 to 4, in either case of letters, while a vehicle with the same key stays at 1.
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
  // Needs a vehicle or infantry type with a real primary weapon and without PreventAttackMove. The
  // words None and <NONE> count as no weapon even though they are stored as names.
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
    // Slot 0 is the primary weapon. It is set after reading, so the case does not depend on how
    // weapon keys are read.
    type.weapon_names[0] = c.primary;
    EXPECT_EQ(type.can_attack_move(), c.expected) << c.primary.value_or("(absent)");
  }
  ObjectType no_weapons = read("");
  // With an empty list there is no slot 0, so the accessor must check the size before it looks at
  // the primary.
  no_weapons.weapon_names.clear();
  EXPECT_FALSE(no_weapons.can_attack_move());
}

TEST(ObjectTypeAccessors, TogglePowerAndAirstrikeWeapons) {
  struct PowerCase {
    std::string_view body;
    bool expected;
  };
  // TogglePower=no rules it out. Otherwise the building must drain power or have Powered=yes. The
  // lowest Power value gives a negative drain, which does not count as draining, so that case
  // passes only with Powered=yes.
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
  // A given AllowAirstrike decides whatever the flag is. Without it the flag has to agree with
  // CanC4: no with false passes, no with true does not. A building that is both
  // ResourceDestination and ResourceGatherer is refused with the flag set despite CanC4=yes, while
  // ResourceDestination alone changes nothing.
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
  // All three keys are needed. The two checks that follow leave out CanOccupyFire and then
  // IsBaseDefense, and each fails.
  EXPECT_TRUE(
      read("IsBaseDefense=yes\nCanBeOccupied=yes\nCanOccupyFire=yes\n", ObjectCategory::Building).is_battle_bunker());
  EXPECT_FALSE(read("IsBaseDefense=yes\nCanBeOccupied=yes\n", ObjectCategory::Building).is_battle_bunker());
  EXPECT_FALSE(read("CanBeOccupied=yes\nCanOccupyFire=yes\n", ObjectCategory::Building).is_battle_bunker());
  EXPECT_TRUE(read("CanOccupyFire=yes\n", ObjectCategory::Building).occupants_fire());
  EXPECT_FALSE(read("", ObjectCategory::Building).occupants_fire());

  // One object is changed step by step from here on, so each check relies on the changes before it
  // and the order matters.
  ObjectType type = read("", ObjectCategory::Building);
  EXPECT_FALSE(type.is_1x1_with_undeploy());
  EXPECT_FALSE(type.band_selectable());
  // Having something to undeploy into is what turns both answers on. The default foundation
  // already counts as 1x1, and mass selection is allowed by default.
  type.undeploys_into = "Walker";
  EXPECT_TRUE(type.is_1x1_with_undeploy());
  EXPECT_TRUE(type.band_selectable());
  type.bound.building_type_ext.mass_selectable = false;
  EXPECT_FALSE(type.band_selectable());
  // A larger foundation ends the 1x1 answer but has no effect on band selection, which comes back
  // below as soon as mass selection is allowed again.
  type.projected.foundation = rules::foundation::foundation_def("2x2");
  EXPECT_FALSE(type.is_1x1_with_undeploy());
  type.bound.building_type_ext.mass_selectable = true;
  EXPECT_TRUE(type.band_selectable());
}

TEST(ObjectTypeAccessors, RallyLineByFactoryRepairOrCloning) {
  struct Case {
    std::string_view body;
    bool expected;
  };
  // Of the factory kinds only infantry and units give a rally line, while buildings and aircraft
  // do not. UnitRepair or Cloning is enough without a Factory key.
  const Case cases[] = {
      {"", false},
      {"Factory=InfantryType\n", true},
      {"Factory=UnitType\n", true},
      {"Factory=BuildingType\n", false},
      {"Factory=AircraftType\n", false},
      {"UnitRepair=yes\n", true},
      {"Cloning=yes\n", true},
  };
  for (const Case& c : cases) EXPECT_EQ(read(c.body, ObjectCategory::Building).has_rally_line(), c.expected) << c.body;
}

TEST(ObjectTypeAccessors, WallBuildSpeedNeedsAWallBuildingThatIsNotCloneable) {
  struct Case {
    std::string_view body;
    ObjectCategory category;
    bool cloneable;
    bool expected;
  };
  const Case cases[] = {
      {"Wall=yes\n", ObjectCategory::Building, false, true},
      {"Wall=yes\n", ObjectCategory::Building, true, false},
      {"", ObjectCategory::Building, false, false},
      {"Wall=yes\n", ObjectCategory::Vehicle, false, false},
  };
  for (const Case& c : cases) {
    ObjectType type = read(c.body, c.category);
    // Set directly on the bound data after reading. A wall building passes with false and fails
    // with true, and Wall=yes on a vehicle fails in any case.
    type.bound.production.cloneable = c.cloneable;
    EXPECT_EQ(type.wall_build_speed_applies(), c.expected) << c.body << c.cloneable;
  }
}

// Radius, gap radius, then the range in cells; the given Onyx radius wins
// even at 0, and only a positive range counts.
TEST(ObjectTypeAccessors, OnyxRadialRadiusPrecedence) {
  struct Case {
    std::string_view body;
    // Absent and 0 are different: a given 0 is the answer and ends the search, while an absent
    // radius moves on to the gap radius.
    std::optional<std::int32_t> radius;
    bool has_range;
    // Counted at 256 to a cell and rounded down: 768 gives 3, 511 gives 1 and 255 gives 0. Zero
    // and negative ranges give 0.
    std::int32_t range;
    std::int32_t expected;
  };
  // The gap radius is used only with GapGenerator=yes, so GapRadiusInCells=10 alone falls through
  // to the range. It is taken as a signed byte, which turns 200 into 200 - 256 = -56.
  const Case cases[] = {
      {"GapGenerator=yes\nGapRadiusInCells=10\n", 5, true, 2560, 5},
      {"GapGenerator=yes\nGapRadiusInCells=10\n", 0, true, 2560, 0},
      {"GapGenerator=yes\nGapRadiusInCells=10\n", std::nullopt, true, 2560, 10},
      {"GapGenerator=yes\nGapRadiusInCells=200\n", std::nullopt, false, 0, -56},
      {"GapRadiusInCells=10\n", std::nullopt, true, 768, 3},
      {"", std::nullopt, true, 255, 0},
      {"", std::nullopt, true, 256, 1},
      {"", std::nullopt, true, 511, 1},
      {"", std::nullopt, true, 0, 0},
      {"", std::nullopt, true, -256, 0},
      {"", std::nullopt, false, 2560, 0},
  };
  for (const Case& c : cases) {
    ObjectType type = read(c.body, ObjectCategory::Vehicle);
    type.bound.techno_combat.presentation.radial_indicator_radius = c.radius;
    EXPECT_EQ(type.onyx_techno_radial_radius(c.has_range, c.range), c.expected)
        << c.body << " radius " << c.radius.value_or(-1) << " range " << c.range;
  }
}

TEST(ObjectTypeAccessors, BuildingSensorRangeByMode) {
  struct Case {
    std::string_view body;
    std::optional<std::int32_t> radius;
    // Chooses between the two gap radii: 9 from SuperGapRadiusInCells when true, 6 from
    // GapRadiusInCells when false.
    bool supercharged;
    bool has_range;
    std::int32_t range;
    bool onyx;
    // Skips the sensor array step in the stock way, so the answer comes from a later step. It has
    // no effect in the Onyx way, where the sensor case gives 255 with it and without it.
    bool suppress;
    std::int32_t expected;
  };
  constexpr std::string_view kGap = "GapGenerator=yes\nGapRadiusInCells=6\nSuperGapRadiusInCells=9\n";
  // Both numbers exceed a signed byte to show how differently they are treated: the sight of 300
  // is capped at 255, while the cloak radius of 200 wraps to -56.
  constexpr std::string_view kSensor = "SensorArray=yes\nSensorsSight=300\nCloakRadiusInCells=200\n";
  // The case table holds views, so the joined texts must be named variables that outlive it. A
  // temporary string in the table would leave its view dangling.
  const std::string psychic_gap = "PsychicDetectionRadius=4\n" + std::string(kGap);
  const std::string negative_psychic_gap = "PsychicDetectionRadius=-3\n" + std::string(kGap);
  const std::string gap_sensor = std::string(kGap) + std::string(kSensor);
  // In both ways a psychic radius counts only if positive, so -3 passes on to the gap radius. The
  // first stock case has the radius 7 set and still gives 4. A cloak radius of 300 wraps to 300 -
  // 256 = 44. CloakGenerator without a radius gives the default of 20, and this step still applies
  // when the sensor array is suppressed, as the case with 12 shows.
  const Case cases[] = {
      // The Onyx way: radius, psychic detection, gap radii, sensors sight.
      {psychic_gap, 7, false, false, 0, true, false, 7},
      {psychic_gap, std::nullopt, false, false, 0, true, false, 4},
      {negative_psychic_gap, std::nullopt, false, false, 0, true, false, 6},
      {kGap, std::nullopt, true, false, 0, true, false, 9},
      {gap_sensor, std::nullopt, false, false, 0, true, false, 6},
      {kSensor, std::nullopt, false, true, 2560, true, false, 255},
      {kSensor, std::nullopt, false, true, 2560, true, true, 255},
      // The stock way: no radius; a sensor array gives the signed cloak
      // radius unless suppressed.
      {psychic_gap, 7, false, false, 0, false, false, 4},
      {"", 7, false, true, 2560, false, false, 10},
      {negative_psychic_gap, std::nullopt, true, false, 0, false, false, 9},
      {kSensor, std::nullopt, false, true, 2560, false, false, -56},
      {kSensor, std::nullopt, false, true, 2560, false, true, 10},
      {"SensorArray=yes\nCloakRadiusInCells=300\n", std::nullopt, false, false, 0, false, false, 44},
      // The final step in either way: the cloak generator's radius, then
      // the range in cells.
      {"CloakGenerator=yes\nCloakRadiusInCells=200\n", std::nullopt, false, true, 2560, true, false, -56},
      {"CloakGenerator=yes\n", std::nullopt, false, true, 2560, false, false, 20},
      {"SensorArray=yes\nCloakGenerator=yes\nCloakRadiusInCells=12\n", std::nullopt, false, false, 0, false, true, 12},
      {"", std::nullopt, false, true, 511, false, false, 1},
      {"", std::nullopt, false, true, 255, true, false, 0},
      {"", std::nullopt, false, true, -512, false, false, 0},
      {"", std::nullopt, false, false, 2560, true, false, 0},
  };
  for (const Case& c : cases) {
    ObjectType type = read(c.body, ObjectCategory::Building);
    // Set for both ways alike, so that the stock cases prove it is ignored there and not merely
    // absent.
    type.bound.techno_combat.presentation.radial_indicator_radius = c.radius;
    EXPECT_EQ(type.building_sensor_range(c.supercharged, c.has_range, c.range, c.onyx, c.suppress), c.expected)
        << c.body << " radius " << c.radius.value_or(-1) << " super " << c.supercharged << " range " << c.range
        << " onyx " << c.onyx << " suppress " << c.suppress;
  }
}

TEST(ObjectTypeAccessors, SecondaryTurnRateFallsBackToRot) {
  ObjectType type = read("ROT=7\n");
  EXPECT_EQ(type.secondary_turn_rate(), 7);
  // The override is separate from ROT and wins once it is set. Until then the secondary rate
  // follows ROT.
  type.turret_rot_override = 3;
  EXPECT_EQ(type.secondary_turn_rate(), 3);
}

TEST(ObjectTypeAccessors, WeaponNamesBySlot) {
  ObjectType type = read("");
  // The slots exist even for a type without weapons, so this count tells nothing about how many
  // are named.
  EXPECT_EQ(type.weapon_record_count(), kWeaponSlots);
  type.weapon_names[1] = "Gun";
  type.elite_weapon_names[1] = "BigGun";
  EXPECT_EQ(type.weapon_at(1), "Gun");
  EXPECT_EQ(type.elite_weapon_at(1), "BigGun");
  // Slots 0 and 2 exist but hold no name, and they answer in the same way as a slot that is out of
  // range.
  EXPECT_FALSE(type.primary());
  EXPECT_FALSE(type.weapon_at(2));
  // The slot count is itself the first index past the end. The accessor must return nothing here
  // and not read beyond the list, and the same holds for the elite names.
  EXPECT_FALSE(type.weapon_at(kWeaponSlots));
  EXPECT_FALSE(type.elite_weapon_at(99));
}

TEST(ObjectTypeAccessors, PlainValues) {
  const ObjectType building = read(
      "Armory=yes\nZudoBarracks=yes\nNominal=yes\nSaboteur=yes\nArmor=plate\n"
      "Passengers.BySize=no\nNoSpawnAlt=yes\n",
      ObjectCategory::Building);
  EXPECT_TRUE(building.armory());
  // Only ZudoBarracks is given, so the other two barracks flags must stay false. Each has its own
  // key.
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
  // With no house keys the required mask has all bits set, while the owner and forbidden masks are
  // 0. Code that tests these masks must not take 0 as the unset value for all three.
  EXPECT_EQ(building.required_houses_mask(), 0xFFFFFFFFu);
  EXPECT_EQ(building.forbidden_houses_mask(), 0u);
}

}  // namespace

// The building service and structure keys of techno types: defaults, key
// values, minutes as frames, the exit coordinate, category branches, the
// gap radii of both ways, the byte clamps and the factory accessors.

#include <gtest/gtest.h>

#include "object_type_groups_support.h"
#include "rules/object_type/building_services.h"
#include "rules/onyx_switch.h"

namespace {

using namespace rules::object_type;
using group_test::section_of;
using Probe = group_test::Probe<ObjectBuildingServiceKeys>;
using OnyxWay = rules::onyx_switch::OnyxWay;
using Coord3 = ObjectBuildingServiceKeys::Coord3;

// Defaults to the building category because many of these keys are read only for buildings. It
// sets no mode itself, so a test whose result depends on the mode must declare an OnyxWay before
// calling it.
ObjectBuildingServiceKeys read(const group_test::Entries& entries, ObjectCategory category = ObjectCategory::Building) {
  return ObjectBuildingServiceKeys::read("Type", section_of(entries), category);
}

TEST(ObjectBuildingServiceKeys, DefaultsOfAnEmptySection) {
  OnyxWay stock(rules::onyx_switch::kStockWay);
  const ObjectBuildingServiceKeys b = read({});
  // Optional keys must be absent, not merely empty, when the section does not name them.
  EXPECT_FALSE(b.super_weapon || b.super_weapon2 || b.exit_coord || b.capture_eva_event);
  EXPECT_EQ(b.charged_anim_time.bits(), 0x4479C000u);  // 999.0
  EXPECT_EQ(b.deploy_time, 0);
  EXPECT_EQ(b.factory, 0);
  EXPECT_FALSE(b.has_factory());
  EXPECT_FALSE(b.factory_type());
  EXPECT_TRUE(b.repairable && b.show_occupant_pips);
  EXPECT_EQ(b.damage_smoke_offset, (Coord3{0, 0, 0}));
  EXPECT_EQ(b.refinery_smoke_frames, 25);
  EXPECT_EQ(b.gap_radius_in_cells, 0);
  EXPECT_EQ(b.sensors_sight, 0);
}

TEST(ObjectBuildingServiceKeys, KeyValues) {
  // The probe reduces each field to one integer, so flags, counts, float bit patterns and
  // comparisons fit in a single table. A flag or a comparison shows up as 0 or 1.
  struct Case {
    std::string key;
    std::string value;
    Probe field;
    std::int64_t expected;
  };
  // Names are trimmed and cut to 31 characters, and a blank one counts as absent. Minutes become
  // frames at 900 each, truncated toward zero: 0.5 gives 450, while -0.01 as a single lies just
  // short of -0.01, so the product is just short of -9 and becomes -8. Gap radii wrap to a signed
  // byte, 130 - 256 = -126, whereas the sight ranges are clamped to 0 through 255.
  const Case cases[] = {
      {"SuperWeapon2", "  Strike  ", [](auto& b) { return b.super_weapon2 == "Strike"; }, 1},
      {"SuperWeapon", std::string(40, 'W'), [](auto& b) { return b.super_weapon->size(); }, 31},
      {"SuperWeapon", "   ", [](auto& b) { return b.super_weapon.has_value(); }, 0},
      {"ChargedAnimTime", "0.3", [](auto& b) { return b.charged_anim_time.bits(); }, 0x3E99999A},
      {"DeployTime", "0.5", [](auto& b) { return b.deploy_time; }, 450},
      {"DeployTime", "0.0011", [](auto& b) { return b.deploy_time; }, 0},           // 0.99 frames, truncated
      {"GateCloseDelay", "-0.01", [](auto& b) { return b.gate_close_delay; }, -8},  // the single -0.01 times 900
      {"Storage", "$20", [](auto& b) { return b.storage; }, 32},
      {"Factory", "UnitType", [](auto& b) { return b.factory; }, 40},
      {"Factory", "Barracks", [](auto& b) { return b.factory; }, 0},
      {"ExitCoord", "1,2,3",
       [](auto& b) {
         // ExitCoord needs exactly three parts. The rows after this one show that two or four
         // parts leave it absent instead of filling in or cutting off.
         return b.exit_coord == Coord3{1, 2, 3};
       },
       1},
      {"ExitCoord", "1,2", [](auto& b) { return b.exit_coord.has_value(); }, 0},
      {"ExitCoord", "1,2,3,4", [](auto& b) { return b.exit_coord.has_value(); }, 0},
      {"CaptureEvaEvent", "EVA_Taken", [](auto& b) { return b.capture_eva_event == "EVA_Taken"; }, 1},
      {"Repairable", "no", [](auto& b) { return b.repairable; }, 0},
      {"DamageSmokeOffset", "5,x,-7",
       [](auto& b) {
         // Smoke offsets are more lenient than ExitCoord: a part that is not a number becomes 0
         // and the others keep their places.
         return b.damage_smoke_offset == Coord3{5, 0, -7};
       },
       1},
      {"RefinerySmokeOffsetFour", "9",
       [](auto& b) {
         // Parts that are left out also become 0, so a lone 9 sets only the first coordinate.
         return b.refinery_smoke_offset_four == Coord3{9, 0, 0};
       },
       1},
      {"GapRadiusInCells", "130", [](auto& b) { return b.gap_radius_in_cells; }, -126},
      {"SuperGapRadiusInCells", "200", [](auto& b) { return b.super_gap_radius_in_cells; }, -56},
      {"SensorsSight", "300", [](auto& b) { return b.sensors_sight; }, 255},
      {"SensorsSight", "-4", [](auto& b) { return b.sensors_sight; }, 0},
      {"DetectDisguiseRange", "17", [](auto& b) { return b.detect_disguise_range; }, 17},
  };
  // The stock mode must be in force for the whole loop, since it decides that $20 is read as
  // hexadecimal 32 and that gap radii wrap to a byte.
  OnyxWay stock(rules::onyx_switch::kStockWay);
  for (const Case& c : cases) {
    EXPECT_EQ(c.field(read({{c.key, c.value}})), c.expected) << c.key << "=" << c.value;
  }
}

// The Onyx way skips the byte wrap, so 130 stays 130 where the stock way gives -126.
TEST(ObjectBuildingServiceKeys, GapRadiiTheOnyxWayKeepTheWholeInteger) {
  OnyxWay onyx(rules::onyx_switch::kOnyxWay);
  const ObjectBuildingServiceKeys b = read({{"GapRadiusInCells", "130"}, {"SuperGapRadiusInCells", "$200"}});
  EXPECT_EQ(b.gap_radius_in_cells, 130);
  EXPECT_EQ(b.super_gap_radius_in_cells, 200);  // "$" is decimal in the Onyx dialect
  const auto section = section_of({{"GapRadiusInCells", "3"}, {"Radar", "yes"}});
  // Recording notes which reader handled each key. The Onyx mode is on, yet only some keys go
  // through the Onyx reader: the gap radius does and Radar still takes the plain one.
  const auto reads =
      rules::onyx_switch::record([&] { ObjectBuildingServiceKeys::read("Type", section, ObjectCategory::Building); });
  EXPECT_TRUE(reads.contains(rules::onyx_switch::ReadKind::Onyx, "Type", "GapRadiusInCells"));
  EXPECT_TRUE(reads.contains(rules::onyx_switch::ReadKind::Plain, "Type", "Radar"));
}

// One section is read under four categories, so any difference in the result comes from the
// category alone.
TEST(ObjectBuildingServiceKeys, BuildingOnlyAndVehicleOnlyKeys) {
  const group_test::Entries entries = {{"HoverPad", "yes"},
                                       {"IsTemple", "yes"},
                                       {"IsPlug", "yes"},
                                       {"AntiAirValue", "4"},
                                       {"AntiArmorValue", "5"},
                                       {"AntiInfantryValue", "6"},
                                       {"Factory", "InfantryType"},
                                       {"WeaponsFactory", "yes"},
                                       {"Spyable", "yes"},
                                       {"LeaveRubble", "yes"},
                                       {"CrateBeneath", "yes"},
                                       {"CrateBeneathIsMoney", "yes"},
                                       {"ConcentricRadialIndicator", "yes"},
                                       {"CarriesCrate", "yes"},
                                       {"Cloning", "yes"}};
  for (ObjectCategory category :
       {ObjectCategory::Infantry, ObjectCategory::Vehicle, ObjectCategory::Aircraft, ObjectCategory::Building}) {
    // Names the category in a failure message, as the checks below do not print it.
    SCOPED_TRACE(name(category));
    const bool building = category == ObjectCategory::Building;
    const ObjectBuildingServiceKeys b = read(entries, category);
    // This check and the next belong together. The first fails if a building misses even one flag,
    // and the second fails if another category picks up even one.
    EXPECT_EQ(b.hover_pad && b.is_temple && b.is_plug && b.weapons_factory && b.spyable && b.leave_rubble &&
                  b.crate_beneath && b.crate_beneath_is_money && b.concentric_radial_indicator,
              building);
    EXPECT_EQ(b.hover_pad || b.is_temple || b.is_plug || b.weapons_factory || b.spyable || b.leave_rubble ||
                  b.crate_beneath || b.crate_beneath_is_money || b.concentric_radial_indicator,
              building);
    // The numeric keys follow the same rule: outside buildings they stay 0 although the section
    // sets them. The 16 is the code InfantryType is stored as.
    EXPECT_EQ((std::array{b.anti_air_value, b.anti_armor_value, b.anti_infantry_value, b.factory}),
              building ? (std::array{4, 5, 6, 16}) : (std::array{0, 0, 0, 0}));
    // CarriesCrate goes the other way and is read for vehicles only, while Cloning on the next
    // line is read in all four categories.
    EXPECT_EQ(b.carries_crate, category == ObjectCategory::Vehicle);
    EXPECT_TRUE(b.cloning);
  }
}

TEST(ObjectBuildingServiceKeys, FactoryAccessors) {
  struct Case {
    std::int32_t factory;
    std::optional<FactoryType> type;
  };
  // A code of 1 counts as having a factory but maps to no known type, so a true has_factory does
  // not guarantee that factory_type holds a value.
  const Case cases[] = {{3, FactoryType::AircraftType},
                        {7, FactoryType::BuildingType},
                        {16, FactoryType::InfantryType},
                        {40, FactoryType::UnitType},
                        {1, std::nullopt},
                        {0, std::nullopt}};
  for (const Case& c : cases) {
    ObjectBuildingServiceKeys b;
    // The field is set directly because reading text would not produce a code like 1: an unknown
    // name such as Barracks is read as 0.
    b.factory = c.factory;
    EXPECT_EQ(b.factory_type(), c.type) << c.factory;
    EXPECT_EQ(b.has_factory(), c.factory != 0);
    EXPECT_EQ(b.factory_rtti(), c.factory);
  }
}

}  // namespace

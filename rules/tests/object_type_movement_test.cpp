// The movement keys of techno types: defaults per category, key values,
// degree conversions, fixed-point values, category branches and the flight
// accessors.

#include <gtest/gtest.h>

#include "log_capture.h"
#include "object_type_groups_support.h"
#include "rules/object_type/movement.h"
#include "rules/onyx_switch.h"
#include "util/du2_launch.h"

namespace {

using namespace rules::object_type;
using group_test::section_of;
using rules::locomotor_type::LocomotorKind;
using rules::locomotor_type::MovementZone;
using rules::locomotor_type::SpeedType;
using rules::terrain_rules::LandType;
using Probe = group_test::Probe<ObjectMovementKeys>;
using OnyxWay = rules::onyx_switch::OnyxWay;

// Builds a one-section input and reads it. No OnyxWay is set here, so a test that depends on the
// stock or the onyx way must hold its own guard while it calls this.
ObjectMovementKeys read(const group_test::Entries& entries, ObjectCategory category = ObjectCategory::Vehicle) {
  return ObjectMovementKeys::read("Type", section_of(entries), category);
}

// Passes the raw bits of a double through the signed 64-bit probe, so the tables compare exact bit
// patterns and no rounding can hide a difference.
std::int64_t f64(const rules::ini_value::NativeF64Bits& bits) { return static_cast<std::int64_t>(bits.bits()); }

// Pins the value of each key when it is absent. Doubles are compared by their bits, since a
// neighbouring value would already be a change in behaviour.
TEST(ObjectMovementKeys, DefaultsOfAnEmptySection) {
  OnyxWay stock(rules::onyx_switch::kStockWay);
  const ObjectMovementKeys m = read({});
  EXPECT_EQ(m.speed, 0);
  EXPECT_EQ(m.walk_rate, 1);
  // Weight is fixed point with 16 fraction bits, so 65536 stands for 1.0.
  EXPECT_EQ(m.weight, 65536);
  // The bits of 0.03; the next line holds those of 0.002.
  EXPECT_EQ(m.acceleration_factor.bits(), 0x3F9EB851EB851EB8ull);
  EXPECT_EQ(m.deacceleration_factor.bits(), 0x3F60624DD2F1A9FCull);
  EXPECT_TRUE(m.accelerates);
  EXPECT_EQ(m.slowdown_distance, 500);
  EXPECT_EQ(m.flight_level, -1);
  EXPECT_EQ(m.pitch_speed.bits(), 0x3FD0000000000000ull);
  EXPECT_EQ(m.roll_angle.bits(), 0x3FE0C152382D7365ull);  // pi / 6
  // Twenty degrees in radians, in 16-bit fixed point: 0.349066 * 65536 = 22876.4, stored as 22876.
  // The roll angle above stays a double, so the two angles have different units.
  EXPECT_EQ(m.pitch_angle, 22876);
  EXPECT_EQ(m.locomotor, LocomotorKind::Teleport);
  EXPECT_EQ(m.movement_zone, MovementZone::Normal);
  EXPECT_FALSE(m.movement_restricted_to);
  EXPECT_EQ((std::array{m.z_fudge_cliff, m.z_fudge_column, m.z_fudge_tunnel, m.z_fudge_bridge}),
            (std::array{10, 5, 10, 0}));
  EXPECT_TRUE(m.deployed_crushable && m.tilts_when_crushes);
  EXPECT_EQ(m.jumpjet_params, rules::jumpjet_params::JumpjetParams{});
}

// Reads each category twice: once empty for the defaults, and once with all the bound keys set, to
// show which of them that category looks at.
TEST(ObjectMovementKeys, CategoryDefaultsAndBranches) {
  struct Case {
    ObjectCategory category;
    SpeedType speed_type;
    bool considered_aircraft, move_to_shroud, crushable;
    bool passive, limpet_mine, limpet_drone, visceroid;
  };
  // Every category-bound key is set, so each row shows which ones it reads.
  const group_test::Entries entries = {{"SpeedType", "Track"},   {"Passive", "yes"},      {"IsLimpetMine", "yes"},
                                       {"IsLimpetDrone", "yes"}, {"SmallVisceroid", "y"}, {"LargeVisceroid", "y"}};
  // Vehicles ignore SpeedType even when it says Track and stay Invalid, while the other three take
  // it. Passive, the limpet drone and the visceroid flags are read for vehicles alone, and the
  // limpet mine for buildings alone.
  const Case cases[] = {
      {ObjectCategory::Infantry, SpeedType::Track, false, true, true, false, false, false, false},
      {ObjectCategory::Vehicle, SpeedType::Invalid, false, true, false, true, false, true, true},
      {ObjectCategory::Aircraft, SpeedType::Track, true, false, false, false, false, false, false},
      {ObjectCategory::Building, SpeedType::Track, false, true, false, false, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(name(c.category));
    const ObjectMovementKeys empty = read({}, c.category);
    EXPECT_EQ(empty.considered_aircraft, c.considered_aircraft);
    EXPECT_EQ(empty.move_to_shroud, c.move_to_shroud);
    EXPECT_EQ(empty.crushable, c.crushable);
    const ObjectMovementKeys set = read(entries, c.category);
    EXPECT_EQ(set.speed_type, c.speed_type);
    EXPECT_EQ(set.passive, c.passive);
    EXPECT_EQ(set.is_limpet_mine, c.limpet_mine);
    EXPECT_EQ(set.is_limpet_drone, c.limpet_drone);
    EXPECT_EQ(set.small_visceroid && set.large_visceroid, c.visceroid);
    EXPECT_EQ(set.visceroid(), c.visceroid);
  }
  // Without the key the speed type depends on the category: Winged for aircraft, Foot for infantry
  // and buildings, Invalid for vehicles.
  EXPECT_EQ(read({}, ObjectCategory::Aircraft).speed_type, SpeedType::Winged);
  EXPECT_EQ(read({}, ObjectCategory::Infantry).speed_type, SpeedType::Foot);
  EXPECT_EQ(read({}, ObjectCategory::Building).speed_type, SpeedType::Foot);
  EXPECT_EQ(read({}, ObjectCategory::Vehicle).speed_type, SpeedType::Invalid);
  // An unknown name does not fall back to the infantry default Foot; it gives Invalid.
  EXPECT_EQ(read({{"SpeedType", "Flying"}}, ObjectCategory::Infantry).speed_type, SpeedType::Invalid);
}

// Each row reads a section with a single key, so no row depends on another and every other field
// is at its default.
TEST(ObjectMovementKeys, KeyValues) {
  struct Case {
    std::string key;
    std::string value;
    // Turns any field into one number so that a single table can hold them all; booleans become 0
    // or 1. For the optional land type, 99 stands for no value, which is how the unknown name Sea
    // shows up.
    Probe field;
    std::int64_t expected;
  };
  // Speed stops at 100. Weight is rounded to the nearest step, 0.3 * 65536 = 19660.8 giving 19661,
  // and 1e20 saturates at the largest 32-bit integer. For the angles -1 means leave the value
  // alone, so the default remains, whereas a word is parsed as 0 and does replace it. PitchAngle
  // 45 is 0.785398 * 65536 = 51471.9, stored as 51472. A class identifier may be written without
  // braces and in lower case, but one with only its opening brace ends at the same value as a
  // plain word.
  const Case cases[] = {
      {"Speed", "7", [](auto& m) { return m.speed; }, 7},
      {"Speed", "150", [](auto& m) { return m.speed; }, 100},
      {"Weight", "2.5", [](auto& m) { return m.weight; }, 163840},
      {"Weight", "0.3", [](auto& m) { return m.weight; }, 19661},
      {"Weight", "1e20", [](auto& m) { return m.weight; }, 2147483647},
      {"DeaccelerationFactor", "0.25", [](auto& m) { return f64(m.deacceleration_factor); }, 0x3FD0000000000000},
      {"AccelerationFactor", "0.5", [](auto& m) { return f64(m.acceleration_factor); }, 0x3FE0000000000000},
      {"RollAngle", "45", [](auto& m) { return f64(m.roll_angle); }, 0x3FE921FB54442D18},  // 0.7853981633974483
      {"RollAngle", "-1", [](auto& m) { return f64(m.roll_angle); }, 0x3FE0C152382D7365},
      {"PitchAngle", "-1", [](auto& m) { return m.pitch_angle; }, 22876},
      {"PitchAngle", "45", [](auto& m) { return m.pitch_angle; }, 51472},
      {"PitchAngle", "word", [](auto& m) { return m.pitch_angle; }, 0},
      {"FlightLevel", "900", [](auto& m) { return m.flight_level; }, 900},
      {"Locomotor", "{92612C46-F71F-11D1-AC9F-006008055BB5}",
       [](auto& m) { return static_cast<std::int64_t>(m.locomotor); }, 6},
      {"Locomotor", "92612c46-f71f-11d1-ac9f-006008055bb5",
       [](auto& m) { return static_cast<std::int64_t>(m.locomotor); }, 6},
      {"Locomotor", "{4A582741-9839-11D1-B709-00A024DDAFD1",
       [](auto& m) { return static_cast<std::int64_t>(m.locomotor); }, 4},
      {"Locomotor", "Drive", [](auto& m) { return static_cast<std::int64_t>(m.locomotor); }, 4},
      {"MovementZone", " Subterannean ", [](auto& m) { return static_cast<std::int64_t>(m.movement_zone); }, 6},
      {"MovementZone", "CRUSHERALL", [](auto& m) { return static_cast<std::int64_t>(m.movement_zone); }, 12},
      {"MovementRestrictedTo", "water",
       [](auto& m) { return static_cast<std::int64_t>(m.movement_restricted_to.value_or(LandType{99})); }, 2},
      {"MovementRestrictedTo", "Weeds",
       [](auto& m) { return static_cast<std::int64_t>(m.movement_restricted_to.value_or(LandType{99})); }, 11},
      {"MovementRestrictedTo", "Sea",
       [](auto& m) { return static_cast<std::int64_t>(m.movement_restricted_to.value_or(LandType{99})); }, 99},
      {"ZFudgeBridge", "3", [](auto& m) { return m.z_fudge_bridge; }, 3},
      {"Crusher", "yes", [](auto& m) { return m.crusher; }, 1},
      {"TiltsWhenCrushes", "no", [](auto& m) { return m.tilts_when_crushes; }, 0},
      {"JumpJet", "yes", [](auto& m) { return m.jump_jet; }, 1},
      {"JumpjetHeight", "800", [](auto& m) { return m.jumpjet_params.height; }, 800},
      {"Accelerates", "maybe", [](auto& m) { return m.accelerates; }, 1},
  };
  OnyxWay stock(rules::onyx_switch::kStockWay);
  for (const Case& c : cases) {
    EXPECT_EQ(c.field(read({{c.key, c.value}})), c.expected) << c.key << "=" << c.value;
  }
}

// Checks every identifier both through the direct lookup and through the Locomotor key, so the two
// paths cannot drift apart.
TEST(ObjectMovementKeys, EveryLocomotorClassIdentifier) {
  const std::pair<std::string_view, LocomotorKind> cases[] = {
      {"{4A582741-9839-11D1-B709-00A024DDAFD1}", LocomotorKind::Drive},
      {"{4A582742-9839-11D1-B709-00A024DDAFD1}", LocomotorKind::Hover},
      {"{4A582744-9839-11D1-B709-00A024DDAFD1}", LocomotorKind::Walk},
      {"{4A582746-9839-11D1-B709-00A024DDAFD1}", LocomotorKind::Fly},
      {"{4A582747-9839-11D1-B709-00A024DDAFD1}", LocomotorKind::Teleport},
      {"{2BEA74E1-7CCA-11D3-BE14-00104B62A16C}", LocomotorKind::Ship},
      {"{92612C46-F71F-11D1-AC9F-006008055BB5}", LocomotorKind::Jumpjet},
      {"{B7B49766-E576-11D3-9BD9-00104B972FE8}", LocomotorKind::Rocket},
      {"{4A582743-9839-11D1-B709-00A024DDAFD1}", LocomotorKind::Tunnel},
      {"{55D141B8-DB94-11D1-AC98-006008055BB5}", LocomotorKind::Mech},
  };
  for (const auto& [clsid, kind] : cases) {
    EXPECT_EQ(rules::locomotor_type::kind_from_clsid(clsid), kind) << clsid;
    EXPECT_EQ(read({{"Locomotor", std::string(clsid)}}).locomotor, kind) << clsid;
  }
  // Empty braces and a closing brace without its opening one give no kind. Braces have to come as
  // a pair or not at all.
  EXPECT_FALSE(rules::locomotor_type::kind_from_clsid("{}"));
  EXPECT_FALSE(rules::locomotor_type::kind_from_clsid("4A582741-9839-11D1-B709-00A024DDAFD1}"));
}

// A later -1 keeps what the earlier layer set and does not bring back the default. If only the
// last value counted, the roll angle would be pi / 6 here and not the pi / 4 of the first layer.
TEST(ObjectMovementKeys, AnglesFoldOverRulesLayers) {
  const auto section = group_test::layered_of(
      {{{"RollAngle", "45"}, {"PitchAngle", "45"}}, {{"RollAngle", "-1"}, {"PitchAngle", "-1"}}});
  const ObjectMovementKeys m = ObjectMovementKeys::read("Type", section, ObjectCategory::Aircraft);
  EXPECT_EQ(m.roll_angle.bits(), 0x3FE921FB54442D18ull);
  EXPECT_EQ(m.pitch_angle, 51472);
}

TEST(ObjectMovementKeys, UnknownZonesWarnAndLeaveNoZone) {
  // Empties the shared log first, so that messages from earlier tests do not end up in the
  // comparison below.
  rules_test::capture_logs().take();
  EXPECT_EQ(read({{"MovementZone", "Sky"}}).movement_zone, MovementZone::Invalid);
  // From here on the reader uses the DU2 set of zones. CrusherAll, which the stock table accepts
  // as 12, becomes unknown, while Crusher still matches and logs nothing.
  util::du2_launch::request();
  EXPECT_EQ(read({{"MovementZone", "CrusherAll"}}).movement_zone, MovementZone::Invalid);
  EXPECT_EQ(read({{"MovementZone", "Crusher"}}).movement_zone, MovementZone::Crusher);
  // The request outlives a single read, so it is cleared here; left standing, it would make other
  // tests lose CrusherAll too.
  util::du2_launch::configure({});
  // The two messages differ in wording by launch mode, and they are compared in the order of the
  // reads. No third entry means that Crusher passed without a warning.
  const std::vector<std::string> expected = {"Unknown MovementZone 'Sky', preserving binary invalid row -1",
                                             "Unknown DU2 MovementZone 'CrusherAll', preserving binary invalid row -1"};
  EXPECT_EQ(rules_test::capture_logs().take_messages(), expected);
}

TEST(ObjectMovementKeys, TiberiumHealIsReadOnlyTheOnyxWay) {
  {
    // The inner block ends the stock guard before the onyx one is made, so the two never overlap.
    OnyxWay stock(rules::onyx_switch::kStockWay);
    EXPECT_FALSE(read({{"TiberiumHeal", "yes"}}).tiberium_heal);
  }
  OnyxWay onyx(rules::onyx_switch::kOnyxWay);
  EXPECT_TRUE(read({{"TiberiumHeal", "yes"}}).tiberium_heal);
}

// Starts from a default-constructed object without any read, so the member defaults must agree
// with those of an empty section.
TEST(ObjectMovementKeys, FlightAccessors) {
  ObjectMovementKeys m;
  // A flight level of -1 means not set, and the caller's fallback is returned; any level set, such
  // as 600, wins over it.
  EXPECT_EQ(m.flight_level_or(1500), 1500);
  m.flight_level = 600;
  EXPECT_EQ(m.flight_level_or(1500), 600);
  // pi / 6 chopped, one below the nearest single 0x3F060A92.
  EXPECT_EQ(m.fly_roll_angle_f32().bits(), 0x3F060A91u);
  EXPECT_EQ(m.fly_pitch_angle_radians().bits(), 0x3EB2B800u);  // 22876 / 65536
  // A NaN becomes 0 when narrowed to single precision.
  m.roll_angle = rules::ini_value::NativeF64Bits::from_bits(0x7FF8000000000000ull);
  EXPECT_EQ(m.fly_roll_angle_f32().bits(), 0u);
  // A value too large for a single also becomes 0, not infinity, so callers never receive a
  // non-finite roll angle from these inputs.
  m.roll_angle = rules::ini_value::NativeF64Bits::from_bits(0x47F0000000000000ull);  // 2^128, past the singles
  EXPECT_EQ(m.fly_roll_angle_f32().bits(), 0u);
  m.pitch_angle = 0;
  EXPECT_EQ(m.fly_pitch_angle_radians().bits(), 0u);
  // The sign survives the division: -65536 / 65536 is -1.0, whose single bits are 0xBF800000.
  m.pitch_angle = -65536;
  EXPECT_EQ(m.fly_pitch_angle_radians().bits(), 0xBF800000u);
}

}  // namespace

// The transport keys of techno types, the pip scale and the per-pass
// reading of infantry infiltration flags.

#include <gtest/gtest.h>

#include "object_type_groups_support.h"
#include "rules/object_type.h"
#include "rules/object_type/transport.h"

namespace {

using namespace rules::object_type;
using group_test::section_of;
using Probe = group_test::Probe<ObjectTransportKeys>;

// Builds a section from the entries and reads it as a vehicle unless the test names another
// category.
ObjectTransportKeys read(const group_test::Entries& entries, ObjectCategory category = ObjectCategory::Vehicle) {
  return ObjectTransportKeys::read("Type", section_of(entries), category);
}

TEST(ObjectTransportKeys, DefaultsOfAnEmptySection) {
  const ObjectTransportKeys t = read({}, ObjectCategory::Infantry);
  EXPECT_EQ(t.passengers, 0);
  // Doubles are compared by their bits, which makes the check exact: this pattern is 1.0, and the
  // zero bits below are 0.0.
  EXPECT_EQ(t.size.bits(), 0x3FF0000000000000ull);
  EXPECT_EQ(t.size_limit.bits(), 0u);
  EXPECT_EQ((std::array{t.ifv_mode, t.open_transport_weapon, t.undeploy_delay, t.fire_angle, t.deploy_fire_weapon}),
            (std::array{0, -1, -1, 8, 1}));
  EXPECT_EQ(t.pip_scale, PipScale::None);
  // The default of bunkerable depends on the category: false for infantry, true for vehicles, both
  // without any key.
  EXPECT_FALSE(t.bunkerable);
  EXPECT_TRUE(read({}, ObjectCategory::Vehicle).bunkerable);
  EXPECT_FALSE(t.freeze.frozen);
  EXPECT_TRUE(read({{"Wreck", "yes"}}).freeze.frozen);
}

TEST(ObjectTransportKeys, KeyValues) {
  struct Case {
    std::string key;
    std::string value;
    Probe field;
    std::int64_t expected;
  };
  // Widens the enum to the integer type of the expected column, so that scale rows share the table
  // with the numeric keys.
  const auto scale = [](const ObjectTransportKeys& t) { return static_cast<std::int64_t>(t.pip_scale); };
  // PipScale names match in any letter case and with blanks around them, but a blank inside the
  // name or an unknown name gives 0. A word where UndeployDelay wants a number gives 0 too, not
  // the default of -1. The long hex values are the bits of 3.0 and 0.5.
  const Case cases[] = {
      {"Passengers", "5", [](auto& t) { return t.passengers; }, 5},
      {"Size", "3", [](auto& t) { return t.size.bits(); }, 0x4008000000000000},
      {"SizeLimit", "0.5", [](auto& t) { return t.size_limit.bits(); }, 0x3FE0000000000000},
      {"OpenTopped", "yes", [](auto& t) { return t.open_topped; }, 1},
      {"UndeployDelay", "word", [](auto& t) { return t.undeploy_delay; }, 0},
      {"MaxNumberOccupants", "10", [](auto& t) { return t.max_number_occupants; }, 10},
      {"PipScale", "MindControl", scale, 5},
      {"PipScale", "MINDCONTROL", scale, 5},
      {"PipScale", "mind control", scale, 0},
      {"PipScale", " Ammo ", scale, 1},
      {"PipScale", "Tiberium", scale, 2},
      {"PipScale", "passengers", scale, 3},
      {"PipScale", "Power", scale, 4},
      {"PipScale", "Fuel", scale, 0},
      {"PipWrap", "3", [](auto& t) { return t.pip_wrap; }, 3},
      {"Bunkerable", "no", [](auto& t) { return t.bunkerable; }, 0},
      {"Engineer", "yes", [](auto& t) { return t.engineer; }, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.field(read({{c.key, c.value}})), c.expected) << c.key << "=" << c.value;
  }
  // Either absorb key is enough on its own.
  EXPECT_TRUE(read({{"InfantryAbsorb", "yes"}}).absorbs_passengers());
  EXPECT_TRUE(read({{"UnitAbsorb", "yes"}}).absorbs_passengers());
  EXPECT_FALSE(read({}).absorbs_passengers());
}

// The same three keys go to each category. Engineer takes effect here for all but infantry, while
// the two thief keys take effect for infantry only; the infantry Engineer flag is covered by
// apply_infiltration_pass below.
TEST(ObjectTransportKeys, CategoryBranches) {
  const group_test::Entries entries = {{"Engineer", "yes"}, {"Thief", "yes"}, {"VehicleThief", "yes"}};
  for (ObjectCategory category :
       {ObjectCategory::Infantry, ObjectCategory::Vehicle, ObjectCategory::Aircraft, ObjectCategory::Building}) {
    SCOPED_TRACE(name(category));
    const bool infantry = category == ObjectCategory::Infantry;
    const ObjectTransportKeys t = read(entries, category);
    EXPECT_EQ(t.engineer, !infantry);
    EXPECT_EQ(t.thief, infantry);
    EXPECT_EQ(t.vehicle_thief, infantry);
  }
}

TEST(InfantryInfiltrationPass, FoldsFlagsAcrossPasses) {
  struct Case {
    std::vector<group_test::Entries> passes;
    InfantryInfiltration expected;
  };
  // Even an empty pass turns thief and vehicle_thief into a set false. Infiltrate can become true
  // without its own key, as in the row with C4 and then Thief, whereas Thief alone leaves it at
  // its default. In the last row the second pass takes engineer back, but infiltrate stays true.
  const Case cases[] = {
      {{group_test::Entries{}}, {.thief = false, .vehicle_thief = false}},
      {{{{"Engineer", "yes"}}, {{"Agent", "yes"}}},
       {.infiltrate = true, .engineer = true, .agent = true, .thief = false, .vehicle_thief = false}},
      {{{{"Thief", "yes"}}}, {.thief = true, .vehicle_thief = false}},
      {{{{"C4", "yes"}}, {{"Thief", "yes"}}}, {.infiltrate = true, .c4 = true, .thief = true, .vehicle_thief = false}},
      {{{{"Infiltrate", "yes"}}, {{"VehicleThief", "yes"}}},
       {.infiltrate = true, .thief = false, .vehicle_thief = true}},
      {{{{"Infiltrate", "yes"}, {"Engineer", "yes"}}, {{"Engineer", "no"}}},
       {.infiltrate = true, .thief = false, .vehicle_thief = false}},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // One record goes through all passes of a case in order, because a later pass builds on what
    // earlier ones left; each case starts from a new record.
    InfantryInfiltration infiltration;
    for (const auto& pass : cases[i].passes) apply_infiltration_pass(infiltration, section_of(pass));
    EXPECT_EQ(infiltration, cases[i].expected) << "case " << i;
  }
}

}  // namespace

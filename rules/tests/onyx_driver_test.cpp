/*
 * Checks the driver settings of a type: INI passes over one record, equality of the operator
 * requirement, and the saved form. The requirement is a variant of no operator, any operator or a
 * list of types; it reaches read_pass ready made, beside the section that holds the plain keys.
 * Passes build on one another, so a later check relies on the values the earlier ones stored.
 */
#include "rules/onyx_driver.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "rules/ini_parser.h"
#include "saved_bytes.h"
#include "util/save_codec/save_codec.h"

namespace {

namespace sc = util::save_codec;
using rules::ini_parser::IniFile;
using rules::ini_parser::IniSection;
using rules::object_type::ObjectCategory;
using rules::onyx_driver::AnyOperator;
using rules::onyx_driver::DriverTypeRules;
using rules::onyx_driver::NoOperator;
using rules::onyx_driver::OperatorRequirement;
using rules::onyx_driver::Real64;
using rules::onyx_driver::TechnoTypeReference;

IniSection section(std::string_view body) {
  return IniFile::load_plain("[S]\n" + std::string(body)).section_or_empty("S");
}

const std::vector<TechnoTypeReference> kGunners{{ObjectCategory::Infantry, "GUNNER"}};

TEST(DriverTypeRules, DefaultsAndAPassOverThem) {
  DriverTypeRules driver;
  // An outer nullopt means the pass says nothing about operators, which is not the same as handing
  // in NoOperator.
  DriverTypeRules::read_pass(driver, section(""), std::nullopt);
  EXPECT_EQ(driver, DriverTypeRules{});
  EXPECT_TRUE(driver.can_be_driven);
  EXPECT_TRUE(driver.break_mind_control);
  EXPECT_TRUE(driver.theft_allowed);
  EXPECT_EQ(driver.required_operator(), OperatorRequirement(NoOperator{}));

  DriverTypeRules::read_pass(driver,
                             section("CanDrive=yes\nCanBeDriven=no\nVehicleThief.KillPilots=2\n"
                                     "VehicleThief.OneTime=yes\nProtectedDriver=yes\n"
                                     "ProtectedDriver.MinHealth=25%\n"),
                             OperatorRequirement(kGunners));
  DriverTypeRules expected;
  expected.operator_ = kGunners;
  expected.can_drive = true;
  expected.can_be_driven = false;
  expected.kill_pilots = 2;
  expected.one_time = true;
  expected.protected_ = true;
  // 25% is stored as the fraction 0.25, which has an exact double.
  expected.protected_min_health = Real64::from_bits(std::bit_cast<std::uint64_t>(0.25));
  EXPECT_EQ(driver, expected);
  EXPECT_TRUE(driver.is_protected());

  // A later pass: no operator given keeps it; bad values keep the old ones.
  DriverTypeRules::read_pass(driver, section("VehicleThief.KillPilots=x\nProtectedDriver.MinHealth=\n"), std::nullopt);
  // An unreadable number and an empty one both leave the field, so kill_pilots is still 2 and the
  // minimum still 0.25.
  EXPECT_EQ(driver, expected);
  // A list of only unknown types arrives as no operator and clears the list.
  DriverTypeRules::read_pass(driver, section(""), OperatorRequirement(NoOperator{}));
  // Unlike nullopt, NoOperator counts as given and replaces the gunners.
  EXPECT_EQ(driver.required_operator(), OperatorRequirement(NoOperator{}));
  DriverTypeRules::read_pass(driver, section(""), OperatorRequirement(AnyOperator{}));
  EXPECT_EQ(driver.required_operator(), OperatorRequirement(AnyOperator{}));
}

TEST(OperatorRequirement, EqualityComparesCategoryAndIdExactly) {
  const OperatorRequirement listed(kGunners);
  EXPECT_EQ(listed, OperatorRequirement(std::vector<TechnoTypeReference>{{ObjectCategory::Infantry, "GUNNER"}}));
  // The ids differ in letter case alone and still count as different.
  EXPECT_NE(listed, OperatorRequirement(std::vector<TechnoTypeReference>{{ObjectCategory::Infantry, "Gunner"}}));
  EXPECT_NE(listed, OperatorRequirement(std::vector<TechnoTypeReference>{{ObjectCategory::Vehicle, "GUNNER"}}));
  // An empty list is another alternative of the variant than NoOperator, so the two differ
  // although neither names a type.
  EXPECT_NE(OperatorRequirement(std::vector<TechnoTypeReference>{}), OperatorRequirement(NoOperator{}));
}

TEST(DriverTypeRules, SavedFormRoundTripsAndRefusesABadVariant) {
  // One round for each alternative, since the saved bytes depend on which one is held.
  for (const OperatorRequirement& required :
       {OperatorRequirement(NoOperator{}), OperatorRequirement(AnyOperator{}), OperatorRequirement(kGunners)}) {
    DriverTypeRules driver;
    driver.operator_ = required;
    driver.protected_min_health = Real64::from_bits(0x3FE0000000000000ull);
    auto read = sc::deserialize<DriverTypeRules>(saved_test::bytes_of(driver));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->value, driver);
    EXPECT_EQ(*sc::from_json_text<DriverTypeRules>(*sc::to_json_text(driver)), driver);
  }
  // The variant index leads the record.
  std::vector<std::uint8_t> bytes = saved_test::bytes_of(DriverTypeRules{});
  // The three alternatives have the indexes 0 to 2, so 3 is the first value out of range.
  bytes[0] = 3;
  auto refused = sc::deserialize<DriverTypeRules>(bytes);
  // ASSERT stops here if the read succeeds, because error() below needs a failed result.
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().message().find("variant index 0 <= i < 3"), std::string::npos) << refused.error().message();
}

}  // namespace

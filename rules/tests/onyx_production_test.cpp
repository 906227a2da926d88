/*
 * Checks the production settings of a type: cloning, build time and factory multipliers. A general
 * pass changes only what its section and its already resolved arguments state, and a separate
 * building pass reads the key that belongs to buildings. One object is carried through several
 * passes while an expected copy is updated in step, so the passes cannot be reordered. The last
 * test sends the result through the binary and JSON forms.
 */
#include "rules/onyx_production.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "rules/ini_parser.h"
#include "rules/onyx_switch.h"
#include "saved_bytes.h"
#include "util/save_codec/save_codec.h"

namespace {

namespace sc = util::save_codec;
using rules::ini_parser::IniFile;
using rules::ini_parser::IniSection;
using rules::object_type::ObjectCategory;
using rules::onyx_production::ProductionTypeRules;
using rules::onyx_production::Real64;
using rules::onyx_production::ResolvedTechno;
using rules::onyx_production::TechnoTypeReference;

IniSection section(std::string_view body) {
  return IniFile::load_plain("[S]\n" + std::string(body)).section_or_empty("S");
}

// Builds the stored real from the exact bits of a double. The fractions used here, such as 0.625,
// are exact in binary, so comparing for equality is sound.
Real64 f64(double value) { return Real64::from_bits(std::bit_cast<std::uint64_t>(value)); }

const TechnoTypeReference kClone{ObjectCategory::Infantry, "CLONE"};

// Non-finite reals read back bit for bit: the bytes written again are the
// bytes read.
template <class T>
void expect_kept(const T& value) {
  const auto bytes = saved_test::bytes_of(value);
  auto read = sc::deserialize<T>(bytes);
  ASSERT_TRUE(read) << read.error().message();
  EXPECT_EQ(saved_test::bytes_of(read->value), bytes);
}

TEST(ProductionTypeRules, ATypeWithoutKeysKeepsTheDefaults) {
  ProductionTypeRules production;
  ProductionTypeRules::read_pass(production, section("Other=1\n"), std::nullopt, std::nullopt);
  EXPECT_EQ(production, ProductionTypeRules{});
  // The defaults are also pinned by value, because comparing with a fresh object would still pass
  // if a default changed.
  EXPECT_TRUE(production.cloneable);
  EXPECT_EQ(production.factory_plant_multiplier, f64(1.0));
  EXPECT_EQ(production.build_time_speed, std::nullopt);
  EXPECT_EQ(production.build_time_cost, std::nullopt);
}

TEST(ProductionTypeRules, LaterPassesChangeOnlyWhatTheyState) {
  ProductionTypeRules production;
  const auto reads = rules::onyx_switch::record([&] {
    // The two resolved arguments stand in for the cloning names, which need type lookups that the
    // section alone cannot provide. "50%" is stored as the fraction 0.5.
    ProductionTypeRules::read_pass(production,
                                   section("Cloneable=no\nFactoryPlant.Multiplier=50%\nBuildTime.Speed=0.75\n"
                                           "BuildTime.Cost=900\nBuildTime.MultipleFactory=0.625\n"
                                           "CloningFacility=yes\n"),
                                   std::vector<std::string>{"VATS"}, ResolvedTechno(kClone));
  });
  ProductionTypeRules expected;
  expected.cloneable = false;
  expected.cloned_at = {"VATS"};
  expected.cloned_as = kClone;
  expected.factory_plant_multiplier = f64(0.5);
  expected.build_time_speed = f64(0.75);
  expected.build_time_cost = 900;
  expected.build_time_multiple_factory = f64(0.625);
  EXPECT_EQ(production, expected);  // "CloningFacility" is the building pass's
  EXPECT_TRUE(reads.contains(rules::onyx_switch::ReadKind::Onyx, "S", "BuildTime.Cost"));
  EXPECT_FALSE(reads.contains(rules::onyx_switch::ReadKind::Onyx, "S", "CloningFacility"));

  // Unparsable or blank values keep what was set; a type that was not found
  // keeps the clone type; an empty list given (every name unknown) empties.
  ProductionTypeRules::read_pass(production, section("BuildTime.Cost=cheap\nBuildTime.Speed=\n"),
                                 std::vector<std::string>{}, std::nullopt);
  expected.cloned_at.clear();
  EXPECT_EQ(production, expected);
  // None clears the clone type.
  ProductionTypeRules::read_pass(production, section("BuildTime.LowPowerPenalty=2\n"), std::nullopt,
                                 ResolvedTechno(std::optional<TechnoTypeReference>()));
  expected.cloned_as.reset();
  expected.build_time_low_power_penalty = f64(2.0);
  EXPECT_EQ(production, expected);

  // The building pass takes only its own key: Cloneable=yes is ignored here, and the "no" from the
  // first pass stands.
  ProductionTypeRules::read_building_pass(production, section("CloningFacility=yes\nCloneable=yes\n"));
  expected.cloning_facility = true;
  EXPECT_EQ(production, expected);
}

TEST(ProductionTypeRules, SavedFormRoundTripsEveryReal) {
  ProductionTypeRules production;
  production.cloned_at = {"VATS", "LAB"};
  production.cloned_as = kClone;
  production.build_time_max_low_power = f64(1.5);
  production.cloning_facility = true;
  auto read = sc::deserialize<ProductionTypeRules>(saved_test::bytes_of(production));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->value, production);
  EXPECT_EQ(*sc::from_json_text<ProductionTypeRules>(*sc::to_json_text(production)), production);

  // This is a NaN with its sign set and its quiet bit clear. Floating-point arithmetic may alter
  // such a pattern, so the saved form has to carry the raw bits.
  production.build_time_min_low_power = Real64::from_bits(0xFFF0000000000001ull);
  expect_kept<ProductionTypeRules>(production);
}

}  // namespace

/*
 * Feeds small INI texts to the per-type cloak rules and the global cloak rules and compares the
 * whole record after a pass. A pass writes over the record it is given, so a step starts from what
 * earlier steps left behind and the steps cannot be reordered. Type rules get their section and,
 * separately, an already resolved list of building names; global rules split their keys between a
 * read before and a read after the type data. Both tests close with a round trip through the save
 * codec.
 */
#include "rules/onyx_cloak_power.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "rules/ini_parser.h"
#include "rules/native_processing/onyx_rules_ext.h"
#include "rules/onyx_switch.h"
#include "saved_bytes.h"
#include "util/save_codec/save_codec.h"

namespace {

namespace sc = util::save_codec;
using rules::ini_parser::IniFile;
using rules::ini_parser::IniSection;
using rules::native_processing::onyx_rules_ext::CloakPowerGlobalRules;
using rules::onyx_cloak_power::CloakPowerTypeRules;
using rules::saved_real::Real64;

IniSection section(std::string_view body) {
  return IniFile::load_plain("[S]\n" + std::string(body)).section_or_empty("S");
}

Real64 f64(double value) { return Real64::from_bits(std::bit_cast<std::uint64_t>(value)); }

// Non-finite reals read back bit for bit: the bytes written again are the
// bytes read.
template <class T>
void expect_kept(const T& value) {
  // Bytes are compared because a NaN is not equal to itself, so a value comparison could fail on a
  // correct read.
  const auto bytes = saved_test::bytes_of(value);
  auto read = sc::deserialize<T>(bytes);
  ASSERT_TRUE(read) << read.error().message();
  EXPECT_EQ(saved_test::bytes_of(read->value), bytes);
}

TEST(CloakPowerTypeRules, ReadsAPassOverTheCurrentValues) {
  CloakPowerTypeRules cloak;
  // nullopt says that the pass names no list at all; the empty vector further down says that it
  // names one with nothing in it.
  CloakPowerTypeRules::read_pass(cloak, section(""), std::nullopt);
  EXPECT_EQ(cloak, CloakPowerTypeRules{});
  EXPECT_TRUE(cloak.sensor_array_warn);

  const auto reads = rules::onyx_switch::record([&] {
    CloakPowerTypeRules::read_pass(cloak,
                                   section("RadarJamRadius=6\nCloakable.Powered=yes\nCloakable.Stages=4\n"
                                           "SensorArray.Warn=no\n"),
                                   std::vector<std::string>{"PLANT", "DYNAMO"});
  });
  // Starting from the defaults makes the comparison also catch a field that changed without a key.
  CloakPowerTypeRules expected;
  expected.radar_jam_radius = 6;
  expected.powered_by = {"PLANT", "DYNAMO"};
  expected.cloak_powered = true;
  expected.cloak_stages = 4;
  expected.sensor_array_warn = false;
  EXPECT_EQ(cloak, expected);
  EXPECT_TRUE(reads.contains(rules::onyx_switch::ReadKind::Onyx, "S", "RadarJamRadius"));

  // "PoweredBy" naming only unknown buildings arrives empty and empties the
  // list; bad values keep what was there.
  CloakPowerTypeRules::read_pass(cloak, section("Cloakable.Deployed=yes\nRadarJamRadius=far\nCloakable.Stages=\n"),
                                 std::vector<std::string>{});
  expected.powered_by.clear();
  // The radius stays 6 and the stages stay 4 from the first pass.
  expected.cloak_deployed = true;
  EXPECT_EQ(cloak, expected);

  auto read = sc::deserialize<CloakPowerTypeRules>(saved_test::bytes_of(cloak));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->value, cloak);
}

TEST(CloakPowerGlobalRules, BeforeAndAfterTheTypeData) {
  CloakPowerGlobalRules rules;
  EXPECT_EQ(rules.deactivate_dim(0), f64(0.5));
  EXPECT_EQ(rules.deactivate_dim(1), f64(0.8));
  EXPECT_EQ(rules.deactivate_dim(2), f64(0.65));
  // An unset height gives back the caller's 77; once CloakHeight=300 is read, the same call gives
  // 300.
  EXPECT_EQ(rules.cloak_height(77), 77);

  // A [General] without the key leaves the height unset; [AudioVisual] keys
  // are not read after the type data, nor [General] ones before.
  rules.read_after_type_data(IniFile::load_plain("[General]\nOther=1\n[AudioVisual]\nDeactivateDimEMP=0.1\n"));
  EXPECT_EQ(rules, CloakPowerGlobalRules{});
  rules.read_before_type_data(IniFile::load_plain("[General]\nCloakHeight=5\n"));
  EXPECT_EQ(rules, CloakPowerGlobalRules{});

  rules.read_before_type_data(
      IniFile::load_plain("[AudioVisual]\nDeactivateDimEMP=25%\nStealthSpeakDelay=1.5\nSubterraneanSpeakDelay=2\n"
                          "DeactivateDimOperator=dim\n"));
  rules.read_after_type_data(IniFile::load_plain("[General]\nCloakHeight=300\n"));
  CloakPowerGlobalRules expected;
  // 25% is stored as 0.25 at index 1, while the unreadable operator value leaves the other two
  // defaults alone.
  expected.deactivate_dim_[1] = f64(0.25);
  expected.speak_delay = {f64(1.5), f64(2.0)};
  expected.cloak_height_ = 300;
  EXPECT_EQ(rules, expected);
  EXPECT_EQ(rules.cloak_height(77), 300);

  auto read = sc::deserialize<CloakPowerGlobalRules>(saved_test::bytes_of(rules));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->value, rules);
  // A signalling NaN, whose bits floating-point arithmetic could change into a quiet one.
  rules.speak_delay[0] = Real64::from_bits(0x7FF0000000000010ull);
  expect_kept<CloakPowerGlobalRules>(rules);
}

}  // namespace

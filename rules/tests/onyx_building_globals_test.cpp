/*
 * Checks the global building settings, which are read in two steps around the type data, and the
 * list of tunnel types that grows from pass to pass. Tests run the read points over small INI
 * texts and compare the whole record with an expected one, so a field changed by accident fails as
 * well. Tunnels are found by name and then used by index, so an index must stay valid once given.
 */
#include "rules/onyx_building_globals.h"

#include <gtest/gtest.h>

#include <bit>
#include <limits>
#include <string>

#include "rules/ini_parser.h"
#include "rules/onyx_switch.h"
#include "saved_bytes.h"
#include "util/save_codec/save_codec.h"

namespace {

namespace sc = util::save_codec;
using rules::ini_parser::IniFile;
using rules::onyx_building_globals::BuildingGlobalRules;
using rules::onyx_building_globals::Real64;
using rules::onyx_building_globals::TunnelType;

// Builds the expected real from the exact bits of the literal, so no conversion can blur the
// comparison.
Real64 f64(double value) { return Real64::from_bits(std::bit_cast<std::uint64_t>(value)); }

// Non-finite reals read back bit for bit: the bytes written again are the
// bytes read.
template <class T>
void expect_kept(const T& value) {
  const auto bytes = saved_test::bytes_of(value);
  auto read = sc::deserialize<T>(bytes);
  ASSERT_TRUE(read) << read.error().message();
  EXPECT_EQ(saved_test::bytes_of(read->value), bytes);
}

TEST(BuildingGlobalRules, DefaultsAndBothReadPoints) {
  BuildingGlobalRules rules;
  EXPECT_TRUE(rules.engineer_always_capture_tech);
  EXPECT_EQ(rules.degrade_amount_consumer, 1);
  EXPECT_EQ(rules.toggle_power_delay, 45);
  EXPECT_EQ(rules.toggle_power_iq, -1);

  // Each read point takes only its own keys.
  rules.read_before_type_data(
      IniFile::load_plain("[General]\nEngineerDamage=0.5\nTogglePowerDelay=9\n[IQ]\nTogglePower=2\n"));
  rules.read_after_type_data(IniFile::load_plain("[General]\nReturnStructures=yes\nDegrade.AmountNormal=3\n"));
  EXPECT_EQ(rules, BuildingGlobalRules{});

  const auto reads = rules::onyx_switch::record([&] {
    rules.read_before_type_data(
        IniFile::load_plain("[General]\nReturnStructures=yes\nDegrade.Enabled=true\nDegrade.Percentage=40%\n"
                            "Degrade.AmountNormal=3\nDegrade.AmountConsumer=lots\n"
                            "[CombatDamage]\nAlliedSolidTransparency=yes\n"));
    rules.read_after_type_data(
        IniFile::load_plain("[General]\nEngineerDamage=25%\nEngineerAlwaysCaptureTech=no\n"
                            "TogglePowerAllowed=yes\nTogglePowerDelay=90\n"
                            "[IQ]\nTogglePower=3\n"));
  });
  // Starts from the defaults and lists just what should change. Degrade.AmountConsumer is missing
  // on purpose: "lots" is not a number, so the default of 1 stays.
  BuildingGlobalRules expected;
  expected.return_structures = true;
  expected.degrade_enabled = true;
  expected.degrade_percentage = Real64::from_bits(0x3FD9999999999999ull);  // 40 x 0.01, chopped
  expected.degrade_amount_normal = 3;
  expected.allied_solid_transparency = true;
  expected.engineer_damage = f64(0.25);
  expected.engineer_always_capture_tech = false;
  expected.toggle_power_allowed = true;
  expected.toggle_power_delay = 90;
  expected.toggle_power_iq = 3;
  EXPECT_EQ(rules, expected);
  EXPECT_TRUE(reads.contains(rules::onyx_switch::ReadKind::Onyx, "IQ", "TogglePower"));
  EXPECT_TRUE(reads.contains(rules::onyx_switch::ReadKind::Onyx, "General", "Degrade.Percentage"));

  // A later pass changes only what it states.
  rules.read_after_type_data(IniFile::load_plain("[General]\nTogglePowerDelay=12\n"));
  // The same expected record is carried on, so the nine values set earlier are checked again along
  // with the new delay.
  expected.toggle_power_delay = 12;
  EXPECT_EQ(rules, expected);
}

TEST(BuildingGlobalRules, TunnelTypesAppendAcrossPasses) {
  const std::string long_name(40, 'T');
  BuildingGlobalRules rules;
  const auto reads = rules::onyx_switch::record([&] {
    // Six keys give three tunnels. ALPHA repeats Alpha in another case, the blank value is
    // skipped, and entry 4, cut to 31 characters, becomes the same name as the cut entry 3.
    rules.read_before_type_data(IniFile::load_plain("[TunnelTypes]\n0=Alpha\n1=ALPHA\n2=\n3=" + long_name +
                                                    "\n4=" + long_name.substr(0, 31) +
                                                    "x\n5=Beta\n"
                                                    "[Beta]\nPassengers=-1\nMaxSize=2.5\n"));
  });
  ASSERT_EQ(rules.tunnel_types.size(), 3u);
  // Alpha is listed but has no section here, so its passengers and size stay zero.
  EXPECT_EQ(rules.tunnel_types[0], (TunnelType{"Alpha", 0, Real64{}}));
  EXPECT_EQ(rules.tunnel_types[1].name, long_name.substr(0, 31));
  // The index is the position in the list, not the key: Beta is written under 5 and lands at 2.
  EXPECT_EQ(rules.tunnel_types[2], (TunnelType{"Beta", -1, f64(2.5)}));
  EXPECT_TRUE(reads.contains(rules::onyx_switch::ReadKind::Onyx, "Beta", "Passengers"));

  // A later pass sets an earlier tunnel's keys and appends after the list.
  rules.read_before_type_data(IniFile::load_plain("[TunnelTypes]\n0=Gamma\n1=beta\n[Alpha]\nPassengers=5\n"));
  ASSERT_EQ(rules.tunnel_types.size(), 4u);
  EXPECT_EQ(rules.tunnel_types[3].name, "Gamma");
  EXPECT_EQ(rules.tunnel_types[0].passengers, 5);
  // This file has no [Beta] section, so the size from the first pass is kept.
  EXPECT_EQ(rules.tunnel_types[2].max_size, f64(2.5));

  struct Case {
    std::string_view name;
    std::optional<std::int32_t> index;
  };
  for (const Case& c : {Case{"alpha", 0}, Case{"BETA", 2}, Case{"Gamma", 3}, Case{"Delta", std::nullopt}}) {
    EXPECT_EQ(rules.tunnel_index(c.name), c.index) << c.name;
  }
  EXPECT_EQ(rules.tunnel_max_cap(0), 5u);
  EXPECT_EQ(rules.tunnel_max_cap(1), 0u);  // no section of its own
  // Passengers=-1 turned into an unsigned 32-bit cap is 4294967295, the largest there is.
  EXPECT_EQ(rules.tunnel_max_cap(2), std::numeric_limits<std::uint32_t>::max());
  // The list holds four tunnels, so 4 is the first index past the end and has no cap.
  EXPECT_EQ(rules.tunnel_max_cap(4), std::nullopt);
}

TEST(BuildingGlobalRules, SavedFormRoundTripsEveryReal) {
  BuildingGlobalRules rules;
  rules.degrade_percentage = f64(0.3);
  rules.tunnel_types.push_back({"Alpha", 4, f64(1.5)});
  auto read = sc::deserialize<BuildingGlobalRules>(saved_test::bytes_of(rules));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->value, rules);

  // A NaN with an extra low bit set, so a codec that replaced it with a standard NaN would show up
  // in the byte comparison.
  constexpr auto kNaN = Real64::from_bits(0x7FF8000000000001ull);
  BuildingGlobalRules bad = rules;
  bad.degrade_percentage = kNaN;
  expect_kept<BuildingGlobalRules>(bad);
  // Starts again from the clean record, so this case holds one NaN, inside the tunnel list.
  bad = rules;
  bad.tunnel_types[0].max_size = kNaN;
  expect_kept<BuildingGlobalRules>(bad);
}

}  // namespace

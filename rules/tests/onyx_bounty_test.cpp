/*
 * Checks bounty settings at two levels: the values per rank of a single type, and the global
 * display settings with the list of enablers. The type rules are filled by passes over one
 * section, while the global rules are read in two steps, before and after the type data, each
 * taking its own keys. Both are then sent through the saved form and compared.
 */
#include "rules/onyx_bounty.h"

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
using rules::native_processing::onyx_rules_ext::BountyGlobalRules;
using rules::onyx_bounty::BountyTypeRules;
using rules::saved_real::Real64;
using Values = std::array<std::int32_t, 3>;

IniSection section(std::string_view body) {
  return IniFile::load_plain("[S]\n" + std::string(body)).section_or_empty("S");
}

TEST(BountyTypeRules, BaseValueThenRanks) {
  BountyTypeRules bounty;
  // Bounty.Value fills all three ranks first and the rank keys then overwrite their own: {100,
  // 100, 100} becomes {100, 100, 300}.
  BountyTypeRules::read_pass(bounty, section("Bounty.Value=100\nBounty.EliteValue=300\nBounty=yes\n"));
  EXPECT_EQ(bounty.values, (Values{100, 100, 300}));
  EXPECT_TRUE(bounty.enabled);
  // An empty optional means that no pass has stated the key, which is different from a stated
  // "no".
  EXPECT_EQ(bounty.display, std::nullopt);

  // A later pass: a rank key alone changes its rank; a bad base value sets
  // nothing; display is kept as given.
  BountyTypeRules::read_pass(bounty, section("Bounty.Value=lots\nBounty.VeteranValue=150\nBounty.Display=no\n"));
  EXPECT_EQ(bounty.values, (Values{100, 150, 300}));
  EXPECT_TRUE(bounty.enabled);
  EXPECT_EQ(bounty.display, false);
  // A good base value overwrites ranks set by earlier passes too, so the 150 and 300 become 5
  // before the rookie key puts 1 in its place.
  BountyTypeRules::read_pass(bounty, section("Bounty.Value=5\nBounty.RookieValue=1\n"));
  EXPECT_EQ(bounty.values, (Values{1, 5, 5}));

  auto read = sc::deserialize<BountyTypeRules>(saved_test::bytes_of(bounty));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->value, bounty);
}

TEST(BountyGlobalRules, BeforeAndAfterTheTypeData) {
  BountyGlobalRules rules;
  EXPECT_EQ(rules.display_delay, Real64::from_bits(std::bit_cast<std::uint64_t>(0.02)));
  const auto reads = rules::onyx_switch::record([&] {
    // BountyDisplay is given here as well, but this step does not take it: display stays false
    // until the read after the type data.
    rules.read_before_type_data(IniFile::load_plain("[AudioVisual]\nDisplayCreditsDelay=0.5\nBountyDisplay=yes\n"));
  });
  EXPECT_EQ(rules.display_delay, Real64::from_bits(std::bit_cast<std::uint64_t>(0.5)));
  EXPECT_FALSE(rules.display);
  EXPECT_TRUE(reads.contains(rules::onyx_switch::ReadKind::Onyx, "AudioVisual", "DisplayCreditsDelay"));

  rules.read_after_type_data(IniFile::load_plain("[AudioVisual]\nBountyDisplay=yes\n"),
                             std::vector<std::string>{"BANK"});
  EXPECT_TRUE(rules.display);
  EXPECT_EQ(rules.enablers, std::vector<std::string>{"BANK"});
  // No list given keeps the enablers; a file without [AudioVisual] keeps
  // the display.
  rules.read_after_type_data(IniFile::load_plain("[General]\nBountyDisplay=no\n"), std::nullopt);
  EXPECT_TRUE(rules.display);
  EXPECT_EQ(rules.enablers, std::vector<std::string>{"BANK"});
  // An empty list is not the same as no list: std::nullopt keeps the enablers, while an empty
  // vector clears them.
  rules.read_after_type_data(IniFile::load_plain(""), std::vector<std::string>{});
  EXPECT_TRUE(rules.enablers.empty());

  auto read = sc::deserialize<BountyGlobalRules>(saved_test::bytes_of(rules));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->value, rules);
}

}  // namespace

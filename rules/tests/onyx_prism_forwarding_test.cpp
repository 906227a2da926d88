/*
 * Checks how a tower's prism forwarding settings are read, used and saved. A read pass takes the
 * section, the type's own name, the name of the prism type and an optional list of resolved
 * targets, and it reports whether the type forwards or attacks after the pass. The first pass
 * differs from later ones, since it seeds the mode and the target list, so the tests that reuse an
 * object rely on call order. Limits that were never set are answered with the fallback the caller
 * passes in.
 */
#include "rules/onyx_prism_forwarding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "log_capture.h"
#include "rules/ini_parser.h"
#include "rules/onyx_switch.h"
#include "saved_bytes.h"
#include "util/save_codec/save_codec.h"

namespace {

namespace sc = util::save_codec;
using rules::ini_parser::IniFile;
using rules::ini_parser::IniSection;
using rules::onyx_prism_forwarding::PrismForwardingMode;
using rules::onyx_prism_forwarding::PrismForwardingRules;
using Names = std::vector<std::string>;

IniSection section(std::string_view body) {
  return IniFile::load_plain("[S]\n" + std::string(body)).section_or_empty("S");
}

// A type whose own name equals this one starts in mode Yes even without a key; other types need
// PrismForwarding in their section.
const std::optional<std::string> kPrism = "PRISM";

TEST(PrismForwardingRules, TheFirstReadAndTheModes) {
  // The prism type itself is a tower that accepts itself.
  PrismForwardingRules prism;
  EXPECT_TRUE(prism.read_pass(section(""), "PRISM", kPrism, std::nullopt));
  EXPECT_EQ(prism.mode, PrismForwardingMode::Yes);
  EXPECT_TRUE(prism.can_attack() && prism.can_forward());
  // Targets match on the whole name without regard to case, so the prefix "PRIS" is refused.
  EXPECT_TRUE(prism.targets("prism"));
  EXPECT_FALSE(prism.targets("PRIS"));

  struct Case {
    std::string_view value;
    PrismForwardingMode mode;  // from Yes
  };
  // Words for the modes are tried first, then the boolean reading, which looks at the first
  // letter: that is how "Forwards" turns the mode off. A blank or unknown word such as "sometimes"
  // leaves the starting Yes.
  for (const Case& c : std::vector<Case>{{"ATTACK", PrismForwardingMode::Attack},
                                         {"forward", PrismForwardingMode::Forward},
                                         {"Forwards", PrismForwardingMode::No},  // a retail false by its F
                                         {"true", PrismForwardingMode::Yes},
                                         {"no", PrismForwardingMode::No},
                                         {"sometimes", PrismForwardingMode::Yes},
                                         {"", PrismForwardingMode::Yes}}) {
    PrismForwardingRules rules;
    rules.mode = PrismForwardingMode::Yes;
    rules.read_pass(section("PrismForwarding=" + std::string(c.value) + "\n"), "TOWER", std::nullopt, std::nullopt);
    EXPECT_EQ(rules.mode, c.mode) << c.value;
  }
  PrismForwardingRules attack;
  attack.read_pass(section("PrismForwarding=ATTACK\n"), "TOWER", kPrism, std::nullopt);
  EXPECT_TRUE(attack.can_attack());
  EXPECT_FALSE(attack.can_forward());
  PrismForwardingRules forward;
  forward.read_pass(section("PrismForwarding=forward\n"), "TOWER", kPrism, std::nullopt);
  EXPECT_FALSE(forward.can_attack());
  EXPECT_TRUE(forward.can_forward());
}

TEST(PrismForwardingRules, ATowerReadsItsNetworkKeys) {
  PrismForwardingRules rules;
  const auto reads = rules::onyx_switch::record([&] {
    EXPECT_TRUE(rules.read_pass(section("PrismForwarding=yes\nPrismForwarding.MaxFeeds=3\n"
                                        "PrismForwarding.MaxChainLength=4\nPrismForwarding.DamageAdd=20\n"
                                        "PrismForwarding.ToAllies=yes\nPrismForwarding.Intensity=-1\n"),
                                "TOWER", kPrism, std::nullopt));
  });
  EXPECT_TRUE(reads.contains(rules::onyx_switch::ReadKind::Onyx, "S", "PrismForwarding.MaxFeeds"));
  // No targets were given on this first read, so the tower's own name becomes the only one.
  EXPECT_EQ(rules.targets_, Names{"TOWER"});
  // The argument is the fallback for an unset limit: MaxFeeds was read as 3 and wins over 9, while
  // the network size was not given and returns the 9.
  EXPECT_EQ(rules.max_feeds(9), 3);
  EXPECT_EQ(rules.max_network_size(9), 9);
  EXPECT_EQ(rules.support_modifier(5), 5);
  EXPECT_EQ(rules.max_chain_length, 4);
  EXPECT_EQ(rules.damage_add, 20);
  EXPECT_TRUE(rules.to_allies);
  EXPECT_EQ(rules.intensity, -1);

  // Given targets replace the list, the own name included; the first read
  // does not happen again.
  EXPECT_TRUE(rules.read_pass(section("PrismForwarding.MaxNetworkSize=8\n"), "TOWER", kPrism, Names{"OTHER"}));
  EXPECT_EQ(rules.targets_, Names{"OTHER"});
  EXPECT_FALSE(rules.targets("TOWER"));
  EXPECT_EQ(rules.max_network_size(9), 8);
  EXPECT_EQ(rules.max_feeds(9), 3);

  // Turning it off discards the targets and leaves the other values.
  const PrismForwardingRules before = rules;
  EXPECT_FALSE(
      rules.read_pass(section("PrismForwarding=no\nPrismForwarding.DamageAdd=99\n"), "TOWER", kPrism, Names{"NEW"}));
  // Only the mode differs from the earlier state. The targets discarded are those passed in, so
  // NEW is not taken over and OTHER stays; likewise DamageAdd=99 is not read, because the mode is
  // settled before the other keys.
  PrismForwardingRules expected = before;
  expected.mode = PrismForwardingMode::No;
  EXPECT_EQ(rules, expected);
}

TEST(PrismForwardingRules, ANeverReadTowerAndBadChargeDelays) {
  // Pins the defaults of an object that has seen no pass; -1 as a weapon index means none has been
  // set for either flag.
  const PrismForwardingRules unread;
  EXPECT_EQ(unread.intensity, -2);
  EXPECT_EQ(unread.max_chain_length, 1);
  EXPECT_EQ(unread.support_weapon_index(false), -1);
  EXPECT_EQ(unread.support_weapon_index(true), -1);

  for (std::string_view value : {"0", "-5"}) {
    // Empties the shared capture first, so the count of exactly one line below covers this pass
    // alone.
    rules_test::capture_logs().take();
    PrismForwardingRules rules;
    rules.mode = PrismForwardingMode::Yes;
    rules.read_pass(section("PrismForwarding.ChargeDelay=" + std::string(value) + "\n"), "TOWER", std::nullopt,
                    std::nullopt);
    // A delay below 1 is replaced by 1 rather than by the previous value, and the warning quotes
    // the rejected number.
    EXPECT_EQ(rules.charge_delay, 1) << value;
    const auto lines = rules_test::capture_logs().take();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, util::log::Level::Warn);
    EXPECT_EQ(lines[0].target, "rules::onyx_prism_forwarding");
    EXPECT_EQ(lines[0].message,
              "TOWER has an invalid PrismForwarding.ChargeDelay (" + std::string(value) + "), overriding to 1");
  }
}

TEST(PrismForwardingRules, SavedFormRoundTripsAndRefusesABadMode) {
  PrismForwardingRules rules;
  rules.read_pass(section("PrismForwarding=attack\nPrismForwarding.SupportModifier=2\n"), "TOWER", kPrism,
                  std::nullopt);
  // The flag chooses which of the two indices is set; this one is not the default -1, so a lost
  // field would show up in the comparison.
  rules.set_support_weapon_index(true, 5);
  EXPECT_EQ(rules.support_weapon_index(true), 5);
  auto read = sc::deserialize<PrismForwardingRules>(saved_test::bytes_of(rules));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->value, rules);
  EXPECT_EQ(*sc::from_json_text<PrismForwardingRules>(*sc::to_json_text(rules)), rules);

  std::vector<std::uint8_t> bytes = saved_test::bytes_of(rules);
  // Four modes are saved as 0 to 3, which makes 4 the smallest invalid value. The reader has to
  // refuse it with an error instead of producing a mode outside the enumeration.
  bytes[1] = 4;  // the mode follows the one-byte flag
  auto refused = sc::deserialize<PrismForwardingRules>(bytes);
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().message().find("variant index 0 <= i < 4"), std::string::npos) << refused.error().message();
}

}  // namespace

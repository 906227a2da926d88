/*
 * Checks the main warhead rules: EMP keys, the houses an effect may touch, the driver-kill block
 * and the nested combat rules. Passes layer INI sections onto one object, and a value that does
 * not parse gives way to the last good one. House words and the house test are checked on their
 * own with tables. The saved form is tested for exact round trips, refused input and records that
 * lack a field.
 */
#include "rules/onyx_warhead.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layered_section.h"
#include "rules/ini_parser.h"
#include "rules/onyx_switch.h"
#include "saved_bytes.h"
#include "util/save_codec/save_codec.h"

namespace {

namespace sc = util::save_codec;
using rules::ini_parser::IniFile;
using rules::ini_parser::IniSection;
using rules::onyx_warhead::HouseSelector;
using rules::onyx_warhead::KillDriverRules;
using rules::onyx_warhead::OnyxWarheadRules;
using rules::onyx_warhead::ResolvedSparkles;
using rules::saved_real::Real64;

IniSection section(std::string_view body) {
  return IniFile::load_plain("[S]\n" + std::string(body)).section_or_empty("S");
}

constexpr Real64 kHalf = Real64::from_bits(0x3FE0000000000000ull);

// An object no pass has touched must already be usable. The owner rule starts unset rather than
// false, because unset sends the decision on to the allied rule. 0x3FF0000000000000 is 1.0, so
// both kill-driver reals start at 100%.
TEST(OnyxWarheadRules, Defaults) {
  const OnyxWarheadRules rules;
  EXPECT_EQ(rules.duration, 0);
  EXPECT_EQ(rules.cap, -1);
  EXPECT_TRUE(rules.affects_enemies);
  EXPECT_EQ(rules.affects_owner, std::nullopt);
  EXPECT_TRUE(rules.effects_require_verses);
  EXPECT_FALSE(rules.effects_require_damage);
  EXPECT_EQ(rules.kill_driver.owner, HouseSelector::Special);
  EXPECT_EQ(rules.kill_driver.chance, Real64::from_bits(0x3FF0000000000000ull));
  EXPECT_EQ(rules.kill_driver.kill_below_percent, Real64::from_bits(0x3FF0000000000000ull));
  EXPECT_TRUE(rules.combat.malicious);
  EXPECT_EQ(rules.combat.cell_spread_max_affect, -1);
}

TEST(OnyxWarheadRules, APassChangesOnlyTheKeysItStates) {
  OnyxWarheadRules rules;
  rules.read_pass(section(""), std::nullopt);
  EXPECT_EQ(rules, OnyxWarheadRules{});

  // The sparkles animation is handed over resolved, as its name is not read from the section. The
  // other settings come from the text.
  const auto reads = rules::onyx_switch::record([&] {
    rules.read_pass(section("EMP.Duration=150\nEMP.Cap=600\nAffectsEnemies=no\nAffectsOwner=yes\n"
                            "KillDriver=yes\nKillDriver.KillBelowPercent=50%\nKillDriver.Chance=0.5\n"
                            "KillDriver.Owner=KILLER\nKillDriver.RemoveVeterancy=yes\n"
                            "EffectsRequireDamage=yes\nEffectsRequireVerses=no\n"),
                    ResolvedSparkles(std::optional<std::string>("Spark")));
  });
  OnyxWarheadRules expected;
  expected.duration = 150;
  expected.cap = 600;
  expected.sparkles = "Spark";
  expected.affects_enemies = false;
  expected.affects_owner = true;
  // In order: enabled, health limit, chance, owner, veterancy removal. "50%" and "0.5" must give
  // the same bits, and KILLER is accepted in capitals.
  expected.kill_driver = {true, kHalf, kHalf, HouseSelector::Killer, true};
  expected.effects_require_damage = true;
  expected.effects_require_verses = false;
  EXPECT_EQ(rules, expected);
  EXPECT_TRUE(reads.contains(rules::onyx_switch::ReadKind::Onyx, "S", "KillDriver.Owner"));
  EXPECT_TRUE(reads.contains(rules::onyx_switch::ReadKind::Onyx, "S", "EffectsRequireVerses"));

  // 0.5 written plainly is the same real; bad values and a name that is no
  // animation keep what was there.
  rules.read_pass(section("EMP.Duration=soon\nAffectsOwner=perhaps\nKillDriver.KillBelowPercent=0.5\n"
                          "KillDriver.Chance=often\nKillDriver.Owner=Owner\nEffectsRequireDamage=\n"),
                  std::nullopt);
  // Nothing may move. "Owner" is no selector word, so the earlier Killer stays, and an empty value
  // does not turn the damage requirement off.
  EXPECT_EQ(rules, expected);
  // None clears sparkles inherited from an earlier pass.
  rules.read_pass(section(""), ResolvedSparkles(std::optional<std::string>()));
  EXPECT_EQ(rules.sparkles, std::nullopt);
}

TEST(OnyxWarheadRules, TheLastParsableLayerWins) {
  OnyxWarheadRules rules;
  // Three layers of one key, the last being the strongest. "nobody" is no selector, so the search
  // falls back to "Random", not to the stored value or the first layer.
  rules.read_pass(ini_test::layered("KillDriver.Owner", {"victim", "Random", "nobody"}), std::nullopt);
  EXPECT_EQ(rules.kill_driver.owner, HouseSelector::Random);
  rules.read_pass(ini_test::layered("KillDriver.Chance", {"25%", "50%", "lots"}), std::nullopt);
  // The same holds for reals: "lots" is skipped and 50% wins over 25%.
  EXPECT_EQ(rules.kill_driver.chance, kHalf);
}

TEST(HouseSelector, EveryWordInAnyCase) {
  struct Case {
    std::string_view value;
    HouseSelector selector;
  };
  // Letter case and outer spaces do not matter, but the whole word must match: "killers" is
  // refused. The last three values show the fallback, since the Neutral they give is the one
  // passed in.
  const Case cases[] = {
      {"default", HouseSelector::Default},   {"INVOKER", HouseSelector::Invoker},   {"Killer", HouseSelector::Killer},
      {"  victim  ", HouseSelector::Victim}, {"civilian", HouseSelector::Civilian}, {"special", HouseSelector::Special},
      {"NeUtRaL", HouseSelector::Neutral},   {"random", HouseSelector::Random},     {"owner", HouseSelector::Neutral},
      {"", HouseSelector::Neutral},          {"killers", HouseSelector::Neutral},
  };
  for (const Case& c : cases) {
    const IniSection s = section("Owner=" + std::string(c.value) + "\n");
    EXPECT_EQ(rules::onyx_warhead::read_house_selector(HouseSelector::Neutral, s, "Owner"), c.selector) << c.value;
  }
  // Without the key the passed value comes back unchanged. Invoker is used so that the result
  // cannot be mistaken for the Neutral of the table.
  EXPECT_EQ(rules::onyx_warhead::read_house_selector(HouseSelector::Invoker, section(""), "Owner"),
            HouseSelector::Invoker);
  // The value is cut to 2047 characters, then trimmed.
  const IniSection long_value = section("Owner=killer" + std::string(2041, ' ') + "x\n");
  EXPECT_EQ(rules::onyx_warhead::read_house_selector(HouseSelector::Neutral, long_value, "Owner"),
            HouseSelector::Killer);
}

TEST(OnyxWarheadRules, WhichHousesAnEffectMayTouch) {
  struct Case {
    std::optional<bool> affects_owner;
    bool affects_enemies;
    bool has_owner, same_house, allied, allies_default;
    bool touches;
  };
  // The tests run in a fixed order. No owning house allows the effect. For the same house a set
  // owner rule decides. Then an allied house follows the allies rule, and what is left follows the
  // enemies rule. In the second row the owner rule false wins although allies and enemies are both
  // allowed.
  const Case cases[] = {
      {false, false, false, true, true, false, true},        // no owning house: always
      {false, true, true, true, true, true, false},          // own units refused whatever the allies rule
      {true, false, true, true, false, false, true},         // own units allowed
      {std::nullopt, false, true, true, true, true, true},   // unset: on to the allied test
      {std::nullopt, true, true, true, true, false, false},  // ... whose permission decides
      {std::nullopt, true, true, true, false, false, true},  // own but not reported allied: enemies rule
      {true, false, true, false, false, true, false},        // an enemy
      {true, true, true, false, false, false, true},
  };
  for (const Case& c : cases) {
    OnyxWarheadRules rules;
    rules.affects_owner = c.affects_owner;
    rules.affects_enemies = c.affects_enemies;
    EXPECT_EQ(rules.can_affect_house(c.has_owner, c.same_house, c.allied, c.allies_default), c.touches)
        << c.affects_owner.value_or(false) << c.affects_enemies << c.has_owner << c.same_house << c.allied
        << c.allies_default;
  }
}

TEST(OnyxWarheadRules, SavedFormRoundTripsAndRefusesBadInput) {
  // Sets values in the nested attach-effect, kill-driver and combat parts as well, so a part left
  // out of the saved form would break the equality.
  OnyxWarheadRules rules;
  rules.duration = 5;
  rules.sparkles = "Spark";
  rules.affects_owner = false;
  rules.attach_effect.duration = 9;
  rules.kill_driver = {true, kHalf, kHalf, HouseSelector::Random, true};
  rules.effects_require_verses = false;
  rules.combat.pre_impact_anim = "Glow";
  const auto bytes = saved_test::bytes_of(rules);
  auto read = sc::deserialize<OnyxWarheadRules>(bytes);
  ASSERT_TRUE(read) << read.error().message();
  EXPECT_EQ(read->value, rules);
  EXPECT_TRUE(read->rest.empty());
  EXPECT_EQ(*sc::from_json_text<OnyxWarheadRules>(*sc::to_json_text(rules)), rules);
  EXPECT_FALSE(sc::deserialize<OnyxWarheadRules>(std::span(bytes).first(bytes.size() - 1)));

  // The owner is saved as its 32-bit variant index; 8 and above are refused.
  const auto owner = saved_test::bytes_of(KillDriverRules{});
  // One byte for the flag, two reals of 8, the owner in 4 and one byte for the last flag: 22 in
  // all. The owner therefore starts at offset 1 + 8 + 8 = 17.
  ASSERT_EQ(owner.size(), 1 + 8 + 8 + 4 + 1u);
  // The default owner Special has index 5. The lowest byte comes first, so changing this byte
  // alone changes the index.
  EXPECT_EQ(owner[17], 5);
  auto bad_owner = owner;
  // 8 is the first index past the eight selectors, so it tests the bound itself.
  bad_owner[17] = 8;
  auto refused = sc::deserialize<KillDriverRules>(bad_owner);
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().message().find("variant index 0 <= i < 8"), std::string::npos) << refused.error().message();

  KillDriverRules nan;
  // A NaN with the sign bit set and payload 1. Sign and payload must both survive, so the checks
  // look at bits.
  nan.chance = Real64::from_bits(0xFFF8000000000001ull);
  auto kept = sc::deserialize<KillDriverRules>(saved_test::bytes_of(nan));
  ASSERT_TRUE(kept) << kept.error().message();
  EXPECT_EQ(kept->value.chance.bits(), 0xFFF8000000000001ull);
  auto json = sc::from_json_text<KillDriverRules>(*sc::to_json_text(nan));
  ASSERT_TRUE(json) << json.error().message();
  EXPECT_EQ(json->chance.bits(), 0xFFF8000000000001ull);

  // A record saved before the verses gate existed reads it as on.
  static constexpr std::string_view kGate[] = {"effects_require_verses"};
  static constexpr sc::FieldList kLacking[] = {{"OnyxWarheadRules", kGate}};
  // The bytes for the lacking field are taken from the default function, so a changed default also
  // changes what such records read.
  static constexpr std::uint8_t kOn[] = {OnyxWarheadRules::default_effects_require_verses()};
  static constexpr sc::AbsentBytes kAbsent[] = {{"OnyxWarheadRules", "effects_require_verses", kOn}};
  std::vector<sc::Insertion> insertions;
  std::vector<sc::Removal> removals;
  // The object has the gate off, but the record is written without it. The reader fills in the
  // default byte and the gate comes back on.
  auto old = sc::deserialize_previous_with_removals<OnyxWarheadRules>(
      *sc::serialize_older(rules, kLacking), {.lacking_fields = kLacking, .absent_bytes = kAbsent}, insertions,
      removals);
  ASSERT_TRUE(old) << old.error().message();
  EXPECT_TRUE(old->value.effects_require_verses);
  // Filling the gap must not shift the neighbouring data: the combat rules still come back whole.
  EXPECT_EQ(old->value.combat, rules.combat);
}

}  // namespace

/*
 * Pins the outer forms of the small rule types: the JSON text and saved bytes of the rule policy
 * and the personal rules, the index an enum is saved as, and the text helpers that fill in missing
 * INI keys. The tests build a value, pass it through a writer, reader or builder and compare the
 * result with a literal, so a changed bit, field order or message shows up as a failed comparison.
 * Refusals are checked beside the accepted forms. The tests share two small byte helpers and no
 * state, so they need no order among themselves.
 */
#include "rules/rule_policy.h"

#include <gtest/gtest.h>

#include "rules/ini_parser.h"
#include "rules/personal_rules.h"
#include "rules/team_ai_ini.h"
#include "rules/tilm_ai.h"
#include "saved_bytes.h"

namespace {

namespace sc = util::save_codec;
using Bytes = std::vector<std::uint8_t>;
using rules::personal_rules::PersonalRules;

// Spells a number as four bytes, lowest first, which is how the codec saves an enum's index:
// u32(2) gives 02 00 00 00.
Bytes u32(std::uint32_t v) {
  return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
          static_cast<std::uint8_t>(v >> 24)};
}

// Gives the message of a refused read and an empty string for a read that succeeds, so a test that
// expects a message also fails when bad bytes are accepted.
template <class T>
std::string read_error(const Bytes& bytes) {
  auto read = sc::deserialize<T>(bytes);
  return read ? std::string() : read.error().message();
}

TEST(RulePolicyJson, RoundTripAndRefusals) {
  using namespace rules::rule_policy;
  EXPECT_EQ(to_json(RulePolicy{2248540160u}), R"({"flags":2248540160})");
  // An unknown key is skipped here, while the reader of the personal rules refuses one.
  EXPECT_EQ(from_json(R"({"flags":2248540160,"extra":[1]})").value(), RulePolicy{2248540160u});
  // The array form takes fields by position, so it must hold exactly one number; the list below
  // refuses both none and two.
  EXPECT_EQ(from_json("[7]").value(), RulePolicy{7});
  // In order: a missing key, a repeated key, an array too short, an array too long, a negative
  // number for an unsigned word, a value of the wrong kind and text that breaks off.
  for (std::string_view bad : {"{}", R"({"flags":1,"flags":2})", "[]", "[1,2]", R"({"flags":-1})", R"("x")", "{"}) {
    EXPECT_FALSE(from_json(bad)) << bad;
  }
  EXPECT_EQ(from_json("{}").error().message(), "missing field `flags`");
}

TEST(RulePolicy, PresetsAndInvertedAllowWinTags) {
  using namespace rules::rule_policy;
  const RulePolicy campaign;
  // A policy built without arguments is the campaign preset, not an empty word; bits 17, 18, 25,
  // 26 and 31 are set.
  EXPECT_EQ(campaign.flags, 0x86060000u);
  EXPECT_EQ(campaign.flags, 2248540160u);
  // In hex this is 0x379FBC1FF. It needs more than 32 bits: bit 33 is the commander switch that
  // the campaign word lacks.
  EXPECT_EQ(RulePolicy::stock_multiplayer().flags, 14931444223u);
  EXPECT_EQ(campaign.bootstrap(), BootstrapRuleProfile::Campaign);
  EXPECT_FALSE(uses_multiplayer_rules(campaign.bootstrap()));
  EXPECT_EQ(RulePolicy::stock_multiplayer().bootstrap(), BootstrapRuleProfile::Multiplayer);
  EXPECT_TRUE(uses_multiplayer_rules(RulePolicy::stock_multiplayer().bootstrap()));
  // Bit 1 reads the other way round: clear means the tags must be cleared before a victory, set
  // means they are ignored. The campaign word has it clear, the multiplayer word has it set.
  EXPECT_TRUE(campaign.victory_requires_cleared_allow_win_tags());
  EXPECT_FALSE(RulePolicy::stock_multiplayer().victory_requires_cleared_allow_win_tags());
  EXPECT_FALSE(campaign.with_allow_win_tags(AllowWinTagsPolicy::Ignore).victory_requires_cleared_allow_win_tags());
  // Only bit 18 (0x40000) goes away, which turns 0x8606 in the upper half into 0x8602.
  EXPECT_EQ(campaign.with_counts_player_control_as_human(false).flags, 0x86020000u);
  EXPECT_EQ(campaign.crates(), AuthoredCratePolicy::Keep);
  EXPECT_EQ(campaign.ai_base(), AiBasePolicy::RetainAuthoredNodes);
  EXPECT_TRUE(campaign.uses_campaign_diplomacy());
  EXPECT_FALSE(campaign.tilm_commander_player_rules());
  EXPECT_TRUE(RulePolicy::stock_multiplayer().tilm_commander_player_rules());
  EXPECT_FALSE(RulePolicy::stock_multiplayer().shared_allied_victory());
}

TEST(RulePolicy, EachBuilderSetsOnlyItsBit) {
  using namespace rules::rule_policy;
  using Builder = RulePolicy (*)(RulePolicy, bool);
  // A row ties a bit number to the builder that writes it and the getter that reads it. The
  // lambdas capture nothing, so they convert to plain function pointers.
  struct Case {
    unsigned bit;
    Builder build;
    bool (*read)(RulePolicy);
  };
  const Case cases[] = {
      {0,
       [](RulePolicy p, bool v) {
         // For a switch with a two-valued enum the lambda maps true to the value whose bit is set,
         // so the loop below can treat it like a bool.
         return p.with_bootstrap(v ? BootstrapRuleProfile::Multiplayer : BootstrapRuleProfile::Campaign);
       },
       [](RulePolicy p) { return p.bootstrap() == BootstrapRuleProfile::Multiplayer; }},
      {2,
       [](RulePolicy p, bool v) {
         return p.with_computer_paranoid(v ? ComputerParanoidPolicy::React : ComputerParanoidPolicy::Disabled);
       },
       [](RulePolicy p) { return p.permits_paranoid_reactions(); }},
      {3, [](RulePolicy p, bool v) { return p.with_crates(v ? AuthoredCratePolicy::Skip : AuthoredCratePolicy::Keep); },
       [](RulePolicy p) { return p.crates() == AuthoredCratePolicy::Skip; }},
      {4,
       [](RulePolicy p, bool v) {
         return p.with_ai_base(v ? AiBasePolicy::ReplaceUnavailableNodes : AiBasePolicy::RetainAuthoredNodes);
       },
       [](RulePolicy p) { return p.ai_base() == AiBasePolicy::ReplaceUnavailableNodes; }},
      {5,
       [](RulePolicy p, bool v) {
         return p.with_double_owned(v ? DoubleOwnedPolicy::AllCountries : DoubleOwnedPolicy::OwnerMask);
       },
       [](RulePolicy p) { return p.double_owned() == DoubleOwnedPolicy::AllCountries; }},
      {6, [](RulePolicy p, bool v) { return p.with_mod_map_additions(v); },
       [](RulePolicy p) { return p.mod_map_additions(); }},
      {7,
       [](RulePolicy p, bool v) {
         return p.with_team_creation_limit_scope(v ? TeamLimitScope::PerHouse : TeamLimitScope::AllHouses);
       },
       [](RulePolicy p) { return p.team_creation_limit_scope() == TeamLimitScope::PerHouse; }},
      {8, [](RulePolicy p, bool v) { return p.with_dissolve_unfilled_teams(v); },
       [](RulePolicy p) { return p.unfilled_team_timeout(); }},
      {12, [](RulePolicy p, bool v) { return p.with_network_diplomacy_briefing(v); },
       [](RulePolicy p) { return p.restates_mission_for_network_diplomacy(); }},
      {13, [](RulePolicy p, bool v) { return p.with_starting_house_role_alliances(v); },
       [](RulePolicy p) { return p.allies_starting_houses_by_role(); }},
      {18, [](RulePolicy p, bool v) { return p.with_counts_player_control_as_human(v); },
       [](RulePolicy p) { return p.counts_player_control_as_human(); }},
      {28, [](RulePolicy p, bool v) { return p.with_uses_match_crates(v); },
       [](RulePolicy p) { return p.uses_match_crates(); }},
      {32, [](RulePolicy p, bool v) { return p.with_allows_manual_alliances(v); },
       [](RulePolicy p) { return p.allows_manual_alliances(); }},
      {33, [](RulePolicy p, bool v) { return p.with_tilm_commander_player_rules(v); },
       [](RulePolicy p) { return p.tilm_commander_player_rules(); }},
  };
  // Bits 34 to 63, above the highest bit in the table. Starting with them set shows that a builder
  // leaves them alone.
  const std::uint64_t high = 0xFFFFFFFC00000000ull;
  for (const Case& c : cases) {
    // The zero word catches a builder that sets a bit too many, the full word one that clears a
    // bit too many, and the middle word mixes both.
    for (std::uint64_t start : {std::uint64_t{0}, RulePolicy::kDefaultFlags | high, ~std::uint64_t{0}}) {
      const RulePolicy on = c.build(RulePolicy{start}, true);
      const RulePolicy off = c.build(RulePolicy{start}, false);
      // For bit 3 and a start of 0 this expects 8; switching it off from the full word expects
      // every bit but that one.
      EXPECT_EQ(on.flags, start | (std::uint64_t{1} << c.bit)) << c.bit;
      EXPECT_EQ(off.flags, start & ~(std::uint64_t{1} << c.bit)) << c.bit;
      // Setting a switch that is already on must change nothing, which rules out a toggle.
      EXPECT_EQ(c.build(on, true), on) << c.bit;
      EXPECT_TRUE(c.read(on)) << c.bit;
      EXPECT_FALSE(c.read(off)) << c.bit;
    }
  }
  // Bit 1 has no row in the table because of its inverted meaning, so its place in the word is
  // checked here.
  EXPECT_EQ(RulePolicy{0}.with_allow_win_tags(AllowWinTagsPolicy::Ignore).flags, 2u);
}

TEST(RulePolicy, SavedFormIsTheFlagsWord) {
  using namespace rules::rule_policy;
  const RulePolicy policy{0x8000000386060000ull};
  const Bytes written = saved_test::bytes_of(policy);
  // The 64-bit word goes out lowest byte first, with no header: 0x86060000 gives 00 00 06 86, and
  // the upper half 0x80000003 gives 03 00 00 80.
  EXPECT_EQ(written, (Bytes{0x00, 0x00, 0x06, 0x86, 0x03, 0x00, 0x00, 0x80}));
  EXPECT_EQ(sc::deserialize<RulePolicy>(written).value().value, policy);
  EXPECT_EQ(read_error<RulePolicy>(Bytes{1, 2, 3}), "unexpected end of input");
  // The codec's JSON writer and the policy's own one must agree on the text.
  EXPECT_EQ(sc::to_json_text(policy).value(), to_json(policy));
}

TEST(PersonalRulesJson, RoundTripDefaultsAndRefusals) {
  using namespace rules::personal_rules;
  PersonalRules full;
  full.terrain_deformation = true;
  full.superweapon_limit = 5;
  // Above the largest signed 32-bit number, so a signed conversion on the way would show in the
  // text.
  full.wasm_budget = 4000000000u;
  full.original_ai = true;
  const std::string text = to_json(full);
  EXPECT_EQ(text, R"({"terrain_deformation":true,"superweapon_limit":5,"building_production_queue":false,)"
                  R"("wasm_budget":4000000000,"automation_allowed":false,"original_ai":true})");
  EXPECT_EQ(from_json(text).value(), full);

  // The first three keys are required; the last three may be left out and then read as zero or
  // false.
  const auto short_form =
      from_json(R"({"terrain_deformation":false,"superweapon_limit":0,"building_production_queue":true})");
  ASSERT_TRUE(short_form);
  EXPECT_EQ(short_form->wasm_budget, 0u);
  EXPECT_FALSE(short_form->automation_allowed);
  EXPECT_FALSE(short_form->original_ai);
  EXPECT_EQ(from_json("[true,3,false]").value().superweapon_limit, 3);

  // Besides unknown, missing and repeated keys, the list has numbers one past their type: 256 for
  // the limit, which is saved in one byte, and 4294967296 for the 32-bit budget. Arrays may hold
  // three to six values, so two and seven are refused.
  for (std::string_view bad : {
           R"({"terrain_deformation":false,"superweapon_limit":0,"building_production_queue":true,"x":1})",
           R"({"terrain_deformation":false,"superweapon_limit":0})",
           R"({"terrain_deformation":false,"terrain_deformation":false,"superweapon_limit":0,)"
           R"("building_production_queue":true})",
           R"({"terrain_deformation":false,"superweapon_limit":256,"building_production_queue":true})",
           R"([true,3,false,4294967296])",
           "[true,3]",
           "[true,3,false,0,false,false,1]",
       }) {
    EXPECT_FALSE(from_json(bad)) << bad;
  }
}

TEST(PersonalRules, InEffectAndSavedForm) {
  PersonalRules neutral;
  EXPECT_FALSE(neutral.in_effect());
  // Any one of these settings is enough to put the rules in effect.
  for (auto set : std::initializer_list<void (*)(PersonalRules&)>{
           [](PersonalRules& r) { r.wasm_budget = 1; }, [](PersonalRules& r) { r.automation_allowed = true; },
           [](PersonalRules& r) { r.set_superweapon_limit(2); }, [](PersonalRules& r) { r.original_ai = true; }}) {
    PersonalRules rules;
    set(rules);
    EXPECT_TRUE(rules.in_effect());
  }
  PersonalRules rules;
  // The setter clamps instead of refusing: 300 becomes 20, and -5 becomes 0, which leaves the
  // rules neutral again.
  rules.set_superweapon_limit(300);
  EXPECT_EQ(rules.superweapon_limit, 20);
  rules.set_superweapon_limit(-5);
  EXPECT_FALSE(rules.in_effect());
  rules.wasm_budget = 0x01020304u;
  rules.original_ai = true;
  const Bytes written = saved_test::bytes_of(rules);
  // One byte each for deformation, limit and queue, then the budget 0x01020304 lowest byte first,
  // then the two last switches: nine bytes.
  EXPECT_EQ(written, (Bytes{0, 0, 0, 4, 3, 2, 1, 0, 1}));
  EXPECT_EQ(sc::deserialize<PersonalRules>(written).value().value, rules);
  EXPECT_EQ(read_error<PersonalRules>(Bytes(written.begin(), written.end() - 1)), "unexpected end of input");
  const auto short_record = sc::from_json_text<PersonalRules>(
      R"({"terrain_deformation":true,"superweapon_limit":3,"building_production_queue":false})");
  ASSERT_TRUE(short_record);
  EXPECT_EQ(short_record->wasm_budget, 0u);
  EXPECT_FALSE(sc::from_json_text<PersonalRules>(R"({"terrain_deformation":true,"superweapon_limit":3})"));
}

TEST(PersonalRules, TerrainDeformationLinesAddOnlyMissingKeys) {
  using rules::ini_parser::IniFile;
  // NUKE already sets the depth, so that line must not be written again; the section called Empty
  // has a key, but none of the three that matter.
  const IniFile ini = IniFile::from_str("[NUKE]\nDeformDepth=7\n[Empty]\nx=1\n").value();
  EXPECT_EQ(rules::personal_rules::terrain_deformation_lines(ini.section_or_empty("NUKE")),
            "Deform=100%\nDeformRadius=10\n");
  EXPECT_EQ(rules::personal_rules::terrain_deformation_lines(ini.section_or_empty("Empty")),
            "Deform=100%\nDeformDepth=3\nDeformRadius=10\n");
}

TEST(TilmAi, ModScenarioRootAddsTheSwitchOnce) {
  using rules::ini_parser::IniFile;
  const IniFile with = IniFile::from_str("[General]\nTilmAI=yes\n").value();
  const auto kept = rules::tilm_ai::mod_scenario_root(rules::ini_cow::IniCow::borrowed(with));
  // The key is there, so the borrowed INI comes back as it was and no owned copy is needed.
  EXPECT_FALSE(kept.is_owned());
  const IniFile without = IniFile::from_str("[General]\nName=x\n").value();
  const auto added = rules::tilm_ai::mod_scenario_root(rules::ini_cow::IniCow::borrowed(without));
  // The added value is "no", and the keys that were already in the section stay.
  EXPECT_EQ(added->section_or_empty("General").get("TilmAI"), "no");
  EXPECT_EQ(added->section_or_empty("General").get("Name"), "x");
  // An INI without a General section gets the section along with the key.
  const auto fresh = rules::tilm_ai::mod_scenario_root(rules::ini_cow::IniCow::owned(IniFile()));
  EXPECT_EQ(fresh->section_or_empty("General").get("TilmAI"), "no");
}

TEST(SavedEnums, AiProfileAndDefinitionSource) {
  using rules::team_ai_ini::TeamAiDefinitionSource;
  using rules::tilm_ai::AiProfile;
  EXPECT_EQ(saved_test::bytes_of(AiProfile::Tilm), u32(1));
  EXPECT_EQ(saved_test::bytes_of(TeamAiDefinitionSource::Scenario), u32(1));
  EXPECT_EQ(sc::deserialize<AiProfile>(u32(0)).value().value, AiProfile::Original);
  // The enum has two variants, so 2 is the first index past its list.
  EXPECT_EQ(read_error<AiProfile>(u32(2)), "invalid value: integer `2`, expected variant index 0 <= i < 2");
  EXPECT_EQ(read_error<TeamAiDefinitionSource>(u32(2)),
            "invalid value: integer `2`, expected variant index 0 <= i < 2");
  EXPECT_EQ(rules::team_ai_ini::debug_name(TeamAiDefinitionSource::FixedAimd), "FixedAimd");
}

TEST(TeamAiNames, TrimmedUpperCasedKeysKeepTheLastPosition) {
  const std::vector<std::string> names{" Alpha", "beta", "ALPHA  "};
  // Names are compared after trimming and upper-casing: positions 0 and 2 both become ALPHA, and
  // the later one, 2, wins.
  EXPECT_EQ(rules::team_ai_ini::name_positions(names), (std::map<std::string, std::size_t>{{"ALPHA", 2}, {"BETA", 1}}));
}

}  // namespace

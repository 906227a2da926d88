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

Bytes u32(std::uint32_t v) {
  return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
          static_cast<std::uint8_t>(v >> 24)};
}

template <class T>
std::string read_error(const Bytes& bytes) {
  auto read = sc::deserialize<T>(bytes);
  return read ? std::string() : read.error().message();
}

TEST(RulePolicyJson, RoundTripAndRefusals) {
  using namespace rules::rule_policy;
  EXPECT_EQ(to_json(RulePolicy{2248540160u}), R"({"flags":2248540160})");
  EXPECT_EQ(from_json(R"({"flags":2248540160,"extra":[1]})").value(), RulePolicy{2248540160u});
  EXPECT_EQ(from_json("[7]").value(), RulePolicy{7});
  for (std::string_view bad : {"{}", R"({"flags":1,"flags":2})", "[]", "[1,2]", R"({"flags":-1})", R"("x")", "{"}) {
    EXPECT_FALSE(from_json(bad)) << bad;
  }
  EXPECT_EQ(from_json("{}").error().message(), "missing field `flags`");
}

TEST(PersonalRulesJson, RoundTripDefaultsAndRefusals) {
  using namespace rules::personal_rules;
  PersonalRules full;
  full.terrain_deformation = true;
  full.superweapon_limit = 5;
  full.wasm_budget = 4000000000u;
  full.original_ai = true;
  const std::string text = to_json(full);
  EXPECT_EQ(text, R"({"terrain_deformation":true,"superweapon_limit":5,"building_production_queue":false,)"
                  R"("wasm_budget":4000000000,"automation_allowed":false,"original_ai":true})");
  EXPECT_EQ(from_json(text).value(), full);

  const auto short_form =
      from_json(R"({"terrain_deformation":false,"superweapon_limit":0,"building_production_queue":true})");
  ASSERT_TRUE(short_form);
  EXPECT_EQ(short_form->wasm_budget, 0u);
  EXPECT_FALSE(short_form->automation_allowed);
  EXPECT_FALSE(short_form->original_ai);
  EXPECT_EQ(from_json("[true,3,false]").value().superweapon_limit, 3);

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

TEST(PersonalRules, TerrainDeformationLinesAddOnlyMissingKeys) {
  using rules::ini_parser::IniFile;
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
  EXPECT_FALSE(kept.is_owned());
  const IniFile without = IniFile::from_str("[General]\nName=x\n").value();
  const auto added = rules::tilm_ai::mod_scenario_root(rules::ini_cow::IniCow::borrowed(without));
  EXPECT_EQ(added->section_or_empty("General").get("TilmAI"), "no");
  EXPECT_EQ(added->section_or_empty("General").get("Name"), "x");
  const auto fresh = rules::tilm_ai::mod_scenario_root(rules::ini_cow::IniCow::owned(IniFile()));
  EXPECT_EQ(fresh->section_or_empty("General").get("TilmAI"), "no");
}

TEST(SavedEnums, AiProfileAndDefinitionSource) {
  using rules::team_ai_ini::TeamAiDefinitionSource;
  using rules::tilm_ai::AiProfile;
  EXPECT_EQ(saved_test::bytes_of(AiProfile::Tilm), u32(1));
  EXPECT_EQ(saved_test::bytes_of(TeamAiDefinitionSource::Scenario), u32(1));
  EXPECT_EQ(sc::deserialize<AiProfile>(u32(0)).value().value, AiProfile::Original);
  EXPECT_EQ(read_error<AiProfile>(u32(2)), "invalid value: integer `2`, expected variant index 0 <= i < 2");
  EXPECT_EQ(read_error<TeamAiDefinitionSource>(u32(2)),
            "invalid value: integer `2`, expected variant index 0 <= i < 2");
  EXPECT_EQ(rules::team_ai_ini::debug_name(TeamAiDefinitionSource::FixedAimd), "FixedAimd");
}

TEST(TeamAiNames, TrimmedUpperCasedKeysKeepTheLastPosition) {
  const std::vector<std::string> names{" Alpha", "beta", "ALPHA  "};
  EXPECT_EQ(rules::team_ai_ini::name_positions(names), (std::map<std::string, std::size_t>{{"ALPHA", 2}, {"BETA", 1}}));
}

}  // namespace

/*
 * Checks how a set of personal rules changes a scenario's root rules and how the same set is
 * reduced to one checksum. The scenario cases parse a small INI text, set switches on a
 * PersonalRules value, call scenario_root and compare whole sections of the result with expected
 * text. The checksum case writes the canonical [TILM] text by hand and expects compatibility_crc
 * to equal the CRC of that text. The root may be handed back by reference, so it has to outlive
 * the result.
 */
#include "rules/personal_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rules/ini_parser.h"
#include "rules/onyx_switch.h"

namespace {

using rules::ini_parser::IniFile;
using rules::personal_rules::PersonalRules;

IniFile parse(std::string_view text) { return IniFile::from_str(text).value(); }

// Entries come out in stored order, so a comparison also checks where added keys land. A section
// that does not exist gives an empty string, the same as one without entries.
std::string lines_of(const IniFile& ini, std::string_view section) {
  std::string out;
  for (const auto& [key, value] : ini.section_or_empty(section).physical_entries()) {
    out.append(key).append("=").append(value).append("\n");
  }
  return out;
}

TEST(PersonalRulesScenarioRoot, NeutralOrInvisibleRulesBorrowTheRoot) {
  const IniFile root = parse("[General]\nName=x\n");
  PersonalRules rules;
  EXPECT_FALSE(rules.in_effect());
  EXPECT_FALSE(rules.compatibility_crc());
  // Comparing addresses rather than contents proves that nothing was copied.
  EXPECT_EQ(&rules.scenario_root(root).get(), &root);
  // These two settings count as being in effect and give a checksum, yet they change no rule text,
  // so the root is still borrowed.
  rules.wasm_budget = 5;
  rules.automation_allowed = true;
  EXPECT_TRUE(rules.in_effect());
  EXPECT_TRUE(rules.compatibility_crc());
  EXPECT_EQ(&rules.scenario_root(root).get(), &root);
}

TEST(PersonalRulesScenarioRoot, SuperweaponLimitRaisesOnlyLowLimits) {
  // LOW goes from 1 to 5 and SECOND from 4 to 5, the latter through SuperWeapon2 alone. The list
  // also holds a name without a section, a blank value and LOW a second time, which must not add
  // its extra line twice.
  const IniFile root = parse(
      "[BuildingTypes]\n1=LOW\n2=EQUAL\n3=ZERO\n4=NEGATIVE\n5=UNSET\n6=NOSW\n7=MISSING\n8=SECOND\n9= \n10=LOW\n"
      "[LOW]\nSuperWeapon=Nuke\nBuildLimit=1\n"
      "[EQUAL]\nSuperWeapon=Nuke\nBuildLimit=5\n"
      "[ZERO]\nSuperWeapon=Nuke\nBuildLimit=0\n"
      "[NEGATIVE]\nSuperWeapon=Nuke\nBuildLimit=-1\n"
      "[UNSET]\nSuperWeapon=Nuke\n"
      "[NOSW]\nSuperWeapon=<NONE>\nBuildLimit=1\n"
      "[SECOND]\nSuperWeapon=none\nSuperWeapon2=Storm\nBuildLimit=4\n");
  PersonalRules rules;
  rules.superweapon_limit = 5;
  const auto changed = rules.scenario_root(root);
  ASSERT_TRUE(changed.is_owned());
  EXPECT_EQ(lines_of(*changed, "LOW"), "SuperWeapon=Nuke\nBuildLimit=5\nSuperWeaponPerBuilding=yes\n");
  EXPECT_EQ(lines_of(*changed, "SECOND"),
            "SuperWeapon=none\nSuperWeapon2=Storm\nBuildLimit=5\nSuperWeaponPerBuilding=yes\n");
  for (std::string_view kept : {"EQUAL", "ZERO", "NEGATIVE", "UNSET", "NOSW"}) {
    EXPECT_EQ(lines_of(*changed, kept), lines_of(root, kept)) << kept;
  }
  // An equal count shows that MISSING was not given a section of its own.
  EXPECT_EQ(changed->section_count(), root.section_count());

  // No qualifying building: an owned copy with the root's content.
  const IniFile plain = parse("[BuildingTypes]\n1=EQUAL\n[EQUAL]\nSuperWeapon=Nuke\nBuildLimit=9\n");
  const auto copy = rules.scenario_root(plain);
  EXPECT_TRUE(copy.is_owned());
  EXPECT_EQ(copy->content_hash(), plain.content_hash());
}

TEST(PersonalRulesScenarioRoot, TerrainDeformationQueueAndOriginalAi) {
  struct Case {
    std::string_view root;
    std::string_view nuke;  // the NUKE section after the change
  };
  // A depth of 7 is kept while the two absent keys are appended after it; a full section stays as
  // it is; without [NUKE] no such lines appear.
  const std::vector<Case> cases{
      {"[NUKE]\nDeformDepth=7\n", "DeformDepth=7\nDeform=100%\nDeformRadius=10\n"},
      {"[NUKE]\nDeform=1\nDeformDepth=2\nDeformRadius=3\n", "Deform=1\nDeformDepth=2\nDeformRadius=3\n"},
      {"[Other]\nx=1\n", ""},
  };
  PersonalRules rules;
  rules.terrain_deformation = true;
  rules.building_production_queue = true;
  rules.original_ai = true;
  for (const Case& c : cases) {
    const IniFile root = parse(c.root);
    const auto changed = rules.scenario_root(root);
    EXPECT_EQ(lines_of(*changed, "CombatDamage"), "TerrainDeformation=yes\n") << c.root;
    EXPECT_EQ(lines_of(*changed, "NUKE"), c.nuke) << c.root;
    EXPECT_EQ(lines_of(*changed, "General"), "BuildingProductionQueue=yes\nTilmAI=no\n") << c.root;
  }
  // Keys the overlay finds in the root are noted as found.
  const IniFile full = parse("[NUKE]\nDeform=1\nDeformDepth=2\nDeformRadius=3\n");
  const auto reads = rules::onyx_switch::record([&] { (void)rules.scenario_root(full); });
  EXPECT_TRUE(reads.contains(rules::onyx_switch::ReadKind::Plain, "NUKE", "DeformDepth"));
}

TEST(PersonalRulesCompatibilityCrc, IsTheCrcOfTheCanonicalText) {
  PersonalRules rules;
  rules.terrain_deformation = true;
  rules.superweapon_limit = 7;
  rules.building_production_queue = true;
  rules.wasm_budget = 300;
  rules.automation_allowed = true;
  rules.original_ai = true;
  const IniFile canonical = parse(
      "[TILM]\nPersonalRulesVersion=1\nOverrideMapRules=no\nTerrainDeformation=yes\nSuperweaponLimit=7\n"
      "BuildingProductionQueue=yes\nWasmBudget=300\nAllowAutomation=yes\nOriginalAI=yes\n");
  EXPECT_EQ(rules.compatibility_crc(), static_cast<std::uint32_t>(canonical.native_crc()));
  PersonalRules other = rules;
  other.wasm_budget = 301;
  EXPECT_NE(other.compatibility_crc(), rules.compatibility_crc());
  // Switches left neutral have no line in the canonical text, while the version and
  // OverrideMapRules lines are there in both texts.
  PersonalRules only_queue;
  only_queue.building_production_queue = true;
  EXPECT_EQ(
      only_queue.compatibility_crc(),
      static_cast<std::uint32_t>(
          parse("[TILM]\nPersonalRulesVersion=1\nOverrideMapRules=no\nBuildingProductionQueue=yes\n").native_crc()));
}

}  // namespace

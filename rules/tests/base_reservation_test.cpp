/*
 * Checks which buildings may write a base reservation and how much spacing they carry. The rule is
 * first tested directly on hand-built object types, then through the two ways of building a rule
 * set: the plain INI reader and the full projection from processed layers. The two ways differ in
 * what they know when they decide, since the projection also has the undeploy target, the
 * foundation and the onyx record. The last test follows the answer on into the art facts that
 * installation stores.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "accepting_art_checks.h"
#include "processed_type_support.h"
#include "rules/art_data.h"
#include "rules/foundation.h"
#include "rules/native_processing/processed_layers.h"
#include "rules/onyx_switch.h"
#include "rules/ruleset/rule_set.h"

namespace {

using rules::foundation::CustomFoundation;
using rules::foundation::Foundation;
using rules::native_processing::processed_layers::ProcessedRulesLayers;
using rules::native_processing::processed_type::ConstructionEvents;
using rules::native_processing::processed_type::ProcessedType;
using rules::native_processing::processed_type::RulesTypeFamily;
using rules::object_type::ObjectCategory;
using rules::object_type::ObjectType;
using rules::ruleset::RuleSet;
using rules_test::add_processed_type;

// The cases fix the order of the rule. Anything but a building is refused, even with the setting
// on. For a building, a given setting decides; without one, a building that has no undeploy target
// is eligible. One that does undeploy is refused if it gathers resources or covers exactly one
// cell, and accepted otherwise.
TEST(BaseReservation, WriterEligibility) {
  constexpr std::uint8_t k1x1 = 0, k2x2 = 3, k0x0 = 21;
  // A custom foundation of 1 by 1 must be refused just like the built-in one-cell foundation, so
  // the rule has to look at the size and not at the kind. The 0x0 and invalid custom foundations
  // are not one cell, and both stay eligible.
  CustomFoundation one_cell;
  one_cell.width = 1;
  one_cell.height = 1;
  struct Case {
    ObjectCategory category;
    std::optional<bool> ai_base_normal;
    bool undeploys;
    bool gatherer;
    Foundation foundation;
    bool eligible;
  };
  const Case cases[] = {
      {ObjectCategory::Vehicle, true, false, false, k2x2, false},
      {ObjectCategory::Infantry, std::nullopt, false, false, k2x2, false},
      {ObjectCategory::Building, std::nullopt, false, true, k1x1, true},
      {ObjectCategory::Building, std::nullopt, true, true, k2x2, false},
      {ObjectCategory::Building, std::nullopt, true, false, k1x1, false},
      {ObjectCategory::Building, std::nullopt, true, false, one_cell, false},
      {ObjectCategory::Building, std::nullopt, true, false, k2x2, true},
      {ObjectCategory::Building, std::nullopt, true, false, k0x0, true},
      {ObjectCategory::Building, std::nullopt, true, false, rules::foundation::InvalidCustomFoundation{}, true},
      // A given setting decides alone.
      {ObjectCategory::Building, true, true, false, k1x1, true},
      {ObjectCategory::Building, false, false, false, k2x2, false},
  };
  // The index is printed on failure, since the rows have no names.
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    ObjectType type;
    type.category = c.category;
    type.bound.building_type_ext.ai_base_normal = c.ai_base_normal;
    if (c.undeploys) type.undeploys_into = "Truck";
    type.combat.resource_gatherer = c.gatherer;
    type.projected.foundation = c.foundation;
    EXPECT_EQ(type.base_reservation_writer_eligible(), c.eligible) << i;
  }
}

// Fills in the INI text alone and adds no processed types, so the result holds just what the
// reader can take from the text.
RuleSet read(std::string_view text) {
  ProcessedRulesLayers layers;
  layers.ini_ = rules::ini_parser::IniFile::from_str(text).value();
  return RuleSet::from_projected_ini(layers, {});
}

TEST(BaseReservation, ReaderGivesEligibleBuildingsTheClampedSpacing) {
  const RuleSet rules = read(
      "[InfantryTypes]\n1=Scout\n[BuildingTypes]\n1=Ghost\n2=Depot\n3=Kiosk\n"
      "[AI]\nAIBaseSpacing=40\n"
      "[Scout]\nStrength=1\n[Depot]\nStrength=1\n[Kiosk]\nStrength=1\n");
  const ObjectType& depot = *rules.object("Depot");
  // The configured spacing of 40 comes out as 16, the upper limit.
  EXPECT_EQ(depot.projected.ai_base_spacing, 16);
  // Ghost has no section but keeps position 0.
  EXPECT_EQ(depot.projected.type_array_index, 1);
  // The undeploy target is laid over later, so the reader finds every
  // building eligible.
  const ObjectType& kiosk = *rules.object("Kiosk");
  EXPECT_EQ(kiosk.projected.ai_base_spacing, 16);
  // Positions count from 0 in list order: Ghost 0, Depot 1, Kiosk 2. The INI keys 1 to 3 are not
  // the positions.
  EXPECT_EQ(kiosk.projected.type_array_index, 2);
  // For a type that is not a building the spacing stays empty and the position is -1, so neither
  // can be mistaken for a real value.
  EXPECT_EQ(rules.object("Scout")->projected.ai_base_spacing, std::nullopt);
  EXPECT_EQ(rules.object("Scout")->projected.type_array_index, -1);
}

// Runs the full projection, unlike read, with art checks supplied by the test support code.
RuleSet project(const ProcessedRulesLayers& layers) {
  static const rules_test::AcceptingChecks kAccepting;
  auto rules = RuleSet::project(layers, kAccepting);
  EXPECT_TRUE(rules.has_value()) << rules.error().message();
  return std::move(*rules);
}

// Both halls undeploy into a truck and differ in foundation: Kiosk has code 0 (one cell) and Hall
// code 3 (two by two). Kiosk also has its setting on, so its answer depends on whether that
// setting is honoured.
TEST(BaseReservation, ProjectionRecomputesAfterTheFoundationAndTheOnyxRecord) {
  ProcessedRulesLayers layers;
  layers.ini_ = rules::ini_parser::IniFile::from_str(
                    "[BuildingTypes]\n1=Kiosk\n2=Hall\n[Kiosk]\nStrength=1\n[Hall]\nStrength=1\n")
                    .value();
  add_processed_type(layers, RulesTypeFamily::Building, "Kiosk");
  add_processed_type(layers, RulesTypeFamily::Building, "Hall");
  // The indexes follow the order of the two adds above. The references are taken after both adds,
  // so that growth of the list cannot leave them dangling.
  ProcessedType& kiosk = layers.registry().families[RulesTypeFamily::Building][0];
  ProcessedType& hall = layers.registry().families[RulesTypeFamily::Building][1];
  kiosk.building_foundation = std::uint8_t{0};
  kiosk.techno_references.undeploys_into = "Truck";
  hall.techno_references.undeploys_into = "Truck";
  hall.building_foundation = std::uint8_t{3};
  kiosk.building_type_ext.ai_base_normal = true;

  {
    // The way must be in place before project runs, and it is held in its own block so the next
    // case can choose another.
    const rules::onyx_switch::OnyxWay way(rules::onyx_switch::kStockWay);
    const RuleSet rules = project(layers);
    // In the stock way the setting has no effect: Kiosk is refused as a one-cell building that
    // undeploys, while Hall passes on its size.
    EXPECT_FALSE(rules.object("Kiosk")->projected.base_reservation_eligible);
    EXPECT_TRUE(rules.object("Hall")->projected.base_reservation_eligible);
  }
  {
    const rules::onyx_switch::OnyxWay way(rules::onyx_switch::kOnyxWay);
    RuleSet rules = project(layers);
    // The same layers now give the opposite answer for Kiosk, because its setting decides before
    // the foundation is looked at.
    EXPECT_TRUE(rules.object("Kiosk")->projected.base_reservation_eligible);
    EXPECT_TRUE(rules.object("Hall")->projected.base_reservation_eligible);

    // Installation stores the answer beside the spacing copy.
    EXPECT_TRUE(rules.install_art_data(rules::art_data::ArtRegistry::empty()).has_value());
    EXPECT_TRUE(rules.object_art_facts(*rules.type_handle("Kiosk")).base_reservation_eligible);
    // This INI has no [AI] section, so 1 is the spacing a building gets when none is configured.
    EXPECT_EQ(rules.object_art_facts(*rules.type_handle("Kiosk")).ai_base_spacing, 1);
  }
}

}  // namespace

/*
 * Checks how lists of type names become registries and lookup maps. Registry parsing and the name
 * positions keep the first of several names that differ only in case, while the terrain map keeps
 * the last, so the two rules must not be swapped. The log is a shared capture that take empties,
 * which is why a test drains it before the call whose lines it counts.
 */
#include "rules/ruleset/loading.h"

#include <gtest/gtest.h>

#include "log_capture.h"

namespace {

using rules::ini_parser::IniFile;

TEST(ParseRegistry, KeepsFirstSpellingOfEachNameAndLogsRepeats) {
  // Drops lines left by earlier tests, so the count below covers this call alone.
  rules_test::capture_logs().take();
  // Of the five entries, e1 and e2 repeat earlier names and make up the 2 in the message. The
  // blank value is skipped without being counted as a duplicate.
  const IniFile ini = IniFile::from_str("[InfantryTypes]\n0=E1\n1=e1\n2=\n3=E2\n4=e2\n").value();
  EXPECT_EQ(rules::ruleset::parse_registry(ini, "InfantryTypes"), (std::vector<std::string>{"E1", "E2"}));
  const auto lines = rules_test::capture_logs().take();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, util::log::Level::Info);
  EXPECT_EQ(lines[0].message, "Registry [InfantryTypes]: removed 2 duplicate entries");

  // A missing section gives an empty list and a warning, not an error.
  EXPECT_TRUE(rules::ruleset::parse_registry(ini, "VehicleTypes").empty());
  const auto missing = rules_test::capture_logs().take();
  ASSERT_EQ(missing.size(), 1u);
  EXPECT_EQ(missing[0].level, util::log::Level::Warn);
  EXPECT_EQ(missing[0].message, "Registry section [VehicleTypes] not found in rules.ini");

  const IniFile clean = IniFile::from_str("[Warheads]\n1=AP\n2=HE\n").value();
  EXPECT_EQ(rules::ruleset::parse_registry(clean, "Warheads"), (std::vector<std::string>{"AP", "HE"}));
  EXPECT_TRUE(rules_test::capture_logs().take().empty());
}

using rules::native_processing::processed_layers::ProcessedRulesLayers;
using rules::native_processing::processed_type::ProcessedType;
using rules::native_processing::processed_type::RulesTypeFamily;

// Fills one family in otherwise empty layers, at the place in the trace where terrain_object_map
// finds its types.
ProcessedRulesLayers layers_with(RulesTypeFamily family, std::vector<ProcessedType> types) {
  ProcessedRulesLayers layers;
  layers.native_type_construction_trace.registry_state.families[family] = std::move(types);
  return layers;
}

TEST(TypeLists, EveryTypeStaysAndTheMapSendsANameToItsFirst) {
  // Keys are upper-cased and the values are positions in the full input list. Gem therefore maps
  // to 2, not 1, because the repeated VXL still takes up position 1.
  const auto ids = rules::ruleset::first_name_positions({"Vxl", "VXL", "Gem", "gem"});
  EXPECT_EQ(ids.size(), 2u);
  EXPECT_EQ(ids.at("VXL"), 0u);
  EXPECT_EQ(ids.at("GEM"), 2u);
  EXPECT_TRUE(rules::ruleset::parse_voxel_anim_types(ProcessedRulesLayers()).types.empty());
  EXPECT_TRUE(rules::ruleset::parse_particle_system_types(ProcessedRulesLayers()).ids.empty());
}

// Builds a terrain object type for every retained state but one named "Rock".
class Builder final : public rules::native_processing::processed_layers::TerrainTypeBuilder {
 public:
  std::optional<rules::terrain_object_type::TerrainObjectType> from_retained(
      std::string_view name, const rules::ini_parser::IniSection&,
      const rules::terrain_object_type::TerrainTypeReadState& state,
      const rules::object_image::ObjectImageState&) const override {
    if (name == "Rock") return std::nullopt;
    // The strength goes into the name so that the test can tell which of two equally named types
    // was built.
    return rules::terrain_object_type::TerrainObjectType{std::string(name) + "#" + std::to_string(state.strength), {}};
  }
};

TEST(TerrainObjectMap, RetainedTypesWithTheirArmourAndTheLaterOfAName) {
  std::vector<ProcessedType> terrains;
  for (auto [name, strength, armor] : {std::tuple{"Tree", 1, 2u}, {"Rock", 2, 3u}, {"TREE", 3, 4u}, {"Bare", 4, 5u}}) {
    ProcessedType type(name);
    // Bare gets no read state, so it is not a retained type and must be missing from the map.
    if (std::string_view(name) != "Bare") type.terrain_type_read_state.emplace().strength = strength;
    type.armor_id = rules::armor::ArmorId{armor};
    terrains.push_back(std::move(type));
  }
  const auto map =
      rules::ruleset::terrain_object_map(layers_with(RulesTypeFamily::Terrain, std::move(terrains)), Builder{});
  // Rock is refused by the builder and Bare has no state. Tree and TREE share one key, where the
  // later type wins with its strength 3 and its armour 4.
  ASSERT_EQ(map.size(), 1u);
  EXPECT_EQ(map.at("TREE").name, "TREE#3");
  EXPECT_EQ(map.at("TREE").armor, rules::armor::ArmorId{4});
}

}  // namespace

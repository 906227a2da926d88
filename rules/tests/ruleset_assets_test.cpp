/*
 * Checks what a rule set derives when art data is installed, and which custom palette it loads for
 * a building. Rule sets are built from short INI texts; fields such as the image or the number of
 * docks are then set by hand through type handles, before the call under test reads them. The
 * palette tests share a fixture that writes small palette files into a temporary directory and
 * opens an asset store over it. Tests that look at log messages first empty the capture, so that
 * what they find was logged by their own calls.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "assets/asset_manager/asset_store.h"
#include "log_capture.h"
#include "rules/art_data.h"
#include "rules/native_processing/processed_layers.h"
#include "rules/ruleset/rule_set.h"
#include "test_support/temp_dir.h"

namespace {

using rules::art_data::ArtRegistry;
using rules::native_processing::processed_layers::ProcessedRulesLayers;
using rules::ruleset::RuleSet;
using rules::ruleset::TypeHandle;
using rules::ruleset::assets::DockPad;

RuleSet rules_of(std::string_view text) {
  ProcessedRulesLayers layers;
  layers.ini_ = rules::ini_parser::IniFile::from_str(text).value();
  return RuleSet::from_projected_ini(layers, {});
}

ArtRegistry art_of(std::string_view text) {
  auto art = ArtRegistry::from_ini(rules::ini_parser::IniFile::from_str(text).value());
  EXPECT_TRUE(art.has_value());
  return std::move(*art);
}

// The handle is dereferenced unchecked, so the name must belong to a type listed in the rules.
const rules::ruleset::assets::ObjectArtFacts& facts(const RuleSet& rules, std::string_view name) {
  return rules.object_art_facts(*rules.type_handle(name));
}

TEST(RuleSetAssets, DockPadsFollowTheNumberOfDocks) {
  const std::vector<DockPad> offsets = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
  struct Case {
    std::int32_t docks;
    std::vector<DockPad> pads;
  };
  // The pads are cut or filled up to the number of docks: with three offsets, two docks drop the
  // third and four docks add a zero pad. A count of zero or below gives no pads.
  const Case cases[] = {
      {2, {{1, 2, 3}, {4, 5, 6}}},
      {4, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {0, 0, 0}}},
      {0, {}},
      {-3, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(rules::ruleset::assets::dock_pads_of(offsets, c.docks), c.pads) << c.docks;
  // The count is capped at 256, so 300 docks end at index 255; the three offsets still come first
  // and zero pads fill the rest.
  const auto most = rules::ruleset::assets::dock_pads_of(offsets, 300);
  ASSERT_EQ(most.size(), 256u);
  EXPECT_EQ(most[2], (DockPad{7, 8, 9}));
  EXPECT_EQ(most[255], (DockPad{0, 0, 0}));
}

TEST(RuleSetAssets, InstallationDerivesTheFactsOfEveryType) {
  // Empties the capture, so the search at the end sees messages of this test.
  rules_test::capture_logs().take();
  RuleSet rules = rules_of(
      "[InfantryTypes]\n1=Scout\n[BuildingTypes]\n1=Depot\n2=Tower\n"
      "[AI]\nAIBaseSpacing=4\n"
      "[Scout]\nStrength=1\n[Depot]\nStrength=1\n[Tower]\nStrength=1\n");
  // The art text has no section of this name, which sends Depot down the path for a missing image.
  // It must be set before the installation, where the facts are derived.
  rules.objects[rules.type_handle("Depot")->index].image = "DEPOTART";
  // Two docks for both buildings: Depot's art gives one offset and Tower's gives three, so one
  // list is filled up and the other cut.
  rules.objects[rules.type_handle("Depot")->index].behaviour.number_of_docks = 2;
  rules.objects[rules.type_handle("Tower")->index].behaviour.number_of_docks = 2;
  EXPECT_TRUE(
      rules
          .install_art_data(art_of(
              "[Scout]\nSiloDamage=yes\nCanBeHidden=no\n"
              "[Depot]\nDockingOffset0=1,2,3\nHeight=5\n"
              "[Tower]\nFoundation=3x2\nHeight=3\nDockingOffset0=4,4,4\nDockingOffset1=5,5,5\nDockingOffset2=6,6,6\n"))
          .has_value());

  const auto& scout = facts(rules, "Scout");
  EXPECT_TRUE(scout.silo_damage);
  EXPECT_FALSE(scout.can_be_hidden);
  EXPECT_FALSE(scout.hidden_occupancy);
  EXPECT_TRUE(scout.dock_pads.empty());
  // AIBaseSpacing=4 reaches the building types; the infantry type has no value at all rather than
  // 4.
  EXPECT_FALSE(scout.ai_base_spacing);

  // No entry under its image: the pads come from its own name, the sizes
  // use the image only.
  const auto& depot = facts(rules, "Depot");
  EXPECT_EQ(depot.dock_pads, (std::vector<DockPad>{{1, 2, 3}, {0, 0, 0}}));
  EXPECT_TRUE(depot.hidden_occupancy);
  EXPECT_EQ(depot.ai_base_spacing, 4);
  const auto& depot_type = *rules.object("Depot");
  // Height=5 stands under Depot's own name, which the sizes do not consult, so it falls back to a
  // 1x1 foundation and height 2. The third number is 104 times the height: 2 gives 208.
  EXPECT_EQ(rules.building_dimensions(depot_type), (rules::ruleset::assets::BuildingDimensions{1, 1, 208}));
  EXPECT_EQ(rules.building_launch_height(depot_type), 2);

  const auto& tower_type = *rules.object("Tower");
  EXPECT_EQ(facts(rules, "Tower").dock_pads, (std::vector<DockPad>{{4, 4, 4}, {5, 5, 5}}));
  // The foundation 3x2 and Height=3 are found here, as Tower keeps its own name as image; 3 times
  // 104 is 312.
  EXPECT_EQ(rules.building_dimensions(tower_type), (rules::ruleset::assets::BuildingDimensions{3, 2, 312}));
  EXPECT_EQ(rules.building_launch_height(tower_type), 3);

  // The count of two covers Depot and Tower; Scout is no building. Dock pads do not count as dock
  // cells.
  const auto messages = rules_test::capture_logs().take_messages();
  EXPECT_NE(
      std::find(messages.begin(), messages.end(), "Merged art.ini \u2192 RuleSet: 0 dock cells (2 buildings checked)"),
      messages.end());
}

TEST(RuleSetAssets, InstallingAgainKeepsOnlyTheSecondArt) {
  RuleSet rules = rules_of("[BuildingTypes]\n1=Depot\n[Depot]\nStrength=1\n");
  EXPECT_TRUE(rules.install_art_data(art_of("[Depot]\nSiloDamage=yes\nDockingOffset0=1,1,1\n")).has_value());
  // The second text leaves SiloDamage out, so the flag must fall back to false: the facts are
  // derived anew, not merged with those of the first art.
  EXPECT_TRUE(rules.install_art_data(art_of("[Depot]\nHeight=4\n")).has_value());
  const auto& depot = facts(rules, "Depot");
  EXPECT_FALSE(depot.silo_damage);
  EXPECT_TRUE(depot.dock_pads.empty());
  EXPECT_EQ(rules.building_launch_height(*rules.object("Depot")), 4);
  EXPECT_EQ(rules.art().get("DEPOT")->height, 4);
}

// Four vehicle types in list order: Broken names a palette that cannot be parsed, Plain names
// none, Blue and Red name good ones. The tests depend on this order.
class ExtraPaletteTest : public testing::Test {
 protected:
  void SetUp() override {
    // A file is named by palette, theatre suffix "tem" and extension. 768 bytes hold 256 colours
    // of three bytes; the ten bytes of the broken one are too few.
    write("bluetem.pal", std::string(768, '\x01'));
    write("redtem.pal", std::string(768, '\x02'));
    write("brokentem.pal", std::string(10, '\x03'));
    auto opened = assets::asset_manager::AssetStore::from_ini_probe_root(dir_.path());
    ASSERT_TRUE(opened.has_value());
    store_.emplace(std::move(*opened));
    rules_ = rules_of(
        "[VehicleTypes]\n1=Broken\n2=Plain\n3=Blue\n4=Red\n"
        "[Broken]\nStrength=1\n[Plain]\nStrength=1\n[Blue]\nStrength=1\n[Red]\nStrength=1\n");
    palette("Broken", "broken");
    palette("Blue", "blue");
    palette("Red", "red");
    rules_test::capture_logs().take();
  }
  void write(std::string_view name, const std::string& bytes) { test_support::write_file(dir_ / name, bytes); }
  void palette(std::string_view type, std::string_view name) {
    rules_.objects[rules_.type_handle(type)->index].custom_palette_name = std::string(name);
  }
  // Reduces the result to the palette's name, with nullopt when nothing was loaded. Passing
  // nullopt asks for no particular palette.
  std::optional<std::string> loaded(std::optional<std::string_view> name) const {
    const auto result = rules_.load_extra_building_palette(*store_, "tem", name);
    if (!result) return std::nullopt;
    return result->name;
  }

  // Declared before the store, so that the store is destroyed first and the directory after it.
  test_support::TempDir dir_;
  std::optional<assets::asset_manager::AssetStore> store_;
  RuleSet rules_ = rules_of("");
};

TEST_F(ExtraPaletteTest, FirstTypeWhosePaletteLoadsDecides) {
  // Broken fails to parse and Plain names no palette, so Blue is the first that loads.
  EXPECT_EQ(loaded(std::nullopt), "blue");
  EXPECT_EQ(loaded("BLUE"), "blue");
  // The first loadable palette is blue, so red is never considered.
  EXPECT_EQ(loaded("red"), std::nullopt);
  // With this flag the search goes on past blue until a loadable palette has the wanted name;
  // without a wanted name the first loadable one still decides.
  rules_.onyx_plays = true;
  EXPECT_EQ(loaded("red"), "red");
  EXPECT_EQ(loaded("missing"), std::nullopt);
  EXPECT_EQ(loaded(std::nullopt), "blue");
}

TEST_F(ExtraPaletteTest, PaletteThatFailsToParseIsWarnedAndSkipped) {
  // This call tries Broken first and so causes the warning looked for below; SetUp has already
  // emptied the capture.
  EXPECT_EQ(loaded(std::nullopt), "blue");
  const auto lines = rules_test::capture_logs().take();
  const auto warning = std::find_if(lines.begin(), lines.end(), [](const rules_test::LoggedLine& line) {
    return line.level == util::log::Level::Warn && line.message.starts_with("cannot parse palette brokentem.pal");
  });
  EXPECT_NE(warning, lines.end());
  rules_.onyx_plays = true;
  EXPECT_EQ(loaded("broken"), std::nullopt);
}

TEST(RuleSetAssets, LoadedCustomPaletteNameByThePaletteName) {
  RuleSet rules = rules_of("[VehicleTypes]\n1=Blue\n2=Plain\n[Blue]\nStrength=1\n[Plain]\nStrength=1\n");
  rules.objects[rules.type_handle("Blue")->index].custom_palette_name = "blue";
  const auto& blue = *rules.object("Blue");
  // The type's own palette name is not enough: the answer is looked up in custom_palette_names
  // under that name, and the table has no entry yet.
  EXPECT_EQ(rules.loaded_custom_palette_name(blue), std::nullopt);
  rules.custom_palette_names.emplace("blue", "bluetem");
  EXPECT_EQ(rules.loaded_custom_palette_name(blue), "bluetem");
  EXPECT_EQ(rules.loaded_custom_palette_name(*rules.object("Plain")), std::nullopt);
}

}  // namespace

// The rule set's asset bindings and its lookups into the bound catalogs.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/tests/hva_test_writer.h"
#include "assets/tests/shp_test_writer.h"
#include "assets/tests/store_test_support.h"
#include "rules/anim_binding.h"
#include "rules/art_data/image_names.h"
#include "rules/declared_voxel_models.h"
#include "rules/ini_parser.h"
#include "rules/native_processing/processed_layers.h"
#include "rules/overlay_types.h"
#include "rules/rubble_catalogs.h"
#include "rules/ruleset/rule_set.h"
#include "rules/terrain_rules.h"
#include "rules/voxel_asset_catalog.h"
#include "voxel_test_model.h"

namespace {

using rules::object_type::ObjectCategory;
using rules::ruleset::RuleSet;
using voxel_test_model::one_limb_vxl;

// Builds a rule set straight from INI text by placing the parsed file in an otherwise default set
// of layers. The value() call relies on the text parsing, so pass only well-formed INI.
RuleSet rules_of(std::string_view text) {
  rules::native_processing::processed_layers::ProcessedRulesLayers layers;
  layers.ini_ = rules::ini_parser::IniFile::from_str(text).value();
  return RuleSet::from_projected_ini(layers, {});
}

// Fixture for tests that need an asset store. The base SetUp runs first, then the install is laid
// out, and each test adds its own files under root_ before opening the store. Both constants name
// the same theater, so effect art and building art are looked up for one and the same setting.
class AssetBindings : public store_test::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    retail_install();
  }
  const rules::anim_binding::AnimAssetContext context_{false, "tem", rules::object_image::ImageTheater{1}};
  const rules::rubble_catalogs::TheaterArt theater_{"tem", rules::object_image::ImageTheater{1}};
};

// Follows one rule set through three stages: planned but unbound, bound, and stripped again by new
// art. Tank has model files on disk while Jeep has none, so Jeep shows what a planned model that
// cannot be loaded looks like.
TEST_F(AssetBindings, LookupsAnswerFromTheBoundCatalogs) {
  store_test::write_file(root_ / "TANK.VXL", one_limb_vxl(2, 2));
  store_test::write_file(root_ / "TANK.HVA", hva_test::write_hva(1, 1));
  // The file name comes from the same helper and theater that the fixture uses, so the rubble
  // binding can find it. Its ten frames give the last_frame value checked further down.
  store_test::write_file(root_ / rules::art_data::building_shp_names("plant", theater_.theater).first,
                         shp_test::write_shp(8, 8, std::vector<shp_test::FrameLayout>(10)));
  const auto store = open();
  RuleSet rules = rules_of(
      "[VehicleTypes]\n1=Tank\n2=Jeep\n[BuildingTypes]\n1=Plant\n"
      "[Tank]\nStrength=1\n[Jeep]\nStrength=1\n[Plant]\nStrength=1\nLeaveRubble=yes\n");
  // Sets the flag directly on the object, so the rubble checks do not hang on how LeaveRubble=yes
  // is projected.
  rules.objects[rules.type_handle("Plant")->index].building_services.leave_rubble = true;
  // Planning has to come before binding. It fills the plan and the object's model slots but loads
  // nothing, which is why the lookups right after it still find no model.
  for (const char* name : {"Tank", "Jeep"}) {
    rules.objects[rules.type_handle(name)->index].image = name;
    rules::voxel_model_plan::VoxelModelPlan::load_generic(
        rules.model_plan, rules.objects[rules.type_handle(name)->index].bound.image_state.model_slots,
        {name, 0, true, false, false, false, false});
  }

  // Nothing is bound yet: every lookup answers as an empty catalog would.
  EXPECT_EQ(rules.loaded_voxel_model("TANK"), nullptr);
  EXPECT_FALSE(rules.object_has_loaded_voxel(*rules.type_handle("Tank")));
  EXPECT_EQ(rules.object_voxel_half_sizes("Tank"), std::nullopt);
  EXPECT_FALSE(rules.declares_models());
  EXPECT_EQ(rules.building_rubble_art("PLANT"), nullptr);
  EXPECT_EQ(rules.buildup_sell_rate("PLANT"), 0);
  EXPECT_EQ(rules.terrain_shape_filename("TREE"), std::nullopt);
  EXPECT_EQ(rules.alpha_image("glow"), nullptr);

  // Built from empty rules, the registry holds no overlays, so the resolved overlay shape ids are
  // expected to be empty at the end.
  const rules::ini_parser::IniFile no_rules;
  const auto overlays = rules::overlay_types::OverlayTypeRegistry::from_states(
      {}, no_rules, rules::terrain_rules::TerrainRules::from_ini(no_rules));
  rules.bind_effect_assets(overlays, store, context_, "tem");
  rules.bind_building_rubble_assets(store, theater_);
  rules.bind_building_buildup_assets(store, theater_);
  // These stop the test on failure because the lines below dereference what the bound catalogs
  // return.
  ASSERT_NE(rules.voxel_assets, nullptr);
  ASSERT_NE(rules.effect_assets, nullptr);
  // The lookup ignores case: "tank" finds the model stored under TANK.
  const auto* tank = rules.loaded_voxel_model("tank");
  ASSERT_NE(tank, nullptr);
  EXPECT_EQ(tank->main->vxl_name, "TANK");
  EXPECT_TRUE(rules.object_has_loaded_voxel(*rules.type_handle("Tank")));
  EXPECT_FALSE(rules.object_has_loaded_voxel(*rules.type_handle("Jeep")));
  EXPECT_EQ(rules.object_voxel_half_sizes("tank"), rules::voxel_asset_catalog::voxel_tilt_half_sizes(*tank->main->vxl));
  // Guards the comparison above, which would also pass if both sides were std::nullopt.
  EXPECT_NE(rules.object_voxel_half_sizes("tank"), std::nullopt);
  EXPECT_EQ(rules.object_voxel_half_sizes("Jeep"), std::nullopt);
  // Index 99 lies far beyond the few objects declared here; the lookup answers false instead of
  // reading out of range.
  EXPECT_FALSE(rules.object_has_loaded_voxel(rules.issue<rules::ruleset::TypeHandle>(99)));
  EXPECT_EQ(rules.voxel_anim_model(0), nullptr);
  // The single-model loader reads the bound catalog.
  const auto loaded = rules::voxel_asset_catalog::load_voxel_model(store, "TANK", &rules);
  ASSERT_TRUE(loaded.has_value());
  // Comparing addresses rather than contents proves that the loader hands out the voxel data
  // already held by the catalog and does not read the file a second time.
  EXPECT_EQ(loaded->main->vxl.get(), tank->main->vxl.get());

  ASSERT_NE(rules.building_rubble_art("plant"), nullptr);
  // Ten frames have indices 0 to 9, and the binding reports 8, one short of the top index.
  EXPECT_EQ(rules.building_rubble_art("plant")->last_frame, 8);
  EXPECT_EQ(rules.building_rubble_arts().size(), 1u);
  // Plant was given rubble art but no buildup art, so binding leaves it without a buildup, and its
  // control lookup yields std::nullopt.
  EXPECT_FALSE(rules.has_buildup("PLANT"));
  EXPECT_EQ(rules.buildup_control("PLANT"), std::nullopt);
  EXPECT_TRUE(rules.resolved_overlay_shp_ids(overlays, store, context_).empty());

  // Installing art drops the voxel models bound from the previous art.
  EXPECT_TRUE(rules.install_art_data(rules::art_data::ArtRegistry::empty()).has_value());
  EXPECT_EQ(rules.voxel_assets, nullptr);
  EXPECT_EQ(rules.loaded_voxel_model("TANK"), nullptr);
}

// Needs no store, because the catalog is filled by hand and assigned to the rule set. The lookup
// goes by number: entry 2 is found even though its second member is null, and 3, which has no
// entry, gives null just as an unbound catalog does.
TEST(RuleSetAssets, VoxelAnimDeclaredModelsAreTheCatalogsDebrisModels) {
  RuleSet rules;
  EXPECT_EQ(rules.voxel_anim_declared_model(2), nullptr);
  auto catalog = std::make_shared<rules::voxel_asset_catalog::VoxelAssetCatalog>();
  catalog->debris_models[2] = rules::declared_voxel_models::DebrisModel{1, nullptr};
  rules.voxel_assets = catalog;
  ASSERT_NE(rules.voxel_anim_declared_model(2), nullptr);
  EXPECT_EQ(rules.voxel_anim_declared_model(2)->part, 1);
  EXPECT_EQ(rules.voxel_anim_declared_model(3), nullptr);
}

// Checks which art section decides whether a unit draws a declared model. Each unit covers one
// case: a blank image, an image with spaces around it, and an image whose section declares no
// model.
TEST_F(AssetBindings, DeclaredModelsByImageOrOwnName) {
  RuleSet rules = rules_of(
      "[VehicleTypes]\n1=Blank\n2=Imaged\n3=Plain\n[Blank]\nStrength=1\n[Imaged]\nStrength=1\n[Plain]\nStrength=1\n");
  for (const char* name : {"Blank", "Imaged", "Plain"}) rules.unit_shp_read_states[name] = {};
  rules.objects[rules.type_handle("Blank")->index].image = "   ";
  // Surrounding spaces are ignored, so this resolves to the [ART] section, which has a Model
  // entry.
  rules.objects[rules.type_handle("Imaged")->index].image = " ART ";
  // [PLAINART] exists but has no Model entry, so Plain is expected to answer false.
  rules.objects[rules.type_handle("Plain")->index].image = "PLAINART";
  auto art = rules::art_data::ArtRegistry::from_ini(rules::ini_parser::IniFile::load_plain(
      "[Blank]\nModel=blank.glb\nModelSize=100\n[ART]\nModel=art.glb\nModelSize=100\n[PLAINART]\nRate=1\n"));
  ASSERT_TRUE(art) << art.error().message();
  EXPECT_TRUE(rules.install_art_data(std::move(*art)).has_value());
  // Installing art rebuilds the sound name table.
  EXPECT_TRUE(rules.sound_names.has_value());
  EXPECT_TRUE(rules.draws_declared_model("blank"));  // blanks fall back to the own name
  EXPECT_TRUE(rules.draws_declared_model("IMAGED"));
  EXPECT_FALSE(rules.draws_declared_model("Plain"));
  EXPECT_FALSE(rules.draws_declared_model("Unknown"));
}

// Binding an authored animation adds its upper-cased name to the art's scheduled set. Binding
// "spark" and then "Spark" therefore leaves a single SPARK entry.
TEST_F(AssetBindings, AuthoredAnimationsJoinTheScheduledOnes) {
  const auto store = open();
  RuleSet rules = rules_of("");
  // The art goes in before the first bind, since the names are collected in the rule set's
  // installed art.
  auto art = rules::art_data::ArtRegistry::from_ini(rules::ini_parser::IniFile::load_plain("[SPARK]\nRate=1\n"));
  ASSERT_TRUE(art) << art.error().message();
  EXPECT_TRUE(rules.install_art_data(std::move(*art)).has_value());
  ASSERT_TRUE(rules.bind_authored_load_anim("spark", store, context_));
  EXPECT_EQ(rules.art().scheduler_anim_types, (std::set<std::string, std::less<>>{"SPARK"}));
  ASSERT_TRUE(rules.bind_authored_load_anim("Spark", store, context_));
  // The installed art has no section for flare, yet the bind still succeeds and the name joins the
  // set.
  ASSERT_TRUE(rules.bind_authored_load_anim("flare", store, context_));
  EXPECT_EQ(rules.art().scheduler_anim_types, (std::set<std::string, std::less<>>{"FLARE", "SPARK"}));
}

}  // namespace

// Layers, frame counts and atlas names of voxel-drawn types.

#include "rules/voxel_frame_catalog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/tests/hva_test_writer.h"
#include "assets/tests/store_test_support.h"
#include "rules/ruleset/rule_set.h"
#include "rules/voxel_model_plan.h"
#include "util/ascii.h"
#include "voxel_test_model.h"

namespace {

using namespace rules::voxel_frame_catalog;
using rules::object_type::ObjectCategory;
using rules::object_type::ObjectType;
using rules::voxel_model_plan::GenericVoxelRequest;
using rules::voxel_model_plan::VoxelModelPlan;
using voxel_test_model::one_limb_vxl;

class VoxelFrames : public store_test::StoreTest {
 protected:
  // The base set-up has to run first, because the retail install is laid out in the store folder
  // it prepares.
  void SetUp() override {
    StoreTest::SetUp();
    retail_install();
  }
  // The image starts out equal to the id, and tests that need another set it afterwards. The
  // handle takes the size before the push, which is the new type's index. Callers finish with the
  // returned reference before the next add, since growing the list may move the stored types.
  ObjectType& add(ObjectCategory category, std::string id) {
    ObjectType type;
    type.category = category;
    type.id = std::move(id);
    type.image = type.id;
    rules_.type_handles.insert_or_assign(
        util::ascii::uppercase(type.id),
        rules_.issue<rules::ruleset::TypeHandle>(static_cast<std::uint32_t>(rules_.objects.size())));
    rules_.objects.push_back(std::move(type));
    return rules_.objects.back();
  }
  // Kept apart from add so that a test can set the turret fields first. The request is not derived
  // from those fields, so the two must be kept in agreement by hand.
  void load(ObjectType& type, GenericVoxelRequest request) {
    VoxelModelPlan::load_generic(rules_.model_plan, type.bound.image_state.model_slots, request);
  }
  // The frame count goes into the motion file alone; the model is the same small one for each
  // image.
  void files(const std::string& image, std::uint32_t frames) {
    store_test::write_file(root_ / (image + ".VXL"), one_limb_vxl(2, 2));
    store_test::write_file(root_ / (image + ".HVA"), hva_test::write_hva(frames, 1));
  }
  rules::ruleset::RuleSet rules_;
};

TEST_F(VoxelFrames, LayersFollowTheTypesTurretParts) {
  for (const char* image : {"MT", "MTTUR", "MTTUR1", "MTBARL", "MTBARL1", "GUN", "GUNTUR", "GUNBARL"}) files(image, 2);
  files("SOLO", 2);
  const auto store_files = open();
  ObjectType& mt = add(ObjectCategory::Vehicle, "MT");
  mt.combat.turret = true;
  // Matches the 2 in the request below. The count on the type and the one given to the plan both
  // describe turrets 0 and 1, whose files are MTTUR and MTTUR1.
  mt.projected.turret_count = 2;
  load(mt, {"MT", 2, true, false, true, false, false});
  ObjectType& single = add(ObjectCategory::Vehicle, "GUN");
  single.combat.turret = true;
  load(single, {"GUN", 0, true, false, true, false, false});
  ObjectType& base = add(ObjectCategory::Building, "BASE");
  // Fills the turret and barrel slots but no body, which is why the expected layers of BASE have
  // neither Body nor Composite.
  VoxelModelPlan::load_building(rules_.model_plan, base.bound.image_state.model_slots, std::string_view("GUNTUR"),
                                std::string_view("GUNBARL"));
  ObjectType& plain = add(ObjectCategory::Infantry, "SOLO");
  load(plain, {"SOLO", 0, false, false, false, false, false});

  using L = VxlLayer;
  struct Case {
    const char* name;
    const rules::ruleset::RuleSet* rules;
    LayerList expected;
  };
  // Numbered turrets are listed turret by turret, each followed by its barrel. A type without
  // turret parts gets one Composite layer. GUN appears twice: without a rule set its turret is
  // unknown, so the same files give just a Composite, and a name without files gives no layers.
  const std::vector<Case> cases = {
      {"MT", &rules_, {{L::Body, 0}, {L::Turret, 0}, {L::Barrel, 0}, {L::Turret, 1}, {L::Barrel, 1}}},
      {"GUN", &rules_, {{L::Body, 0}, {L::Turret, 0}, {L::Barrel, 0}}},
      {"BASE", &rules_, {{L::Turret, 0}, {L::Barrel, 0}}},
      {"SOLO", &rules_, {{L::Composite, 0}}},
      {"GUN", nullptr, {{L::Composite, 0}}},
      {"NONE", nullptr, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(seed_layers_for(store_files, c.name, c.rules), c.expected) << c.name;
}

TEST_F(VoxelFrames, FrameCountsComeFromTheLayersMotionFile) {
  files("TANK", 5);
  files("TANKTUR", 3);
  files("TANKTUR2", 7);
  files("EMPTY", 0);
  // Two bytes that do not parse, so the barrel layer tests an unreadable motion file and not a
  // missing one.
  store_test::write_file(root_ / "TANKBARL.HVA", {1, 2});
  const auto store = open();
  struct Case {
    VxlLayer layer;
    std::int32_t index;
    std::uint32_t expected;
  };
  // Without a rule set the file names come from the name.
  for (const Case& c : {Case{VxlLayer::Body, 0, 5}, Case{VxlLayer::Composite, 0, 5}, Case{VxlLayer::Turret, 0, 3},
                        Case{VxlLayer::Turret, 2, 7}, Case{VxlLayer::Turret, 1, 1}, Case{VxlLayer::Barrel, 0, 1},
                        Case{VxlLayer::Shadow, 0, 1}}) {
    EXPECT_EQ(detect_hva_frame_count(store, "tank", c.layer, c.index, nullptr), c.expected)
        << static_cast<int>(c.layer) << " " << c.index;
  }
  // A readable file with zero frames also counts as 1, so a caller can divide by the result or
  // loop over it.
  EXPECT_EQ(detect_hva_frame_count(store, "empty", VxlLayer::Body, 0, nullptr), 1u);

  ObjectType& tank = add(ObjectCategory::Vehicle, "TANK");
  tank.combat.turret = true;
  load(tank, {"TANK", 0, true, false, true, false, false});
  // With a rule set, the files come from the slots the plan resolved. The turret still finds its 3
  // frames, and the barrel, which has no model file, gives 1.
  EXPECT_EQ(detect_hva_frame_count(store, "TANK", VxlLayer::Body, 0, &rules_), 5u);
  EXPECT_EQ(detect_hva_frame_count(store, "TANK", VxlLayer::Turret, 0, &rules_), 3u);
  EXPECT_EQ(detect_hva_frame_count(store, "TANK", VxlLayer::Barrel, 0, &rules_), 1u);
}

TEST_F(VoxelFrames, TurretFactsAndAtlasVariants) {
  ObjectType& multi = add(ObjectCategory::Vehicle, "MULTI");
  multi.projected.turret_count = 3;
  ObjectType& gattling = add(ObjectCategory::Vehicle, "GAT");
  gattling.projected.turret_count = 3;
  gattling.projected.is_gattling = true;
  gattling.combat.turret = true;
  ObjectType& negative = add(ObjectCategory::Vehicle, "NEG");
  negative.projected.turret_count = -4;
  // A building with a turret count, to show that the count has an effect on vehicles but not here.
  add(ObjectCategory::Building, "TOWER").projected.turret_count = 2;

  // MULTI has no turret flag, so it draws turret parts just when a turret number of 0 or more is
  // given. GAT has the flag and draws them at -1 too.
  EXPECT_TRUE(draws_turret_parts("MULTI", &rules_, 0));
  EXPECT_FALSE(draws_turret_parts("MULTI", &rules_, -1));
  EXPECT_TRUE(draws_turret_parts("GAT", &rules_, -1));
  EXPECT_FALSE(draws_turret_parts("TOWER", &rules_, 0));
  EXPECT_FALSE(draws_turret_parts("MULTI", nullptr, 0));
  EXPECT_FALSE(object_draws_turret_parts(nullptr, 0));
  // Numbered turrets need a positive count and a type that is not gattling: -4 is raised to 0, and
  // GAT reports 0 in spite of its count of 3.
  EXPECT_EQ(indexed_turret_count("MULTI", rules_), 3);
  EXPECT_EQ(indexed_turret_count("GAT", rules_), 0);
  EXPECT_EQ(indexed_turret_count("NEG", rules_), 0);
  EXPECT_EQ(indexed_turret_count("TOWER", rules_), 0);
  EXPECT_EQ(object_voxel_turret_index(rules_.object("MULTI"), 2), 2);
  // A gattling type uses turret 0 whatever number is asked for.
  EXPECT_EQ(object_voxel_turret_index(rules_.object("GAT"), 2), 0);

  ObjectType& harvester = add(ObjectCategory::Vehicle, "HARV");
  harvester.unloading_class = "HARVU";
  harvester.water_image = "HARVW";
  harvester.building_services.harvester = true;
  // The unloading type has a water image of its own, so the variants must cover that of each
  // listed type, not just the harvester's.
  add(ObjectCategory::Vehicle, "HARVU").water_image = "HARVUW";
  ObjectType& swimmer = add(ObjectCategory::Vehicle, "SWIM");
  swimmer.combat.no_spawn_alt = "model";
  // Names no type in the rule set, and SWIM is not a harvester, so this must add no variant.
  swimmer.unloading_class = "UNKNOWN";
  // The same as the type's own name, which must not be listed twice once water images count.
  swimmer.water_image = "SWIM";
  EXPECT_EQ(unit_atlas_variants("HARV", &rules_), (std::vector<std::string>{"HARV", "HARVU"}));
  EXPECT_EQ(unit_atlas_variants("SWIM", &rules_), (std::vector<std::string>{"SWIM", "SWIMWO"}));
  // Water images join the list only while this switch is on. They come after the unloading type,
  // so the names already listed keep their places.
  rules_.onyx_plays = true;
  EXPECT_EQ(unit_atlas_variants("HARV", &rules_), (std::vector<std::string>{"HARV", "HARVU", "HARVW", "HARVUW"}));
  EXPECT_EQ(unit_atlas_variants("SWIM", &rules_), (std::vector<std::string>{"SWIM", "SWIMWO"}));
  EXPECT_EQ(unit_atlas_variants("other", nullptr), (std::vector<std::string>{"other"}));
}

TEST_F(VoxelFrames, ImageIdsAndBuildingVoxelNames) {
  ObjectType& loaded = add(ObjectCategory::Vehicle, "LOADED");
  // Padded and in lower case on purpose: the id is trimmed and upper-cased, and this name is
  // preferred to the type's image.
  loaded.bound.image_state.voxel_load = " vload ";
  add(ObjectCategory::Vehicle, "PLAIN").image = "plainart";
  ObjectType& flak = add(ObjectCategory::Building, "FLAK");
  flak.combat.turret_anim = "NAFLAKTUR";
  flak.combat.turret_anim_is_voxel = true;
  ObjectType& bare = add(ObjectCategory::Building, "BARE");
  bare.combat.barrel_anim_is_voxel = true;
  add(ObjectCategory::Building, "SHP").combat.turret_anim = "SHPTUR";

  EXPECT_EQ(voxel_image_id("LOADED", &rules_), "VLOAD");
  EXPECT_EQ(voxel_image_id("plain", &rules_), "PLAINART");
  // A name the rules do not know is used itself, trimmed and upper-cased. Without rules the same
  // holds for LOADED, whose load name cannot be looked up.
  EXPECT_EQ(voxel_image_id(" other ", &rules_), "OTHER");
  EXPECT_EQ(voxel_image_id(" loaded ", nullptr), "LOADED");
  // The barrel name is derived from the turret's: the ending TUR of NAFLAKTUR is replaced by BARL.
  EXPECT_EQ(building_voxel_names("FLAK", rules_), (BuildingVoxelNames{"NAFLAKTUR", "NAFLAKBARL"}));
  EXPECT_EQ(building_voxel_names("BARE", rules_), (BuildingVoxelNames{std::nullopt, ""}));
  // A turret animation without the voxel flag is an ordinary one, so there are no voxel names to
  // give.
  EXPECT_EQ(building_voxel_names("SHP", rules_), std::nullopt);
  EXPECT_EQ(building_voxel_names("LOADED", rules_), std::nullopt);
}

}  // namespace

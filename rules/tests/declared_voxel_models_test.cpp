// Model files that art sections declare in place of their voxel files.

#include "rules/declared_voxel_models.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/tests/glb_test_writer.h"
#include "assets/tests/hva_test_writer.h"
#include "assets/tests/store_test_support.h"
#include "assets/tests/vxl_test_writer.h"
#include "rules/art_problems.h"
#include "rules/ruleset/rule_set.h"
#include "rules/voxel_asset_catalog.h"
#include "test_support/capture_log.h"
#include "util/ascii.h"

namespace {

using namespace rules::declared_voxel_models;
using rules::art_data::ModelDecl;
using rules::object_type::ObjectCategory;
using rules::object_type::ObjectType;

// A body triangle spanning `side` across and `forward` ahead, and empty
// nodes of the given names.
glb_test::Bytes model(float side, float forward, const std::vector<std::string>& nodes = {}) {
  glb_test::Bin bin;
  // Three corners of three floats take 36 bytes and the three indices after them 6. The JSON below
  // states these sizes as fixed numbers, with the buffer padded from 42 to 44, so a change to the
  // shape must be made there too.
  bin.floats({0, 0, 0, side, 0, 0, 0, 0, forward});
  bin.u16s({0, 1, 2});
  std::string node_list = R"({"name":"Body","mesh":0})";
  std::string scene = "0";
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    node_list += R"(,{"name":")" + nodes[i] + R"("})";
    // The body is node 0, so the extra nodes count from 1. Each is listed in the scene as a root
    // of its own, next to the body.
    scene += "," + std::to_string(i + 1);
  }
  return glb_test::glb(R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[)" + scene + R"(]}],
    "nodes":[)" + node_list +
                           R"(],
    "meshes":[{"primitives":[{"attributes":{"POSITION":0},"indices":1}]}],
    "accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3"},
                 {"bufferView":1,"componentType":5123,"count":3,"type":"SCALAR"}],
    "bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":36},{"buffer":0,"byteOffset":36,"byteLength":6}],
    "buffers":[{"byteLength":44}]})",
                       bin.bytes());
}

std::pair<std::uint32_t, std::uint32_t> bits(const TiltHalfSizes& tilt) {
  return {tilt.first.bits(), tilt.second.bits()};
}

// Gives each test a store over its own files, an empty model cache and a fresh list of art
// problems. Files are written under root_ before open() is called.
class DeclaredModels : public store_test::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    retail_install();
    rules::art_problems::begin();
  }
  // Takes the captured log lines and keeps those of the module under test. Taking empties the
  // capture, so a later call sees only newer lines; tests also call take() directly to drop what
  // setting up has logged.
  std::vector<std::string> warnings() {
    std::vector<std::string> out;
    for (test_log::Line& line : test_log::capture().take()) {
      if (line.target == "rules::declared_voxel_models") out.push_back(std::move(line.message));
    }
    return out;
  }
  // Shared by all calls within one test, which is what lets a file be read and reported once.
  ModelFileCache cache_;
};

TEST_F(DeclaredModels, TiltHalfSizesFromVoxelsOrBounds) {
  store_test::write_file(root_ / "flat.glb", glb_test::triangle());
  store_test::write_file(root_ / "long.glb", model(1.0f, 2.0f));
  const auto store = open();
  const auto declared = admit_declared_model(
      nullptr, "Flat", ModelDecl{"flat.glb", 256, std::array<std::uint8_t, 2>{10, 7}}, cache_, store);
  ASSERT_NE(declared, nullptr);
  // The declared voxels are 10 ahead and 7 across. The result holds the half across first and the
  // half ahead second, with 3.5 rounded up: (4.0, 5.0).
  EXPECT_EQ(bits(declared->tilt_half_sizes), (std::pair<std::uint32_t, std::uint32_t>{0x40800000u, 0x40A00000u}));
  // 256 leptons are 42 voxels ahead and 21 across: (11.0, 21.0).
  const auto measured = admit_declared_model(nullptr, "Long", ModelDecl{"long.glb", 256, std::nullopt}, cache_, store);
  ASSERT_NE(measured, nullptr);
  EXPECT_EQ(bits(measured->tilt_half_sizes), (std::pair<std::uint32_t, std::uint32_t>{0x41300000u, 0x41A80000u}));
  EXPECT_EQ(measured->spawn_alternate, nullptr);
  // Without a forward length the bounds give no tilt.
  test_log::capture().take();
  // The same file was admitted above because its voxel sizes were declared. Now the tilt must come
  // from the bounds, and a triangle lying across has no length ahead.
  EXPECT_EQ(admit_declared_model(nullptr, "Flat", ModelDecl{"flat.glb", 256, std::nullopt}, cache_, store), nullptr);
  EXPECT_EQ(
      warnings(),
      (std::vector<std::string>{"[Flat] Model=flat.glb has no body node with a forward length; it draws nothing"}));
}

TEST_F(DeclaredModels, FilesAreReadAndReportedOnce) {
  store_test::write_file(root_ / "junk.glb", {1, 2, 3});
  const auto store = open();
  test_log::capture().take();
  SectionModels sections;
  for (const char* section : {"One", "Two", "One"}) {
    // All three calls want one missing file. The cache reports it once, under the first section
    // that asked, and the repeated section One adds no second entry, so sections ends with two.
    EXPECT_EQ(admit_section_model(section, ModelDecl{"gone.glb", 100, std::nullopt}, sections, cache_, store), nullptr);
  }
  EXPECT_EQ(admit_declared_model(nullptr, "Three", ModelDecl{"junk.glb", 100, std::nullopt}, cache_, store), nullptr);
  // The name differs from the previous one only in case and counts as the same file, so it brings
  // no third warning.
  EXPECT_EQ(admit_declared_model(nullptr, "Four", ModelDecl{"JUNK.glb", 100, std::nullopt}, cache_, store), nullptr);
  const std::vector<std::string> logged = warnings();
  ASSERT_EQ(logged.size(), 2u);
  EXPECT_EQ(logged[0], "[One] Model=gone.glb is not found; it draws nothing");
  EXPECT_TRUE(logged[1].starts_with("[Three] Model=junk.glb cannot be read (")) << logged[1];
  EXPECT_EQ(sections.size(), 2u);
  EXPECT_EQ(rules::art_problems::take().size(), 2u);
}

TEST_F(DeclaredModels, VehiclesNeedTheirTurretNodesAndMayHaveASpawnAlternate) {
  // The nodes are named in mixed case because the match ignores it. They cover turret and turret1,
  // enough for a count of two, while a count of three also asks for turret2.
  store_test::write_file(root_ / "mt.glb", model(1.0f, 2.0f, {"Turret", "turret1"}));
  store_test::write_file(root_ / "subWO.glb", model(1.0f, 4.0f));
  store_test::write_file(root_ / "sub.glb", model(1.0f, 2.0f));
  const auto store = open();
  ObjectType mt;
  mt.category = ObjectCategory::Vehicle;
  mt.combat.turret = true;
  mt.projected.turret_count = 3;
  test_log::capture().take();
  EXPECT_EQ(admit_declared_model(&mt, "MT", ModelDecl{"mt.glb", 100, std::nullopt}, cache_, store), nullptr);
  EXPECT_EQ(warnings(),
            (std::vector<std::string>{"[MT] Model=mt.glb has no turret2 node for TurretCount=3; it draws nothing"}));
  mt.projected.turret_count = 2;
  EXPECT_NE(admit_declared_model(&mt, "MT", ModelDecl{"mt.glb", 100, std::nullopt}, cache_, store), nullptr);
  // For a gattling vehicle the count does not demand further turret nodes: five is accepted though
  // the file has two.
  mt.projected.is_gattling = true;
  mt.projected.turret_count = 5;
  EXPECT_NE(admit_declared_model(&mt, "MT", ModelDecl{"mt.glb", 100, std::nullopt}, cache_, store), nullptr);

  ObjectType sub;
  sub.category = ObjectCategory::Vehicle;
  // This flag makes the vehicle look for a second file, named by adding WO before the extension:
  // sub.glb leads to subWO.glb.
  sub.combat.no_spawn_alt = "yes";
  const auto declared = admit_declared_model(&sub, "Sub", ModelDecl{"sub.glb", 100, std::nullopt}, cache_, store);
  ASSERT_NE(declared, nullptr);
  ASSERT_NE(declared->spawn_alternate, nullptr);
  EXPECT_EQ(declared->spawn_alternate->name, "Sub");
  // subWO.glb is twice as long for its width, so its own bounds would give another tilt. Equal
  // values show that the alternate takes over the tilt of the main model.
  EXPECT_EQ(bits(declared->spawn_alternate->tilt_half_sizes), bits(declared->tilt_half_sizes));
  EXPECT_NE(declared->spawn_alternate->hash, declared->hash);
  // The same type and files as an aircraft give a model without an alternate.
  sub.category = ObjectCategory::Aircraft;
  EXPECT_EQ(admit_declared_model(&sub, "Sub", ModelDecl{"sub.glb", 100, std::nullopt}, cache_, store)->spawn_alternate,
            nullptr);
}

TEST_F(DeclaredModels, IdentityFollowsTheFileBytes) {
  glb_test::Bytes bytes = model(1.0f, 2.0f);
  store_test::write_file(root_ / "a.glb", bytes);
  // Flips a bit in the padding behind the 42 bytes of geometry. Both files draw the same triangle,
  // so only a hash over the raw bytes can tell them apart.
  bytes.back() ^= 1;
  store_test::write_file(root_ / "b.glb", bytes);
  const auto store = open();
  const auto a = admit_declared_model(nullptr, "tank", ModelDecl{"a.glb", 300, std::nullopt}, cache_, store);
  const auto b = admit_declared_model(nullptr, "tank", ModelDecl{"b.glb", 300, std::nullopt}, cache_, store);
  ASSERT_TRUE(a && b);
  const auto [name, size_and_hash] = model_identity(*a);
  EXPECT_EQ(name, "MODEL:TANK");
  EXPECT_EQ(size_and_hash, fmt::format("300:{:016x}", a->hash));
  // Name and size are equal here, so the difference comes from the hash alone.
  EXPECT_NE(model_identity(*a), model_identity(*b));
}

// A rule set whose vehicle is drawn by the model its art declares.
TEST_F(DeclaredModels, ADeclaredModelReplacesATypesVoxels) {
  store_test::write_file(root_ / "tank.glb", model(1.0f, 2.0f));
  const auto store = open();
  auto art = rules::art_data::ArtRegistry::from_ini(
      rules::ini_parser::IniFile::load_plain("[TANK]\nModel=tank.glb\nModelSize=256\n"));
  ASSERT_TRUE(art) << art.error().message();
  rules::ruleset::RuleSet rules;
  rules.art_registry = std::move(*art);
  ObjectType tank;
  tank.category = ObjectCategory::Vehicle;
  tank.id = "TANK";
  tank.bound.image_state.voxel_load = "TANK";
  // The plan works on the model slots of this type, so it has to be loaded before the type is
  // moved into the rule set below.
  rules::voxel_model_plan::VoxelModelPlan::load_generic(rules.model_plan, tank.bound.image_state.model_slots,
                                                        {"TANK", 0, true, false, false, false, false});
  rules.objects.push_back(std::move(tank));

  // Binding comes last because it needs the art registry, the model plan and the objects all in
  // place.
  const auto catalog = rules::voxel_asset_catalog::VoxelAssetCatalog::bind(rules, store);
  EXPECT_TRUE(catalog.uses_declared_models);
  EXPECT_EQ(catalog.has_model, std::vector<bool>{true});
  const auto* loaded = catalog.model(ObjectCategory::Vehicle, "TANK");
  ASSERT_TRUE(loaded != nullptr && loaded->declared_model != nullptr);
  // The declared model stands in for the voxel file, so no main voxel model is loaded.
  EXPECT_FALSE(loaded->main.has_value());
  // The size and proportions equal those of long.glb in the tilt test, so the same (11.0, 21.0) is
  // expected.
  EXPECT_EQ(bits(*catalog.tilt_half_sizes.at("TANK")),
            (std::pair<std::uint32_t, std::uint32_t>{0x41300000u, 0x41A80000u}));
  const auto ids = catalog.identities();
  ASSERT_EQ(ids.size(), 1u);
  ASSERT_EQ(ids[0].second.size(), 4u);
  // The declared model's identity sits in the last of the four places.
  EXPECT_EQ(ids[0].second[3]->first, "MODEL:TANK");
  // The model file has no retail copy of the VXL it stands in for.
  EXPECT_TRUE(catalog.input_files.contains("tank.glb"));
}

}  // namespace

// Voxel parts loaded from the store, tilt half sizes, and the lookup of a
// library request compared with the retail archives.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "assets/tests/hva_test_writer.h"
#include "assets/tests/store_test_support.h"
#include "rules/retail_sources/folder_files.h"
#include "rules/ruleset/rule_set.h"
#include "rules/voxel_asset_catalog.h"
#include "util/ascii.h"
#include "voxel_test_model.h"

namespace {

using namespace rules::voxel_asset_catalog;
using rules::voxel_model_plan::LibraryKind;
using rules::voxel_model_plan::LibraryRequest;
using util::native_x87::NativeF32Bits;
using voxel_test_model::one_limb_vxl;

// A one-limb model of x by y columns, all empty.

TEST(VoxelTiltHalfSizes, FromTheFirstLimb) {
  // The sizes are unequal so that swapped axes show up. The first half size comes from y, 7 / 2 =
  // 3.5 raised to 4.0, and the second from x, 10 / 2 = 5.0.
  const auto file = assets::vxl_file::VxlFile::from_bytes(one_limb_vxl(10, 7));
  ASSERT_TRUE(file) << file.error().message();
  const auto tilt = voxel_tilt_half_sizes(*file);
  ASSERT_TRUE(tilt.has_value());
  EXPECT_EQ(tilt->first.bits(), 0x40800000u);   // 4.0
  EXPECT_EQ(tilt->second.bits(), 0x40A00000u);  // 5.0
  // A file without limbs has nothing to measure, and the result is empty, not a pair of zeros.
  EXPECT_EQ(voxel_tilt_half_sizes(assets::vxl_file::VxlFile{}), std::nullopt);
}

class VoxelAssets : public store_test::StoreTest {};

TEST_F(VoxelAssets, PartsLoadWithOrWithoutTheirMotion) {
  retail_install();
  store_test::write_file(root_ / "TANK.VXL", one_limb_vxl(4, 4));
  store_test::write_file(root_ / "TANK.HVA", hva_test::write_hva(3, 1));
  store_test::write_file(root_ / "BARE.VXL", one_limb_vxl(4, 4));
  // Three bytes cannot hold a voxel model, which gives a file that exists but does not parse.
  store_test::write_file(root_ / "JUNK.VXL", {1, 2, 3});
  const auto store = open();

  // The last argument says whether the motion file is required. The name is given in lower case,
  // and the identity reports both file names in upper case.
  const auto tank = VoxelPart::load(store, "tank", true);
  ASSERT_TRUE(tank.has_value());
  EXPECT_EQ(tank->identity(), (std::pair<std::string_view, std::optional<std::string_view>>{"TANK", "TANK"}));
  EXPECT_EQ(tank->hva->frame_count, 3u);
  const auto bare = VoxelPart::load(store, "bare", false);
  ASSERT_TRUE(bare.has_value());
  EXPECT_EQ(bare->hva_name, std::nullopt);
  // Three ways to get no part: a required motion file is missing, the model does not parse, or
  // there is no model at all. Each gives an empty result, so callers test for that and need not
  // handle an error.
  EXPECT_FALSE(VoxelPart::load(store, "bare", true).has_value());
  EXPECT_FALSE(VoxelPart::load(store, "junk", false).has_value());
  EXPECT_FALSE(VoxelPart::load(store, "none", false).has_value());

  LoadedVoxelModel model;
  // Entry 0 has a turret part and no barrel part. The accessor turns an absent part into a null
  // pointer and answers an index past the end with two nulls, so a caller may ask for any turret
  // number from 0 up without checking the size first.
  model.indexed.emplace_back(tank, std::nullopt);
  EXPECT_EQ(model.indexed_parts(0).first->vxl_name, "TANK");
  EXPECT_EQ(model.indexed_parts(0).second, nullptr);
  EXPECT_EQ(model.indexed_parts(1), (std::pair<const VoxelPart*, const VoxelPart*>{nullptr, nullptr}));
}

TEST_F(VoxelAssets, GameFolderFilesAreComparedWithRetailCopies) {
  retail_install();
  store_test::write_file(root_ / "LOOSE.VXL", one_limb_vxl(6, 6));
  // Two bytes that do not parse as a motion file, next to a valid model of the same name, so the
  // two library kinds must be judged separately.
  store_test::write_file(root_ / "LOOSE.HVA", {9, 9});
  const auto store = open();
  rules::retail_sources::FolderFiles folder(store);

  const LibraryRead loose = read_library(store, folder, LibraryRequest{LibraryKind::Vxl, "LOOSE"});
  EXPECT_TRUE(loose.present);
  // The file member is a variant: alternative 1 holds the parsed model, and alternative 0 means
  // that nothing usable was read.
  EXPECT_EQ(loose.file.index(), 1u);
  EXPECT_TRUE(loose.source.has_value());
  EXPECT_TRUE(loose.differs);  // no retail copy
  EXPECT_TRUE(loose.tilt_differs);

  const LibraryRead junk = read_library(store, folder, LibraryRequest{LibraryKind::Hva, "LOOSE"});
  // Presence and readability are separate facts. A broken file still counts as present and as
  // different from retail, but it does not set the tilt flag.
  EXPECT_TRUE(junk.present);
  EXPECT_EQ(junk.file.index(), 0u);  // present but unreadable
  EXPECT_TRUE(junk.differs);
  EXPECT_FALSE(junk.tilt_differs);

  const LibraryRead missing = read_library(store, folder, LibraryRequest{LibraryKind::Vxl, "GONE"});
  // A file found nowhere has no source and is not reported as a difference, so only files that
  // exist can become inputs through this flag.
  EXPECT_FALSE(missing.present);
  EXPECT_EQ(missing.source, std::nullopt);
  EXPECT_FALSE(missing.differs);
}

}  // namespace

namespace {

using rules::object_type::ObjectCategory;
using rules::object_type::ObjectType;
using rules::voxel_model_plan::GenericVoxelRequest;
using rules::voxel_model_plan::VoxelModelPlan;

// A rule set whose types were loaded into its plan as voxels.
class VoxelCatalog : public store_test::StoreTest {
 protected:
  // Builds the type in the order a rule set needs. The model slots hold indexes into the shared
  // plan, so the type can be moved afterwards without breaking them. The handle is issued from the
  // current size, the index the type is about to get, and therefore has to come before the push. A
  // later type with the same upper-cased name takes over the handle entry.
  ObjectType& add(ObjectCategory category, std::string id, GenericVoxelRequest request) {
    ObjectType type;
    type.category = category;
    type.id = std::move(id);
    VoxelModelPlan::load_generic(rules_.model_plan, type.bound.image_state.model_slots, request);
    rules_.type_handles.insert_or_assign(
        util::ascii::uppercase(type.id),
        rules_.issue<rules::ruleset::TypeHandle>(static_cast<std::uint32_t>(rules_.objects.size())));
    rules_.objects.push_back(std::move(type));
    return rules_.objects.back();
  }
  // Writes the model together with a one-frame motion file, the pair that a generic load needs to
  // succeed.
  void both(const std::string& image, vxl_test::Bytes model) {
    store_test::write_file(root_ / (image + ".VXL"), std::move(model));
    store_test::write_file(root_ / (image + ".HVA"), hva_test::write_hva(1, 1));
  }
  rules::ruleset::RuleSet rules_;
};

// The third value marks a vehicle and the fifth, false here, would ask for a turret and a barrel
// as well.
const GenericVoxelRequest kVehicle{"tank", 0, true, false, false, false, false};

TEST_F(VoxelCatalog, TypesDrawWhatTheirResolvedSlotsShow) {
  retail_install();
  both("TANK", one_limb_vxl(10, 7));
  store_test::write_file(root_ / "BODY.VXL", one_limb_vxl(4, 4));  // no motion file
  both("GUN", one_limb_vxl(3, 3));
  both("GUNTUR", one_limb_vxl(2, 2));
  const auto store = open();
  add(ObjectCategory::Vehicle, "tank", kVehicle);
  add(ObjectCategory::Vehicle, "body", {"body", 0, true, false, false, false, false});
  add(ObjectCategory::Building, "gun", {"gun", 0, false, false, true, false, false});
  // Same name, another category: two models, one tilt entry (the later).
  add(ObjectCategory::Aircraft, "TANK", {"gun", 0, false, false, false, false, false});

  const VoxelAssetCatalog catalog = VoxelAssetCatalog::bind(rules_, store);
  EXPECT_TRUE(catalog.bound);
  EXPECT_FALSE(catalog.uses_declared_models);
  // The flags run parallel to the rule set's objects in the order they were added. The second is
  // false because BODY has no motion file, yet the type still has an entry among the four models.
  EXPECT_EQ(catalog.has_model, (std::vector<bool>{true, false, true, true}));
  ASSERT_EQ(catalog.models.size(), 4u);
  // The lookup ignores case and finds the vehicle, although the aircraft of the same name was
  // added later.
  const LoadedVoxelModel* tank = catalog.model(ObjectCategory::Vehicle, "Tank");
  ASSERT_NE(tank, nullptr);
  EXPECT_EQ(tank->main->identity(), (std::pair<std::string_view, std::optional<std::string_view>>{"TANK", "TANK"}));
  EXPECT_FALSE(tank->auxiliary.has_value());
  const LoadedVoxelModel* gun = catalog.model(ObjectCategory::Building, "GUN");
  ASSERT_NE(gun, nullptr);
  ASSERT_TRUE(gun->auxiliary.has_value());
  // The turret image is the type's image with TUR appended, and it lands in the auxiliary slot.
  EXPECT_EQ(gun->auxiliary->vxl_name, "GUNTUR");
  // A known name under the wrong category finds nothing, since the category is part of the key.
  EXPECT_EQ(catalog.model(ObjectCategory::Infantry, "TANK"), nullptr);

  // Tilt entries are keyed by name alone, which leaves TANK and GUN. The aircraft's 3 by 3 body
  // gives 3 / 2 = 1.5, raised to 2.0, and replaces the 4.0 that the vehicle's body would give.
  ASSERT_EQ(catalog.tilt_half_sizes.size(), 2u);
  EXPECT_EQ(catalog.tilt_half_sizes.at("TANK")->first.bits(), 0x40000000u);  // the aircraft's GUN: 2.0
  EXPECT_EQ(catalog.tilt_half_sizes.count("BODY"), 0u);

  // The identities are sorted, not listed as added: BODY comes before TANK although tank was added
  // first.
  const std::vector<Identity> ids = catalog.identities();
  ASSERT_EQ(ids.size(), 4u);
  EXPECT_EQ(ids[0].first, "Vehicle:BODY");
  EXPECT_EQ(ids[1].first, "Vehicle:TANK");
  EXPECT_EQ(ids[3].first, "Building:GUN");
  // The body comes first and the turret second. The last place stays as an empty entry, so the
  // positions keep their meaning when a part is missing.
  const std::vector<PartIdentity> gun_parts = {std::pair{std::string("GUN"), std::optional<std::string>("GUN")},
                                               std::pair{std::string("GUNTUR"), std::optional<std::string>("GUNTUR")},
                                               std::nullopt};
  EXPECT_EQ(ids[3].second, gun_parts);
  // Loose files without retail copies are inputs.
  EXPECT_TRUE(catalog.input_files.contains("TANK.VXL"));
}

TEST_F(VoxelCatalog, OnlyChangedGameFolderCopiesAreInputs) {
  retail_install();
  // These archived files serve as the retail copies that the loose ones below are compared with.
  archive("expandmd01.mix", {{"SAME.VXL", one_limb_vxl(4, 4)},
                             {"SAME.HVA", hva_test::write_hva(1, 1)},
                             {"WIDE.VXL", one_limb_vxl(4, 4)},
                             {"WIDE.HVA", hva_test::write_hva(1, 1)},
                             {"SPARE.VXL", one_limb_vxl(4, 4)},
                             {"SPARE.HVA", hva_test::write_hva(1, 1)}});
  // Byte for byte the archived model, so the loose copy changes nothing and must not be listed.
  store_test::write_file(root_ / "SAME.VXL", one_limb_vxl(4, 4));
  // Twice as wide as the archived copy, which moves the half size along x from 2.0 to 4.0.
  store_test::write_file(root_ / "WIDE.VXL", one_limb_vxl(8, 4));
  // A different tilt counts only for a body; this one is a turret.
  store_test::write_file(root_ / "SPARE.VXL", one_limb_vxl(9, 9));
  const auto store = open();
  add(ObjectCategory::Vehicle, "same", {"same", 0, true, false, false, false, false});
  add(ObjectCategory::Vehicle, "wide", {"wide", 0, true, false, false, false, false});
  // No BASE files exist, so the generic load yields no body. The building load that follows puts
  // SPARE in the turret slot, where its larger size has no effect on any tilt.
  add(ObjectCategory::Building, "base", {"base", 0, false, false, true, false, false});
  VoxelModelPlan::load_building(rules_.model_plan, rules_.objects.back().bound.image_state.model_slots,
                                std::string_view("spare"), std::nullopt);

  const VoxelAssetCatalog catalog = VoxelAssetCatalog::bind(rules_, store);
  EXPECT_EQ(catalog.input_files, (std::set<std::string>{"WIDE.VXL"}));
  const auto* wide = catalog.model(ObjectCategory::Vehicle, "WIDE");
  ASSERT_TRUE(wide != nullptr && wide->main.has_value());
  // The loose file wins over the archive: the drawn body is 8 wide, not 4.
  EXPECT_EQ(wide->main->vxl->limbs.front().size_x, 8u);
}

TEST_F(VoxelCatalog, HashFollowsWhatTheTypesDraw) {
  retail_install();
  both("TANK", one_limb_vxl(10, 7));
  const auto store = open();
  add(ObjectCategory::Vehicle, "tank", kVehicle);
  // Starts a new hasher for each call, so two digests depend on nothing but the catalogs passed
  // in.
  auto digest = [](const VoxelAssetCatalog& catalog) {
    util::state_hasher::StateHasher hasher;
    catalog.hash(hasher);
    return hasher.finish();
  };
  const VoxelAssetCatalog bound = VoxelAssetCatalog::bind(rules_, store);
  VoxelAssetCatalog other_tilt = bound;
  // The bound value is 5.0, from the 10 columns along x; 4.0 differs from it in this one number.
  other_tilt.tilt_half_sizes.begin()->second->second = NativeF32Bits::from_bits(0x40800000u);
  VoxelAssetCatalog without_motion = bound;
  // Only the name is removed and the loaded motion data stays, which shows that the hash takes in
  // the part's identity.
  without_motion.models.begin()->second.main->hva_name.reset();
  EXPECT_NE(digest(bound), digest(VoxelAssetCatalog{}));
  EXPECT_NE(digest(bound), digest(other_tilt));
  EXPECT_NE(digest(bound), digest(without_motion));
  // Binding the same rules and store again must give the same digest, so nothing that varies
  // between runs may enter the hash.
  EXPECT_EQ(digest(bound), digest(VoxelAssetCatalog::bind(rules_, store)));
}

TEST_F(VoxelCatalog, SingleModelsLoadByTypeOrByFileName) {
  retail_install();
  both("TANK", one_limb_vxl(4, 4));
  store_test::write_file(root_ / "LONE.VXL", one_limb_vxl(4, 4));
  const auto store = open();
  // The type asks for a turret, but there is no TANKTUR file. The body must load all the same.
  add(ObjectCategory::Vehicle, "tank", {"tank", 0, true, false, true, false, false});

  const auto typed = load_voxel_model(store, "TANK", &rules_);
  ASSERT_TRUE(typed.has_value());
  EXPECT_EQ(typed->main->hva_name, std::optional<std::string>("TANK"));
  // An unknown name is a body whose motion file may be missing.
  const rules::ruleset::RuleSet* const none = nullptr;
  // Runs the same checks without a rule set and with one that does not know the name. Both must
  // fall back to the file name, accept a missing motion file and return nothing when there is no
  // model file.
  for (const rules::ruleset::RuleSet* with : {none, static_cast<const rules::ruleset::RuleSet*>(&rules_)}) {
    const auto lone = load_voxel_model(store, "lone", with);
    ASSERT_TRUE(lone.has_value());
    EXPECT_EQ(lone->main->vxl_name, "LONE");
    EXPECT_EQ(lone->main->hva_name, std::nullopt);
    EXPECT_FALSE(lone->auxiliary.has_value());
    EXPECT_FALSE(load_voxel_model(store, "none", with).has_value());
  }
}

}  // namespace

// Voxel parts loaded from the store, tilt half sizes, and the lookup of a
// library request compared with the retail archives.

#include <gtest/gtest.h>

#include <string>

#include "assets/tests/hva_test_writer.h"
#include "assets/tests/store_test_support.h"
#include "assets/tests/vxl_test_writer.h"
#include "rules/retail_sources/folder_files.h"
#include "rules/voxel_asset_catalog.h"

namespace {

using namespace rules::voxel_asset_catalog;
using rules::voxel_model_plan::LibraryKind;
using rules::voxel_model_plan::LibraryRequest;
using util::native_x87::NativeF32Bits;

// A one-limb model of x by y columns, all empty.
vxl_test::Bytes vxl(std::uint8_t x, std::uint8_t y) {
  const vxl_test::LimbBody body = vxl_test::limb_body(std::size_t{x} * y, {});
  vxl_test::Model model;
  model.limbs = {{"body", 0}};
  model.body = body.bytes;
  model.tailers = {vxl_test::Tailer{body.start, body.end, body.data, x, y, 1}};
  return vxl_test::write_vxl(model);
}

TEST(VoxelTiltHalfSizes, FromTheFirstLimb) {
  const auto file = assets::vxl_file::VxlFile::from_bytes(vxl(10, 7));
  ASSERT_TRUE(file) << file.error().message();
  const auto tilt = voxel_tilt_half_sizes(*file);
  ASSERT_TRUE(tilt.has_value());
  EXPECT_EQ(tilt->first.bits(), 0x40800000u);   // 4.0
  EXPECT_EQ(tilt->second.bits(), 0x40A00000u);  // 5.0
  EXPECT_EQ(voxel_tilt_half_sizes(assets::vxl_file::VxlFile{}), std::nullopt);
}

class VoxelAssets : public store_test::StoreTest {};

TEST_F(VoxelAssets, PartsLoadWithOrWithoutTheirMotion) {
  retail_install();
  store_test::write_file(root_ / "TANK.VXL", vxl(4, 4));
  store_test::write_file(root_ / "TANK.HVA", hva_test::write_hva(3, 1));
  store_test::write_file(root_ / "BARE.VXL", vxl(4, 4));
  store_test::write_file(root_ / "JUNK.VXL", {1, 2, 3});
  const auto store = open();

  const auto tank = VoxelPart::load(store, "tank", true);
  ASSERT_TRUE(tank.has_value());
  EXPECT_EQ(tank->identity(), (std::pair<std::string_view, std::optional<std::string_view>>{"TANK", "TANK"}));
  EXPECT_EQ(tank->hva->frame_count, 3u);
  const auto bare = VoxelPart::load(store, "bare", false);
  ASSERT_TRUE(bare.has_value());
  EXPECT_EQ(bare->hva_name, std::nullopt);
  EXPECT_FALSE(VoxelPart::load(store, "bare", true).has_value());
  EXPECT_FALSE(VoxelPart::load(store, "junk", false).has_value());
  EXPECT_FALSE(VoxelPart::load(store, "none", false).has_value());

  LoadedVoxelModel model;
  model.indexed.emplace_back(tank, std::nullopt);
  EXPECT_EQ(model.indexed_parts(0).first->vxl_name, "TANK");
  EXPECT_EQ(model.indexed_parts(0).second, nullptr);
  EXPECT_EQ(model.indexed_parts(1), (std::pair<const VoxelPart*, const VoxelPart*>{nullptr, nullptr}));
}

TEST_F(VoxelAssets, GameFolderFilesAreComparedWithRetailCopies) {
  retail_install();
  store_test::write_file(root_ / "LOOSE.VXL", vxl(6, 6));
  store_test::write_file(root_ / "LOOSE.HVA", {9, 9});
  const auto store = open();
  rules::retail_sources::FolderFiles folder(store);

  const LibraryRead loose = read_library(store, folder, LibraryRequest{LibraryKind::Vxl, "LOOSE"});
  EXPECT_TRUE(loose.present);
  EXPECT_EQ(loose.file.index(), 1u);
  EXPECT_TRUE(loose.source.has_value());
  EXPECT_TRUE(loose.differs);  // no retail copy
  EXPECT_TRUE(loose.tilt_differs);

  const LibraryRead junk = read_library(store, folder, LibraryRequest{LibraryKind::Hva, "LOOSE"});
  EXPECT_TRUE(junk.present);
  EXPECT_EQ(junk.file.index(), 0u);  // present but unreadable
  EXPECT_TRUE(junk.differs);
  EXPECT_FALSE(junk.tilt_differs);

  const LibraryRead missing = read_library(store, folder, LibraryRequest{LibraryKind::Vxl, "GONE"});
  EXPECT_FALSE(missing.present);
  EXPECT_EQ(missing.source, std::nullopt);
  EXPECT_FALSE(missing.differs);
}

}  // namespace

#pragma once

// The parsed VXL and HVA files a voxel-drawn type draws: single parts, the
// models of one type, the lookup of one library request with its comparison
// against the retail archives, and the tilt half sizes of a VXL.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "assets/hva_file.h"
#include "assets/vxl_file.h"
#include "rules/voxel_model_plan.h"
#include "util/native_x87.h"

namespace assets::asset_manager {
class AssetStore;
}
namespace rules::retail_sources {
class FolderFiles;
}

namespace rules::voxel_asset_catalog {

using TiltHalfSizes = std::pair<util::native_x87::NativeF32Bits, util::native_x87::NativeF32Bits>;

// From the first limb's sizes: (y / 2 + 0.5, x / 2); none without a limb.
std::optional<TiltHalfSizes> voxel_tilt_half_sizes(const assets::vxl_file::VxlFile& vxl);

struct VoxelPart {
  std::string vxl_name;                 // upper case
  std::optional<std::string> hva_name;  // set when an HVA was loaded
  std::shared_ptr<const assets::vxl_file::VxlFile> vxl;
  std::shared_ptr<const assets::hva_file::HvaFile> hva;

  // "{NAME}.VXL" and "{NAME}.HVA" from the store; none without a parsable
  // VXL, or without a parsable HVA when one is required.
  static std::optional<VoxelPart> load(const assets::asset_manager::AssetStore& store, std::string_view name,
                                       bool hva_required);
  std::pair<std::string_view, std::optional<std::string_view>> identity() const;
};

struct LoadedVoxelModel {
  std::vector<std::pair<std::optional<VoxelPart>, std::optional<VoxelPart>>> indexed;  // (turret, barrel)
  std::optional<VoxelPart> main;
  std::optional<VoxelPart> auxiliary;
  std::optional<VoxelPart> barrel;

  std::size_t indexed_count() const { return indexed.size(); }
  // (none, none) past the end.
  std::pair<const VoxelPart*, const VoxelPart*> indexed_parts(std::size_t index) const;
};

// What the lookup of one library request found.
struct LibraryRead {
  std::variant<std::monostate, std::shared_ptr<const assets::vxl_file::VxlFile>,
               std::shared_ptr<const assets::hva_file::HvaFile>>
      file;
  std::optional<std::string> source;  // the game-folder file, when no shipped archive supplied it
  bool present = false;
  // A game-folder file whose validity differs from the retail copy, or that
  // has none.
  bool differs = false;
  // A game-folder VXL whose tilt half sizes differ from the retail copy's.
  bool tilt_differs = false;
};

// Looks the request's file up, parses it and, for a game-folder file,
// compares it with the first retail archive copy of the same name.
LibraryRead read_library(const assets::asset_manager::AssetStore& store, retail_sources::FolderFiles& folder,
                         const voxel_model_plan::LibraryRequest& request);

}  // namespace rules::voxel_asset_catalog

#pragma once

// The parsed VXL and HVA files a voxel-drawn type draws: single parts, the
// models of one type, the lookup of one library request with its comparison
// against the retail archives, and the tilt half sizes of a VXL.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "assets/hva_file.h"
#include "assets/vxl_file.h"
#include "rules/declared_voxel_models.h"
#include "rules/object_type/category.h"
#include "rules/voxel_model_plan.h"
#include "rules/voxel_plan_resolution.h"
#include "util/native_x87.h"
#include "util/state_hasher.h"

namespace assets::asset_manager {
class AssetStore;
}
namespace rules::retail_sources {
class FolderFiles;
}
namespace rules::ruleset {
class RuleSet;
}

namespace rules::voxel_asset_catalog {

using TiltHalfSizes = std::pair<util::native_x87::NativeF32Bits, util::native_x87::NativeF32Bits>;

// (y / 2 + 0.5, x / 2) for a limb of x by y voxels.
TiltHalfSizes tilt_half_sizes_of(std::uint8_t x, std::uint8_t y);
// From the first limb's sizes; none without a limb.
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
  std::shared_ptr<const declared_voxel_models::DeclaredModel> declared_model;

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

// The looked-up files of a binding, by request.
using LibraryLookup = std::map<voxel_model_plan::LibraryRequest, LibraryRead>;

// The part a slot's references show: none unless the VXL reference shows a
// parsed VXL; the HVA only when its reference shows a parsed HVA.
std::optional<VoxelPart> part(std::uint32_t vxl, std::uint32_t hva, const voxel_plan_resolution::ResolvedPlan& resolved,
                              const LibraryLookup& lookup);
// Every slot's part, without a declared model.
LoadedVoxelModel model(const object_image::ModelSlots& slots, const voxel_plan_resolution::ResolvedPlan& resolved,
                       const LibraryLookup& lookup);

using CategoryName = std::pair<object_type::ObjectCategory, std::string>;
// (VXL name, HVA name) of a part, or a declared model's identity.
using PartIdentity = std::optional<std::pair<std::string, std::optional<std::string>>>;
using Identity = std::pair<std::string, std::vector<PartIdentity>>;

// Every object type and voxel animation type of a rule set bound to the
// voxel files (or declared models) it draws. Immutable once bound.
struct VoxelAssetCatalog {
  std::vector<bool> has_model;                                          // by object type
  std::vector<std::optional<VoxelPart>> anim_parts;                     // by voxel animation type
  std::map<std::string, std::optional<TiltHalfSizes>> tilt_half_sizes;  // upper-cased type name
  std::map<CategoryName, LoadedVoxelModel> models;
  std::map<std::string, std::shared_ptr<const declared_voxel_models::DeclaredModel>> building_models;
  std::map<std::string, std::shared_ptr<const declared_voxel_models::DeclaredModel>> projectile_models;
  std::map<std::uint32_t, declared_voxel_models::DebrisModel> debris_models;
  std::set<std::string> input_files;  // game-folder files that change the inputs
  bool bound = false;
  bool uses_declared_models = false;

  // Looks every file the rule set's plan may need up once (leaving out those
  // only types with a declared model need), resolves the plan and keeps
  // every type's models. Missing or broken files only leave slots empty.
  static VoxelAssetCatalog bind(const ruleset::RuleSet& rules, const assets::asset_manager::AssetStore& store);

  // By category and ASCII upper-cased name.
  const LoadedVoxelModel* model(object_type::ObjectCategory category, std::string_view name) const;
  // "{Category}:{NAME}" per model in key order, then "VoxelAnim:{i}" per
  // voxel animation type, each with the identities of what it draws.
  std::vector<Identity> identities() const;
  void hash(util::state_hasher::StateHasher& hasher) const;
};

// The rule set's model of a type of that name, from its bound catalog or
// else from one bound for the call; without a rule set or such a
// type, the file pair of the name as a body with an optional HVA.
std::optional<LoadedVoxelModel> load_voxel_model(const assets::asset_manager::AssetStore& store, std::string_view name,
                                                 const ruleset::RuleSet* rules);

}  // namespace rules::voxel_asset_catalog

#pragma once

// Model files that art sections declare in place of their VXL and HVA
// voxel files: the admitted model, its identity and the shared file cache.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "assets/model_file.h"
#include "rules/art_data.h"
#include "util/native_x87.h"

namespace assets::asset_manager {
class AssetStore;
}
namespace rules::object_type {
struct ObjectType;
}

namespace rules::declared_voxel_models {

using TiltHalfSizes = std::pair<util::native_x87::NativeF32Bits, util::native_x87::NativeF32Bits>;

struct DeclaredModel {
  std::string name;  // the art section as declared
  std::string file;
  std::int32_t size = 0;  // leptons
  std::optional<std::array<std::uint8_t, 2>> voxels;
  std::shared_ptr<const assets::model_file::Model> model;
  TiltHalfSizes tilt_half_sizes;
  std::uint64_t hash = 0;  // FNV-1a 64 of the file's bytes
  std::shared_ptr<const DeclaredModel> spawn_alternate;
};

// A declared model in place of a voxel animation's body: `part` -1 the whole
// model, 0 its body, 1 its turret, 2 its barrel.
struct DebrisModel {
  std::int32_t part = -1;
  std::shared_ptr<const DeclaredModel> model;
};

// Upper-cased model file name to its model and hash, none when the file was
// missing or unreadable: each file is read and reported once per binding.
using ModelFileCache =
    std::map<std::string, std::optional<std::pair<std::shared_ptr<const assets::model_file::Model>, std::uint64_t>>,
             std::less<>>;

// Section name to its admitted model, so each section is admitted once.
using SectionModels = std::map<std::string, std::shared_ptr<const DeclaredModel>, std::less<>>;

// The declaration admitted for the type (or for no type), none when it is
// refused; problems are logged and reported as art problems.
std::shared_ptr<const DeclaredModel> admit_declared_model(const object_type::ObjectType* type, std::string_view section,
                                                          const art_data::ModelDecl& declaration, ModelFileCache& cache,
                                                          const assets::asset_manager::AssetStore& store);

// The section's declaration admitted once per section name, for no type.
std::shared_ptr<const DeclaredModel> admit_section_model(std::string_view section,
                                                         const art_data::ModelDecl& declaration,
                                                         SectionModels& sections, ModelFileCache& cache,
                                                         const assets::asset_manager::AssetStore& store);

// ("MODEL:" + upper-cased name, "{size}:{hash as 16 lower-case hex digits}").
std::pair<std::string, std::string> model_identity(const DeclaredModel& model);

}  // namespace rules::declared_voxel_models

#include "rules/voxel_asset_catalog.h"

#include "assets/asset_manager/asset_store.h"
#include "rules/art_data/image_names.h"
#include "rules/retail_sources/folder_files.h"
#include "rules/retail_sources/shipped_inis.h"

namespace rules::voxel_asset_catalog {

namespace {

using assets::hva_file::HvaFile;
using assets::vxl_file::VxlFile;
using util::native_x87::NativeF32Bits;
using Bytes = std::span<const std::uint8_t>;

// n / 2 as a single; exact for every n below 2^24.
NativeF32Bits half_of(std::uint32_t n) {
  if (n == 0) return NativeF32Bits{};
  return NativeF32Bits::from_bits(util::native_x87::X87Chop53::store_positive_u32_as_f32_bits(n) - (1u << 23));
}

std::optional<TiltHalfSizes> tilt_of(Bytes bytes) {
  const auto vxl = VxlFile::from_bytes(bytes);
  if (!vxl) return std::nullopt;
  return voxel_tilt_half_sizes(*vxl);
}

bool parses(Bytes bytes, voxel_model_plan::LibraryKind kind) {
  if (kind == voxel_model_plan::LibraryKind::Vxl) return VxlFile::from_bytes(bytes).has_value();
  return HvaFile::from_bytes(bytes).has_value();
}

}  // namespace

std::optional<TiltHalfSizes> voxel_tilt_half_sizes(const VxlFile& vxl) {
  if (vxl.limbs.empty()) return std::nullopt;
  const assets::vxl_file::VxlLimb& limb = vxl.limbs.front();
  // y / 2 + 0.5 is (y + 1) / 2.
  return TiltHalfSizes{half_of(std::uint32_t{limb.size_y} + 1), half_of(limb.size_x)};
}

std::optional<VoxelPart> VoxelPart::load(const assets::asset_manager::AssetStore& store, std::string_view name,
                                         bool hva_required) {
  const auto [vxl_file, hva_file] = art_data::voxel_asset_names(name);
  const auto vxl_bytes = store.get_ref(vxl_file);
  if (!vxl_bytes) return std::nullopt;
  auto vxl = VxlFile::from_bytes(*vxl_bytes);
  if (!vxl) return std::nullopt;
  VoxelPart part;
  part.vxl_name = art_data::upper_name(name);
  part.vxl = std::make_shared<const VxlFile>(std::move(*vxl));
  if (const auto hva_bytes = store.get_ref(hva_file)) {
    if (auto hva = HvaFile::from_bytes(*hva_bytes)) {
      part.hva = std::make_shared<const HvaFile>(std::move(*hva));
      part.hva_name = part.vxl_name;
    }
  }
  if (!part.hva && hva_required) return std::nullopt;
  return part;
}

std::pair<std::string_view, std::optional<std::string_view>> VoxelPart::identity() const {
  return {vxl_name, hva_name ? std::optional<std::string_view>(*hva_name) : std::nullopt};
}

std::pair<const VoxelPart*, const VoxelPart*> LoadedVoxelModel::indexed_parts(std::size_t index) const {
  if (index >= indexed.size()) return {nullptr, nullptr};
  const auto& [turret, barrel] = indexed[index];
  return {turret ? &*turret : nullptr, barrel ? &*barrel : nullptr};
}

LibraryRead read_library(const assets::asset_manager::AssetStore& store, retail_sources::FolderFiles& folder,
                         const voxel_model_plan::LibraryRequest& request) {
  const bool is_vxl = request.kind == voxel_model_plan::LibraryKind::Vxl;
  const std::string name = request.image + (is_vxl ? ".VXL" : ".HVA");
  LibraryRead read;
  const auto resolved = store.resolve_ref(name);
  if (!resolved) return read;
  read.present = true;
  if (is_vxl) {
    if (auto vxl = VxlFile::from_bytes(resolved->bytes)) read.file = std::make_shared<const VxlFile>(std::move(*vxl));
  } else if (auto hva = HvaFile::from_bytes(resolved->bytes)) {
    read.file = std::make_shared<const HvaFile>(std::move(*hva));
  }
  if (retail_sources::shipped_source(resolved->source)) return read;
  read.source = retail_sources::game_folder_file(resolved->source);
  const bool used_parses = read.file.index() != 0;
  const auto retail = folder.retail_copy(name);
  read.differs = !retail || parses(*retail, request.kind) != used_parses;
  if (is_vxl) read.tilt_differs = tilt_of(resolved->bytes) != (retail ? tilt_of(*retail) : std::nullopt);
  return read;
}

}  // namespace rules::voxel_asset_catalog

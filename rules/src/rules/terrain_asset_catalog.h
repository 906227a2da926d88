#pragma once

// Terrain object types bound to the art of a map's theater: each type's
// radar colour and the SHP that draws it, with the frame count of an
// animated tiberium spawner.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rules/retail_sources/folder_files.h"
#include "rules/terrain_object_type.h"
#include "util/state_hasher.h"

namespace assets::asset_manager {
class AssetStore;
}
namespace rules::art_data {
struct ArtRegistry;
}

namespace rules::terrain_asset_catalog {

struct TerrainShapeBinding {
  std::optional<std::string> shape_filename;
  std::optional<std::uint16_t> frame_count;  // animated spawners whose art was found
  friend bool operator==(const TerrainShapeBinding&, const TerrainShapeBinding&) = default;
};

// TEMPERATE for "tem" and so on (ASCII case ignored); empty for any other
// extension.
std::string_view theater_name_of_extension(std::string_view extension);

struct TerrainAssetCatalog {
  std::map<std::string, TerrainShapeBinding> bindings;  // upper-cased, trimmed type names
  // Game-folder files that decided a spawner's frame count differently from
  // the retail archives.
  retail_sources::NotedFiles input_files;

  // Also sets every type's radar colour. With `restored`, only types with
  // theater art keep a shape filename.
  static TerrainAssetCatalog bind(const std::vector<terrain_object_type::TerrainObjectType*>& types,
                                  const art_data::ArtRegistry& art, const assets::asset_manager::AssetStore& store,
                                  std::string_view theater_extension, bool restored);

  // By the trimmed, upper-cased name; none for an empty or unknown name.
  std::optional<std::uint16_t> frame_count(std::string_view name) const;
  std::optional<std::string> shape_filename(std::string_view name) const;
  // The frame counts in key order; shape filenames are not folded.
  void hash(util::state_hasher::StateHasher& hasher) const;
};

}  // namespace rules::terrain_asset_catalog

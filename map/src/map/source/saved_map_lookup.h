#pragma once

// Finding a saved game's map again: a saved loose source becomes the name
// the map lookup searches for and the folder the map was found in, checked
// against the folders known now (the preferred folder, the mod folder, the
// game root, the downloaded-maps folder). A saved path that can no longer
// be placed falls back to its file name. The campaign variant also accepts
// the file at the campaign's expected path when its bytes are the saved
// ones. The re-read of a saved map refuses bytes other than the saved ones.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "map/map_lookup.h"
#include "map/source/loaded_map_source.h"
#include "util/error.h"

namespace assets::asset_manager {
class AssetStore;
}  // namespace assets::asset_manager
namespace assets::client_install {
class ClientInstall;
}  // namespace assets::client_install

namespace map::source::saved_map_lookup {

struct SavedMapLookup {
  // The saved path's whole text, or a bare logical file name.
  std::optional<std::string> name;
  // The preferred folder when the map lies under it, else the file's own
  // folder; none when the map was not found on disk.
  std::optional<std::filesystem::path> folder;

  friend bool operator==(const SavedMapLookup&, const SavedMapLookup&) = default;
};

// The folders known now, in their order of preference.
struct KnownFolders {
  std::optional<std::filesystem::path> preferred;
  std::optional<std::filesystem::path> mod;
  std::optional<std::filesystem::path> game_root;
  std::optional<std::filesystem::path> downloaded;
};

// Both fields none for any source but a loose one.
SavedMapLookup restored_loose_lookup_in(const LoadedMapSource& source, const KnownFolders& folders);
// The same with the process-wide mod and downloaded-maps folders.
SavedMapLookup restored_loose_lookup(const LoadedMapSource& source,
                                     const std::optional<std::filesystem::path>& game_root,
                                     const std::optional<std::filesystem::path>& preferred);

// The campaign check with the outside client and the mod folder given
// (either may be absent): none when the saved campaign map can no longer be
// identified.
std::optional<SavedMapLookup> restored_campaign_lookup_in(const LoadedMapSource& source, const KnownFolders& folders,
                                                          const assets::client_install::ClientInstall* client,
                                                          const std::optional<std::filesystem::path>& client_folder,
                                                          std::string_view campaign_map_name);
// The same with the asset store's client install and mod folder and the
// process-wide folders.
std::optional<SavedMapLookup> restored_campaign_lookup(const LoadedMapSource& source,
                                                       const std::optional<std::filesystem::path>& game_root,
                                                       const std::optional<std::filesystem::path>& preferred,
                                                       const assets::asset_manager::AssetStore* assets,
                                                       std::string_view campaign_map_name);

// The saved map's INI when its bytes are the ones saved; none for a
// generated or label-only source. Fails with "the saved map path has no file
// name", "the saved map name {} is not a logical map name" (an archive or
// built-in name) or "the map file {} is not the one the game was saved on".
util::Result<std::optional<map_lookup::LoadedMapIni>> reread_saved_map_ini(
    const LoadedMapSource& source, const std::filesystem::path& game_folder,
    const std::optional<std::filesystem::path>& preferred, const assets::asset_manager::AssetStore& assets);

}  // namespace map::source::saved_map_lookup

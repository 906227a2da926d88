#pragma once

// Finding a map by name or path and loading it: a launcher mission of an
// outside client, the loose folders (mod, game, downloaded maps) with and
// without the map extensions, the asset store, and last the built-in map.
// Every found map comes with the record of where its bytes came from, their
// length and SHA-256. Include directives resolve only inside the map's own
// archive (see map_file::expand_map_includes), never from other files.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "map/map_file.h"
#include "map/source/loaded_map_source.h"
#include "util/error.h"

namespace assets::asset_manager {
class AssetStore;
struct ResolvedAssetFile;
}  // namespace assets::asset_manager

namespace map::map_lookup {

using source::LoadedMapSource;

// Tried in this order, compared ignoring ASCII case.
inline constexpr std::array<std::string_view, 5> kMapExtensions = {"mmx", "mdo", "map", "mpr", "mdm"};
inline constexpr std::string_view kBuiltInMapName = "tilm-ice-lake.map";
inline constexpr std::size_t kBuiltInMapLength = 114'734;
inline constexpr std::size_t kUnbounded = std::numeric_limits<std::size_t>::max();
inline constexpr std::string_view kTooLarge = "map exceeds transfer size limit";
// The most read from a map named by an absolute path, whatever the call's
// bound: such a name may come from a saved game.
inline constexpr std::size_t kAbsolutePathLimit = 32 * 1024 * 1024;

// The bytes of a found map and their origin. Loose files are read into an
// owned buffer; asset and built-in bytes are borrowed.
struct MapInput {
  std::variant<std::vector<std::uint8_t>, std::span<const std::uint8_t>> payload;
  LoadedMapSource source;

  std::span<const std::uint8_t> bytes() const;
  // A loose asset file keeps its path; an archive member records the name
  // looked up, the archive and the member's id.
  static MapInput from_asset(std::string_view name, const assets::asset_manager::ResolvedAssetFile& asset);
};

struct LoadedMap {
  map_file::MapFile map;
  LoadedMapSource source;
};

struct LoadedMapIni {
  rules::ini_parser::IniFile ini;
  LoadedMapSource source;
};

// --- Process-wide folders --------------------------------------------------

std::optional<std::filesystem::path> mod_dir();
void set_mod_dir(std::optional<std::filesystem::path> folder);
std::optional<std::filesystem::path> downloaded_maps_dir();
// Only the first call sets the folder.
void set_downloaded_maps_dir(std::filesystem::path folder);
std::filesystem::path random_map_dir(const std::filesystem::path& fallback);
// The root, then the mod folder when set.
std::vector<std::filesystem::path> game_folders(const std::filesystem::path& root);
std::optional<std::filesystem::path> game_folder_file_in(const std::optional<std::filesystem::path>& first_folder,
                                                         const std::filesystem::path& second_folder,
                                                         std::string_view file_name);

// --- Names -----------------------------------------------------------------

bool is_loose_map_name(std::string_view name);
// A random-map seed file: the name ends in ".sed", ASCII case ignored.
bool is_seed_selection(std::string_view name);
bool is_custom_map_name(std::string_view name);
// The bare file name of a rooted path; any other name unchanged.
std::string portable_map_name(const std::filesystem::path& path);
// The built-in map's text for its name (ASCII case ignored).
std::optional<std::span<const std::uint8_t>> bundled_map_bytes(std::string_view name);

// --- The search ------------------------------------------------------------

std::optional<std::filesystem::path> existing_map_file(const std::filesystem::path& path);
util::Result<std::filesystem::path> local_map_path_in(const std::optional<std::filesystem::path>& mod_folder,
                                                      const std::filesystem::path& root,
                                                      const std::optional<std::filesystem::path>& downloaded_folder,
                                                      std::string_view name);
util::Result<std::filesystem::path> local_map_path(const std::filesystem::path& root, std::string_view name);
std::vector<std::string> asset_map_candidates(std::string_view name);
util::Result<MapInput> read_loose_map_input_bounded(const std::filesystem::path& path, bool bounded, std::size_t limit);

// Decode steps.
util::Result<LoadedMap> decode_map_with_assets(MapInput input, const assets::asset_manager::AssetStore& assets);
LoadedMapIni decode_metadata(MapInput input);
util::Result<LoadedMapIni> decode_metadata_with_assets(MapInput input, const assets::asset_manager::AssetStore& assets);

// The store's mod folder, if it has one.
std::optional<std::filesystem::path> store_mod_folder(const assets::asset_manager::AssetStore& assets);

// A decode step is called with each input found; a loose-folder input whose
// decoding fails lets the search go on.
template <class T>
using DecodeStep = std::function<util::Result<T>(MapInput)>;

namespace detail {
// The launcher mission's path when the name is one; an error ends the search.
std::optional<util::Result<std::filesystem::path>> launcher_mission_path(
    const assets::asset_manager::AssetStore& assets, std::string_view name);
// Steps 3 and 4: an asset candidate or the built-in map; none when neither.
std::optional<util::Result<MapInput>> asset_or_built_in_input(const assets::asset_manager::AssetStore& assets,
                                                              std::string_view name, bool bounded, std::size_t limit);
}  // namespace detail

template <class T>
util::Result<T> load_map_input_with_assets(const std::filesystem::path& root, std::string_view name,
                                           const assets::asset_manager::AssetStore& assets, bool bounded,
                                           std::size_t limit, const DecodeStep<T>& decode) {
  if (auto mission = detail::launcher_mission_path(assets, name)) {
    if (!*mission) return std::unexpected(std::move(mission->error()));
    auto input = read_loose_map_input_bounded(**mission, bounded, limit);
    if (!input) return std::unexpected(std::move(input.error()));
    return decode(std::move(*input));
  }
  util::Error remembered("");
  auto path = local_map_path_in(store_mod_folder(assets), root, downloaded_maps_dir(), name);
  if (path) {
    const bool absolute = std::filesystem::path(name).is_absolute();
    const std::size_t loose_limit = absolute ? std::min(bounded ? limit : kUnbounded, kAbsolutePathLimit) : limit;
    auto input = read_loose_map_input_bounded(*path, bounded || absolute, loose_limit);
    if (input) {
      auto decoded = decode(std::move(*input));
      if (decoded) return decoded;
      remembered = std::move(decoded.error());
    } else {
      remembered = std::move(input.error());
    }
  } else {
    remembered = std::move(path.error());
  }
  if (auto found = detail::asset_or_built_in_input(assets, name, bounded, limit)) {
    if (!*found) return std::unexpected(std::move(found->error()));
    return decode(std::move(**found));
  }
  return std::unexpected(std::move(remembered));
}

util::Result<LoadedMap> load_map_by_name_or_path_with_assets(const std::filesystem::path& root, std::string_view name,
                                                             const assets::asset_manager::AssetStore& assets);
util::Result<LoadedMapIni> load_map_ini_by_name_or_path_with_assets(const std::filesystem::path& root,
                                                                    std::string_view name,
                                                                    const assets::asset_manager::AssetStore& assets);
util::Result<LoadedMapSource> map_source_identity(const std::filesystem::path& root, std::string_view name,
                                                  const assets::asset_manager::AssetStore& assets);

// The first listed file of the folder that loads (no include expansion).
util::Result<map_file::MapFile> try_load_mmx(const std::filesystem::path& folder,
                                             std::span<const std::string_view> file_names);
std::optional<rules::ini_parser::IniFile> read_map_ini_for_metadata(const std::filesystem::path& path);
std::optional<rules::ini_parser::IniFile> read_effective_loose_map_ini(const std::filesystem::path& path);
// The first folder that holds the path (component-wise); none for a path
// with a ".." component.
std::optional<std::filesystem::path> saved_map_folder_in(const std::filesystem::path& path,
                                                         std::span<const std::filesystem::path> folders);

}  // namespace map::map_lookup

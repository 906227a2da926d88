/*
 * Turns the source record of a saved game back into something the map search can use, and reloads
 * the map only if its bytes are still the saved ones. The loose lookup checks the saved path
 * against the folders known now and gives a name with an optional folder. The campaign lookup
 * starts from that answer and replaces it when the client's campaign entry identifies the file.
 * Functions ending in "_in" take their folders as arguments; their counterparts fill these in from
 * process-wide state and the asset store. The reread uses the loose lookup for its name, then
 * compares length and digest before decoding.
 */
#include "map/source/saved_map_lookup.h"

#include <algorithm>
#include <vector>

#include "assets/asset_manager/asset_store.h"
#include "assets/client_install.h"
#include "map/logical_name.h"
#include "map/source/saved_path.h"
#include "util/sha256.h"
#include "util/utf8.h"

namespace map::source::saved_map_lookup {

namespace {

using assets::asset_manager::AssetStore;

// Copies the name, because the view from saved_path::basename borrows from the path's own text.
std::optional<std::string> basename_of(const std::filesystem::path& path) {
  const auto name = saved_path::basename(path);
  if (!name) return std::nullopt;
  return std::string(*name);
}

// Purely lexical: "maps//a.map" equals "maps/a.map", but links and ".." are not resolved, so two
// spellings of one file can differ.
bool same_components(const std::filesystem::path& a, const std::filesystem::path& b) { return a.compare(b) == 0; }

// The error_code overload keeps a missing or unreadable path from throwing; it counts as not a
// regular file.
bool regular_file_now(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

KnownFolders process_folders(const std::optional<std::filesystem::path>& game_root,
                             const std::optional<std::filesystem::path>& preferred) {
  return KnownFolders{preferred, map_lookup::mod_dir(), game_root, map_lookup::downloaded_maps_dir()};
}

}  // namespace

SavedMapLookup restored_loose_lookup_in(const LoadedMapSource& source, const KnownFolders& folders) {
  const auto* loose = std::get_if<LoadedMapSource::Loose>(&source.value);
  if (loose == nullptr) return {};
  std::vector<std::filesystem::path> candidates;
  // Absent folders are skipped, and the rest keep their order of preference.
  for (const auto* folder : {&folders.preferred, &folders.mod, &folders.game_root, &folders.downloaded})
    if (*folder) candidates.push_back(**folder);
  const auto found = map_lookup::saved_map_folder_in(loose->path, candidates);
  // Both tests are needed: a path under a known folder may have lost its file, and a file that
  // still exists may lie outside the known folders. Either way only the bare name is left, and
  // even that is none when the name is not a logical map name.
  if (!found || !regular_file_now(loose->path)) return SavedMapLookup{basename_of(loose->path), std::nullopt};

  SavedMapLookup out;
  const std::string& text = loose->path.native();
  // The name is passed on as UTF-8 text, so a path in other bytes is reduced to its file name.
  out.name = util::utf8::is_valid(text) ? std::optional<std::string>(text) : basename_of(loose->path);
  // With preferred folder /p, the saved path /p/sub/a.map gives /p; with /g as the game root only,
  // /g/sub/a.map gives /g/sub.
  if (folders.preferred && same_components(*found, *folders.preferred)) {
    out.folder = *folders.preferred;
  } else if (loose->path.has_parent_path()) {
    out.folder = loose->path.parent_path();
  }
  return out;
}

SavedMapLookup restored_loose_lookup(const LoadedMapSource& source,
                                     const std::optional<std::filesystem::path>& game_root,
                                     const std::optional<std::filesystem::path>& preferred) {
  return restored_loose_lookup_in(source, process_folders(game_root, preferred));
}

std::optional<SavedMapLookup> restored_campaign_lookup_in(const LoadedMapSource& source, const KnownFolders& folders,
                                                          const assets::client_install::ClientInstall* client,
                                                          const std::optional<std::filesystem::path>& client_folder,
                                                          std::string_view campaign_map_name) {
  SavedMapLookup lookup = restored_loose_lookup_in(source, folders);
  const auto* loose = std::get_if<LoadedMapSource::Loose>(&source.value);
  // Without a client, its folder or a campaign entry, the plain loose answer stands, so a source
  // that is not loose ends here with both fields none.
  if (loose == nullptr || client == nullptr || !client_folder) return lookup;
  const auto campaign = client->loose_campaign(campaign_map_name);
  if (!campaign) return lookup;
  const auto expected = campaign->loose_path(*client_folder);
  if (!expected || expected->empty()) return lookup;
  // The path alone settles this case, with no look at the disk; the scenario name replaces the
  // saved path and no folder is given.
  if (same_components(loose->path, *expected)) return SavedMapLookup{campaign->scenario, std::nullopt};
  // A map found on disk in a known folder keeps its own path, even though the campaign expects
  // another.
  if (lookup.folder) return lookup;

  // The saved bytes are known, so a longer file cannot be them.
  const std::size_t limit =
      static_cast<std::size_t>(std::min<std::uint64_t>(loose->payload_len, map_lookup::kUnbounded - 1));
  // The limit is the saved length, kept below kUnbounded: for a map saved with 5000 bytes, a file
  // of 5001 is refused.
  auto read = map_lookup::read_loose_map_input_bounded(*expected, true, limit);
  // None here differs from an empty lookup: the campaign is known, but the file at its expected
  // path is not the saved map, so falling back to a mere name could pick the wrong one.
  if (!read || read->source.physical_identity() != source.physical_identity()) return std::nullopt;
  return SavedMapLookup{campaign->scenario, std::nullopt};
}

std::optional<SavedMapLookup> restored_campaign_lookup(const LoadedMapSource& source,
                                                       const std::optional<std::filesystem::path>& game_root,
                                                       const std::optional<std::filesystem::path>& preferred,
                                                       const AssetStore* assets, std::string_view campaign_map_name) {
  const assets::client_install::ClientInstall* client = nullptr;
  std::optional<std::filesystem::path> client_folder;
  // Without a store both values stay empty, and the campaign check falls back to the loose lookup.
  if (assets != nullptr) {
    client = assets->client_install().get();
    client_folder = map_lookup::store_mod_folder(*assets);
  }
  return restored_campaign_lookup_in(source, process_folders(game_root, preferred), client, client_folder,
                                     campaign_map_name);
}

util::Result<std::optional<map_lookup::LoadedMapIni>> reread_saved_map_ini(
    const LoadedMapSource& source, const std::filesystem::path& game_folder,
    const std::optional<std::filesystem::path>& preferred, const AssetStore& assets) {
  std::string name;
  if (const auto* mix = std::get_if<LoadedMapSource::Mix>(&source.value)) {
    name = mix->logical_name;
  } else if (const auto* bundled = std::get_if<LoadedMapSource::Bundled>(&source.value)) {
    name = bundled->logical_name;
  } else if (std::holds_alternative<LoadedMapSource::Loose>(source.value)) {
    auto lookup = restored_loose_lookup(source, game_folder, preferred);
    if (!lookup.name) return util::fail("the saved map path has no file name");
    name = std::move(*lookup.name);
  } else {
    // Success holding none, not an error: a generated or label-only source names no map file to
    // read again.
    return std::optional<map_lookup::LoadedMapIni>();
  }
  // A saved archive or built-in name is searched for inside the folders only.
  if (!std::holds_alternative<LoadedMapSource::Loose>(source.value) && !logical_name::is_logical_name(name))
    return util::fail("the saved map name {} is not a logical map name", name);
  // Dereferenced below without a check: the kinds that reach this line, loose, archive and
  // built-in, carry a length and digest.
  const auto saved = source.physical_identity();
  const auto differs = [&] { return util::fail("the map file {} is not the one the game was saved on", name); };
  // A file longer than the saved bytes cannot hold them: the read stops there.
  const std::size_t limit =
      static_cast<std::size_t>(std::min<std::uint64_t>(saved->payload_len, map_lookup::kUnbounded - 1));
  auto loaded = map_lookup::load_map_input_with_assets<map_lookup::LoadedMapIni>(
      game_folder, name, assets, true, limit,
      [&](map_lookup::MapInput input) -> util::Result<map_lookup::LoadedMapIni> {
        // Compared before decoding, so a different file found under the same name is reported as
        // such and not as a malformed map.
        if (input.source.physical_identity() != saved) return differs();
        return map_lookup::decode_metadata_with_assets(std::move(input), assets);
      });
  if (!loaded) {
    // Exceeding the limit only means that the file outgrew the saved length, so it gets the same
    // message as differing bytes.
    if (loaded.error().message() == map_lookup::kTooLarge) return differs();
    return std::unexpected(std::move(loaded.error()));
  }
  return std::optional(std::move(*loaded));
}

}  // namespace map::source::saved_map_lookup

/*
 * Turns a map name agreed between peers into an INI, checks that the INI parses as a map, computes
 * the digest compared in the room, and finds a local file by its SHA-256. A random-map seed takes
 * a shorter way: its includes are not expanded, it is not parsed as a map, and its digest comes
 * from the options host. Loading by name expands includes from the file's own bytes, whereas
 * resolving works on an INI already in hand and has no archive to offer. Failures come back as
 * results, but the local search treats them as no match.
 */
#include "map/source/network_map_load.h"

#include <vector>

#include "assets/asset_manager/asset_store.h"
#include "map/logical_name.h"
#include "map/map_file.h"
#include "util/transfer_digest.h"

namespace map::source::network_map_load {

namespace {

using rules::ini_parser::IniFile;

}  // namespace

util::Result<map_lookup::LoadedMapIni> load_network_map_ini(const std::filesystem::path& game_folder,
                                                            std::string_view name,
                                                            const assets::asset_manager::AssetStore& assets) {
  // The name crosses machines: it names a map inside the searched folders.
  if (auto valid = logical_name::validate_network_map_name(name); !valid) return std::unexpected(valid.error());
  // Decided once from the name, since a seed file would otherwise go through include expansion
  // like a map.
  const bool seed = is_seed_selection(name);
  return map_lookup::load_map_input_with_assets<map_lookup::LoadedMapIni>(
      game_folder, name, assets, true, kNetworkMapLimit,
      [&](map_lookup::MapInput input) -> util::Result<map_lookup::LoadedMapIni> {
        // This first decoding leaves includes alone, which separates two failures: bytes that are
        // no INI give an empty INI together with their source, while an include that cannot be
        // resolved further down is an error.
        auto ini = map_file::ini_from_file_bytes(input.bytes());
        if (!ini) return map_lookup::LoadedMapIni{IniFile(), std::move(input.source)};
        if (seed) return map_lookup::LoadedMapIni{std::move(*ini), std::move(input.source)};
        // Expanded from the bytes again, so that an archive's members serve
        // its includes.
        auto expanded = map_file::expanded_ini_from_file_bytes(input.bytes(), name);
        if (!expanded) return std::unexpected(map_error::to_error(expanded.error()));
        return map_lookup::LoadedMapIni{std::move(*expanded), std::move(input.source)};
      });
}

util::Result<map_lookup::LoadedMapIni> resolve_network_map_ini(map_lookup::LoadedMapIni loaded,
                                                               const assets::asset_manager::AssetStore&, bool is_seed,
                                                               std::string_view name) {
  if (is_seed) return loaded;
  // The null archive leaves an include nowhere to be found; the source is carried over unchanged,
  // so it still describes the bytes before expansion.
  auto expanded = map_file::expand_map_includes(std::move(loaded.ini), nullptr, name);
  if (!expanded) return std::unexpected(map_error::to_error(expanded.error()));
  return map_lookup::LoadedMapIni{std::move(*expanded), std::move(loaded.source)};
}

util::Result<void> validate_network_map_content(const IniFile& ini, bool is_seed) {
  if (is_seed) return {};
  // The parsed map is dropped; only whether parsing succeeds matters here.
  auto map = map_file::MapFile::from_ini(ini);
  if (!map) return std::unexpected(map_error::to_error(map.error()));
  return {};
}

util::Result<std::string> effective_network_map_digest(const IniFile& ini, bool is_seed, bool urban_areas,
                                                       const SeedOptionsHost& seeds) {
  if (!is_seed) {
    // The caller's INI is const, and the digest must not depend on a digest stored in the file, so
    // that section is removed from a copy.
    IniFile copy = ini;
    copy.remove_digest_for_checked_load();
    return copy.multiplayer_digest();
  }
  // The flag can change the text and with it the digest, so peers must pass the same value to
  // agree.
  auto text = seeds.normalized_seed_text(ini, urban_areas);
  if (!text) return std::unexpected(std::move(text.error()).context("random-map seed options"));
  // Seeds come from peers: text that does not read back is their error.
  auto normalized = IniFile::from_str(*text);
  if (!normalized) return util::fail("serialized seed INI: {}", normalized.error().message());
  return normalized->multiplayer_digest();
}

std::optional<std::filesystem::path> matching_loose_map_path(const std::filesystem::path& game_folder,
                                                             const std::optional<std::filesystem::path>& mod_folder,
                                                             std::string_view logical_name, std::string_view sha256) {
  if (!logical_name::is_logical_name(logical_name) || !util::transfer_digest::valid_source_sha256(sha256))
    return std::nullopt;
  std::vector<std::filesystem::path> folders;
  if (mod_folder) folders.push_back(*mod_folder);
  folders.push_back(game_folder);
  for (const auto& folder : folders) {
    const auto path = map_lookup::existing_map_file(folder / logical_name);
    if (!path) continue;
    // A file that is too long or unreadable does not end the search: the next folder may still
    // hold the right bytes under the same name.
    auto read = map_lookup::read_loose_map_input_bounded(*path, true, kNetworkMapLimit);
    if (read && read->source.physical_identity()->source_sha256 == sha256) return *path;
  }
  return std::nullopt;
}

}  // namespace map::source::network_map_load

/*
 * Turns a map name or path into bytes with a source record, and those into a MapFile or a bare
 * INI. The load functions hand a decode step to load_map_input_with_assets, which asks
 * launcher_mission_path, then local_map_path_in, then asset_or_built_in_input; a hit becomes a
 * MapInput, and the decode step moves its source record into the result. That search takes the mod
 * folder from the asset store, while the process-wide mod_dir serves local_map_path and
 * game_folders. try_load_mmx and the read_ functions after it skip the search and open the paths
 * they are given.
 */
#include "map/map_lookup.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>

#include "assets/asset_manager/asset_store.h"
#include "assets/asset_manager/resolved_asset_file.h"
#include "util/ascii.h"
#include "util/case_insensitive_path.h"
#include "util/file_system.h"
#include "util/log.h"
#include "util/sha256.h"

namespace map::map_lookup {

namespace {

constexpr std::string_view kTarget = "map::map_file";

using assets::asset_manager::AssetStore;
using rules::ini_parser::IniFile;

// The folder may be replaced or cleared at any time, so readers share the lock and a setter takes
// it alone.
struct ModDir {
  std::shared_mutex lock;
  std::optional<std::filesystem::path> folder;
};
ModDir& mod_dir_cell() {
  static ModDir cell;
  return cell;
}

// Set once; a read sees the folder only after the set has finished.
struct DownloadedDir {
  std::mutex lock;
  // Published with release after folder is written and read with acquire, so a reader that sees
  // true also sees the finished folder without taking the lock.
  std::atomic<bool> set{false};
  std::optional<std::filesystem::path> folder;
};
DownloadedDir& downloaded_cell() {
  static DownloadedDir cell;
  return cell;
}

// The lower-cased extension without its dot: "A.MAP" gives "map". A name such as ".map" counts as
// having no extension, while "a." gives an empty string rather than none.
std::optional<std::string> extension_of(std::string_view name) {
  const std::filesystem::path path(name);
  if (!path.has_extension()) return std::nullopt;
  std::string extension = path.extension().string().substr(1);
  std::ranges::transform(extension, extension.begin(), util::ascii::to_lower);
  return extension;
}

// The name passed on as the origin when includes are expanded: the path of a loose file, the
// looked-up name of an archive member or the built-in map.
std::string origin_of(const LoadedMapSource& source) {
  if (const auto* loose = std::get_if<LoadedMapSource::Loose>(&source.value)) return loose->path.string();
  if (const auto* mix = std::get_if<LoadedMapSource::Mix>(&source.value)) return mix->logical_name;
  if (const auto* bundled = std::get_if<LoadedMapSource::Bundled>(&source.value)) return bundled->logical_name;
  return "<map>";
}

// The map INI of the input with its includes expanded: a loose file may be
// an archive whose members the includes name; other inputs are text.
util::Result<IniFile> expanded_ini(const MapInput& input) {
  const std::string origin = origin_of(input.source);
  if (std::holds_alternative<LoadedMapSource::Loose>(input.source.value)) {
    auto ini = map_file::expanded_ini_from_file_bytes(input.bytes(), origin);
    if (!ini) return std::unexpected(map_error::to_error(ini.error()));
    return std::move(*ini);
  }
  auto ini = IniFile::from_bytes(input.bytes());
  if (!ini) return std::unexpected(map_error::to_error(map_error::MapError::Ini{ini.error().message()}));
  // The null archive means that includes in this text have no members to draw on.
  auto expanded = map_file::expand_map_includes(std::move(*ini), nullptr, origin);
  if (!expanded) return std::unexpected(map_error::to_error(expanded.error()));
  return std::move(*expanded);
}

// Only a regular file is read (links followed): a device or a pipe is
// never opened, so a crafted path cannot make the read wait or run forever.
util::Result<std::vector<std::uint8_t>> read_file(const std::filesystem::path& path, bool bounded, std::size_t limit) {
  // The first check keeps a device from being opened at all. The path may change before the open,
  // so O_NONBLOCK keeps a pipe from blocking it, and the fstat below repeats the check on the file
  // really opened.
  struct stat info;
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return util::fail("cannot open {}", path.string());
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return util::fail("cannot open {}", path.string());
  const util::file_system::File file(fd);
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return util::fail("cannot open {}", path.string());
  // kUnbounded is left out here because adding 1 to it below would wrap to zero.
  const bool limited = bounded && limit != kUnbounded;
  // One byte more than the limit is asked for, so an oversized file shows itself without being
  // read whole: with a limit of 100, a result of 101 bytes is refused and one of 100 passes.
  auto out = util::file_system::read_capped(file, limited ? std::uint64_t{limit} + 1 : UINT64_MAX);
  if (!out) return util::fail("cannot read {}", path.string());
  if (limited && out->size() > limit) return util::fail("{}", kTooLarge);
  return std::move(*out);
}

}  // namespace

// For an owned payload the span points into this input's vector, so it must not be used after that
// vector is gone.
std::span<const std::uint8_t> MapInput::bytes() const {
  if (const auto* owned = std::get_if<std::vector<std::uint8_t>>(&payload)) return *owned;
  return std::get<std::span<const std::uint8_t>>(payload);
}

MapInput MapInput::from_asset(std::string_view name, const assets::asset_manager::ResolvedAssetFile& asset) {
  const auto& entry = asset.entry();
  std::string digest = util::sha256::sha256_hex(entry.bytes);
  if (const auto* loose = std::get_if<assets::asset_manager::ResolvedAssetFile::Loose>(&asset.value))
    return MapInput{entry.bytes,
                    LoadedMapSource{LoadedMapSource::Loose{loose->path, entry.bytes.size(), std::move(digest), {}}}};
  return MapInput{entry.bytes, LoadedMapSource{LoadedMapSource::Mix{std::string(name), std::string(entry.source),
                                                                    entry.id, entry.bytes.size(), std::move(digest)}}};
}

// Returns a copy made under the lock, so the caller holds nothing that a later set_mod_dir could
// change.
std::optional<std::filesystem::path> mod_dir() {
  auto& cell = mod_dir_cell();
  std::shared_lock lock(cell.lock);
  return cell.folder;
}

void set_mod_dir(std::optional<std::filesystem::path> folder) {
  auto& cell = mod_dir_cell();
  std::unique_lock lock(cell.lock);
  cell.folder = std::move(folder);
}

std::optional<std::filesystem::path> downloaded_maps_dir() {
  auto& cell = downloaded_cell();
  // Before the first set, folder must not be touched, as a setter may be writing it. Afterwards it
  // never changes, so it is copied without the lock.
  if (!cell.set.load(std::memory_order_acquire)) return std::nullopt;
  return cell.folder;
}

void set_downloaded_maps_dir(std::filesystem::path folder) {
  auto& cell = downloaded_cell();
  std::lock_guard guard(cell.lock);
  // The relaxed load is enough because the mutex already orders competing setters; the later one
  // finds the flag true and leaves the folder alone, which the lock-free readers rely on.
  if (cell.set.load(std::memory_order_relaxed)) return;
  cell.folder = std::move(folder);
  cell.set.store(true, std::memory_order_release);
}

std::filesystem::path random_map_dir(const std::filesystem::path& fallback) {
  return downloaded_maps_dir().value_or(fallback);
}

std::vector<std::filesystem::path> game_folders(const std::filesystem::path& root) {
  std::vector<std::filesystem::path> out = {root};
  if (auto mod = mod_dir()) out.push_back(std::move(*mod));
  return out;
}

// A match in the first folder wins, even one that differs only in case, over an exact match in the
// second.
std::optional<std::filesystem::path> game_folder_file_in(const std::optional<std::filesystem::path>& first_folder,
                                                         const std::filesystem::path& second_folder,
                                                         std::string_view file_name) {
  if (first_folder)
    if (auto found = existing_map_file(*first_folder / file_name)) return found;
  return existing_map_file(second_folder / file_name);
}

bool is_loose_map_name(std::string_view name) {
  const auto extension = extension_of(name);
  return extension && std::ranges::find(kMapExtensions, *extension) != kMapExtensions.end();
}

bool is_seed_selection(std::string_view name) { return util::ascii::ends_with_ignore_case(name, ".sed"); }

// Narrower than is_loose_map_name: "mmx" and "mdo" files do not count as custom maps.
bool is_custom_map_name(std::string_view name) {
  const auto extension = extension_of(name);
  return extension && (*extension == "map" || *extension == "mdm" || *extension == "mpr");
}

// A rooted path that ends in a slash has no file name and also comes back unchanged.
std::string portable_map_name(const std::filesystem::path& path) {
  if (path.has_root_path() && path.has_filename()) return path.filename().string();
  return path.string();
}

// Tests only for existence; whether the path is a regular file is checked later by read_file. When
// the exact spelling is missing, the last component is looked up in its parent folder ignoring
// case, so a path without a parent has nowhere to look and gives none.
std::optional<std::filesystem::path> existing_map_file(const std::filesystem::path& path) {
  std::error_code error;
  const auto status = std::filesystem::status(path, error);
  if (!error && status.type() != std::filesystem::file_type::not_found) return path;
  if (!path.has_parent_path() || !path.has_filename()) return std::nullopt;
  return util::case_insensitive_path::find(path.parent_path(), path.filename().string());
}

util::Result<std::filesystem::path> local_map_path_in(const std::optional<std::filesystem::path>& mod_folder,
                                                      const std::filesystem::path& root,
                                                      const std::optional<std::filesystem::path>& downloaded_folder,
                                                      std::string_view name) {
  const std::filesystem::path requested(name);
  std::error_code error;
  // An absolute path that exists skips the folders. One that does not exist still goes through the
  // loop, where joining it to a folder yields the absolute path itself, so the case-insensitive
  // and extension attempts still apply.
  if (requested.is_absolute() && std::filesystem::exists(requested, error)) return requested;
  std::vector<std::filesystem::path> folders;
  if (is_seed_selection(name)) {
    // A seed file is looked for in one folder only: the downloaded maps folder, or the root when
    // that is not set.
    folders.push_back(downloaded_folder.value_or(root));
  } else {
    if (mod_folder) folders.push_back(*mod_folder);
    folders.push_back(root);
    if (downloaded_folder) folders.push_back(*downloaded_folder);
  }
  // All spellings are tried in one folder before the next, so folder order outranks an exact name:
  // for "a", a.mpr in the mod folder is chosen over a file "a" in the root.
  for (const auto& folder : folders) {
    if (auto found = existing_map_file(folder / requested)) return *found;
    for (std::string_view extension : kMapExtensions)
      if (auto found = existing_map_file(folder / (std::string(name) + "." + std::string(extension)))) return *found;
  }
  return util::fail("Map '{}' not found (checked the retail root and .mmx/.mdo/.map/.mpr/.mdm variants)", name);
}

util::Result<std::filesystem::path> local_map_path(const std::filesystem::path& root, std::string_view name) {
  return local_map_path_in(mod_dir(), root, downloaded_maps_dir(), name);
}

// A name with an extension is its own sole candidate; "a" gives six, from "a" and "a.mmx" to
// "a.mdm". The loose search differs in that it appends extensions to names that already have one.
std::vector<std::string> asset_map_candidates(std::string_view name) {
  std::vector<std::string> out = {std::string(name)};
  if (!std::filesystem::path(name).has_extension())
    for (std::string_view extension : kMapExtensions) out.push_back(std::string(name) + "." + std::string(extension));
  return out;
}

util::Result<MapInput> read_loose_map_input_bounded(const std::filesystem::path& path, bool bounded,
                                                    std::size_t limit) {
  auto bytes = read_file(path, bounded, limit);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  // Length and digest are taken before the bytes are moved into the payload, which leaves the
  // vector empty.
  const std::uint64_t length = bytes->size();
  std::string digest = util::sha256::sha256_hex(*bytes);
  return MapInput{std::move(*bytes), LoadedMapSource{LoadedMapSource::Loose{path, length, std::move(digest), {}}}};
}

util::Result<LoadedMap> decode_map_with_assets(MapInput input, const AssetStore&) {
  auto ini = expanded_ini(input);
  if (!ini) return std::unexpected(std::move(ini.error()));
  auto map = map_file::MapFile::from_ini(std::move(*ini));
  if (!map) return std::unexpected(map_error::to_error(map.error()));
  // The source is moved out only now, because expanded_ini needed it to choose the parser and the
  // origin.
  return LoadedMap{std::move(*map), std::move(input.source)};
}

// Cannot report failure: an unreadable INI becomes an empty one, with the source record kept.
// Includes are not expanded, unlike in decode_metadata_with_assets.
LoadedMapIni decode_metadata(MapInput input) {
  auto ini = map_file::ini_from_file_bytes(input.bytes());
  return LoadedMapIni{ini ? std::move(*ini) : IniFile(), std::move(input.source)};
}

util::Result<LoadedMapIni> decode_metadata_with_assets(MapInput input, const AssetStore&) {
  auto ini = expanded_ini(input);
  if (!ini) return std::unexpected(std::move(ini.error()));
  return LoadedMapIni{std::move(*ini), std::move(input.source)};
}

std::optional<std::filesystem::path> store_mod_folder(const AssetStore& assets) {
  if (!assets.mod_folder()) return std::nullopt;
  return assets.mod_folder()->path();
}

namespace detail {

// None means the name is not a launcher mission and the ordinary search goes on. That is also the
// answer when the store lacks a mod folder or a client install.
std::optional<util::Result<std::filesystem::path>> launcher_mission_path(const AssetStore& assets,
                                                                         std::string_view name) {
  const auto mod = store_mod_folder(assets);
  if (!mod || !assets.client_install()) return std::nullopt;
  std::filesystem::path requested(name);
  const auto relative = requested.lexically_relative(*mod);
  // An absolute path inside the mod folder is cut down to its relative form for the campaign
  // lookup: with the mod at /g/mod, /g/mod/maps/a.map becomes maps/a.map. A path outside yields a
  // leading ".." and stays as it was. The empty test must come before begin() is read.
  if (requested.is_absolute() && !relative.empty() && *relative.begin() != "..") requested = relative;
  const auto campaign = assets.client_install()->loose_campaign(requested.generic_string());
  if (!campaign) return std::nullopt;
  return campaign->loose_path(*mod);
}

std::optional<util::Result<MapInput>> asset_or_built_in_input(const AssetStore& assets, std::string_view name,
                                                              bool bounded, std::size_t limit) {
  const auto candidates = asset_map_candidates(name);
  // Every candidate is tried in the store before any built-in map, so a store file under any
  // candidate name hides the built-in one. A store error ends the search, while a candidate the
  // store does not have just leads to the next.
  for (const std::string& candidate : candidates) {
    auto resolved = assets.resolve_file_with_limit(
        candidate, bounded && limit != kUnbounded ? std::optional<std::size_t>(limit) : std::nullopt);
    if (!resolved) {
      // An exceeded limit gets the same text as in read_file, so callers see one message wherever
      // the map was found.
      if (resolved.error().template is<assets::AssetError::ReadLimitExceeded>()) return util::fail("{}", kTooLarge);
      return util::Result<MapInput>(util::fail("{}", resolved.error().message()));
    }
    if (*resolved) return MapInput::from_asset(candidate, **resolved);
  }
  for (const std::string& candidate : candidates) {
    const auto bytes = bundled_map_bytes(candidate);
    if (!bytes) continue;
    if (bounded && limit < bytes->size()) return util::fail("{}", kTooLarge);
    return MapInput{
        *bytes, LoadedMapSource{LoadedMapSource::Bundled{candidate, bytes->size(), util::sha256::sha256_hex(*bytes)}}};
  }
  return std::nullopt;
}

}  // namespace detail

util::Result<LoadedMap> load_map_by_name_or_path_with_assets(const std::filesystem::path& root, std::string_view name,
                                                             const AssetStore& assets) {
  // No bound is asked for, yet the search still caps a map named by an absolute path at
  // kAbsolutePathLimit. If a loose file fails to decode here, the store and the built-in map get
  // their turn.
  return load_map_input_with_assets<LoadedMap>(root, name, assets, false, kUnbounded, [&](MapInput input) {
    return decode_map_with_assets(std::move(input), assets);
  });
}

util::Result<LoadedMapIni> load_map_ini_by_name_or_path_with_assets(const std::filesystem::path& root,
                                                                    std::string_view name, const AssetStore& assets) {
  return load_map_input_with_assets<LoadedMapIni>(root, name, assets, false, kUnbounded, [&](MapInput input) {
    return decode_metadata_with_assets(std::move(input), assets);
  });
}

// The decode step cannot fail, so the first input that can be read settles the answer; its INI is
// not parsed.
util::Result<LoadedMapSource> map_source_identity(const std::filesystem::path& root, std::string_view name,
                                                  const AssetStore& assets) {
  return load_map_input_with_assets<LoadedMapSource>(
      root, name, assets, false, kUnbounded,
      [](MapInput input) -> util::Result<LoadedMapSource> { return std::move(input.source); });
}

util::Result<map_file::MapFile> try_load_mmx(const std::filesystem::path& folder,
                                             std::span<const std::string_view> file_names) {
  // A missing file is passed over silently, while one that cannot be read or parsed is logged and
  // the next name is tried; the caller gets an error only when no name loads.
  for (std::string_view name : file_names) {
    const auto path = folder / name;
    std::error_code error;
    if (!std::filesystem::exists(path, error)) continue;
    auto bytes = read_file(path, false, kUnbounded);
    if (!bytes) {
      util::log::warn(kTarget, "Failed to load {}: {}", name, bytes.error().message());
      continue;
    }
    auto ini = map_file::ini_from_file_bytes(*bytes);
    // An INI error is carried over as the map's error, so the one check below handles both steps.
    auto map = ini ? map_file::MapFile::from_ini(std::move(*ini)) : std::unexpected(std::move(ini.error()));
    if (!map) {
      util::log::warn(kTarget, "Failed to load {}: {}", name, map.error().message());
      continue;
    }
    util::log::info(kTarget, "Loaded map from {}", path.string());
    return std::move(*map);
  }
  return util::fail("No .mmx map files found in {}", folder.string());
}

// Any failure to read or parse gives none, without a log line. Includes stay unexpanded;
// read_effective_loose_map_ini is the variant that expands them.
std::optional<IniFile> read_map_ini_for_metadata(const std::filesystem::path& path) {
  auto bytes = read_file(path, false, kUnbounded);
  if (!bytes) return std::nullopt;
  auto ini = map_file::ini_from_file_bytes(*bytes);
  if (!ini) return std::nullopt;
  return std::move(*ini);
}

std::optional<IniFile> read_effective_loose_map_ini(const std::filesystem::path& path) {
  auto bytes = read_file(path, false, kUnbounded);
  if (!bytes) return std::nullopt;
  auto ini = map_file::expanded_ini_from_file_bytes(*bytes, path.string());
  if (!ini) return std::nullopt;
  return std::move(*ini);
}

// Compares names only and never touches the disk. That is why ".." is refused first: /maps/../x
// would otherwise match the folder /maps.
std::optional<std::filesystem::path> saved_map_folder_in(const std::filesystem::path& path,
                                                         std::span<const std::filesystem::path> folders) {
  for (const auto& part : path)
    if (part == "..") return std::nullopt;
  for (const auto& folder : folders) {
    // A bare root or an empty folder would match far too much, since "/" leads every absolute
    // path.
    if (folder.relative_path().empty()) continue;  // no named component
    // A folder does not hold itself.
    if (folder == path) continue;
    auto p = path.begin();
    bool leading = true;
    for (const auto& part : folder) {
      // A trailing slash adds an empty last component, so skipping it lets "/maps/" match
      // /maps/a.map.
      if (part.empty()) continue;
      // Whole components are compared, so the folder /map does not hold /maps/a.map, as a plain
      // text prefix test would claim. A path shorter than the folder fails as well.
      if (p == path.end() || *p != part) {
        leading = false;
        break;
      }
      ++p;
    }
    if (leading) return folder;
  }
  return std::nullopt;
}

}  // namespace map::map_lookup

/*
 * Finds the terrain folder for the running executable and returns the bytes of the two pack files.
 * load resolves the executable's path, terrain_folder picks the folder, and load_from passes each
 * table entry through verified_file. The first failure ends the load, so a caller gets both files
 * or an error. Nothing is cached between calls.
 */
#include "assets/ice_pack.h"

#include <fmt/format.h>

#include <system_error>

#include "util/file_system.h"
#include "util/platform_dir.h"

namespace assets::ice_pack {
namespace {

constexpr std::string_view kFolder = "Terrain";
// A build tree holds the build tool's cache file in one of the executable's
// ancestors.
constexpr std::string_view kBuildTreeMarker = "CMakeCache.txt";

// Compares whole path components, so "/src/game2" is not inside "/src/game", while a folder is
// inside itself. The test is on the text alone: symbolic links and ".." are not resolved.
bool inside(const std::filesystem::path& path, const std::filesystem::path& folder) {
  auto part = path.begin();
  for (const auto& expected : folder) {
    // A trailing slash gives the folder an empty last component, which would match nothing in the
    // path.
    if (expected.empty()) continue;
    if (part == path.end() || *part != expected) return false;
    ++part;
  }
  return true;
}

}  // namespace

// The pack is produced with the art and is not part of this source tree; the
// lengths and digests of the shipped files go here when it is built. Until
// then every copy is refused as not matching this build.
const std::array<PackEntry, 2> kPackTable = {{
    {"tilm_ice.mix", 0, {}},
    {"tilm_ice_tiles.ini", 0, {}},
}};

std::expected<Bytes, util::IoError> verified_file(const std::filesystem::path& folder, const PackEntry& entry) {
  auto file = util::file_system::File::open_read(folder / entry.file_name);
  if (!file) return std::unexpected(std::move(file.error()));
  auto bytes = util::file_system::read_capped(*file, entry.length + 1);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  // The length is compared first, so a digest is computed only for a file of the right size.
  if (bytes->size() == entry.length && util::sha256::sha256_bytes(*bytes) == entry.digest) return std::move(*bytes);
  return std::unexpected(util::IoError::custom(
      util::IoErrorKind::InvalidData, fmt::format("{}/{} does not match this build", kFolder, entry.file_name)));
}

std::expected<std::pair<Bytes, Bytes>, util::IoError> load_from(const std::filesystem::path& folder,
                                                                std::span<const PackEntry, 2> table) {
  std::array<Bytes, 2> files;
  for (std::size_t i = 0; i < table.size(); ++i) {
    auto bytes = verified_file(folder, table[i]);
    if (!bytes) {
      // Keeps the original error kind and adds the full path, so callers can still tell a missing
      // file from a mismatched one.
      return std::unexpected(util::IoError::custom(
          bytes.error().kind(),
          fmt::format("{}: {}", (folder / table[i].file_name).string(), bytes.error().message())));
    }
    files[i] = std::move(*bytes);
  }
  return std::pair{std::move(files[0]), std::move(files[1])};
}

std::filesystem::path terrain_folder(const std::filesystem::path& executable_folder) {
  if (auto packaged = util::platform_dir::packaged_resource_dir(executable_folder, kFolder)) return *packaged;
  const std::filesystem::path source_root = TILMARK_SOURCE_ROOT;
  std::error_code error;
  bool build_tree = false;
  // Climbs one folder at a time until the marker is found. The root is its own parent, so the
  // break ends the loop there, after the root itself has been checked.
  for (std::filesystem::path at = executable_folder; !build_tree; at = at.parent_path()) {
    // With an error code, exists returns false on failure instead of throwing, so an unreadable
    // folder counts as having no marker.
    build_tree = std::filesystem::exists(at / kBuildTreeMarker, error);
    if (at == at.parent_path()) break;
  }
  const std::filesystem::path working = std::filesystem::current_path(error);
  // The error tested here is the one from current_path, which clears it on success.
  if (build_tree || (!error && inside(working, source_root))) return source_root / "data" / kFolder;
  return executable_folder / kFolder;
}

std::expected<std::pair<Bytes, Bytes>, util::IoError> load() {
  std::error_code error;
  // On Linux this link names the running binary, so the result does not depend on the working
  // directory.
  const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::unexpected(util::IoError::from_error_code(error));
  if (!executable.has_parent_path()) {
    return std::unexpected(util::IoError::custom(util::IoErrorKind::Other, "game executable has no directory"));
  }
  return load_from(terrain_folder(executable.parent_path()), kPackTable);
}

}  // namespace assets::ice_pack

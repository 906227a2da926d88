#pragma once

// Saved random-map seeds: small INI files ending in .sed that hold a
// [RandomMap] section, kept in the "Random Maps" subfolder of the base folder
// or in the base folder itself. Listing, reading, writing and deleting them,
// new slot names and the file times shown beside them.

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "map/rmg/options.h"
#include "map/rmg/seed_description.h"
#include "util/io_error.h"
#include "util/native_file_name.h"

namespace assets::asset_manager {
class AssetStore;
}
namespace sim::rng {
class LegacyCrtRng;
}

namespace map::rmg::seed_files {

using util::native_file_name::NativeFileName;

inline constexpr std::uint64_t kSeedFileLimit = 8388608;
// 1970-01-01 in 100 ns units since 1601-01-01.
inline constexpr std::uint64_t kUnixEpochFileTime = 116444736000000000ull;

enum class SeedFolder : std::uint8_t { RandomMaps = 0, Base = 1 };

std::filesystem::path seed_folder_path(SeedFolder folder, const std::filesystem::path& base);

struct SavedSeedFile {
  NativeFileName name;
  SeedFolder folder = SeedFolder::RandomMaps;

  static SavedSeedFile in_random_maps(NativeFileName name) { return {std::move(name), SeedFolder::RandomMaps}; }
  std::string display() const { return name.display(); }
  friend bool operator==(const SavedSeedFile&, const SavedSeedFile&) = default;
};

struct SavedSeed {
  SavedSeedFile file;
  seed_description::SeedDescription description;
  std::uint64_t file_time = 0;
  bool is_valid() const { return !description.is_empty(); }
  friend bool operator==(const SavedSeed&, const SavedSeed&) = default;
};

struct SeedListing {
  NativeFileName name;
  std::uint32_t attributes = 0;
  std::uint64_t file_time = 0;
};

// A time as its distance from 1970-01-01 00:00 UTC.
struct SystemTime {
  bool before_epoch = false;
  std::uint64_t seconds = 0;
  std::uint32_t nanoseconds = 0;  // below 10^9

  static SystemTime from(std::chrono::system_clock::time_point time);
};

// 100 ns units since 1601-01-01, saturating at both ends.
std::uint64_t system_time_to_file_time(const SystemTime& time);
// The file time cut to whole milliseconds.
std::uint64_t new_slot_file_time(const SystemTime& time);

// An extension of exactly "sed" (any case) and not one of the reserved
// names randmap.sed and lastmap.sed.
bool is_browsable_seed(std::string_view name);

// The browsable regular files of the folder (links not followed), in the
// directory's order; nothing when the folder cannot be read.
std::vector<SeedListing> enumerate_seed_files(const std::filesystem::path& folder);
// The seeds of one folder whose files hold INI text; each keeps its whole
// name.
std::vector<SavedSeed> list_folder(const std::filesystem::path& path, SeedFolder folder);
// The Random Maps folder's seeds, then the base folder's.
std::vector<SavedSeed> list_saved_seeds(const std::filesystem::path& base);
bool saved_seeds_available(const std::filesystem::path& base);

// A free name SAVEhhhh.SED in the Random Maps folder (none that the room
// INI store holds either), or "no free random map filename".
std::expected<SavedSeedFile, util::IoError> allocate_seed_file_name(const std::filesystem::path& base,
                                                                    sim::rng::LegacyCrtRng& rng,
                                                                    const assets::asset_manager::AssetStore* room_inis);

// The options of a seed file over the template (whose description becomes
// the fallback text), normalised. Reading, writing and deleting act only on
// a regular .sed file named by one plain component inside its folder.
std::expected<options::RmgOptions, util::IoError> read_browser_seed(const std::filesystem::path& base,
                                                                    const SavedSeedFile& file,
                                                                    const options::RmgOptions& template_options,
                                                                    std::string_view fallback_description,
                                                                    bool read_urban_areas);
std::expected<void, util::IoError> write_browser_seed(const std::filesystem::path& base, const SavedSeedFile& file,
                                                      const options::RmgOptions& options, bool write_urban_areas,
                                                      bool replace);
std::expected<void, util::IoError> delete_seed(const SavedSeedFile& file, const std::filesystem::path& base);

}  // namespace map::rmg::seed_files

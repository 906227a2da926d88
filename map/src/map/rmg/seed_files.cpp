/*
 * Lists, names, reads, writes and deletes seed files on disk. Listing walks a folder, filters by
 * name and file type, checks that the bytes look like INI text and then pulls out the description.
 * Reading, writing and deleting go through one path check first, and then hand the folder and name
 * to the native file functions. No state is kept between calls, so each one sees the folder as it
 * is at that moment. Failures in listing drop entries or return an empty list, while the other
 * operations return an error.
 */
#include "map/rmg/seed_files.h"

#include <array>
#include <cerrno>
#include <system_error>

#include "assets/asset_manager/asset_store.h"
#include "fmt/format.h"
#include "map/rmg/grid.h"
#include "rules/ini_parser/file.h"
#include "rules/ini_parser/section.h"
#include "sim/rng/legacy_crt_rng.h"
#include "util/ascii.h"
#include "util/utf8.h"

namespace map::rmg::seed_files {

namespace {

constexpr std::size_t kDescriptionUnits = 128;
constexpr std::uint32_t kSkippedAttributes = 0x2 | 0x4 | 0x10 | 0x100;
constexpr std::array<std::string_view, 3> kUnlisted = {"randmap.sed", "lastmap.sed", "savegame.net"};

bool is_unlisted(std::string_view name) {
  for (std::string_view reserved : kUnlisted)
    if (util::ascii::equals_ignore_case(name, reserved)) return true;
  return false;
}

// Some line, ended by '\n', whose first byte from '!' on is '[' with a ']'
// after it.
bool shows_ini(std::span<const std::uint8_t> bytes) {
  // A cheap test made before parsing. "  [RandomMap]\r\n" passes, because bytes below '!' such as
  // spaces and tabs are skipped; "; [x]\n" fails, and so does "[RandomMap]" with no line end.
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::size_t end = at;
    while (end < bytes.size() && bytes[end] != '\n') ++end;
    if (end == bytes.size()) return false;  // a last line without '\n'
    std::size_t first = at;
    while (first < end && bytes[first] < '!') ++first;
    if (first < end && bytes[first] == '[') {
      for (std::size_t k = first + 1; k < end; ++k)
        if (bytes[k] == ']') return true;
    }
    at = end + 1;
  }
  return false;
}

// A time that cannot be read becomes 0, so the file stays in the listing.
std::uint64_t modification_file_time(const std::filesystem::path& path) {
  std::error_code error;
  const auto written = std::filesystem::last_write_time(path, error);
  if (error) return 0;
  const auto system = std::chrono::file_clock::to_sys(written);
  return system_time_to_file_time(SystemTime::from(std::chrono::time_point_cast<std::chrono::nanoseconds>(system)));
}

// The file's path, when the name is one plain component ending in .sed and
// nothing but a regular file (or nothing) is there.
std::expected<std::filesystem::path, util::IoError> seed_path(const std::filesystem::path& base,
                                                              const SavedSeedFile& file, bool must_exist) {
  // The name must stay one component of the chosen folder, so slashes, backslashes and colons are
  // refused before any path is built from it.
  const std::string name = file.name.display();
  if (!grid::is_seed_selection(name) || name.find_first_of("/\\:") != std::string::npos || !util::utf8::is_valid(name))
    return std::unexpected(util::IoError::custom(util::IoErrorKind::InvalidInput, "not a seed file name"));
  const std::filesystem::path path = seed_folder_path(file.folder, base) / name;
  std::error_code error;
  // symlink_status does not follow links, so a link to a regular file has the type symlink and is
  // refused below.
  const auto status = std::filesystem::symlink_status(path, error);
  // Tested before the error code, because a missing file may set that too; a write needs this case
  // to succeed so that it can create a new file.
  if (status.type() == std::filesystem::file_type::not_found) {
    if (must_exist) return std::unexpected(util::IoError::from_errno(ENOENT));
    return path;
  }
  if (error) return std::unexpected(util::IoError::from_error_code(error));
  if (status.type() != std::filesystem::file_type::regular)
    return std::unexpected(util::IoError::custom(util::IoErrorKind::InvalidInput, "not a regular seed file"));
  return path;
}

}  // namespace

std::filesystem::path seed_folder_path(SeedFolder folder, const std::filesystem::path& base) {
  return folder == SeedFolder::RandomMaps ? base / "Random Maps" : base;
}

SystemTime SystemTime::from(std::chrono::system_clock::time_point time) {
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count();
  const bool before = ns < 0;
  // The negation is done in unsigned arithmetic, so the lowest 64-bit count does not overflow. A
  // time 1.5 s before the epoch gives before = true, 1 second and 500000000 nanoseconds: the parts
  // are a distance, not a floored time.
  const std::uint64_t magnitude = before ? 0 - static_cast<std::uint64_t>(ns) : static_cast<std::uint64_t>(ns);
  return SystemTime{before, magnitude / 1000000000u, static_cast<std::uint32_t>(magnitude % 1000000000u)};
}

std::uint64_t system_time_to_file_time(const SystemTime& time) {
  // The product needs 128 bits, since large second counts times 10^9 pass 64 bits. One second
  // after the epoch gives q = 10000000 and the file time 116444736010000000.
  const unsigned __int128 q = (static_cast<unsigned __int128>(time.seconds) * 1000000000u + time.nanoseconds) / 100u;
  // A time earlier than 1601 would make the subtraction wrap, so it becomes 0.
  if (time.before_epoch) return q > kUnixEpochFileTime ? 0 : kUnixEpochFileTime - static_cast<std::uint64_t>(q);
  const unsigned __int128 sum = q + kUnixEpochFileTime;
  return sum > UINT64_MAX ? UINT64_MAX : static_cast<std::uint64_t>(sum);
}

std::uint64_t new_slot_file_time(const SystemTime& time) {
  const std::uint64_t t = system_time_to_file_time(time);
  // 10000 units of 100 ns are one millisecond; 123456789 becomes 123450000.
  return t - t % 10000u;
}

bool is_browsable_seed(std::string_view name) {
  // The last dot decides, so "a.b.SED" is browsable and "a.sed.bak" is not.
  const std::size_t dot = name.rfind('.');
  // A name that is only a dot and an extension has no extension.
  if (dot == std::string_view::npos || dot == 0) return false;
  if (!util::ascii::equals_ignore_case(name.substr(dot + 1), "sed")) return false;
  return !util::ascii::equals_ignore_case(name, "randmap.sed") && !util::ascii::equals_ignore_case(name, "lastmap.sed");
}

std::vector<SeedListing> enumerate_seed_files(const std::filesystem::path& folder) {
  std::vector<SeedListing> listings;
  std::error_code error;
  // A folder that is missing or unreadable sets the error code instead of throwing, and the caller
  // gets an empty list.
  std::filesystem::directory_iterator it(folder, error);
  if (error) return listings;
  for (const std::filesystem::directory_iterator end; it != end; it.increment(error)) {
    // A failed step ends the walk but keeps the entries already found.
    if (error) break;
    const std::string name = it->path().filename().string();
    // Names that are not valid UTF-8 are left out here, just as seed_path refuses them, so a
    // listed name can be passed on to reading and deleting.
    if (!util::utf8::is_valid(name) || !is_browsable_seed(name)) continue;
    std::error_code status_error;
    const auto status = std::filesystem::symlink_status(it->path(), status_error);
    if (status_error || status.type() != std::filesystem::file_type::regular) continue;
    listings.push_back(SeedListing{NativeFileName::from(name), 0, modification_file_time(it->path())});
  }
  return listings;
}

std::vector<SavedSeed> list_folder(const std::filesystem::path& path, SeedFolder folder) {
  std::vector<SavedSeed> seeds;
  for (SeedListing& listing : enumerate_seed_files(path)) {
    if ((listing.attributes & kSkippedAttributes) != 0 || is_unlisted(listing.name.display())) continue;
    // The read is capped at kSeedFileLimit, so one huge file cannot stall the list; a file that
    // fails to read is skipped and the others still appear.
    auto bytes = util::native_file_name::read_limited(path, listing.name, kSeedFileLimit);
    if (!bytes || !shows_ini(*bytes)) continue;
    seed_description::SeedDescription description;
    // A file that looks like INI text but does not parse is still listed, with an empty
    // description. is_valid is then false for it, as it is for a seed without a Description.
    if (auto ini = rules::ini_parser::IniFile::from_bytes(std::span<const std::uint8_t>(*bytes))) {
      description = seed_description::SeedDescription::from_units(
          ini->section_or_empty("RandomMap").read_comma_hex_utf16("Description", u"", kDescriptionUnits));
    }
    seeds.push_back(
        SavedSeed{SavedSeedFile{std::move(listing.name), folder}, std::move(description), listing.file_time});
  }
  return seeds;
}

// The order is by folder, not by name or time. The same name may occur in both folders; the folder
// kept in SavedSeedFile tells the two apart.
std::vector<SavedSeed> list_saved_seeds(const std::filesystem::path& base) {
  std::vector<SavedSeed> seeds = list_folder(seed_folder_path(SeedFolder::RandomMaps, base), SeedFolder::RandomMaps);
  std::vector<SavedSeed> in_base = list_folder(seed_folder_path(SeedFolder::Base, base), SeedFolder::Base);
  seeds.insert(seeds.end(), std::make_move_iterator(in_base.begin()), std::make_move_iterator(in_base.end()));
  return seeds;
}

// Files alone are not enough: at least one seed needs a description. This reads and parses the
// seeds of both folders on each call, so it is not a cheap check.
bool saved_seeds_available(const std::filesystem::path& base) {
  for (const SavedSeed& seed : list_saved_seeds(base))
    if (seed.is_valid()) return true;
  return false;
}

std::expected<SavedSeedFile, util::IoError> allocate_seed_file_name(
    const std::filesystem::path& base, sim::rng::LegacyCrtRng& rng,
    const assets::asset_manager::AssetStore* room_inis) {
  const std::filesystem::path folder = seed_folder_path(SeedFolder::RandomMaps, base);
  // Names are drawn at random, not counted up, so a draw may repeat. The error therefore means
  // that 65536 draws found no free name. Each attempt takes one draw from the caller's generator,
  // so its state afterwards depends on how many names were taken.
  for (std::uint32_t attempt = 0; attempt < 65536; ++attempt) {
    const std::string name = fmt::format("SAVE{:04X}.SED", rng.draw15());
    if (room_inis != nullptr && room_inis->contains(name)) continue;
    const NativeFileName native = NativeFileName::from(name);
    if (util::native_file_name::available(folder, native)) continue;
    return SavedSeedFile::in_random_maps(native);
  }
  return std::unexpected(util::IoError::custom(util::IoErrorKind::Other, "no free random map filename"));
}

std::expected<options::RmgOptions, util::IoError> read_browser_seed(const std::filesystem::path& base,
                                                                    const SavedSeedFile& file,
                                                                    const options::RmgOptions& template_options,
                                                                    std::string_view fallback_description,
                                                                    bool read_urban_areas) {
  // The path itself is not used further; the call is made for its checks, and the read below goes
  // by folder and name.
  auto path = seed_path(base, file, true);
  if (!path) return std::unexpected(std::move(path.error()));
  auto bytes = util::native_file_name::read_limited(seed_folder_path(file.folder, base), file.name, kSeedFileLimit);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  auto ini = rules::ini_parser::IniFile::from_bytes(std::span<const std::uint8_t>(*bytes));
  if (!ini) return std::unexpected(util::IoError::custom(util::IoErrorKind::InvalidData, ini.error().message()));
  // Checked apart from parsing, because valid INI text without this section would otherwise pass
  // as a seed with nothing but template values.
  if (ini->section("RandomMap") == nullptr)
    return std::unexpected(util::IoError::custom(util::IoErrorKind::InvalidData, "missing [RandomMap]"));
  // The order matters: the template and the fallback description go in first so that the seed's
  // own values are laid over them, and normalize comes last so that it also covers values read
  // from the file.
  options::RmgOptions options = template_options;
  options.description = seed_description::SeedDescription::from(fallback_description).units();
  options.apply_sed(*ini, read_urban_areas);
  options.normalize();
  return options;
}

std::expected<void, util::IoError> write_browser_seed(const std::filesystem::path& base, const SavedSeedFile& file,
                                                      const options::RmgOptions& options, bool write_urban_areas,
                                                      bool replace) {
  // The checks run before the folder is created, so a refused name leaves nothing behind on disk.
  auto path = seed_path(base, file, false);
  if (!path) return std::unexpected(std::move(path.error()));
  const std::filesystem::path folder = seed_folder_path(file.folder, base);
  std::error_code error;
  // A folder that already exists is no error here, so the first save and later ones take the same
  // way.
  std::filesystem::create_directories(folder, error);
  if (error) return std::unexpected(util::IoError::from_error_code(error));
  const std::string text = options.to_sed_bytes(write_urban_areas);
  // An existing regular file passes seed_path; what happens to it is left to the replace flag.
  return util::native_file_name::write(
      folder, file.name, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), replace);
}

// A missing file is reported as ENOENT rather than counted as already deleted.
std::expected<void, util::IoError> delete_seed(const SavedSeedFile& file, const std::filesystem::path& base) {
  auto path = seed_path(base, file, true);
  if (!path) return std::unexpected(std::move(path.error()));
  return util::native_file_name::delete_file(seed_folder_path(file.folder, base), file.name);
}

}  // namespace map::rmg::seed_files

/*
 * Stores a received map under a readable file name, or hands back an identical file that is
 * already there. The keep call at the end drives the rest: it derives the name, checks and hashes
 * the bytes, tries the lock, scans the folders into a KeptMapFiles snapshot, looks there for the
 * same bytes and only then writes. The snapshot is not refreshed, so it has to be taken after the
 * lock and used within the same call.
 */
#include "map/kept_maps.h"

#include <sys/file.h>
#include <sys/stat.h>

#include <array>
#include <cerrno>

#include <fmt/format.h>

#include "map/logical_name.h"
#include "map/source/cache.h"
#include "util/ascii.h"
#include "util/case_insensitive_path.h"
#include "util/file_system.h"
#include "util/io_error.h"
#include "util/safe_path.h"
#include "util/sha256.h"
#include "util/utf8.h"

namespace map::kept_maps {
namespace {

constexpr std::array<std::string_view, 5> kMapExtensions = {"mmx", "mdo", "map", "mpr", "mdm"};
// A subset of the list above: each map extension blocks a stem, but only files with one of these
// are compared by content.
constexpr std::array<std::string_view, 3> kCustomMapExtensions = {"map", "mdm", "mpr"};

struct NameParts {
  std::string_view stem;
  std::optional<std::string_view> extension;
};

// A file name split at its last '.'; a name whose only '.' leads has no
// extension.
NameParts split_name(std::string_view name) {
  // "a.b.map" gives the stem "a.b" and the extension "map"; ".map" is all stem; "foo." has an
  // empty extension, which is not the same as none.
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {name, std::nullopt};
  return {name.substr(0, dot), name.substr(dot + 1)};
}

template <std::size_t N>
bool has_extension(const NameParts& parts, const std::array<std::string_view, N>& extensions) {
  if (!parts.extension) return false;
  for (const std::string_view extension : extensions) {
    if (util::ascii::equals_ignore_case(*parts.extension, extension)) return true;
  }
  return false;
}

std::string file_name_text(const std::filesystem::path& path) { return path.filename().native(); }

}  // namespace

util::Result<std::string> kept_map_file_name(std::string_view logical_name) {
  if (!logical_name::is_logical_name(logical_name)) return util::fail("invalid logical multiplayer map name");
  const std::size_t separator = logical_name.find_last_of("/\\");
  const std::string_view last = separator == std::string_view::npos ? logical_name : logical_name.substr(separator + 1);
  const std::string_view stem = split_name(last).stem;
  // The stem is tested by itself because the added ".map" would hide a bad ending: "Foo..map"
  // yields the stem "Foo.", which is refused, while "Foo.mpr" becomes "Foo.map".
  const bool usable = !stem.empty() && util::utf8::is_valid(stem) && !stem.starts_with('.') && !stem.ends_with(' ') &&
                      !stem.ends_with('.') && stem.find_first_of("<>|?*\"") == std::string_view::npos;
  std::string file_name = fmt::format("{}.map", stem);
  // A logical name's part is one safe component already; checked again here
  // because the result names a file that is written.
  if (!usable || !util::safe_path::is_safe_component(file_name)) return util::fail("received map has no file name");
  return file_name;
}

std::pair<std::string, std::string> kept_map_names(std::string_view file_name, std::string_view sha256) {
  std::string_view stem = file_name;
  // "Foo.map" with a digest starting 1a2b3c4d gives the alternative "Foo-1a2b3c4d.map". The suffix
  // test is case-sensitive, which suits the lower-case ".map" that kept_map_file_name appends.
  if (stem.ends_with(".map")) stem.remove_suffix(4);
  return {std::string(file_name), fmt::format("{}-{}.map", stem, sha256.substr(0, 8))};
}

util::Result<WriteOutcome> write_kept_map(const std::filesystem::path& folder, std::string_view file_name,
                                          std::span<const std::uint8_t> bytes) {
  if (!util::safe_path::is_safe_component(file_name)) return util::fail("received map has no file name");
  std::error_code code;
  std::filesystem::create_directories(folder, code);
  if (code) return std::unexpected(util::Error(util::IoError::from_error_code(code)));
  auto written = util::file_system::write_new(folder / file_name, bytes);
  if (written) return WriteOutcome::Written;
  if (written.error().kind() == util::IoErrorKind::AlreadyExists) return WriteOutcome::AlreadyExists;
  return std::unexpected(util::Error(written.error()));
}

KeptMapFiles KeptMapFiles::scan(std::span<const std::filesystem::path> folders) {
  KeptMapFiles found;
  for (const std::filesystem::path& folder : folders) {
    auto listing = util::case_insensitive_path::native_listing(folder);
    if (!listing) continue;
    // Held back until the folder is done: the stem of "a.map.mpr" is "a.map", and adding it to
    // names_ at once could make a real "a.map" in the same folder look like a repeat, depending on
    // listing order.
    std::vector<std::string> stems;
    for (const std::filesystem::path& path : *listing) {
      const std::string name = file_name_text(path);
      if (!util::utf8::is_valid(name)) continue;
      const NameParts parts = split_name(name);
      if (has_extension(parts, kMapExtensions)) stems.push_back(util::ascii::lowercase(parts.stem));
      // The first folder to hold a name, in any letter case, supplies the copy; the same name in a
      // later folder is passed over, though its stem was still recorded.
      const bool fresh = found.names_.insert(util::ascii::lowercase(name)).second;
      if (!fresh || !has_extension(parts, kCustomMapExtensions) || name.find('\\') != std::string::npos) continue;
      if (!kept_map_file_name(name)) continue;
      struct stat info;
      // lstat does not follow links, so a symbolic link never becomes a copy to reuse, yet its
      // name still blocks.
      if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
      found.copies_by_size_[static_cast<std::uint64_t>(info.st_size)].push_back(MapCopy{path, std::nullopt});
    }
    for (std::string& stem : stems) {
      found.names_.insert(stem);
      found.map_stems_.insert(std::move(stem));
    }
  }
  return found;
}

bool KeptMapFiles::contains_name(std::string_view name) const { return names_.contains(util::ascii::lowercase(name)); }

// "Foo.map" clashes with a held "foo.mpr", since both have the stem "foo".
bool KeptMapFiles::clashes(std::string_view file_name) const {
  return contains_name(file_name) || map_stems_.contains(util::ascii::lowercase(split_name(file_name).stem));
}

std::optional<std::pair<std::filesystem::path, std::string>> KeptMapFiles::existing(std::uint64_t size,
                                                                                    std::string_view sha256) {
  const auto copies = copies_by_size_.find(size);
  if (copies == copies_by_size_.end()) return std::nullopt;
  for (MapCopy& copy : copies->second) {
    if (!copy.sha256) {
      // Read as a regular file, no more than the size the scan saw.
      auto bytes = source::cache::read_bounded_entry(copy.path, size);
      // The file may have shrunk or gone since the scan; then an empty digest is stored, which
      // equals no string and stops a second attempt to read it.
      if (bytes && *bytes && (*bytes)->size() == size) {
        copy.sha256.emplace(util::sha256::sha256_hex(**bytes));
      } else {
        copy.sha256.emplace(std::nullopt);
      }
    }
    if (*copy.sha256 == sha256) return std::pair(copy.path, file_name_text(copy.path));
  }
  return std::nullopt;
}

util::Result<std::pair<std::filesystem::path, std::string>> keep_received_map_with_names_in(
    const std::optional<std::filesystem::path>& mod_folder, const std::filesystem::path& downloaded,
    const std::filesystem::path& game_folder, std::string_view logical_name, std::span<const std::uint8_t> bytes,
    const NameTaken& name_taken) {
  TILMARK_TRY(const std::string file_name, kept_map_file_name(logical_name));
  // Only what could have arrived as a map transfer is kept.
  if (bytes.empty() || bytes.size() > source::cache::limit(source::cache::TransferResource::Map)) {
    return util::fail("invalid received map length");
  }
  const std::string digest = util::sha256::sha256_hex(bytes);

  // The lock is held to the end of the call; a failure to take it matters
  // only when something must be written.
  const auto lock = [&]() -> util::Result<util::file_system::File> {
    std::error_code code;
    std::filesystem::create_directories(downloaded, code);
    if (code) return std::unexpected(util::Error(util::IoError::from_error_code(code)));
    TILMARK_TRY(util::file_system::File file, source::cache::open_regular(downloaded / kKeepLockFileName, true, true));
    for (;;) {
      if (::flock(file.fd(), LOCK_EX) == 0) return file;
      if (errno != EINTR) return std::unexpected(util::Error(util::IoError::from_errno(errno)));
    }
  }();

  std::vector<std::filesystem::path> folders;
  if (mod_folder) folders.push_back(*mod_folder);
  folders.push_back(game_folder);
  folders.push_back(downloaded);
  // Scanned after the lock attempt, so that a file another keep has just written is seen.
  KeptMapFiles found = KeptMapFiles::scan(folders);
  // Comes before the lock check: reusing a copy writes nothing, so it works even when the
  // downloaded folder cannot be created or locked.
  if (auto copy = found.existing(bytes.size(), digest)) return std::move(*copy);
  if (!lock) return std::unexpected(lock.error());

  const auto [first, alternative] = kept_map_names(file_name, digest);
  for (const std::string& name : {first, alternative}) {
    // name_taken may be empty, and calling an empty std::function throws.
    if (found.clashes(name) || (name_taken && name_taken(name))) continue;
    TILMARK_TRY(const WriteOutcome outcome, write_kept_map(downloaded, name, bytes));
    // The write can still find the name in use, for example when the scan could not list the
    // folder; the loop then moves on to the alternative.
    if (outcome == WriteOutcome::Written) return std::pair(downloaded / name, name);
  }
  return util::fail("other maps already hold the names {} and its alternative", file_name);
}

}  // namespace map::kept_maps

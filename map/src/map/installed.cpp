/*
 * Copies one packaged map into a destination folder, at most once per folder. Control runs from
 * the search for a source folder, through the marker test and a capped read, to two create-only
 * writes. The marker is written after the map, so a failed copy leaves no marker and the next call
 * tries again. A missing source counts as success and writes nothing.
 */
#include "map/installed.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <vector>

#include "util/case_insensitive_path.h"
#include "util/file_system.h"
#include "util/io_error.h"
#include "util/platform_dir.h"

namespace map::installed {
namespace {

// A development tree holds this file of the map library.
constexpr std::string_view kSourceTreeMarker = "map/CMakeLists.txt";

util::Error io_error(const std::error_code& code) { return util::Error(util::IoError::from_error_code(code)); }

// The packaged map's bytes: a regular file (links followed; never a device
// or a pipe) of at most kMaxPackagedMapSize bytes.
util::Result<std::vector<std::uint8_t>> read_packaged_map(const std::filesystem::path& path) {
  int fd;
  do {
    // Without O_NONBLOCK, opening a pipe that has no writer would wait here, before the file type
    // can be tested.
    fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return std::unexpected(util::Error(util::IoError::from_errno(errno)));
  const util::file_system::File file(fd);
  struct stat info;
  // Asks the open descriptor rather than the path, so the answer concerns the file that is read
  // below even if the path is replaced meanwhile.
  if (::fstat(fd, &info) != 0) return std::unexpected(util::Error(util::IoError::from_errno(errno)));
  if (!S_ISREG(info.st_mode)) return util::fail("{} is not a regular file", path.string());
  // The extra byte tells a file of exactly 8 MiB, which passes, from a longer one, which fails
  // below.
  auto bytes = util::file_system::read_capped(file, kMaxPackagedMapSize + 1);
  if (!bytes) return std::unexpected(util::Error(bytes.error()));
  if (bytes->size() > kMaxPackagedMapSize) return util::fail("{} exceeds the map size limit", path.string());
  return std::move(*bytes);
}

}  // namespace

util::Result<void> install_desktop_map(const std::filesystem::path& destination) {
  std::error_code code;
  const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", code);
  if (code) return std::unexpected(io_error(code));
  std::optional<std::filesystem::path> source =
      util::platform_dir::packaged_resource_dir(executable.parent_path(), "Maps");
  if (!source) {
    const std::filesystem::path working = std::filesystem::current_path(code);
    if (code) return {};
    if (std::filesystem::is_regular_file(working / kSourceTreeMarker, code)) source = working / "data" / "Maps";
  }
  if (!source) return {};
  const std::filesystem::path packaged = *source / kArcticMapName;
  if (!std::filesystem::is_regular_file(packaged, code)) return {};
  return install_arctic_map(destination, packaged);
}

util::Result<void> install_arctic_map(const std::filesystem::path& destination, const std::filesystem::path& packaged) {
  const std::filesystem::path marker = destination / kArcticMarkerName;
  std::error_code code;
  const bool installed = std::filesystem::exists(marker, code);
  if (code) return std::unexpected(io_error(code));
  if (installed) return {};
  // A map already present skips only the copy; the marker is still written, so deleting that map
  // later does not bring the packaged one in.
  if (!util::case_insensitive_path::find(destination, kArcticMapName)) {
    TILMARK_TRY(const std::vector<std::uint8_t> bytes, read_packaged_map(packaged));
    std::filesystem::create_directories(destination, code);
    if (code) return std::unexpected(io_error(code));
    TILMARK_TRY_VOID(write_if_absent(destination / kArcticMapName, bytes));
  }
  return write_if_absent(marker, {});
}

util::Result<void> write_if_absent(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  auto written = util::file_system::write_new(path, bytes);
  // A file that appears between the caller's test and this write is kept and reported as success.
  if (written || written.error().kind() == util::IoErrorKind::AlreadyExists) return {};
  return std::unexpected(util::Error(written.error()));
}

}  // namespace map::installed

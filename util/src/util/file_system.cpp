/*
 * Reads files through an owning descriptor and creates new ones without replacing an existing
 * target. write_new stages the bytes in a temporary file in the target's folder, syncs it, then
 * has persist_noclobber give it the final name, by exclusive rename or else by hard link. The
 * order matters: the target name appears only after the contents are written and synced. Failures
 * travel as IoError values taken from errno. The process shares a staging counter and a flag that
 * remembers a missing exclusive rename.
 */
#include "util/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <limits>
#include <new>

#include <fmt/format.h>

namespace util::file_system {
namespace {

// Staging numbers of this process; every attempt takes the next one.
std::atomic<std::size_t> g_next_stage{0};

// Set once the file system reports that it has no exclusive rename.
std::atomic<bool> g_no_exclusive_rename{false};

// Call this straight after the failing call, before another one can overwrite errno.
IoError last_error() { return IoError::from_errno(errno); }

// A write may take only part of the bytes, so the loop goes on with the rest; an interrupted call
// is repeated.
std::expected<void, IoError> write_all(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(last_error());
    }
    // Without this check a write that makes no progress would loop forever.
    if (written == 0) return std::unexpected(IoError::custom(IoErrorKind::WriteZero, "failed to write whole buffer"));
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
  return {};
}

std::expected<void, IoError> sync_data(int fd) {
#ifdef __APPLE__
  const int rc = ::fsync(fd);
#else
  const int rc = ::fdatasync(fd);
#endif
  if (rc != 0) return std::unexpected(last_error());
  return {};
}

// Failed is final for the caller; Unsupported sends it on to the hard link.
enum class Exclusive { Done, Failed, Unsupported };

// The exclusive rename of the file system: fails when the target exists.
Exclusive rename_exclusive(const char* source, const char* target, int& error) {
#if defined(__APPLE__)
  if (::renamex_np(source, target, RENAME_EXCL) == 0) return Exclusive::Done;
#else
  if (::renameat2(AT_FDCWD, source, AT_FDCWD, target, RENAME_NOREPLACE) == 0) return Exclusive::Done;
#endif
  error = errno;
  // These errors set the flag, so later calls in the process go straight to the hard link. EINVAL
  // below does not, and the next call tries the rename again.
  if (error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP) {
    g_no_exclusive_rename.store(true);
    return Exclusive::Unsupported;
  }
  if (error == EINVAL) return Exclusive::Unsupported;
  return Exclusive::Failed;
}

}  // namespace

File& File::operator=(File&& other) noexcept {
  // Without this check a self-move would close the descriptor it is meant to keep. The exchange
  // leaves other at -1, so its destructor closes nothing.
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

File::~File() {
  if (fd_ >= 0) ::close(fd_);
}

std::expected<File, IoError> File::open_read(const std::filesystem::path& path) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return std::unexpected(last_error());
  return File(fd);
}

std::expected<std::uint64_t, IoError> File::size() const {
  struct stat info;
  if (::fstat(fd_, &info) != 0) return std::unexpected(last_error());
  return static_cast<std::uint64_t>(info.st_size);
}

// May return fewer bytes than the buffer holds; for a buffer that is not empty, 0 means the end of
// the file.
std::expected<std::size_t, IoError> File::read(std::span<std::uint8_t> buffer) const {
  for (;;) {
    const ssize_t got = ::read(fd_, buffer.data(), buffer.size());
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) return std::unexpected(last_error());
  }
}

// Appends to out, keeping what is already there. With most = 100000 the first read asks for 65536
// bytes and the second, if the first was full, for 34464. Reaching most is a success and does not
// tell whether the file goes on.
std::expected<void, IoError> File::read_to_end(std::vector<std::uint8_t>& out, std::uint64_t most) const {
  constexpr std::size_t kBlock = 64 * 1024;
  std::uint64_t left = most;
  while (left > 0) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(left, kBlock));
    const std::size_t at = out.size();
    out.resize(at + want);
    auto got = read(std::span(out).subspan(at, want));
    if (!got) {
      // Drops the zero-filled block of the failed read; blocks read earlier stay in out.
      out.resize(at);
      return std::unexpected(std::move(got.error()));
    }
    out.resize(at + *got);
    if (*got == 0) break;
    left -= *got;
  }
  return {};
}

namespace detail {

std::expected<std::filesystem::path, IoError> stage(const std::filesystem::path& folder,
                                                    std::span<const std::uint8_t> bytes) {
  const long pid = static_cast<long>(::getpid());
  for (;;) {
    const std::size_t number = g_next_stage.fetch_add(1);
    std::filesystem::path path = folder / fmt::format(".map-{}-{}.tmp", pid, number);
    // O_EXCL makes the open fail if the name is taken, for instance by a file left from an earlier
    // process with the same id; the loop then tries the next number.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return std::unexpected(last_error());
    }
    // The sync comes before the caller's rename, so the final name is not given to data still
    // waiting to be written out.
    auto written = write_all(fd, bytes);
    if (written) written = sync_data(fd);
    ::close(fd);
    if (!written) {
      remove_ignoring_errors(path);
      return std::unexpected(std::move(written.error()));
    }
    return path;
  }
}

void remove_ignoring_errors(const std::filesystem::path& path) { ::unlink(path.c_str()); }

}  // namespace detail

// Staging beside the target keeps both names on one file system, which rename and hard link need.
// A target that already exists is an error, and the staged file is then removed.
std::expected<void, IoError> write_new(const std::filesystem::path& target, std::span<const std::uint8_t> bytes) {
  // A bare name or a root has no folder of its own: stage in ".".
  std::filesystem::path folder = target.parent_path();
  if (folder.empty() || !target.has_relative_path()) folder = ".";
  auto staged = detail::stage(folder, bytes);
  if (!staged) return std::unexpected(std::move(staged.error()));
  auto moved = persist_noclobber(*staged, target);
  if (!moved) detail::remove_ignoring_errors(*staged);
  return moved;
}

std::expected<void, IoError> persist_noclobber(const std::filesystem::path& source,
                                               const std::filesystem::path& target) {
  std::filesystem::path absolute = source;
  if (source.is_relative()) {
    std::error_code code;
    absolute = std::filesystem::absolute(source, code);
    if (code) return std::unexpected(IoError::from_error_code(code));
  }
  if (!g_no_exclusive_rename.load()) {
    int error = 0;
    switch (rename_exclusive(absolute.c_str(), target.c_str(), error)) {
      case Exclusive::Done:
        return {};
      case Exclusive::Failed:
        // An existing target ends here; the link is not tried, as it would fail too.
        return std::unexpected(IoError::from_errno(error));
      case Exclusive::Unsupported:
        break;
    }
  }
  // A hard link fails when the target exists; then the source name goes.
  if (::link(absolute.c_str(), target.c_str()) != 0) return std::unexpected(last_error());
  ::unlink(absolute.c_str());
  return {};
}

// Unlike persist_noclobber, this replaces an existing target file.
std::expected<void, IoError> rename_over(const std::filesystem::path& source, const std::filesystem::path& target) {
  if (std::rename(source.c_str(), target.c_str()) != 0) return std::unexpected(last_error());
  return {};
}

// Returns at most the first most bytes and does not fail on a longer file. A caller that must
// detect one has to ask for a byte more than its limit.
std::expected<std::vector<std::uint8_t>, IoError> read_capped(const File& file, std::uint64_t most) {
  // Caps what a huge reported size can reserve up front; a larger file grows the buffer as its
  // bytes arrive.
  constexpr std::uint64_t kMaxReservation = 64ull << 20;
  // The metadata's size is only a hint: the file may shrink or grow.
  const std::uint64_t hint = file.size().value_or(0);
  // For a 1000-byte file and a large cap the reservation is 66536 bytes: the first read yields
  // 1000, and the second, which finds the end, fits its 65536-byte block exactly.
  std::vector<std::uint8_t> bytes;
  try {
    // One block past the size, so the read that finds the end needs no
    // second, doubled buffer.
    bytes.reserve(static_cast<std::size_t>(std::min({hint + 64 * 1024, most, kMaxReservation + 64 * 1024})));
    if (auto read = file.read_to_end(bytes, most); !read) return std::unexpected(std::move(read.error()));
  } catch (const std::bad_alloc&) {
    return std::unexpected(IoError::custom(IoErrorKind::OutOfMemory, "out of memory"));
  }
  return bytes;
}

std::expected<std::vector<std::uint8_t>, IoError> read_capped(const std::filesystem::path& path, std::uint64_t most) {
  auto file = File::open_read(path);
  if (!file) return std::unexpected(std::move(file.error()));
  return read_capped(*file, most);
}

// Follows symbolic links, so a dangling link counts as missing, as does a path that cannot be
// examined for another reason.
bool exists(const std::filesystem::path& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0;
}

std::expected<File, IoError> regular_file(const std::filesystem::path& path) {
  const auto not_regular = [&] {
    return IoError::custom(IoErrorKind::InvalidData, fmt::format("{} is not a regular file", path.string()));
  };
  struct stat info;
  // lstat does not follow a link in the last component, so a symbolic link is refused even when it
  // leads to a regular file.
  if (::lstat(path.c_str(), &info) != 0) return std::unexpected(last_error());
  if (!S_ISREG(info.st_mode)) return std::unexpected(not_regular());
  // The path may change after the check above: O_NOFOLLOW refuses a link put there since, and
  // O_NONBLOCK keeps the open of a FIFO from waiting for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::unexpected(last_error());
  // The File takes the descriptor before the second check, so the error returns below close it.
  // That check looks at the opened file itself, not at the path.
  File file(fd);
  if (::fstat(fd, &info) != 0) return std::unexpected(last_error());
  if (!S_ISREG(info.st_mode)) return std::unexpected(not_regular());
  return file;
}

}  // namespace util::file_system

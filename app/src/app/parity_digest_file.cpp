/*
 * Appends text records to a file through a raw POSIX descriptor. The environment lookup hands its
 * path to the opener, which yields an object that owns the descriptor. A record is gathered in a
 * byte buffer and drained to the descriptor before the call returns, so the buffer is empty
 * between calls. A descriptor of -1 marks an object that was moved from and has nothing to close.
 */
#include "app/parity_digest_file.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <span>
#include <string>
#include <system_error>
#include <utility>

#include "util/ascii.h"
#include "util/utf8.h"

namespace app::parity_digest_file {

namespace {

// Starting capacity of the buffer, not a limit: a longer line makes the vector grow.
constexpr std::size_t kFileBuffer = 8192;

// Repeats the open while a signal interrupts it and leaves errno for the caller. The mode 0666
// counts only when a file is created, and the process umask narrows it.
int open_retrying(const std::filesystem::path& path, int flags) {
  int fd = -1;
  do {
    fd = ::open(path.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

}  // namespace

ParityDigestFile::ParityDigestFile(int fd, std::filesystem::path path) : fd_(fd), path_(std::move(path)) {
  buffer_.reserve(kFileBuffer);
}

// Leaving -1 in the source keeps its destructor from closing the descriptor that now belongs here.
ParityDigestFile::ParityDigestFile(ParityDigestFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      path_(std::move(other.path_)),
      buffer_(std::move(other.buffer_)),
      records_(other.records_) {}

ParityDigestFile& ParityDigestFile::operator=(ParityDigestFile&& other) noexcept {
  if (this != &other) {
    // The descriptor held so far is closed first, or it would leak. The self-assignment test above
    // matters here, because otherwise the object would close the descriptor it is about to keep.
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
    buffer_ = std::move(other.buffer_);
    records_ = other.records_;
  }
  return *this;
}

ParityDigestFile::~ParityDigestFile() {
  if (fd_ >= 0) ::close(fd_);
}

std::optional<std::expected<ParityDigestFile, util::IoError>> ParityDigestFile::from_env() {
  // A string view need not end in a zero byte, so the name is copied into a string for getenv.
  const char* value = std::getenv(std::string(kEnvironmentVariable).c_str());
  if (value == nullptr) return std::nullopt;
  const std::string_view text(value);
  if (!util::utf8::is_valid(text)) return std::nullopt;
  const std::string_view path = util::ascii::trim(text);
  if (path.empty()) return std::nullopt;
  return create(std::filesystem::path(std::string(path)));
}

std::expected<ParityDigestFile, util::IoError> ParityDigestFile::create(const std::filesystem::path& path) {
  // A bare file name has an empty parent path, and then there is no folder to create.
  if (const auto parent = path.parent_path(); !parent.empty()) {
    std::error_code error;
    std::filesystem::create_directories(parent, error);
    if (error) return std::unexpected(util::IoError::from_error_code(error));
  }
  // A new file is created; an existing regular file keeps its bytes and gets
  // the records after them. A symbolic link at the path is never followed.
  // Should the file vanish between the two opens, the pair is tried again.
  for (int attempt = 0; attempt < 3; ++attempt) {
    // With O_EXCL the open fails with EEXIST whatever already sits at the path, even a dangling
    // link, so success means that this call made the file.
    int fd = open_retrying(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) return ParityDigestFile(fd, path);
    if (errno != EEXIST) return std::unexpected(util::IoError::from_errno(errno));
    // Non-blocking, so that a pipe at the path cannot hold the open.
    fd = open_retrying(path, O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      // Saved at once, since later library calls may overwrite errno.
      const int error = errno;
      if (error == ENOENT) continue;
      // O_NOFOLLOW makes the open report a symbolic link at the end of the path as ELOOP.
      if (error == ELOOP) {
        return std::unexpected(util::IoError::custom(
            util::IoErrorKind::InvalidInput,
            fmt::format("parity digest path {} is a symbolic link; it is not followed", path.string())));
      }
      return std::unexpected(util::IoError::from_errno(error));
    }
    struct stat status {};
    // Asks about the open descriptor rather than the path, so the file checked is the very one
    // that will be written, even if the name is replaced meanwhile.
    if (::fstat(fd, &status) != 0) {
      const int error = errno;
      ::close(fd);
      return std::unexpected(util::IoError::from_errno(error));
    }
    if (!S_ISREG(status.st_mode)) {
      ::close(fd);
      return std::unexpected(util::IoError::custom(
          util::IoErrorKind::InvalidInput,
          fmt::format("parity digest path {} is not a regular file; records are only appended to one", path.string())));
    }
    // Non-blocking mode was needed only for the open. Clearing that single bit keeps the other
    // status flags, O_APPEND among them.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
      const int error = errno;
      ::close(fd);
      return std::unexpected(util::IoError::from_errno(error));
    }
    return ParityDigestFile(fd, path);
  }
  // Reached only when all three rounds found a file at the first open and none at the second.
  return std::unexpected(util::IoError::custom(
      util::IoErrorKind::Other,
      fmt::format("parity digest path {} kept appearing and vanishing while being opened", path.string())));
}

util::Result<> ParityDigestFile::write_line(std::string_view line) {
  buffer_.insert(buffer_.end(), line.begin(), line.end());
  buffer_.push_back(0x0A);
  if (auto flushed = flush(); !flushed) return util::with_context(std::move(flushed), "write {}", path_.string());
  ++records_;
  return {};
}

// A write may take only part of the bytes, so the span moves on by what was taken: of 100 bytes
// with 60 written, the next round sends the last 40. The buffer is cleared on failure too, so a
// failed line is not sent again with the next one, though bytes already written stay in the file.
std::expected<void, util::IoError> ParityDigestFile::flush() {
  std::span<const std::uint8_t> bytes(buffer_);
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      buffer_.clear();
      return std::unexpected(util::IoError::from_errno(error));
    }
    // Without this case, a write that takes nothing would keep the loop running forever.
    if (written == 0) {
      buffer_.clear();
      return std::unexpected(util::IoError::custom(util::IoErrorKind::WriteZero, "failed to write whole buffer"));
    }
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
  buffer_.clear();
  return {};
}

}  // namespace app::parity_digest_file

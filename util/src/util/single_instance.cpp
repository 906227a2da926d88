/*
 * Takes a non-blocking exclusive flock on a file in the given folder and hands its descriptor to a
 * move-only guard, whose destruction closes it and so drops the lock. A lock held elsewhere comes
 * back as the error value; other failures are logged and yield a guard holding nothing.
 */
#include "util/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "util/io_error.h"
#include "util/log.h"

namespace util::single_instance {
namespace {

constexpr std::string_view kTarget = "tilmark_util::util::single_instance";

}  // namespace

// The source is left with -1, so only one guard closes the descriptor.
InstanceGuard::InstanceGuard(InstanceGuard&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

InstanceGuard& InstanceGuard::operator=(InstanceGuard&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

InstanceGuard::~InstanceGuard() {
  if (fd_ >= 0) ::close(fd_);
}

std::expected<InstanceGuard, AnotherInstanceRunning> acquire() { return acquire_in("."); }

std::expected<InstanceGuard, AnotherInstanceRunning> acquire_in(const std::filesystem::path& folder) {
  std::filesystem::path path = folder / kLockFileName;
  int fd;
  do {
    // O_CLOEXEC keeps an exec'd child from inheriting the descriptor and holding the lock after
    // this guard closes it.
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    log::warn(kTarget, "Could not open the single-instance lock {}: {}", path.string(),
              IoError::from_errno(errno).message());
    return InstanceGuard();
  }
  int rc;
  do {
    rc = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    // Saved first because close may overwrite errno.
    int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK) return std::unexpected(AnotherInstanceRunning{});
    log::warn(kTarget, "Could not take the single-instance lock {}: {}", path.string(),
              IoError::from_errno(error).message());
    return InstanceGuard();
  }
  return InstanceGuard(fd);
}

}  // namespace util::single_instance

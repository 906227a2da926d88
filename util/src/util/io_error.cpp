/*
 * Maps errno values and std::error_code onto one error type, whose number doubles as the mark of a
 * system error: at 0, message() gives the description alone.
 */
#include "util/io_error.h"

#include <cerrno>
#include <cstring>

#include <fmt/format.h>

namespace util {

IoErrorKind kind_of_errno(int e) {
  switch (e) {
    case ENOENT:
      return IoErrorKind::NotFound;
    case EACCES:
    case EPERM:
      return IoErrorKind::PermissionDenied;
    case EEXIST:
      return IoErrorKind::AlreadyExists;
    case EINVAL:
      return IoErrorKind::InvalidInput;
    case EINTR:
      return IoErrorKind::Interrupted;
    case ENOSYS:
    case ENOTSUP:
      return IoErrorKind::Unsupported;
    case ENOMEM:
      return IoErrorKind::OutOfMemory;
    default:
      return IoErrorKind::Other;
  }
}

IoError IoError::from_errno(int error_number) {
  IoError e;
  e.kind_ = kind_of_errno(error_number);
  e.os_error_ = error_number;
  // description_ is a string that copies the text, so it does not depend on this local buffer
  // afterwards.
  char buffer[256];
  // GNU strerror_r returns the text, possibly not in the buffer.
  e.description_ = strerror_r(error_number, buffer, sizeof buffer);
  return e;
}

IoError IoError::from_error_code(const std::error_code& code) {
  // Both categories carry errno values here; a number from another category would be misread as
  // one, so only its message is kept.
  if (code.category() == std::generic_category() || code.category() == std::system_category()) {
    return from_errno(code.value());
  }
  return custom(IoErrorKind::Other, code.message());
}

IoError IoError::custom(IoErrorKind kind, std::string description) {
  IoError e;
  e.kind_ = kind;
  e.description_ = std::move(description);
  return e;
}

std::string IoError::message() const {
  if (os_error_ != 0) return fmt::format("{} (os error {})", description_, os_error_);
  return description_;
}

}  // namespace util

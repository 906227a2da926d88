#pragma once

// The platform's I/O error: a kind, the operating system's error number when
// there is one, and the system's own description. Its message() is the
// description followed by " (os error N)" for errors from the system, as the
// platform reports them ("No such file or directory (os error 2)").

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace util {

enum class IoErrorKind : std::uint8_t {
  NotFound,
  PermissionDenied,
  AlreadyExists,
  InvalidInput,
  InvalidData,
  UnexpectedEof,
  WriteZero,
  Interrupted,
  Unsupported,
  OutOfMemory,
  Other,
};

class IoError {
 public:
  // An error the operating system reported through errno.
  static IoError from_errno(int error_number);
  static IoError from_error_code(const std::error_code& code);
  // An error of the system's own, with a kind and a description.
  static IoError custom(IoErrorKind kind, std::string description);

  IoErrorKind kind() const { return kind_; }
  int raw_os_error() const { return os_error_; }  // 0 when not from the system
  std::string message() const;

  friend bool operator==(const IoError&, const IoError&) = default;

 private:
  IoErrorKind kind_ = IoErrorKind::Other;
  int os_error_ = 0;
  std::string description_;
};

IoErrorKind kind_of_errno(int error_number);

}  // namespace util

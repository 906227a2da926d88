/*
 * Checks that system errors carry a kind, number and text, while custom errors carry only a kind
 * and text.
 */
#include "util/io_error.h"

#include <cerrno>

#include <gtest/gtest.h>

namespace {

TEST(IoError, SystemErrorsCarryKindNumberAndDescription) {
  util::IoError e = util::IoError::from_errno(ENOENT);
  EXPECT_EQ(e.kind(), util::IoErrorKind::NotFound);
  EXPECT_EQ(e.raw_os_error(), ENOENT);
  // The number is appended to the system's description.
  EXPECT_EQ(e.message(), "No such file or directory (os error 2)");
  EXPECT_EQ(util::IoError::from_error_code(std::make_error_code(std::errc::file_exists)).kind(),
            util::IoErrorKind::AlreadyExists);
}

TEST(IoError, CustomErrorsPrintTheirDescriptionAlone) {
  util::IoError e = util::IoError::custom(util::IoErrorKind::AlreadyExists, "no free log archive name");
  EXPECT_EQ(e.message(), "no free log archive name");
  // Zero means that no system error number is attached.
  EXPECT_EQ(e.raw_os_error(), 0);
}

}  // namespace

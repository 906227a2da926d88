#pragma once

// The saved bytes of a value, for the tests of saved forms.

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "util/save_codec/save_codec.h"

namespace saved_test {

// The bytes of the value, or none (with a test failure) when it cannot be
// written.
template <class T>
std::vector<std::uint8_t> bytes_of(const T& value) {
  auto written = util::save_codec::serialize(value);
  EXPECT_TRUE(written) << written.error().message();
  return written ? *written : std::vector<std::uint8_t>{};
}

}  // namespace saved_test

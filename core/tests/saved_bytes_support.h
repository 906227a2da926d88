#pragma once

// A record's saved bytes for tests: a failed write fails the test and gives
// no bytes.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "util/save_codec/entry_points.h"

namespace saved_bytes {

using Bytes = std::vector<std::uint8_t>;

template <class T>
Bytes bytes_of(const T& value) {
  auto bytes = util::save_codec::serialize(value);
  EXPECT_TRUE(bytes) << bytes.error().message();
  return bytes ? *bytes : Bytes{};
}

}  // namespace saved_bytes

#pragma once

// Game folders holding small theaters for the theater tests: theater INIs,
// palettes and tile files in retail archives or as loose files.

#include <string>
#include <string_view>
#include <vector>

#include "assets/tests/store_test_support.h"

namespace theater_test {

using Bytes = std::vector<std::uint8_t>;

// A PAL file whose entry i has the levels (i + shift) mod 64.
inline Bytes pal(std::uint8_t shift) {
  Bytes out(768);
  for (std::size_t i = 0; i < 768; ++i) out[i] = static_cast<std::uint8_t>((i / 3 + shift) % 64);
  return out;
}

class TheaterStoreTest : public store_test::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    retail_install();
  }
  std::vector<std::string> warnings() {
    std::vector<std::string> out;
    for (auto& line : test_log::capture().take()) {
      if (line.level == util::log::Level::Warn) out.push_back(std::move(line.message));
    }
    return out;
  }
};

}  // namespace theater_test

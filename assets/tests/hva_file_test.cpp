#include "assets/hva_file.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

namespace {

using assets::hva_file::HvaFile;
using Bytes = std::vector<std::uint8_t>;

void put32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Matrix entry k of frame f, section s holds the bits f × 1000 + s × 100 + k.
Bytes write_hva(std::uint32_t frames, std::uint32_t sections, std::size_t names = ~std::size_t{0}) {
  Bytes out(24, 0xAB);
  put32(out, 16, frames);
  put32(out, 20, sections);
  for (std::size_t s = 0; s < std::min<std::size_t>(sections, names); ++s) {
    Bytes name(16);
    name[0] = static_cast<std::uint8_t>('a' + s);
    out.insert(out.end(), name.begin(), name.end());
  }
  if (names < sections) return out;
  for (std::uint32_t f = 0; f < frames; ++f) {
    for (std::uint32_t s = 0; s < sections; ++s) {
      Bytes m(48);
      for (std::uint32_t k = 0; k < 12; ++k) put32(m, 4 * k, f * 1000 + s * 100 + k);
      out.insert(out.end(), m.begin(), m.end());
    }
  }
  return out;
}

TEST(HvaFile, Errors) {
  EXPECT_EQ(HvaFile::from_bytes(Bytes(23)).error().message(),
            "Invalid HVA file: File too small: 23 bytes (need at least 24)");
  EXPECT_EQ(HvaFile::from_bytes(write_hva(0, 0)).error().message(), "Invalid HVA file: Section count is zero");
  EXPECT_EQ(HvaFile::from_bytes(write_hva(0, 1, 0)).error().message(),
            "Invalid HVA file: File too small for 1 section names: 24 bytes");
  Bytes cut = write_hva(2, 3);
  cut.pop_back();
  EXPECT_EQ(HvaFile::from_bytes(cut).error().message(),
            "Invalid HVA file: File too small for 2 frames of 3 matrices: " + std::to_string(cut.size()) + " bytes");
}

TEST(HvaFile, MatricesByFrameAndSection) {
  const HvaFile none = HvaFile::from_bytes(write_hva(0, 1)).value();
  EXPECT_EQ(none.section_names, std::vector<std::string>{"a"});
  EXPECT_TRUE(none.matrices.empty());
  EXPECT_EQ(none.get_transform(0, 0), nullptr);

  Bytes bytes = write_hva(2, 3);
  bytes.insert(bytes.end(), 7, 0x55);  // trailing bytes are ignored
  const HvaFile file = HvaFile::from_bytes(bytes).value();
  EXPECT_EQ(file.section_names, (std::vector<std::string>{"a", "b", "c"}));
  ASSERT_EQ(file.matrices.size(), 6u);
  EXPECT_EQ(file.get_transform(1, 2), &file.matrices[5]);
  EXPECT_EQ((*file.get_transform(1, 2))[11].bits(), 1211u);
  EXPECT_EQ(file.get_transform(1, 3), nullptr);
  EXPECT_EQ(file.get_transform(2, 0), nullptr);
}

}  // namespace

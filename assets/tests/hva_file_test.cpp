/*
 * Checks the size errors of HvaFile::from_bytes and the lookup of matrices by frame and section,
 * on files built by write_hva.
 */
#include "assets/hva_file.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>
#include "hva_test_writer.h"

namespace {

using assets::hva_file::HvaFile;
using Bytes = std::vector<std::uint8_t>;

using namespace hva_test;

TEST(HvaFile, Errors) {
  EXPECT_EQ(HvaFile::from_bytes(Bytes(23)).error().message(),
            "Invalid HVA file: File too small: 23 bytes (need at least 24)");
  EXPECT_EQ(HvaFile::from_bytes(write_hva(0, 0)).error().message(), "Invalid HVA file: Section count is zero");
  // Passing 0 names makes the writer stop after the 24-byte header, although one section is
  // declared.
  EXPECT_EQ(HvaFile::from_bytes(write_hva(0, 1, 0)).error().message(),
            "Invalid HVA file: File too small for 1 section names: 24 bytes");
  // The whole file is 24 + 3 × 16 + 2 × 3 × 48 = 360 bytes, so 359 is one too few.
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
  // Matrices are stored frame by frame: 1 × 3 + 2 = 5. Entry 11 there holds 1 × 1000 + 2 × 100 +
  // 11 = 1211.
  EXPECT_EQ(file.get_transform(1, 2), &file.matrices[5]);
  EXPECT_EQ((*file.get_transform(1, 2))[11].bits(), 1211u);
  EXPECT_EQ(file.get_transform(1, 3), nullptr);
  EXPECT_EQ(file.get_transform(2, 0), nullptr);
}

}  // namespace

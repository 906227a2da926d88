/*
 * Checks the size errors of the VPL parser and the lookup of a colour index in a page. write_vpl
 * takes the declared section count and the number of stored pages separately, so the two can
 * disagree. Page p maps c to c + p, which lets a result show the page it came from.
 */
#include "assets/vpl_file.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace {

using assets::vpl_file::VplFile;
using Bytes = std::vector<std::uint8_t>;

Bytes write_vpl(std::uint32_t sections, std::size_t pages) {
  Bytes out(784);
  out[0] = 1;
  out[4] = 2;
  for (int i = 0; i < 4; ++i) out[8 + i] = static_cast<std::uint8_t>(sections >> (8 * i));
  for (std::size_t p = 0; p < pages; ++p) {
    for (int c = 0; c < 256; ++c) out.push_back(static_cast<std::uint8_t>(c + p));
  }
  return out;
}

TEST(VplFile, Errors) {
  EXPECT_EQ(VplFile::from_bytes(Bytes(783)).error().message(),
            "Parse error in VPL file: File too small: 783 bytes (need at least 784)");
  // 784 + 256 = 1040 bytes, one page where two are declared.
  EXPECT_EQ(VplFile::from_bytes(write_vpl(2, 1)).error().message(),
            "Parse error in VPL file: File too small for 2 sections: 1040 bytes hold 1");
}

TEST(VplFile, LooksUpPages) {
  const VplFile empty = VplFile::from_bytes(write_vpl(0, 0)).value();
  // With no pages the index comes back unchanged.
  EXPECT_EQ(empty.get_palette_index(3, 77), 77);
  // One page more than declared is stored; it is ignored.
  const VplFile file = VplFile::from_bytes(write_vpl(32, 33)).value();
  EXPECT_EQ(file.pages_slice().size(), 32u);
  EXPECT_EQ(file.header_word0, 1u);
  EXPECT_EQ(file.header_word1, 2u);
  EXPECT_EQ(file.get_palette_index(0, 10), 10);
  EXPECT_EQ(file.get_palette_index(5, 10), 15);
  // Page 200 is clamped to page 31, and 10 + 31 = 41.
  EXPECT_EQ(file.get_palette_index(200, 10), 41);  // the last page
}

}  // namespace

/*
 * Checks the texts that asset errors produce: the message for users, the debug form with variant
 * and field names, and the message behind added context. It also checks which error hands out an
 * underlying cause.
 */
#include "assets/error.h"

#include <cerrno>

#include <gtest/gtest.h>

#include "util/error.h"

namespace {

using assets::AssetError;

TEST(AssetError, MessagesFillPlaceholdersInFieldOrder) {
  struct Case {
    AssetError error;
    std::string message;
  };
  // The fields are given in the order in which the message names them; for two numbers of one type
  // a swap would still compile, and only the text would show it. Index 12 of 12 frames is the
  // first one out of range.
  const Case cases[] = {
      {AssetError::ReadLimitExceeded{1048576, 2000000},
       "Asset exceeds 1048576-byte read limit (observed 2000000 bytes)"},
      {AssetError::ShpFrameOutOfRange{12, 12}, "SHP frame index 12 out of range (file has 12 frames)"},
      {AssetError::parse("INI", "bad line"), "Parse error in INI file: bad line"},
      {AssetError::AssetNotFound{"rulesmd.ini"}, "Asset not found: rulesmd.ini"},
      {AssetError::TmpTileOutOfRange{9, 4}, "TMP tile index 9 out of range (template has 4 cells)"},
      {AssetError::InvalidPalSize{768, 12}, "Invalid PAL file: expected 768 bytes, got 12"},
      {util::IoError::from_errno(ENOENT), "IO error reading asset file: No such file or directory (os error 2)"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.error.message(), c.message);
}

TEST(AssetError, OnlyIoHasASource) {
  // The system error is converted to an `AssetError` here, and `source` must still give back its
  // kind.
  AssetError io = util::IoError::from_errno(EACCES);
  ASSERT_TRUE(io.source().has_value());
  EXPECT_EQ(io.source()->kind(), util::IoErrorKind::PermissionDenied);
  EXPECT_FALSE(AssetError(AssetError::AssetNotFound{"x"}).source().has_value());
}

TEST(AssetError, DebugFormNamesVariantAndFields) {
  EXPECT_EQ(AssetError(AssetError::ShpFrameOutOfRange{12, 12}).debug(), "ShpFrameOutOfRange { index: 12, count: 12 }");
  EXPECT_EQ(AssetError(AssetError::InvalidMixHeader{"short"}).debug(), "InvalidMixHeader { reason: \"short\" }");
}

TEST(AssetError, ContextChainEndsWithTheAssetMessage) {
  std::expected<int, AssetError> failed = std::unexpected(AssetError(AssetError::AssetNotFound{"mouse.shp"}));
  auto chained = util::with_context(std::move(failed), "load cursor art");
  ASSERT_FALSE(chained);
  // Context goes in front, so the original message stays readable at the end.
  EXPECT_EQ(chained.error().message(), "load cursor art: Asset not found: mouse.shp");
}

}  // namespace

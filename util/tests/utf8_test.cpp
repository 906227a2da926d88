#include "util/utf8.h"

#include <gtest/gtest.h>

namespace {

TEST(Utf8, ChecksReportTheValidPrefixAndTheKindOfFault) {
  EXPECT_EQ(util::utf8::check("abc"), (util::utf8::Check{3, std::nullopt}));
  EXPECT_EQ(util::utf8::check("a\xC3"), (util::utf8::Check{1, std::nullopt}));
  EXPECT_EQ(util::utf8::check("a\xE2\x82"), (util::utf8::Check{1, std::nullopt}));
  EXPECT_EQ(util::utf8::check("a\xE2\x28"), (util::utf8::Check{1, 1}));
  EXPECT_EQ(util::utf8::check("\xFF"), (util::utf8::Check{0, 1}));
  EXPECT_EQ(util::utf8::decode_lossy("a\xFF" "b\xE2\x82"), "a\uFFFD" "b\uFFFD");
  EXPECT_EQ(util::utf8::decode_lossy("\xF0\x9F\x98\x80"), "\U0001F600");
}

}  // namespace

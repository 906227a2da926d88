// Tiberium ids, image states and the errors of binding an image.

#include "rules/tiberium_type.h"

#include <gtest/gtest.h>

#include "saved_bytes.h"
#include "util/save_codec/save_codec.h"

namespace {

namespace sc = util::save_codec;
using namespace rules::tiberium_type;
using Bytes = std::vector<std::uint8_t>;

TEST(TiberiumTypeId, TextAndSavedForm) {
  EXPECT_EQ(TiberiumTypeId{2}.text(), "TiberiumTypeId(2)");
  EXPECT_EQ(TiberiumTypeId{255}.text(), "TiberiumTypeId(255)");
  EXPECT_EQ(saved_test::bytes_of(TiberiumTypeId{9}), (Bytes{9}));
}

TEST(TiberiumImageState, SavedInFieldOrder) {
  const TiberiumImageState state{.base_overlay = 7, .density_levels = 12, .primary_count = 3, .slope_count = 8};
  const Bytes bytes = saved_test::bytes_of(state);
  EXPECT_EQ(bytes, (Bytes{1, 7, 0, 0, 0, 12, 0, 0, 0, 3, 0, 0, 0, 8, 0, 0, 0}));
  auto back = sc::deserialize<TiberiumImageState>(bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->value, state);
  EXPECT_EQ(saved_test::bytes_of(TiberiumImageState{}).size(), 13u);
  EXPECT_FALSE(sc::deserialize<TiberiumImageState>(Bytes(bytes.begin(), bytes.end() - 1)));
  auto description = sc::layout::describe<TiberiumImageState>();
  ASSERT_TRUE(description);
  EXPECT_NE(description->find("TiberiumImageState struct{base_overlay:option<u32>,density_levels:u32,"
                              "primary_count:u32,slope_count:u32}"),
            std::string::npos)
      << *description;
}

TEST(TiberiumImageError, MessagesAndDebugTexts) {
  struct Case {
    TiberiumImageError error;
    std::string_view message;
    std::string_view debug;
  };
  const TiberiumTypeId two{2};
  const Case cases[] = {
      {TiberiumImageError::MissingType{two}, "Tiberium slot TiberiumTypeId(2) does not exist",
       "MissingType(TiberiumTypeId(2))"},
      {TiberiumImageError::UnboundImage{two}, "Tiberium slot TiberiumTypeId(2) has no bound Image overlay",
       "UnboundImage(TiberiumTypeId(2))"},
      {TiberiumImageError::MissingOverlay{-1}, "Tiberium image refers to absent Overlay slot -1", "MissingOverlay(-1)"},
      {TiberiumImageError::InvalidDivisor{two, "density", 0},
       "Tiberium slot TiberiumTypeId(2) has invalid density divisor 0",
       "InvalidDivisor { tiberium: TiberiumTypeId(2), field: \"density\", value: 0 }"},
      {TiberiumImageError::InvalidSlope{two, 17}, "Tiberium slot TiberiumTypeId(2) cannot draw slope 17",
       "InvalidSlope { tiberium: TiberiumTypeId(2), slope: 17 }"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.error.message(), c.message);
    EXPECT_EQ(c.error.debug_text(), c.debug);
  }
}

}  // namespace

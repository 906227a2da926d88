// Tiberium ids, image states, their overlay image blocks and the errors of
// binding an image.

#include <gtest/gtest.h>

#include <string>

#include "rules/ini_parser.h"
#include "rules/tiberium_type.h"
#include "saved_bytes.h"
#include "util/save_codec/save_codec.h"

namespace {

namespace sc = util::save_codec;
using namespace rules::tiberium_type;
using Bytes = std::vector<std::uint8_t>;

TEST(TiberiumTypeId, TextAndSavedForm) {
  EXPECT_EQ(TiberiumTypeId{2}.text(), "TiberiumTypeId(2)");
  EXPECT_EQ(TiberiumTypeId{255}.text(), "TiberiumTypeId(255)");
  // An id is saved as one bare byte, with no tag or length.
  EXPECT_EQ(saved_test::bytes_of(TiberiumTypeId{9}), (Bytes{9}));
}

TEST(TiberiumImageState, SavedInFieldOrder) {
  const TiberiumImageState state{.base_overlay = 7, .density_levels = 12, .primary_count = 3, .slope_count = 8};
  const Bytes bytes = saved_test::bytes_of(state);
  // A presence byte of 1 comes before the base, then the four 32-bit numbers follow, low byte
  // first: 1 + 4 * 4 = 17 bytes.
  EXPECT_EQ(bytes, (Bytes{1, 7, 0, 0, 0, 12, 0, 0, 0, 3, 0, 0, 0, 8, 0, 0, 0}));
  auto back = sc::deserialize<TiberiumImageState>(bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->value, state);
  // An absent base writes its presence byte and no number, so 1 + 3 * 4 = 13 bytes.
  EXPECT_EQ(saved_test::bytes_of(TiberiumImageState{}).size(), 13u);
  // Input one byte short fails as a whole; the missing byte is not taken as zero.
  EXPECT_FALSE(sc::deserialize<TiberiumImageState>(Bytes(bytes.begin(), bytes.end() - 1)));
  auto description = sc::layout::describe<TiberiumImageState>();
  ASSERT_TRUE(description);
  // The layout text holds field names, order and types, so renaming or moving a field fails here
  // even when the saved bytes keep their size.
  EXPECT_NE(description->find("TiberiumImageState struct{base_overlay:option<u32>,density_levels:i32,"
                              "primary_count:i32,slope_count:i32}"),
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

using rules::ini_parser::IniFile;
using rules::tiberium_type::TiberiumImageState;

// Returned by value, because the parsed file is a temporary that is gone once the function ends.
rules::ini_parser::IniSection section(std::string_view body) {
  return IniFile::load_plain("[Ore]\n" + std::string(body)).section_or_empty("Ore");
}

TEST(TiberiumImageState, ImageBlocks) {
  struct Case {
    std::string_view body;
    std::size_t overlays;
    TiberiumImageState expected;
  };
  // Images 1 to 4 start at slots 102, 27, 127 and 147; other numbers, such as 7 and -5, use the
  // block of 1. The catalog needs to hold the first slot alone: 28 overlays are enough for base
  // 27, although 12 variants follow. Image 2 sets no slope count, which therefore stays 0 in a
  // fresh state. Without an Image key the state is left untouched.
  for (const Case& c : std::vector<Case>{{"Image=1\n", 120, {102, 12, 12, 8}},
                                         {"Image=7\n", 120, {102, 12, 12, 8}},
                                         {"Image=-5\n", 120, {102, 12, 12, 8}},
                                         {"Image=2\n", 28, {27, 12, 12, 0}},
                                         {"Image=3\n", 128, {127, 12, 12, 8}},
                                         {"Image=4\n", 148, {147, 12, 12, 8}},
                                         {"Value=3\n", 1000, {}}}) {
    TiberiumImageState state;
    ASSERT_TRUE(state.read_ini(section(c.body), c.overlays)) << c.body;
    EXPECT_EQ(state, c.expected) << c.body;
  }
  // A later pass with Image 2 keeps the slopes of the earlier one.
  TiberiumImageState state;
  ASSERT_TRUE(state.read_ini(section("Image=1\n"), 200));
  ASSERT_TRUE(state.read_ini(section("Image=2\n"), 200));
  // The base moves from 102 to 27, while the slope count of 8 is not written again.
  EXPECT_EQ(state, (TiberiumImageState{27, 12, 12, 8}));
}

TEST(TiberiumImageState, BlockBeyondTheOverlaysFails) {
  TiberiumImageState state;
  const auto read = state.read_ini(section("Image=2\n"), 20);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().message(),
            "Invalid value for [Ore] Image: expected existing OverlayTypes slot 27 (catalog has 20 slots), got '2'");
  // The slot is checked before anything is stored, so a failed read leaves the state as it was.
  EXPECT_EQ(state, TiberiumImageState{});
  // The limit itself: 102 overlays are slots 0 to 101, so base 102 is the first that does not
  // exist.
  EXPECT_FALSE(state.read_ini(section("Image=1\n"), 102));
}

TEST(TiberiumImageState, SavedStateCheck) {
  struct Case {
    TiberiumImageState state;
    bool valid;
  };
  // With a base, both counts must be 12 and the slopes 0 or 8, and the base must lie below the 110
  // overlays; 102 passes even though 102 + 12 goes past them. Without a base, all zeros or the
  // full 12, 12, 8 pass, but a partly filled state does not.
  for (const Case& c : std::vector<Case>{{{102, 12, 12, 8}, true},
                                         {{102, 12, 12, 0}, true},
                                         {{119, 12, 12, 8}, false},  // base beyond 110 overlays
                                         {{102, 12, 11, 8}, false},
                                         {{102, 12, 12, 3}, false},
                                         {{std::nullopt, 0, 0, 0}, true},
                                         {{std::nullopt, 12, 12, 8}, true},
                                         {{std::nullopt, 0, 0, 8}, false},
                                         {{std::nullopt, 12, 0, 0}, false}}) {
    EXPECT_EQ(TiberiumImageState::valid_saved_state(c.state, 110), c.valid)
        << c.state.base_overlay.value_or(0) << " " << c.state.density_levels << " " << c.state.primary_count << " "
        << c.state.slope_count;
  }
  const TiberiumImageState state{102, 12, 12, 8};
  // Decoding is given no overlay count, so the range of the base has to be checked by the separate
  // call above.
  auto read = util::save_codec::deserialize<TiberiumImageState>(saved_test::bytes_of(state));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->value, state);
}

}  // namespace

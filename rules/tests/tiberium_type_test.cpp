// The overlay image block of a tiberium type and its saved-state check.

#include <gtest/gtest.h>

#include <string>

#include "rules/ini_parser.h"
#include "rules/tiberium_type.h"
#include "saved_bytes.h"
#include "util/save_codec/save_codec.h"

namespace {

using rules::ini_parser::IniFile;
using rules::tiberium_type::TiberiumImageState;

rules::ini_parser::IniSection section(std::string_view body) {
  return IniFile::load_plain("[Ore]\n" + std::string(body)).section_or_empty("Ore");
}

TEST(TiberiumImageState, ImageBlocks) {
  struct Case {
    std::string_view body;
    std::size_t overlays;
    TiberiumImageState expected;
  };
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
  EXPECT_EQ(state, (TiberiumImageState{27, 12, 12, 8}));
}

TEST(TiberiumImageState, BlockBeyondTheOverlaysFails) {
  TiberiumImageState state;
  const auto read = state.read_ini(section("Image=2\n"), 20);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().message(),
            "Invalid value for [Ore] Image: expected existing OverlayTypes slot 27 (catalog has 20 slots), got '2'");
  EXPECT_EQ(state, TiberiumImageState{});
  EXPECT_FALSE(state.read_ini(section("Image=1\n"), 102));
}

TEST(TiberiumImageState, SavedStateCheck) {
  struct Case {
    TiberiumImageState state;
    bool valid;
  };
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
  auto read = util::save_codec::deserialize<TiberiumImageState>(saved_test::bytes_of(state));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->value, state);
}

}  // namespace

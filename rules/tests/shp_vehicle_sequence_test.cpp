// A vehicle's SHP frame keys read over art passes.

#include <gtest/gtest.h>

#include <string>

#include "rules/ini_parser.h"
#include "rules/shp_vehicle_sequence.h"
#include "saved_bytes.h"
#include "util/save_codec/save_codec.h"

namespace {

using rules::ini_parser::IniFile;
using rules::ini_parser::IniSection;
using rules::shp_vehicle_sequence::UnitShpReadState;

IniSection art(std::string_view body) {
  return IniFile::load_plain("[ART]\n" + std::string(body)).section_or_empty("ART");
}

UnitShpReadState read(std::string_view body, bool turret = false) {
  UnitShpReadState state;
  UnitShpReadState::read_pass(state, art(body), turret);
  return state;
}

TEST(UnitShpReadState, ComputesStartFramesFromTheCounts) {
  struct Case {
    std::string_view body;
    bool turret;
    std::int32_t stand, walk, firing, death, max_death, facings;
  };
  const Case cases[] = {
      // Walk 6, nothing else: stand shares the walk frames; no turret and no
      // firing frames give one facing before Facings is read.
      {"WalkFrames=6\nFacings=8\n", false, 0, 0, 0, -1, -1, 8},
      {"WalkFrames=6\n", false, 0, 0, 0, -1, -1, 1},
      {"WalkFrames=6\n", true, 0, 0, 0, -1, -1, 8},
      // Firing frames make one standing frame: stand after 8 x 4 walk
      // frames, firing after 8 x (1 + 4).
      {"WalkFrames=4\nFiringFrames=2\n", false, 32, 0, 40, -1, -1, 8},
      // Death frames start after F x (W + Fi) + F.
      {"WalkFrames=4\nFiringFrames=2\nDeathFrames=5\n", false, 32, 0, 40, 56, 61, 8},
      // Explicit start keys win over the computed ones.
      {"WalkFrames=4\nStartStandFrame=99\nStartWalkFrame=7\nFacings=8\n", true, 99, 7, 0, -1, -1, 8},
  };
  for (const Case& c : cases) {
    const UnitShpReadState s = read(c.body, c.turret);
    EXPECT_EQ(s.start_stand_frame, c.stand) << c.body;
    EXPECT_EQ(s.start_walk_frame, c.walk) << c.body;
    EXPECT_EQ(s.start_firing_frame, c.firing) << c.body;
    EXPECT_EQ(s.start_death_frame, c.death) << c.body;
    EXPECT_EQ(s.max_death_counter, c.max_death) << c.body;
    EXPECT_EQ(s.facings, c.facings) << c.body;
  }
}

TEST(UnitShpReadState, BytesRatesAndTurretFrame) {
  const UnitShpReadState wide = read("WalkFrames=200\nFacings=8\n", true);
  EXPECT_EQ(wide.walk_frames, -56);
  EXPECT_EQ(wide.signed_walk_frames(), -56);
  EXPECT_EQ(wide.onyx_turret_start_frame(), std::nullopt);
  EXPECT_EQ(read("WalkFrames=6\nFacings=8\n", true).onyx_turret_start_frame(), 48);

  EXPECT_EQ(read("DeathFrameRate=0\n").death_frame_rate, 1);
  EXPECT_EQ(read("DeathFrameRate=1\n").death_frame_rate, 1);
  EXPECT_EQ(read("DeathFrameRate=3\n").death_frame_rate, 3);
}

TEST(UnitShpReadState, LaterPassesKeepTheFirstComputedStarts) {
  UnitShpReadState state;
  UnitShpReadState::read_pass(state, art("WalkFrames=4\nFiringFrames=2\n"), true);
  UnitShpReadState::read_pass(state, art("WalkFrames=10\n"), true);
  EXPECT_EQ(state.walk_frames, 10);
  EXPECT_EQ(state.firing_frames, 2);  // the default is the current value
  EXPECT_EQ(state.start_stand_frame, 32);
  EXPECT_EQ(state.start_firing_frame, 40);
  UnitShpReadState::read_pass(state, art("StartFiringFrame=5\n"), true);
  EXPECT_EQ(state.start_firing_frame, 5);
}

TEST(UnitShpReadState, SavedFormRoundTrips) {
  const UnitShpReadState state = read("WalkFrames=200\nFiringFrames=3\nDeathFrames=4\nDeathFrameRate=2\n", true);
  auto restored = util::save_codec::deserialize<UnitShpReadState>(saved_test::bytes_of(state));
  ASSERT_TRUE(restored) << restored.error().message();
  EXPECT_EQ(restored->value, state);
  auto bytes = saved_test::bytes_of(state);
  bytes.resize(bytes.size() / 2);
  EXPECT_FALSE(util::save_codec::deserialize<UnitShpReadState>(bytes));
}

}  // namespace

/*
 * Checks the validation that loaded movement data goes through before it is used. Path words are
 * checked by check_path_words and track rows by check_track_rows, which looks at the locomotor in
 * force and at stashed ones; check_loaded_motion applies both. The expected messages name the
 * offending value and where it was found.
 */
#include "sim/game_entity/motion/saved_motion.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

namespace sm = sim::movement::saved_motion;
using sim::components::FootPathQueue;
using sim::locomotion::track_process::TrackProgress;
using sim::movement::locomotor::LocomotorKind;
using sim::movement::locomotor::LocomotorState;

// A locomotor of the kind with an installed track state driving `row`.
LocomotorState driving(LocomotorKind kind, std::uint32_t row) {
  LocomotorState state;
  state.kind = kind;
  state.runtime_payload = sim::locomotion::runtime_payload::LocomotorRuntimePayload::for_kind(kind, 0);
  // The kind and its payload are in place before the track state is requested, and that state must
  // exist before progress can be stored in it.
  EXPECT_TRUE(state.ensure_installed_track_state());
  // The first argument tells a ship's track from a drive's. Storing succeeds even for row 72, so
  // it is the later check that has to find it.
  EXPECT_TRUE(state.store_track_progress(kind == LocomotorKind::Ship, TrackProgress{row, 0, false, 0}));
  return state;
}

TEST(SavedMotion, PathWordsAreStepsToEightOrTheEndMarker) {
  struct Case {
    std::vector<std::uint8_t> words;
    std::string error;
  };
  const std::vector<Case> cases{
      {{}, ""},
      {{0, 7, 8, 255, 3}, ""},
      {{2, 9}, "path word 9 at step 1 is neither a step 0 to 8 nor the end marker 255"},
      // Bytes past the end marker are checked too: a later cursor may reach them.
      {{2, 255, 254}, "path word 254 at step 2 is neither a step 0 to 8 nor the end marker 255"},
  };
  for (const Case& c : cases) {
    FootPathQueue path;
    path.directions = c.words;
    const auto checked = sm::check_path_words(path);
    EXPECT_EQ(checked ? "" : checked.error().message(), c.error) << c.words.size();
  }
}

TEST(SavedMotion, TrackRowsAreControlRowsOrNone) {
  struct Case {
    LocomotorKind kind;
    std::uint32_t row;
    bool ok;
  };
  // The 72 rows are numbered 0 to 71. kNone lies outside them but stands for no track; 0xFFFFFFFE
  // is refused, so a large number alone does not pass.
  const std::vector<Case> cases{
      {LocomotorKind::Drive, 0, true},
      {LocomotorKind::Drive, 71, true},
      {LocomotorKind::Drive, TrackProgress::kNone, true},
      {LocomotorKind::Drive, 72, false},
      {LocomotorKind::Ship, 71, true},
      {LocomotorKind::Ship, 0xFFFFFFFEu, false},
  };
  for (const Case& c : cases) {
    const auto checked = sm::check_track_rows(driving(c.kind, c.row));
    EXPECT_EQ(checked.has_value(), c.ok) << c.row;
    if (!checked) {
      EXPECT_EQ(checked.error().message(),
                fmt::format("locomotor in force: track row {} is outside the 72 track-control rows", c.row));
    }
  }
  // A locomotor without track state has nothing to check.
  LocomotorState walk;
  walk.kind = LocomotorKind::Walk;
  walk.runtime_payload = sim::locomotion::runtime_payload::LocomotorRuntimePayload::for_kind(LocomotorKind::Walk, 0);
  EXPECT_TRUE(sm::check_track_rows(walk));
}

TEST(SavedMotion, AStashedTrackRowIsCheckedAndNamed) {
  LocomotorState state = driving(LocomotorKind::Drive, 72);
  // Piggybacking puts Teleport in force and stashes the Drive state with its bad row, so the
  // message must name the stash and not the locomotor in force.
  ASSERT_TRUE(state.begin_piggyback(LocomotorKind::Teleport, 0));
  const auto checked = sm::check_track_rows(state);
  ASSERT_FALSE(checked);
  EXPECT_EQ(checked.error().message(), "stashed locomotor 1: track row 72 is outside the 72 track-control rows");

  FootPathQueue path;
  path.directions = {1, 1};
  // No locomotor at all is valid, which leaves only the path to check.
  EXPECT_TRUE(sm::check_loaded_motion(path, std::nullopt));
  EXPECT_FALSE(sm::check_loaded_motion(path, state));
  // The new word is third, hence step 2 in the message: steps count from 0.
  path.directions.push_back(100);
  EXPECT_EQ(sm::check_loaded_motion(path, std::nullopt).error().message(),
            "path word 100 at step 2 is neither a step 0 to 8 nor the end marker 255");
}

}  // namespace

/*
 * Pins the drive-track data and the functions that read it. The tables are checked twice: digests
 * over whole tables catch a change anywhere, and spelled-out rows and points show what a correct
 * entry looks like. The later tests follow the path a turning unit takes through the data: two
 * facings select a control row, the row names a track and its flags, and the flags turn or mirror
 * the track's points. The last test builds units at chosen places on a track and asks whether the
 * next path step lets a further curve follow.
 */
#include "sim/locomotion/drive_track.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "sim/game_entity/game_entity.h"
#include "util/fnv1a.h"

namespace {

using sim::locomotion::drive_track::kTrackControl;
using sim::locomotion::drive_track::kTrackEndFacing;
using sim::locomotion::drive_track::kTrackSpans;
using sim::locomotion::drive_track::raw_track_points;
using sim::locomotion::drive_track::select_drive_track;
using sim::locomotion::drive_track::SelectedTrack;
using sim::locomotion::drive_track::TrackPoint;
using sim::locomotion::drive_track::transform_track_point;

// Feeds the low byte first, then the high byte, whatever the byte order of the host. The cast to
// unsigned comes before the shift, so a negative coordinate gives its plain two's complement
// bytes: -8 is 0xFFF8 and is mixed as 0xF8, then 0xFF. Swapping the two calls would change the
// digests.
void mix16(std::uint64_t& h, std::int16_t v) {
  util::fnv1a::mix(h, static_cast<std::uint8_t>(static_cast<std::uint16_t>(v)));
  util::fnv1a::mix(h, static_cast<std::uint8_t>(static_cast<std::uint16_t>(v) >> 8));
}

// FNV-1a over each point's x and y (16-bit little-endian) and facing: the
// digests of the published point lists, so that any changed point shows.
TEST(DriveTrack, EveryTrackHoldsThePublishedPoints) {
  struct Case {
    std::uint8_t track;
    std::size_t count;
    TrackPoint first;
    TrackPoint last;
    std::uint64_t digest;
  };
  const Case cases[] = {
      {1, 23, {0, 245, 0}, {0, 3, 0}, 0x91810a9fb2db1d87ull},
      {2, 31, {-248, 248, 32}, {-8, 8, 32}, 0x599650cfe0ab8678ull},
      {3, 54, {-256, 501, 0}, {-8, 8, 32}, 0x9076692a1072d7a8ull},
      {4, 38, {-256, 245, 0}, {-11, 0, 64}, 0x817e62741da4e17bull},
      {5, 61, {-504, -8, 32}, {-8, -8, 96}, 0xc6cdff4bf6419009ull},
      {6, 56, {-512, 256, 32}, {-11, 0, 64}, 0xd4750562fab65240ull},
      {7, 27, {-1, 6, 0}, {-3, 6, 32}, 0xa4ab6fc1da2071e5ull},
      {8, 21, {-4, 3, 32}, {-7, 0, 64}, 0xf53db776c4706c3eull},
      {9, 30, {2, -11, 0}, {-11, 1, 64}, 0xf8228e90c4f7546dull},
      {10, 27, {11, -10, 32}, {-11, -10, 96}, 0x97c0c174eceb94a5ull},
      {11, 13, {0, 256, 160}, {96, 85, 160}, 0xf47fdb649bb62054ull},
      {12, 12, {96, -171, 160}, {8, -13, 160}, 0xe43b2f29e103da83ull},
      {13, 68, {-670, -68, 64}, {0, -1, 64}, 0xd4c425c319f85d77ull},
      {14, 15, {-120, 120, 32}, {-8, 8, 32}, 0x9fec2b74c9b8875eull},
      {15, 16, {128, -128, 128}, {16, -4, 188}, 0x09bf0eb2e638e7b7ull},
  };
  for (const Case& c : cases) {
    const auto points = raw_track_points(c.track);
    // This must be an ASSERT: front() and back() below need a list that isn't empty, and the wrong
    // count would make the later failures hard to read.
    ASSERT_EQ(points.size(), c.count) << "track " << int(c.track);
    EXPECT_EQ(points.front(), c.first) << "track " << int(c.track);
    EXPECT_EQ(points.back(), c.last) << "track " << int(c.track);
    std::uint64_t h = util::fnv1a::kOffsetBasis;
    for (const TrackPoint& p : points) {
      mix16(h, p.x);
      mix16(h, p.y);
      util::fnv1a::mix(h, p.facing);
    }
    EXPECT_EQ(h, c.digest) << "track " << int(c.track);
  }
  // Points of note in the middle of the lists.
  EXPECT_EQ(raw_track_points(2)[15], (TrackPoint{-129, 129, 32}));
  EXPECT_EQ(raw_track_points(7)[7], (TrackPoint{-3, 48, 23}));
  EXPECT_EQ(raw_track_points(4)[31], (TrackPoint{-75, 4, 66}));
  // Track 0 has no points, and numbers past the last track, 15, give an empty list instead of
  // reading beyond the table.
  EXPECT_TRUE(raw_track_points(0).empty());
  EXPECT_TRUE(raw_track_points(16).empty());
  EXPECT_TRUE(raw_track_points(255).empty());
}

TEST(DriveTrack, TurnTableSpansAndEndFacingsAreThePublishedOnes) {
  std::uint64_t control = util::fnv1a::kOffsetBasis;
  for (const auto& row : kTrackControl) {
    // The digest depends on this field order as well as on the row order, so a reordered loop
    // fails even when the table is right.
    for (std::uint8_t v : {row.track, row.reversed_track, row.end_facing, row.flags}) util::fnv1a::mix(control, v);
  }
  EXPECT_EQ(control, 0x17089716b0e5ebd5ull);
  std::uint64_t spans = util::fnv1a::kOffsetBasis;
  for (const auto& s : kTrackSpans) {
    for (std::int16_t v : {s.start, s.count, s.chain_entry, s.chain_check, s.handoff}) mix16(spans, v);
  }
  EXPECT_EQ(spans, 0x44291a1a8cb2792bull);

  struct Row {
    std::size_t index;
    std::array<std::uint8_t, 4> entry;
  };
  // Rows 0 to 63 are the ones a pair of eighth-turn facings can reach (7 * 8 + 7 = 63). Rows 64,
  // 68 and 71 lie beyond that range, and in them the track and the reversed track are the same.
  const Row rows[] = {
      {0, {1, 0, 0, 0}},    {1, {3, 7, 32, 8}},   {8, {6, 8, 0, 15}},     {18, {1, 0, 64, 3}},   {27, {2, 0, 96, 4}},
      {45, {2, 0, 160, 1}}, {63, {2, 0, 224, 2}}, {64, {11, 11, 160, 0}}, {68, {14, 14, 96, 4}}, {71, {15, 15, 192, 0}},
  };
  for (const Row& r : rows) {
    const auto& row = kTrackControl[r.index];
    EXPECT_EQ((std::array{row.track, row.reversed_track, row.end_facing, row.flags}), r.entry) << "row " << r.index;
  }
  EXPECT_EQ(kTrackSpans[0].chain_entry, 192);
  EXPECT_EQ(kTrackSpans[5].start, 146);
  EXPECT_EQ(kTrackSpans[6].chain_check, 44);
  EXPECT_EQ(kTrackSpans[3].handoff, 22);
  // Indexed by track number, with entry 0 for the empty track. The values equal the facing of each
  // track's last point, except for track 15, whose list stops at 188 while the entry here is 192.
  EXPECT_EQ(kTrackEndFacing,
            (std::array<std::uint8_t, 16>{0, 0, 32, 32, 64, 96, 64, 32, 64, 64, 96, 160, 160, 64, 32, 192}));
  // The point lists stand end to end.
  for (std::size_t t = 1; t + 1 < kTrackSpans.size(); ++t) {
    // Changing the length of one list moves the start of each later one. For example, tracks 1 to
    // 4 hold 23 + 31 + 54 + 38 = 146 points, the start expected for track 5 above. The loop stops
    // one short because it reads the next span too.
    EXPECT_EQ(kTrackSpans[t].start + kTrackSpans[t].count, kTrackSpans[t + 1].start);
  }
}

// Facings are rounded to the nearest eighth of a turn, and the row is current * 8 + wanted. So 15
// and 241 both round to direction 0 and give row 0, while 16 already rounds to direction 1 and
// gives row 8; 64 to 96 gives 2 * 8 + 3 = 19. Column 1 takes the reversed track, and a row that
// has no track in the asked column gives nullopt.
TEST(DriveTrack, SelectionByFacings) {
  struct Case {
    std::uint8_t current;
    std::uint8_t wanted;
    std::size_t column;
    std::optional<SelectedTrack> selected;
  };
  const Case cases[] = {
      {0, 128, 0, std::nullopt},           {0, 32, 0, SelectedTrack{1, 12}}, {0, 32, 1, SelectedTrack{1, 0}},
      {0, 0, 0, SelectedTrack{0, 0}},      {0, 0, 1, std::nullopt},  // straight rows have no reversed track
      {15, 241, 0, SelectedTrack{0, 0}},   {16, 0, 0, SelectedTrack{8, 16}}, {64, 96, 0, SelectedTrack{19, 12}},
      {224, 192, 1, SelectedTrack{62, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(select_drive_track(c.current, c.wanted, c.column), c.selected)
        << int(c.current) << " to " << int(c.wanted) << " column " << c.column;
  }
}

// The flags act in a fixed order. Bit 1 swaps x and y and makes the facing 192 - f; bit 2 negates
// x and the facing; bit 4 negates y and makes the facing 128 - f. With flags 7, {3, -7, 10}
// becomes {-7, 3, 182}, then {7, 3, 74}, then {7, -3, 54}. Bit 8 leaves the point alone, so 10
// acts like 2. Facings wrap at 256.
TEST(DriveTrack, PointTransformation) {
  struct Case {
    TrackPoint in;
    std::uint8_t flags;
    TrackPoint out;
  };
  const Case cases[] = {
      {{0, 245, 0}, 3, {-245, 0, 64}},     {{0, 245, 0}, 4, {0, -245, 128}}, {{-256, 501, 32}, 10, {256, 501, 224}},
      {{-256, 501, 0}, 0, {-256, 501, 0}}, {{3, -7, 10}, 1, {-7, 3, 182}},   {{3, -7, 10}, 7, {7, -3, 54}},
      {{-32768, 5, 0}, 2, {-32768, 5, 0}},  // negation wraps
  };
  for (const Case& c : cases) {
    EXPECT_EQ(transform_track_point(c.in.x, c.in.y, c.in.facing, c.flags), c.out) << "flags " << int(c.flags);
  }
}

// The row of the next curve is the direction the present track ends in, times eight, plus the next
// path step. Row 1 ends at facing 32, direction 1, so step 2 leads to row 1 * 8 + 2 = 10 and step
// 0 to row 8.
TEST(DriveTrack, ChainedCurveNeedsTheTrackEndAndATurningStep) {
  using rules::locomotor_type::LocomotorKind;
  using sim::locomotion::runtime_payload::LocomotorRuntimePayload;
  // Builds a driving unit on the given control row. The cursor counts points, so it stands at the
  // end when it equals the track's count, 23 for track 1. The path holds a single step, and 255
  // closes it.
  const auto unit = [](std::uint32_t turn_index, std::uint32_t cursor, std::uint8_t step, bool reversed = false) {
    sim::game_entity::GameEntity e;
    e.locomotor = sim::movement::locomotor::LocomotorState{
        .kind = LocomotorKind::Drive, .runtime_payload = LocomotorRuntimePayload::for_kind(LocomotorKind::Drive, 0)};
    e.locomotor->ensure_installed_track_state();
    e.locomotor->store_track_progress(
        false, {.turn_index = turn_index, .cursor = cursor, .reversed = reversed, .residual = 0});
    e.navigation.path_replay.directions = {step, 255};
    return e;
  };
  // Row 0 (track 1, 23 points, ending north) at its end, the next step
  // north-east: row 1 drives track 3, a chainable curve.
  EXPECT_TRUE(sim::locomotion::drive_track::occupant_slot_a4_answers_true(unit(0, 23, 1)));
  // The next step keeps the end direction.
  EXPECT_FALSE(sim::locomotion::drive_track::occupant_slot_a4_answers_true(unit(0, 23, 0)));
  // Not at the end of the track.
  EXPECT_FALSE(sim::locomotion::drive_track::occupant_slot_a4_answers_true(unit(0, 22, 1)));
  // North to east is row 2, track 4: chainable; north to south-east is row 3, no track.
  EXPECT_TRUE(sim::locomotion::drive_track::occupant_slot_a4_answers_true(unit(0, 23, 2)));
  EXPECT_FALSE(sim::locomotion::drive_track::occupant_slot_a4_answers_true(unit(0, 23, 3)));
  // The end of the path, a tube step, a turn index past the table.
  EXPECT_FALSE(sim::locomotion::drive_track::occupant_slot_a4_answers_true(unit(0, 23, 255)));
  EXPECT_FALSE(sim::locomotion::drive_track::occupant_slot_a4_answers_true(unit(0, 23, 8)));
  EXPECT_FALSE(sim::locomotion::drive_track::occupant_slot_a4_answers_true(unit(72, 23, 1)));
  // Reversed on row 1 drives track 7 (27 points), ending north-east; the
  // next step east (row 10, track 6) chains.
  EXPECT_TRUE(sim::locomotion::drive_track::occupant_slot_a4_answers_true(unit(1, 27, 2, true)));
  // North-east then north is row 8, track 6.
  EXPECT_TRUE(sim::locomotion::drive_track::occupant_slot_a4_answers_true(unit(1, 27, 0, true)));
  // A walking locomotor gets no track state here, so the question must be answered without one.
  sim::game_entity::GameEntity walker;
  walker.locomotor = sim::movement::locomotor::LocomotorState{.kind = LocomotorKind::Walk};
  EXPECT_FALSE(sim::locomotion::drive_track::occupant_slot_a4_answers_true(walker));
}

}  // namespace

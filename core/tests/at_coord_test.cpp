/*
 * Checks what AtCoordQuery::from_entity reads out of an entity: its height, its head coordinate
 * and, on a curved track, the world point where the curve hands over. The tests place an entity at
 * kHere, store a head, track row and cursor in the payload of its locomotor kind, then run the
 * query. Expected curve points come from the drive_track tables rather than literals, so they
 * follow the table data.
 */
#include "sim/movement/at_coord.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "sim/game_entity/game_entity.h"
#include "sim/locomotion/drive_track.h"

namespace {

using rules::locomotor_type::LocomotorKind;
using sim::components::DriveCoord;
using sim::game_entity::GameEntity;
using sim::locomotion::drive_locomotion::DriveLocomotionRuntime;
using sim::locomotion::drive_locomotion::DriveRuntime;
using sim::locomotion::drive_locomotion::ShipLocomotionRuntime;
using sim::locomotion::drive_locomotion::ShipRuntime;
using sim::locomotion::runtime_payload::LocomotorRuntimePayload;
using sim::locomotion::runtime_payload::WalkRuntime;
using sim::movement::at_coord::AtCoordQuery;
namespace drive_track = sim::locomotion::drive_track;

// The z of 208 matches level 2 set by at_here, at 104 units a level. kHead differs on all three
// axes, so taking one coordinate for the other shows up.
constexpr DriveCoord kHere{600, 900, 208};
constexpr DriveCoord kHead{1000, 1100, 50};

GameEntity at_here(LocomotorKind kind) {
  GameEntity e;
  e.position.put_world_xy({kHere.x, kHere.y});
  e.position.z = 2;
  e.locomotor = sim::movement::locomotor::LocomotorState{.kind = kind,
                                                         .runtime_payload = LocomotorRuntimePayload::for_kind(kind, 0)};
  return e;
}

// Puts the entity on a track row by filling the retained runtime of its payload. Kind must be
// Drive or Ship: the two keep it in different payload types, and whatever is not Ship is treated
// as Drive. Passing nullopt as head leaves the track without one.
GameEntity on_row(LocomotorKind kind, std::uint32_t row, std::uint32_t cursor, bool latched = false,
                  std::optional<DriveCoord> head = kHead) {
  GameEntity e = at_here(kind);
  auto fill = [&](auto& track) {
    track.head_to = head;
    track.track.turn_index = row;
    track.track.cursor = cursor;
    track.turn_latched = latched;
  };
  if (kind == LocomotorKind::Ship) {
    ShipLocomotionRuntime track;
    fill(track);
    e.locomotor->runtime_payload.get_if<ShipRuntime>()->retained = track;
  } else {
    DriveLocomotionRuntime track;
    fill(track);
    e.locomotor->runtime_payload.get_if<DriveRuntime>()->retained = track;
  }
  return e;
}

// The hand-off point of a curve's raw points.
drive_track::TrackPoint crossing(std::uint8_t track) {
  // Takes a curve number, not a track row. The point is an offset from the head, before a row's
  // negation is applied.
  return drive_track::raw_track_points(track)[static_cast<std::size_t>(drive_track::kTrackSpans[track].handoff)];
}

TEST(AtCoord, CurvesAnswerTheirCrossingPoint) {
  // Row 1 drives curve 3 untransformed; row 6 drives curve 4 with x negated.
  const auto straight = crossing(3);
  const auto negated = crossing(4);
  struct Case {
    const char* name;
    GameEntity object;
    bool valid;
    std::int32_t x;
    std::int32_t y;
  };
  std::vector<Case> cases;
  cases.push_back({"row 1 before the crossing", on_row(LocomotorKind::Drive, 1, 0), true, kHead.x + straight.x,
                   kHead.y + straight.y});
  cases.push_back(
      {"row 6 with x negated", on_row(LocomotorKind::Drive, 6, 5), true, kHead.x - negated.x, kHead.y + negated.y});
  cases.push_back(
      {"a ship on row 1", on_row(LocomotorKind::Ship, 1, 21), true, kHead.x + straight.x, kHead.y + straight.y});
  // Cursor 21 on this row still answers in the ship case above, while 22 does not, so the limit is
  // exclusive. The zeros in the invalid cases are fillers that the loop doesn't compare.
  cases.push_back({"at the crossing", on_row(LocomotorKind::Drive, 1, 22), false, 0, 0});
  cases.push_back({"a straight track", on_row(LocomotorKind::Drive, 0, 0), false, 0, 0});
  cases.push_back({"a ship past row 63", on_row(LocomotorKind::Ship, 65, 0), false, 0, 0});
  cases.push_back({"a row past the table", on_row(LocomotorKind::Drive, 72, 0), false, 0, 0});
  cases.push_back({"no current track", on_row(LocomotorKind::Drive, 0xFFFFFFFF, 0), false, 0, 0});
  cases.push_back({"turn latched", on_row(LocomotorKind::Drive, 1, 0, true), false, 0, 0});
  for (const Case& c : cases) {
    const auto q = AtCoordQuery::from_entity(c.object);
    ASSERT_TRUE(q) << c.name;
    EXPECT_EQ(q->track_point_valid, c.valid) << c.name;
    if (c.valid) {
      EXPECT_EQ(q->track_x, c.x) << c.name;
      EXPECT_EQ(q->track_y, c.y) << c.name;
    }
    // Holds even without a valid track point: the locomotor kind decides it, and the head is
    // likewise still reported.
    EXPECT_TRUE(q->track_mover) << c.name;
    EXPECT_EQ(q->z, kHere.z) << c.name;
    EXPECT_EQ((DriveCoord{q->head_x, q->head_y, q->head_z}), kHead) << c.name;
  }
}

TEST(AtCoord, HeadsFallBackToTheObject) {
  // Without a stored head the object's own coordinate is the head, and a
  // curve still answers from it.
  const auto q = AtCoordQuery::from_entity(on_row(LocomotorKind::Drive, 1, 0, false, std::nullopt));
  ASSERT_TRUE(q);
  EXPECT_EQ((DriveCoord{q->head_x, q->head_y, q->head_z}), kHere);
  EXPECT_TRUE(q->track_point_valid);
  EXPECT_EQ(q->track_x, kHere.x + crossing(3).x);

  GameEntity walker = at_here(LocomotorKind::Walk);
  walker.locomotor->runtime_payload.get_if<WalkRuntime>()->head = kHead;
  const auto w = AtCoordQuery::from_entity(walker);
  ASSERT_TRUE(w);
  // A walker reports its own head but is no track mover, and its z stays that of the object (208),
  // not the head's 50.
  EXPECT_EQ(*w, (AtCoordQuery{false, 0, 0, kHere.z, kHead.x, kHead.y, kHead.z, false}));

  for (auto kind : {LocomotorKind::Fly, LocomotorKind::Jumpjet, LocomotorKind::Teleport, LocomotorKind::Tunnel,
                    LocomotorKind::Rocket}) {
    EXPECT_FALSE(AtCoordQuery::from_entity(at_here(kind))) << static_cast<int>(kind);
  }
  // An entity without a locomotor gives no query, like the kinds above.
  EXPECT_FALSE(AtCoordQuery::from_entity(GameEntity{}));
}

}  // namespace

#include "sim/movement/movement_commands.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "rules/mission_data.h"
#include "sim/game_entity.h"

namespace {

namespace commands = sim::movement::movement_commands;
using rules::locomotor_type::LocomotorKind;
using sim::components::DriveCoord;
using sim::components::NavTargetRef;
using sim::game_entity::GameEntity;
using sim::locomotion::drive_locomotion::DriveLocomotionRuntime;
using sim::locomotion::drive_locomotion::DriveRuntime;
using sim::locomotion::runtime_payload::LocomotorRuntimePayload;
using sim::movement::locomotor::LocomotorState;

GameEntity driver(const DriveLocomotionRuntime& track) {
  GameEntity e;
  LocomotorState loco{.kind = LocomotorKind::Drive,
                      .runtime_payload = LocomotorRuntimePayload::for_kind(LocomotorKind::Drive, 0)};
  loco.runtime_payload.get_if<DriveRuntime>()->retained = track;
  e.locomotor = std::move(loco);
  return e;
}

TEST(MovementCommands, GoalCell) {
  using Cell = std::optional<std::pair<std::uint16_t, std::uint16_t>>;
  DriveLocomotionRuntime on_track;
  on_track.head_to = DriveCoord{700, 300, 0};
  on_track.track.turn_index = 3;
  DriveLocomotionRuntime no_track = on_track;
  no_track.track.turn_index = sim::locomotion::track_process::TrackProgress::kNone;
  DriveLocomotionRuntime bound = on_track;
  bound.destination = DriveCoord{1300, 2600, 0};

  struct Case {
    const char* name;
    GameEntity object;
    std::optional<NavTargetRef> nav;
    bool moving;
    Cell expected;
  };
  std::vector<Case> cases;
  cases.push_back({"stopped with a NavCom", GameEntity{}, NavTargetRef::cell(4, 5), false, std::nullopt});
  cases.push_back({"a cell NavCom", GameEntity{}, NavTargetRef::cell(4, 5), true, Cell{{4, 5}}});
  cases.push_back({"an object NavCom", GameEntity{}, NavTargetRef::object(3), true, std::nullopt});
  cases.push_back({"driver: cell NavCom first", driver(bound), NavTargetRef::cell(4, 5), true, Cell{{4, 5}}});
  cases.push_back({"driver: the track destination", driver(bound), NavTargetRef::object(3), true, Cell{{5, 10}}});
  cases.push_back({"driver: the head of a current track", driver(on_track), std::nullopt, true, Cell{{2, 1}}});
  cases.push_back({"driver: no current track", driver(no_track), std::nullopt, true, std::nullopt});
  for (Case& c : cases) {
    c.object.navigation.nav_com = c.nav;
    EXPECT_EQ(commands::movement_goal_cell(c.object, c.moving), c.expected) << c.name;
  }
}

TEST(MovementCommands, EnteringWithAndWithoutContact) {
  constexpr auto kEnter = static_cast<std::int32_t>(rules::mission_data::MissionType::Enter);
  struct Case {
    std::int32_t current;
    std::int32_t queued;
    std::vector<std::optional<std::uint64_t>> slots;
    bool without_contact;
    bool path_cut;
  };
  const std::vector<Case> cases = {
      {kEnter, -1, {std::nullopt, std::nullopt, std::nullopt}, true, false},
      {kEnter, -1, {}, true, false},
      {-1, kEnter, {std::nullopt, 12, std::nullopt}, false, true},
      {kEnter, -1, {12}, false, true},
      {0, -1, {12}, false, false},
      {0, -1, {}, false, false},
  };
  for (const Case& c : cases) {
    GameEntity e;
    e.mission.current = c.current;
    e.mission.queued = c.queued;
    e.seldom->radio_contacts.write().slots = c.slots;
    e.navigation.path_replay.directions = {1, 2, 3};
    e.navigation.path_replay.cursor = 1;
    EXPECT_EQ(commands::enter_without_contact(e), c.without_contact);
    commands::clear_destination_path_head(e);
    const std::vector<std::uint8_t> path =
        c.path_cut ? std::vector<std::uint8_t>{1, 255, 3} : std::vector<std::uint8_t>{1, 2, 3};
    EXPECT_EQ(e.navigation.path_replay.directions, path);
  }
  // At the end of the path the mark is appended.
  GameEntity e;
  e.mission.current = kEnter;
  e.seldom->radio_contacts.write().slots = {5};
  e.navigation.path_replay.directions = {1};
  e.navigation.path_replay.cursor = 1;
  commands::clear_destination_path_head(e);
  EXPECT_EQ(e.navigation.path_replay.directions, (std::vector<std::uint8_t>{1, 255}));
}

}  // namespace

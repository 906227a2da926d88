/*
 * Builds a two-entity world, a crusher unit whose NavCom points at an infantry prey, and checks
 * how a drive unit carries on once its track has run out. One test asks which coordinate the unit
 * should head for: the prey's own when it may be crushed, otherwise the coordinate passed in. The
 * other checks whether movement continues and whether the drive destination is refreshed with that
 * answer. Each case edits one fact of the default pair, so a failing name points at a single
 * condition.
 */
#include "sim/movement/track_continuation.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

#include "entity_store_test_support.h"
#include "rules/mission_data.h"
#include "sim/entity_store/entity_store.h"
#include "sim/game_entity/game_entity.h"
#include "sim/movement/track_path.h"

namespace {

using rules::locomotor_type::LocomotorKind;
using rules::mission_data::MissionType;
using sim::components::DriveCoord;
using sim::components::NavTargetRef;
using sim::entity_store::EntityStore;
using sim::entity_store::HotRow;
using sim::game_entity::EntityCategory;
using sim::game_entity::GameEntity;
using sim::locomotion::runtime_payload::LocomotorRuntimePayload;
using sim::locomotion::track_process::TrackProgress;
using sim::movement::locomotor::LocomotorState;
namespace tc = sim::movement::track_continuation;

constexpr std::uint64_t kUnit = 1;
constexpr std::uint64_t kPrey = 2;

// The entity leaves limbo and gets its installed track state here, because later steps store track
// progress on the locomotor. The locomotor kind is given twice, once for the state and once for
// its payload, and the two must agree.
GameEntity at_cell(std::uint64_t id, EntityCategory category, LocomotorKind kind, std::uint16_t rx, std::uint16_t ry) {
  GameEntity e = store_test::entity(id, 0, category);
  e.lifecycle.in_limbo = false;
  e.locomotor = LocomotorState{.kind = kind, .runtime_payload = LocomotorRuntimePayload::for_kind(kind, 0)};
  e.locomotor->ensure_installed_track_state();
  e.position.rx = rx;
  e.position.ry = ry;
  // The sub-cell value keeps its whole part above 16 fraction bits, so 128 << 16 is the middle of
  // a 256-wide cell. Cell 5 thus gives 5 * 256 + 128 = 1408 and cell 6 gives 1664, the two numbers
  // the tests expect.
  e.position.sub_x.bits = 128 << 16;
  e.position.sub_y.bits = 128 << 16;
  return e;
}

// The crusher flag lives in the hot row rather than in the entity, so it has to go in with the
// insert. The prey is inserted with a default row.
HotRow crusher(bool regular) {
  HotRow hot;
  hot.mover_facts.regular_crusher = regular;
  return hot;
}

// Answers come from the public fields, which a case sets before the call. Refreshes are collected
// in order, so a test can tell no refresh from one with a wrong coordinate.
class FakeHost final : public tc::TrackContinuationHost {
 public:
  bool crushable = true;
  std::expected<DriveCoord, util::Error> nav = DriveCoord{1408, 1408, 0};
  std::vector<DriveCoord> refreshed;
  bool object_crushable_by_unit(const GameEntity&, const GameEntity&) const override { return crushable; }
  std::expected<DriveCoord, util::Error> nav_target_coordinate(const GameEntity&) const override { return nav; }
  void refresh_drive_destination_coord(std::uint64_t, const DriveCoord& to) override { refreshed.push_back(to); }
};

// The unit stands in cell (5, 5), its NavCom coordinate lies there too.
void fill(EntityStore& store, const std::function<void(GameEntity&)>& unit_edit,
          const std::function<void(GameEntity&)>& prey_edit, bool regular = true) {
  GameEntity unit = at_cell(kUnit, EntityCategory::Unit, LocomotorKind::Drive, 5, 5);
  unit.mission.current = static_cast<std::int32_t>(MissionType::Move);
  unit.navigation.nav_com = NavTargetRef::object(kPrey);
  // The edit runs after the defaults and before the move into the store, so a case can override
  // any of them. The reference is dead once the entity has been moved.
  unit_edit(unit);
  store.insert_with_hot(std::move(unit), crusher(regular));
  GameEntity prey = at_cell(kPrey, EntityCategory::Infantry, LocomotorKind::Walk, 6, 5);
  prey_edit(prey);
  store.insert_with_hot(std::move(prey), HotRow{});
}

// The first row meets all the conditions and yields the prey's coordinate; most others break one
// and fall back to c. Two rows show limits instead: tube id 3 stops the pursuit while 128 does
// not, and a Move that is only queued counts as well as a current one.
TEST(TrackContinuation, CrushPursuit) {
  const DriveCoord c{1408, 1408, 0};
  const DriveCoord prey_at{1664, 1408, 0};
  const auto none = [](GameEntity&) {};
  struct Case {
    const char* name;
    std::function<void(GameEntity&)> unit;
    std::function<void(GameEntity&)> prey;
    bool regular;
    bool crushable;
    DriveCoord answer;
  };
  const std::vector<Case> cases = {
      {"pursued", none, none, true, true, prey_at},
      {"prey in the unit's cell", none, [](GameEntity& p) { p.position.rx = 5; }, true, true, c},
      {"not a crusher", none, none, false, true, c},
      {"not crushable", none, none, true, false, c},
      {"in limbo", none, [](GameEntity& p) { p.lifecycle.in_limbo = true; }, true, true, c},
      {"dying", none, [](GameEntity& p) { p.death.dying = true; }, true, true, c},
      {"falling", none, [](GameEntity& p) { p.fall.write().falling = true; }, true, true, c},
      {"other bridge level", none, [](GameEntity& p) { p.on_bridge.value = true; }, true, true, c},
      {"not walking", none,
       [](GameEntity& p) {
         p.locomotor = LocomotorState{.kind = LocomotorKind::Jumpjet,
                                      .runtime_payload = LocomotorRuntimePayload::for_kind(LocomotorKind::Jumpjet, 0)};
       },
       true, true, c},
      {"in a tube", none, [](GameEntity& p) { p.low_bridge_tube_state.emplace().tube_id = 3; }, true, true, c},
      {"past a tube", none, [](GameEntity& p) { p.low_bridge_tube_state.emplace().tube_id = 128; }, true, true,
       prey_at},
      {"not moving on", [](GameEntity& u) { u.mission.current = static_cast<std::int32_t>(MissionType::Guard); }, none,
       true, true, c},
      {"queued move",
       [](GameEntity& u) {
         // With -1 no mission is current, so only the queued Move can justify the pursuit.
         u.mission.current = -1;
         u.mission.queued = static_cast<std::int32_t>(MissionType::Move);
       },
       none, true, true, prey_at},
      {"away from the NavCom cell", [](GameEntity& u) { u.position.rx = 4; }, none, true, true, c},
      {"infantry crusher", [](GameEntity& u) { u.category = EntityCategory::Infantry; }, none, true, true, c},
      {"cell NavCom", [](GameEntity& u) { u.navigation.nav_com = NavTargetRef::cell(5, 5); }, none, true, true, c},
      {"structure prey", none, [](GameEntity& p) { p.category = EntityCategory::Structure; }, true, true, c},
  };
  for (const Case& k : cases) {
    EntityStore store;
    fill(store, k.unit, k.prey, k.regular);
    FakeHost host;
    host.crushable = k.crushable;
    EXPECT_EQ(tc::crush_pursuit_coordinate(store, host, *store.get(kUnit), c), k.answer) << k.name;
  }
}

// The answers are fixed except for moving, which lets a case choose between a rolling and a
// standing unit. The counter is mutable because the check it counts is a const method.
class FakeArms final : public sim::movement::track_path::TrackArmHost {
 public:
  bool moving = false;
  // Counts the pending-order checks; steady, so nothing is re-issued.
  mutable int completed = 0;
  bool steady(std::uint64_t) const override {
    ++completed;
    return true;
  }
  bool class_setter_represents(const GameEntity&) const override { return false; }
  bool destination_available(const GameEntity&, const NavTargetRef&) const override { return false; }
  void clear_navcom(std::uint64_t) override {}
  bool preflight_move(std::uint64_t, const NavTargetRef&) override { return true; }
  void deferred_destination_follow_up(const NavTargetRef&, std::uint64_t) override {}
  bool is_moving(const GameEntity&) const override { return moving; }
  std::uint8_t can_fire_at_target(const GameEntity&) const override { return 2; }
  void retarget_after_stop(std::uint64_t) override {}
  void team_scan_limit(std::uint64_t) override {}
  bool preflight_clear_target(std::uint64_t) override { return false; }
  void clear_target_follow_up(std::uint64_t) override {}
};

// Continuing and refreshing are separate results. A ship or a unit with a cell NavCom goes on
// without a refresh, whereas a running track, an active unload or a dead unit stops both.
TEST(TrackContinuation, ContinuingPastTheTrackEnd) {
  const auto none = [](GameEntity&) {};
  struct Case {
    const char* name;
    std::function<void(GameEntity&)> unit;
    bool moving;
    bool ship;
    bool continues;
    bool refreshed;
  };
  const std::vector<Case> cases = {
      {"moving toward infantry", none, true, false, true, true},
      {"standing with a path",
       [](GameEntity& u) {
         // One direction followed by the end mark 255 is enough for a standing unit to go on; the
         // next case has no direction left and does not.
         u.navigation.path_replay.directions = {2, 255};
       },
       false, false, true, true},
      {"standing, empty path", none, false, false, false, false},
      {"ship", none, true, true, true, false},
      {"track still running",
       [](GameEntity& u) { u.locomotor->store_track_progress(false, TrackProgress{.turn_index = 3, .cursor = 0}); },
       true, false, false, false},
      {"unloading harvester", [](GameEntity& u) { u.miner.emplace().unload_active = true; }, true, false, false, false},
      {"dead", [](GameEntity& u) { u.lifecycle.object_alive = false; }, true, false, false, false},
      {"cell NavCom", [](GameEntity& u) { u.navigation.nav_com = NavTargetRef::cell(5, 5); }, true, false, true, false},
  };
  for (const Case& k : cases) {
    EntityStore store;
    fill(store, k.unit, none);
    FakeHost host;
    FakeArms arms;
    arms.moving = k.moving;
    const auto answer = tc::begin_track_end_continuation(store, host, arms, kUnit, k.ship);
    ASSERT_TRUE(answer) << k.name;
    EXPECT_EQ(*answer, k.continues) << k.name;
    const std::vector<DriveCoord> refreshed =
        k.refreshed ? std::vector<DriveCoord>{DriveCoord{1664, 1408, 0}} : std::vector<DriveCoord>{};
    EXPECT_EQ(host.refreshed, refreshed) << k.name;
  }
  // The pending order is completed first: the host is asked whether the
  // unit is steady only when a setter waits.
  for (const bool pending : {true, false}) {
    EntityStore store;
    fill(
        store, [&](GameEntity& u) { u.navigation.pending_destination_setter = pending; }, none);
    FakeHost host;
    // The failing coordinate ends the call early. The count below still reaches 1 for a waiting
    // setter, which proves that the order check comes before the coordinate is asked for.
    host.nav = std::unexpected(util::Error("no coordinate"));
    FakeArms arms;
    arms.moving = true;
    EXPECT_EQ(tc::begin_track_end_continuation(store, host, arms, kUnit, false).error().root(), "no coordinate");
    EXPECT_EQ(arms.completed, pending ? 1 : 0) << pending;
    EXPECT_EQ(store.get(kUnit)->navigation.pending_destination_setter, pending) << pending;
    // An unknown id answers false instead of an error, even though this host's coordinate query
    // would fail.
    EXPECT_FALSE(*tc::begin_track_end_continuation(store, host, arms, 99, false));
  }
}

}  // namespace

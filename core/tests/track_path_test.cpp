#include "sim/movement/track_path.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "entity_store_test_support.h"
#include "rules/object_type.h"
#include "sim/entity_store.h"
#include "sim/game_entity.h"

namespace {

using rules::locomotor_type::LocomotorKind;
using sim::components::DriveCoord;
using sim::components::NavTargetRef;
using sim::entity_store::EntityStore;
using sim::entity_store::HotRow;
using sim::game_entity::EntityCategory;
using sim::game_entity::GameEntity;
using sim::locomotion::runtime_payload::LocomotorRuntimePayload;
using sim::locomotion::track_process::TrackProgress;
using sim::movement::locomotor::LocomotorState;
namespace tp = sim::movement::track_path;

// An answer that holds no coordinate, as opposed to no answer.
const std::optional<std::optional<DriveCoord>> kAnsweredNone(std::in_place, std::nullopt);
constexpr std::uint64_t kId = 11;

GameEntity mover(LocomotorKind kind = LocomotorKind::Drive) {
  GameEntity e = store_test::entity(kId);
  e.locomotor = LocomotorState{.kind = kind, .runtime_payload = LocomotorRuntimePayload::for_kind(kind, 0)};
  e.locomotor->ensure_installed_track_state();
  return e;
}

TEST(TrackPath, NextCellOfTheStoredPath) {
  struct Case {
    std::vector<std::uint8_t> directions;
    std::uint16_t cursor;
    std::optional<tp::NextCell> cell;
    const char* error;
  };
  const Case cases[] = {
      {{2, 255}, 0, tp::NextCell{6, 4, 2}, nullptr},
      {{7, 5, 255}, 1, tp::NextCell{4, 5, 5}, nullptr},
      // Only the low three bits give the delta.
      {{9, 255}, 0, tp::NextCell{6, 3, 9}, nullptr},
      {{8, 255}, 0, std::nullopt, nullptr},
      {{255}, 0, std::nullopt, "Find_Path route left no Foot+5E0 head"},
      {{2}, 1, std::nullopt, "Find_Path route left no Foot+5E0 head"},
  };
  for (const Case& c : cases) {
    EntityStore store;
    GameEntity e = mover();
    e.position.rx = 5;
    e.position.ry = 4;
    e.position.sub_x.bits = 200 << 16;
    e.navigation.path_replay.directions = c.directions;
    e.navigation.path_replay.cursor = c.cursor;
    store.insert_with_hot(std::move(e), HotRow{});
    const auto next = tp::found_track_path_next_cell(store, kId);
    if (c.error != nullptr) {
      ASSERT_FALSE(next);
      EXPECT_EQ(next.error().root(), c.error);
    } else {
      ASSERT_TRUE(next);
      EXPECT_EQ(*next, c.cell);
    }
  }
  EntityStore empty;
  EXPECT_EQ(tp::found_track_path_next_cell(empty, kId).error().root(), "retired Drive/Ship path owner");
}

TEST(TrackPath, DestinationHeadAndOctant) {
  GameEntity e = mover(LocomotorKind::Ship);
  EXPECT_EQ(tp::track_destination(e), std::nullopt);
  EXPECT_EQ(tp::track_destination_or_null(e), DriveCoord{});
  e.locomotor->store_track_destination(true, DriveCoord{1, 2, 3});
  EXPECT_EQ(tp::track_destination_or_null(e), (DriveCoord{1, 2, 3}));

  e.locomotor->store_track_head(true, DriveCoord{4, 5, 6});
  e.locomotor->store_track_valid(true, true);
  tp::clear_track_head(e);
  EXPECT_EQ(e.locomotor->track_head(true), kAnsweredNone);
  EXPECT_EQ(e.locomotor->track_valid(true), std::optional<bool>(false));
  // Without a head the validity stays.
  e.locomotor->store_track_valid(true, true);
  tp::clear_track_head(e);
  EXPECT_EQ(e.locomotor->track_valid(true), std::optional<bool>(true));

  GameEntity walker = mover(LocomotorKind::Walk);
  EXPECT_EQ(tp::track_destination(walker), std::nullopt);

  e.body_facing = sim::movement::facing_class::FacingClass{std::nullopt, 0x4000, 0x4000, 0, 0};
  EXPECT_EQ(tp::facing_octant(e, 0), 2);
}

TEST(TrackPath, SetterReceivers) {
  rules::object_type::ObjectType teleporter;
  teleporter.movement.teleporter = true;
  struct Case {
    EntityCategory category;
    std::optional<LocomotorKind> kind;
    const rules::object_type::ObjectType* type;
    bool receiver;
  };
  const Case cases[] = {
      {EntityCategory::Unit, LocomotorKind::Drive, nullptr, true},
      {EntityCategory::Unit, LocomotorKind::Tunnel, nullptr, true},
      {EntityCategory::Unit, LocomotorKind::Jumpjet, nullptr, true},
      {EntityCategory::Unit, LocomotorKind::Fly, nullptr, false},
      {EntityCategory::Unit, LocomotorKind::Fly, &teleporter, true},
      {EntityCategory::Unit, std::nullopt, &teleporter, true},
      {EntityCategory::Infantry, LocomotorKind::Walk, nullptr, false},
  };
  for (const Case& c : cases) {
    GameEntity e;
    e.category = c.category;
    if (c.kind) {
      e.locomotor = LocomotorState{.kind = *c.kind, .runtime_payload = LocomotorRuntimePayload::for_kind(*c.kind, 0)};
    }
    EXPECT_EQ(tp::unit_setter_receiver(e, c.type), c.receiver) << (c.kind ? static_cast<int>(*c.kind) : -1);
  }
  GameEntity bare_jumpjet;
  bare_jumpjet.locomotor = LocomotorState{.kind = LocomotorKind::Jumpjet};
  EXPECT_FALSE(tp::unit_setter_receiver(bare_jumpjet, nullptr));
  EXPECT_TRUE(tp::teleporter_unit(bare_jumpjet, &teleporter));
  bare_jumpjet.category = EntityCategory::Aircraft;
  EXPECT_FALSE(tp::teleporter_unit(bare_jumpjet, &teleporter));
}

class FakeArms final : public tp::TrackArmHost {
 public:
  bool is_steady = false;
  bool represents = true;
  bool available = true;
  bool moving = false;
  std::uint8_t fire = 1;
  bool clear_ok = true;
  std::vector<std::string> log;

  bool steady(std::uint64_t) const override { return is_steady; }
  bool class_setter_represents(const GameEntity&) const override { return represents; }
  bool destination_available(const GameEntity&, const NavTargetRef&) const override { return available; }
  void clear_navcom(std::uint64_t) override { log.push_back("clear navcom"); }
  bool preflight_move(std::uint64_t, const NavTargetRef&) override {
    log.push_back("preflight move");
    return true;
  }
  void deferred_destination_follow_up(const NavTargetRef&, std::uint64_t) override { log.push_back("65"); }
  bool is_moving(const GameEntity&) const override { return moving; }
  std::uint8_t can_fire_at_target(const GameEntity&) const override { return fire; }
  void retarget_after_stop(std::uint64_t) override { log.push_back("retarget"); }
  void team_scan_limit(std::uint64_t) override { log.push_back("team scan"); }
  bool preflight_clear_target(std::uint64_t) override { return clear_ok; }
  void clear_target_follow_up(std::uint64_t) override { log.push_back("64"); }
};

TEST(TrackPath, CompletingAPendingOrder) {
  using Log = std::vector<std::string>;
  struct Case {
    const char* name;
    bool steady;
    bool pending;
    bool nav_com;
    bool represents;
    bool cleared;
    Log log;
  };
  const Case cases[] = {
      {"re-issued", false, true, true, true, true, {"clear navcom", "preflight move", "65"}},
      {"steady", true, true, true, true, false, {}},
      {"nothing pending", false, false, true, true, false, {}},
      {"no NavCom", false, true, false, true, true, {}},
      {"not represented", false, true, true, false, true, {}},
  };
  for (const Case& c : cases) {
    EntityStore store;
    GameEntity e = mover();
    e.navigation.pending_destination_setter = c.pending;
    if (c.nav_com) e.navigation.nav_com = NavTargetRef::cell(2, 3);
    store.insert_with_hot(std::move(e), HotRow{});
    FakeArms arms;
    arms.is_steady = c.steady;
    arms.represents = c.represents;
    tp::complete_pending_order(store, arms, kId);
    EXPECT_EQ(arms.log, c.log) << c.name;
    EXPECT_EQ(store.get(kId)->navigation.pending_destination_setter, c.pending && !c.cleared) << c.name;
  }
}

TEST(TrackPath, UnfireableTargetsAndTheTrackPathTail) {
  using Log = std::vector<std::string>;
  EntityStore store;
  GameEntity e = mover();
  e.attack_target.target = sim::combat::attack_target::TargetKind{};
  e.locomotor->store_track_head(false, DriveCoord{9, 9, 0});
  e.locomotor->store_track_valid(false, true);
  e.locomotor->store_track_progress(false,
                                    TrackProgress{.turn_index = 14, .cursor = 6, .reversed = true, .residual = 2});
  store.insert_with_hot(std::move(e), HotRow{});
  FakeArms arms;
  EXPECT_EQ(tp::drop_unfireable_target(store, arms, kId), 1);
  EXPECT_TRUE(arms.log.empty());
  arms.fire = 0;
  arms.clear_ok = false;
  EXPECT_EQ(tp::drop_unfireable_target(store, arms, kId), 0);
  EXPECT_EQ(arms.log, (Log{"retarget", "team scan"}));
  arms.log.clear();
  arms.clear_ok = true;

  ASSERT_TRUE(tp::finish_track_path_tail(store, arms, kId));
  EXPECT_EQ(arms.log, (Log{"retarget", "team scan", "64"}));
  const auto& loco = *store.get(kId)->locomotor;
  EXPECT_EQ(loco.track_head(false), kAnsweredNone);
  EXPECT_EQ(loco.track_valid(false), std::optional<bool>(false));
  EXPECT_EQ(loco.track_progress(false),
            (TrackProgress{.turn_index = TrackProgress::kNone, .cursor = 6, .reversed = true, .residual = 2}));

  // A moving mover keeps its target.
  arms.log.clear();
  arms.moving = true;
  ASSERT_TRUE(tp::finish_track_path_tail(store, arms, kId));
  EXPECT_TRUE(arms.log.empty());
  EXPECT_EQ(tp::finish_track_path_tail(store, arms, 99).error().root(), "retired Drive/Ship path owner");
  EXPECT_EQ(tp::foot_can_fire_at_target(store, arms, 99), 2);
  GameEntity unarmed = mover();
  unarmed.stable_id = 12;
  store.insert_with_hot(std::move(unarmed), HotRow{});
  EXPECT_EQ(tp::foot_can_fire_at_target(store, arms, 12), 2);
}

}  // namespace

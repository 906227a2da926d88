/*
 * Checks which facing a turret asks for on a given frame. Each case builds an entity at the centre
 * of cell (10, 10), puts it in a store with its hot row, lets a fake host answer the questions
 * about type, target and movement, and compares the returned request. Aiming at a target, spinning
 * and swinging back when idle are tested apart, and the last tests cover where the frame of the
 * last shot comes from. The entity must be edited before it is inserted, so that the store's row
 * and the entity passed in agree.
 */
#include "sim/movement/turret.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

#include "entity_store_test_support.h"
#include "rules/object_type.h"
#include "sim/entity_store/entity_store.h"
#include "sim/game_entity/game_entity.h"

namespace {

using sim::components::NavTargetRef;
using sim::entity_store::EntityStore;
using sim::entity_store::HotRow;
using sim::game_entity::GameEntity;
using sim::movement::facing_class::FacingClass;
using sim::movement::ground_pose::FixedI32;
using sim::movement::ground_pose::WorldXy;
using sim::movement::turret::TurretFacingRequest;
namespace tu = sim::movement::turret;

constexpr std::uint64_t kId = 5;
constexpr std::int32_t kFrame = 1000;
// The swing back becomes due 5 frames after this delay, so 35 frames after the last shot.
constexpr std::int32_t kDelay = 30;

// Every answer is a field that a case may set. An empty optional means that the host has no
// answer, which differs from false for the omni-fire question. The defaults describe a unit
// standing still, not bunkered and not deployed.
class FakeHost final : public tu::TurretHost {
 public:
  const rules::object_type::ObjectType* type = nullptr;
  std::optional<WorldXy> target;
  std::optional<WorldXy> nav;
  std::optional<bool> omni;
  bool moving = false;
  bool bunker = false;
  bool deployed = false;
  bool zavido_plays = false;
  bool frozen = false;

  const rules::object_type::ObjectType* type_of(const GameEntity&) const override { return type; }
  std::optional<WorldXy> attack_target_point(const GameEntity&) const override { return target; }
  std::optional<WorldXy> nav_target_point(const GameEntity&) const override { return nav; }
  std::optional<bool> current_weapon_omni_fire(const GameEntity&,
                                               const rules::object_type::ObjectType&) const override {
    return omni;
  }
  bool is_moving(const GameEntity&) const override { return moving; }
  bool linked_to_bunker(const GameEntity&) const override { return bunker; }
  bool is_fully_deployed(const GameEntity&) const override { return deployed; }
  std::int32_t guard_area_targeting_delay() const override { return kDelay; }
  bool zavido() const override { return zavido_plays; }
  bool zavido_frozen(const GameEntity&, const rules::object_type::ObjectType&) const override { return frozen; }
};

// At the centre of cell (10, 10), the body facing north-east at rest.
GameEntity object(bool barrel) {
  GameEntity e = store_test::entity(kId);
  e.position.rx = 10;
  e.position.ry = 10;
  // Offsets are fixed point with 16 fraction bits, so 128 << 16 is 128 whole leptons, half a cell.
  e.position.sub_x = FixedI32{128 << 16};
  e.position.sub_y = FixedI32{128 << 16};
  e.body_facing = FacingClass{std::nullopt, 0x2000, 0x2000, 0, 0x100};
  // The barrel rests at 0x6000, away from the body's 0x2000, so a request to return to the body
  // can be told from the barrel's present facing.
  if (barrel) e.barrel_facing = FacingClass{std::nullopt, 0x6000, 0x6000, 0, 0x100};
  return e;
}

// East of the object by one cell. The retail arctangent truncates, so due
// east is 0x3FFF, not 0x4000.
constexpr WorldXy kEast{11 * 256 + 128, 10 * 256 + 128};
constexpr std::uint16_t kEastFacing = 0x3FFF;

TEST(Turret, FacingTowardLeptons) {
  using sim::movement::turret::facing_toward_lepton;
  struct Case {
    std::uint16_t to_rx;
    std::uint16_t to_ry;
    std::int32_t to_sub_x;
    std::int32_t to_sub_y;
    std::uint16_t facing;
  };
  // Facings run clockwise from north at 0. The same truncation that makes east 0x3FFF gives 0x7FFF
  // for south and 0xC001 for west, while north stays exact.
  const Case cases[] = {
      {11, 10, 128, 128, 0x3FFF},
      {10, 9, 128, 128, 0},
      {10, 11, 128, 128, 0x7FFF},
      {9, 10, 128, 128, 0xC001},
      // Only the whole part of an offset counts.
      {10, 9, 128, 127, 0},
  };
  for (const Case& c : cases) {
    // The start carries a full fraction of 0xFFFF in x. If it counted, the northward cases would
    // be almost a lepton off and miss 0 by about 40 units.
    const auto f = facing_toward_lepton(10, 10, FixedI32{(128 << 16) | 0xFFFF}, FixedI32{128 << 16}, c.to_rx, c.to_ry,
                                        FixedI32{c.to_sub_x << 16}, FixedI32{c.to_sub_y << 16});
    EXPECT_EQ(f, c.facing) << c.to_rx << "," << c.to_ry;
  }
  EXPECT_EQ(tu::facing_toward_point(object(false).position, kEast), kEastFacing);
}

TEST(Turret, AimingAtTheAttackTarget) {
  rules::object_type::ObjectType tracked;
  tracked.movement.speed_type = rules::locomotor_type::SpeedType::Track;
  struct Case {
    const char* name;
    bool barrel;
    const rules::object_type::ObjectType* type;
    std::optional<bool> omni;
    bool latch;
    std::uint16_t body;
    bool moving;
    bool nav_com;
    TurretFacingRequest request;
  };
  // The request reads barrel facing, body facing, spin, idle return. A barrel turns toward the
  // target unless the weapon fires in all directions or the latch is set, and it needs no type for
  // that. Without a barrel the body facing is requested only when the type is known, the body
  // already points at the target, and the unit neither moves nor has a NavCom.
  const Case cases[] = {
      {"barrel", true, nullptr, std::nullopt, false, 0x2000, false, false, {kEastFacing, std::nullopt, false, false}},
      {"omni fire", true, &tracked, true, false, 0x2000, false, false, {}},
      {"latched", true, &tracked, std::nullopt, true, 0x2000, false, false, {}},
      {"unknown type", false, nullptr, std::nullopt, false, kEastFacing, false, false, {}},
      {"body on target",
       false,
       &tracked,
       std::nullopt,
       false,
       kEastFacing,
       false,
       false,
       {std::nullopt, kEastFacing, false, false}},
      {"body elsewhere", false, &tracked, std::nullopt, false, 0x2000, false, false, {}},
      {"moving", false, &tracked, std::nullopt, false, kEastFacing, true, false, {}},
      {"with NavCom", false, &tracked, std::nullopt, false, kEastFacing, false, true, {}},
  };
  for (const Case& c : cases) {
    EntityStore store;
    GameEntity e = object(c.barrel);
    // Both fields are set, so the body rests at this facing and is not halfway through a turn.
    e.body_facing.current = e.body_facing.prev = c.body;
    // Marks that a target exists; where it lies comes from the host.
    e.attack_target.target = sim::combat::attack_target::TargetKind{};
    if (c.nav_com) e.navigation.nav_com = NavTargetRef::cell(1, 1);
    store.insert_with_hot(e, HotRow{});
    FakeHost host;
    host.type = c.type;
    host.target = kEast;
    host.omni = c.omni;
    host.moving = c.moving;
    EXPECT_EQ(tu::facing_update_with_hot(e, store, host, kFrame, c.latch, std::nullopt), c.request) << c.name;
  }
}

TEST(Turret, SpinningTurrets) {
  rules::object_type::ObjectType spinner;
  spinner.combat.turret_spins = true;
  struct Case {
    bool zavido;
    bool frozen;
    bool spin;
  };
  // Only the last pair stops the spin: being frozen has no effect unless zavido is in play.
  const Case cases[] = {{false, false, true}, {false, true, true}, {true, false, true}, {true, true, false}};
  for (const Case& c : cases) {
    EntityStore store;
    GameEntity e = object(true);
    store.insert_with_hot(e, HotRow{});
    FakeHost host;
    host.type = &spinner;
    host.zavido_plays = c.zavido;
    host.frozen = c.frozen;
    // A last shot at frame -1000 lies 2000 frames back, so the swing back is long due and shows up
    // as soon as the spin stops.
    const auto r = tu::facing_update_with_hot(e, store, host, kFrame, false, -1000);
    EXPECT_EQ(r.spin, c.spin) << c.zavido << c.frozen;
    // A frozen spinner falls through to the idle return.
    EXPECT_EQ(r.idle_return, !c.spin) << c.zavido << c.frozen;
  }
}

TEST(Turret, IdleReturn) {
  rules::object_type::ObjectType deployer;
  deployer.movement.is_simple_deployer = true;
  // 0x2000 is the body facing that object() sets.
  const TurretFacingRequest to_body{0x2000, std::nullopt, false, true};
  const TurretFacingRequest to_nav{kEastFacing, std::nullopt, false, true};
  const TurretFacingRequest none{};
  struct Case {
    const char* name;
    std::int64_t last_fire;
    std::function<void(GameEntity&, FakeHost&)> edit;
    TurretFacingRequest request;
  };
  const auto same = [](GameEntity&, FakeHost&) {};
  // Frame 965 is 35 frames back and due, 966 is 34 back and not. The later cases fired 100 frames
  // ago, so the delay cannot be what holds them. A NavCom aims the barrel only if the host
  // resolves its point; otherwise the body facing is used. During a swap, a NavCom suppresses the
  // request instead of steering it.
  const std::vector<Case> cases = {
      {"due", kFrame - kDelay - 5, same, to_body},
      {"not yet due", kFrame - kDelay - 4, same, none},
      {"turning", kFrame - 100,
       [](GameEntity& e, FakeHost&) {
         // Began one frame ago and lasts 10, so the barrel is still in motion at kFrame.
         e.barrel_facing = FacingClass{kFrame - 1u, 0x6000, 0x5000, 10, 0x100};
       },
       none},
      {"has a target", kFrame - 100,
       [](GameEntity& e, FakeHost&) { e.attack_target.target = sim::combat::attack_target::TargetKind{}; }, none},
      {"toward the NavCom", kFrame - 100,
       [](GameEntity& e, FakeHost& h) {
         e.navigation.nav_com = NavTargetRef::cell(11, 10);
         h.nav = kEast;
       },
       to_nav},
      {"NavCom unresolved", kFrame - 100,
       [](GameEntity& e, FakeHost&) { e.navigation.nav_com = NavTargetRef::cell(11, 10); }, to_body},
      {"bunkered", kFrame - 100, [](GameEntity&, FakeHost& h) { h.bunker = true; }, none},
      {"deployed simple deployer", kFrame - 100,
       [&deployer](GameEntity&, FakeHost& h) {
         h.type = &deployer;
         h.deployed = true;
       },
       none},
      {"undeployed simple deployer", kFrame - 100, [&deployer](GameEntity&, FakeHost& h) { h.type = &deployer; },
       to_body},
      {"swapping", kFrame - 100, [](GameEntity& e, FakeHost&) { e.lift.write().swap_active = true; }, to_body},
      {"swapping with a NavCom", kFrame - 100,
       [](GameEntity& e, FakeHost& h) {
         e.lift.write().swap_active = true;
         e.navigation.nav_com = NavTargetRef::cell(11, 10);
         h.nav = kEast;
       },
       none},
  };
  for (const Case& c : cases) {
    EntityStore store;
    GameEntity e = object(true);
    FakeHost host;
    c.edit(e, host);
    store.insert_with_hot(e, HotRow{});
    EXPECT_EQ(tu::facing_update_with_hot(e, store, host, kFrame, false, c.last_fire), c.request) << c.name;
  }
}

TEST(Turret, RowLookups) {
  EntityStore store;
  GameEntity e = object(true);
  HotRow hot;
  // Unlike the tests above, which pass the last shot in, these lookups read it from the row.
  hot.last_fire_frame.frame = kFrame - 10;
  store.insert_with_hot(e, hot);
  FakeHost host;
  // Fired 10 frames ago: no swing back yet, by id or by slot.
  EXPECT_EQ(tu::facing_update(e, store, host, kFrame), TurretFacingRequest{});
  EXPECT_EQ(tu::facing_update_at_slot(0, e, store, host, kFrame), TurretFacingRequest{});
  // Frame 1025 is 35 frames after the shot at 990, the first frame on which the return is due.
  EXPECT_EQ(tu::facing_update(e, store, host, kFrame + kDelay - 5).idle_return, true);

  // Without a row the object counts as having fired at frame -100.
  GameEntity stranger = object(true);
  // An id that was never inserted, so the lookup finds no row.
  stranger.stable_id = 99;
  // Frame -66 is 34 frames after -100, and -65 is 35: the same limit as for a stored row.
  EXPECT_FALSE(tu::facing_update(stranger, store, host, -100 + kDelay + 4).idle_return);
  EXPECT_TRUE(tu::facing_update(stranger, store, host, -100 + kDelay + 5).idle_return);
}

// GoogleTest runs suites named DeathTest before the others, so the process it forks has not been
// through them.
TEST(TurretDeathTest, SlotOutsideTheColumns) {
  EntityStore store;
  const GameEntity e = object(true);
  FakeHost host;
  // The store is empty, so slot 3 has no row. The call must end the process with this message, not
  // return an empty request.
  EXPECT_DEATH(tu::facing_update_at_slot(3, e, store, host, kFrame), "turret row inside the entity store's columns");
}

}  // namespace

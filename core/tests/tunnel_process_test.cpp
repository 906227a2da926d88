/*
 * Takes a tunnelling unit through its digging states against a fake host and checks states,
 * timers, heights and the logged effects. The way down is PreDigIn, DiggingIn, DugIn and Digging;
 * the way up is PreDigOut, DiggingOut and Idle. State, destination and timer sit in the
 * locomotor's runtime payload, so a test can write them to begin anywhere on that path. Some tests
 * run a whole turn with tunnel_process, which ends with the deselection and the damage smoke rule;
 * others call a single step directly, and their logs lack those closing lines.
 */
#include "sim/movement/tunnel_process.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "sim/entity_store/entity_store.h"
#include "sim/game_entity/game_entity.h"

namespace {

using namespace sim::movement::tunnel_process;
using rules::locomotor_type::LocomotorKind;
using sim::game_entity::GameEntity;

constexpr std::uint64_t kId = 7;

// Owns the object's position and answers the world's questions from a few
// fields; every effect is logged as a line.
struct FakeTunnelHost final : TunnelHost {
  // Borrowed from the Fixture, which has to set it before the host is asked about the object.
  sim::entity_store::EntityStore* store = nullptr;
  std::int32_t ground = 0;
  std::optional<std::int32_t> rot = 5;
  std::optional<std::int32_t> strength = 100;
  std::int32_t speed = 0;
  bool refused = false;
  bool reachable = true;
  bool zones = true;
  bool playfield = true;
  std::optional<std::int32_t> cost = 10;
  std::set<std::pair<int, int>> bridges;
  std::set<std::pair<int, int>> no_burrow;
  bool on_bridge = false;
  std::optional<Cell> zoned_cell;
  std::optional<Cell> any_cell;
  // No pair at all means the world's own names are used. In a pair the sound comes first and the
  // animation second. A name that is not given falls back to the world's, while one that is given
  // but empty keeps that effect from playing.
  std::optional<std::pair<GivenName, GivenName>> onyx;
  bool anim_fails = false;
  bool pending = false;
  bool digging_fails = false;
  std::vector<std::string> log;

  GameEntity& e() { return *store->get_mut(kId); }

  // The id is ignored, because this host knows just the one object. Without an exact z there is no
  // location, and height() then answers 0.
  std::optional<DriveCoord> location(std::uint64_t) override {
    const GameEntity* o = store->get(kId);
    if (o == nullptr || !o->position.exact_z_leptons) return std::nullopt;
    const auto xy = sim::movement::ground_pose::position_world_xy(o->position);
    return DriveCoord{xy.x, xy.y, *o->position.exact_z_leptons};
  }
  std::int32_t height(std::uint64_t id) override {
    const auto at = location(id);
    return at ? at->z - ground : 0;
  }
  std::optional<std::int32_t> type_rot(std::uint64_t) override { return rot; }
  std::optional<std::int32_t> type_strength(std::uint64_t) override { return strength; }
  std::int32_t current_speed(std::uint64_t) override { return speed; }
  bool move_refused(std::uint64_t) override { return refused; }
  std::int32_t ground_surface_z_at(std::int32_t, std::int32_t) override { return ground; }
  std::int32_t supported_ground_z_at(std::int32_t, std::int32_t) override { return ground; }
  // Only z is logged, so the tests of sinking and rising can read the log as a list of heights.
  void set_location_marked(std::uint64_t, const DriveCoord& at) override {
    e().position.put_location({at.x, at.y, at.z});
    log.push_back(fmt::format("move {}", at.z));
  }
  void remove_occupation_marks(std::uint64_t) override { log.push_back("unmark"); }
  std::optional<DriveCoord> target_coords(const NavTargetRef& target) override {
    const auto* cell = std::get_if<NavTargetRef::Cell>(&target.value);
    if (cell == nullptr) return std::nullopt;
    return DriveCoord::cell(cell->rx, cell->ry, 0);
  }
  bool cell_has_bridge(Cell c) override { return bridges.contains({c.x, c.y}); }
  bool cell_allows_burrowing(Cell c) override { return !no_burrow.contains({c.x, c.y}); }
  bool foot_should_be_on_bridge(std::uint64_t) override { return on_bridge; }
  bool zone_context_covers(std::uint32_t) override { return zones; }
  bool normal_reachable(Cell, Cell) override { return reachable; }
  bool cell_in_playfield(Cell) override { return playfield; }
  std::optional<std::int32_t> estimate_zone_cost(Cell, Cell) override { return cost; }
  // The zone flag goes into the log to show which search was made, as the caller may try again
  // without the zone limit.
  std::optional<Cell> nearby_surfacing_cell(Cell around, bool in_zone) override {
    log.push_back(fmt::format("search {} {} {}", around.x, around.y, in_zone));
    return in_zone ? zoned_cell : any_cell;
  }
  void queue_destroy(std::uint64_t id) override { log.push_back(fmt::format("destroy {}", id)); }
  std::optional<std::pair<GivenName, GivenName>> onyx_dig_names(std::uint64_t, bool dig_in) override {
    log.push_back(fmt::format("onyx {}", dig_in));
    return onyx;
  }
  void play_sound(std::uint64_t, std::string_view sound) override { log.push_back(fmt::format("sound {}", sound)); }
  // The place comes as a cell plus the remainder inside it, scaled by 65536. A unit 128 into its
  // cell gives 128 * 65536 = 8388608; one on the cell's corner gives 0.
  util::Result<void> spawn_anim(std::string_view name, std::int16_t cx, std::int16_t cy, std::int32_t fx,
                                std::int32_t fy, std::uint8_t level) override {
    log.push_back(fmt::format("anim {} {} {} {} {} {}", name, cx, cy, fx, fy, level));
    if (anim_fails) return std::unexpected(util::Error("no such animation"));
    return {};
  }
  void detach_all(std::uint64_t) override { log.push_back("detach"); }
  void reveal_sight(std::uint64_t) override { log.push_back("reveal"); }
  util::Result<void> tunnel_digging(std::uint64_t) override {
    log.push_back("digging");
    if (digging_fails) return std::unexpected(util::Error("lost underground"));
    return {};
  }
  util::Result<void> per_cell_process(std::uint64_t) override {
    log.push_back("cell entry");
    return {};
  }
  bool frame_follow_up_pending() override { return pending; }
  void deselect_if_shrouded(std::uint64_t) override { log.push_back("deselect"); }
  void retire_damage_smoke(std::uint64_t) override { log.push_back("smoke"); }
};

// Holds one Tunnel unit at the centre of cell (10, 10) unless told otherwise. The members' order
// matters: world is initialised from store and host, so both must be declared before it.
struct Fixture {
  sim::entity_store::EntityStore store;
  FakeTunnelHost host;
  // The frame starts at 100, which the timer checks count from. A tunnel speed of 65536 leaves dig
  // times and vertical steps unscaled.
  TunnelWorld world{store, host, 100, 65536, 0x3FE0000000000000ull, false, {}, {}};

  explicit Fixture(DriveCoord at = {10 * 256 + 128, 10 * 256 + 128, 0}) {
    host.store = &store;
    GameEntity e;
    e.stable_id = kId;
    e.category = map::entities::EntityCategory::Unit;
    // Exactly half of the host's strength of 100, which is not enough to retire the damage smoke.
    // That is why most logs of a full turn at the surface end with "deselect".
    e.health.current = 50;
    e.position.put_location({at.x, at.y, at.z});
    sim::movement::locomotor::LocomotorState locomotor;
    locomotor.kind = LocomotorKind::Tunnel;
    locomotor.runtime_payload =
        sim::locomotion::runtime_payload::LocomotorRuntimePayload::for_kind(LocomotorKind::Tunnel, 0);
    e.locomotor = std::move(locomotor);
    e.lifecycle.in_limbo = false;
    store.insert_with_hot(std::move(e), sim::entity_store::HotRow{});
  }
  TunnelRuntime& tunnel() { return *tunnel_runtime_mut(store, kId); }
  GameEntity& entity() { return *store.get_mut(kId); }
  std::int32_t z() { return *entity().position.exact_z_leptons; }
};

TEST(TunnelProcess, DigDurationsFollowRotAndTunnelSpeed) {
  struct Case {
    std::int32_t rot;
    std::int32_t speed;
    std::int32_t in;
    std::int32_t out;
  };
  constexpr std::int32_t kAtOnce = INT32_MIN;
  // The time is 64 / rot with the fraction dropped: 64 / 5 = 12.8 gives 12. Digging in is also
  // divided by the tunnel speed, so 131072 halves it to 6 and 32768 turns 21 into 42; digging out
  // ignores that speed. A rot of 0 gives INT32_MIN, and so does 65536, while a negative rot gives
  // a negative time.
  for (const Case c : {Case{5, 65536, 12, 12}, Case{5, 131072, 6, 12}, Case{1, 65536, 64, 64}, Case{64, 65536, 1, 1},
                       Case{3, 32768, 42, 21}, Case{0, 65536, kAtOnce, kAtOnce}, Case{5, 0, kAtOnce, 12},
                       Case{65536, 65536, kAtOnce, kAtOnce}, Case{-4, 65536, -16, -16}}) {
    EXPECT_EQ(dig_in_duration(c.rot, c.speed), c.in) << c.rot << " " << c.speed;
    EXPECT_EQ(dig_out_duration(c.rot), c.out) << c.rot;
  }
}

TEST(TunnelProcess, VerticalStepIsAtLeastFive) {
  struct Case {
    std::int32_t speed;
    std::int32_t tunnel_speed;
    std::int32_t step;
  };
  // The speed is scaled by the tunnel speed over 65536, so 12 becomes 24 at 131072 and 6 at 32768.
  // Zero, small and negative speeds are raised to 5, so a unit keeps moving vertically. At the
  // top, 40000 unscaled gives 32767, but doubled it falls to the minimum of 5.
  for (const Case c : {Case{0, 65536, 5}, Case{4, 65536, 5}, Case{12, 65536, 12}, Case{12, 131072, 24},
                       Case{12, 32768, 6}, Case{-20, 65536, 5}, Case{40000, 65536, 32767}, Case{40000, 131072, 5}}) {
    EXPECT_EQ(vertical_step(c.speed, c.tunnel_speed), c.step) << c.speed << " " << c.tunnel_speed;
  }
}

TEST(TunnelProcess, TimerExpiresWithoutRateOrTimeLeft) {
  TunnelRuntime t;
  EXPECT_TRUE(dig_timer_expired(t, 0));
  // Twelve frames from frame 100: at 111 one is left, at 112 none.
  t.dig_timer = sim::timer::CdTimer::started(100, 12);
  t.dig_timer_rate = 12;
  EXPECT_FALSE(dig_timer_expired(t, 111));
  EXPECT_TRUE(dig_timer_expired(t, 112));
  // This is the duration worked out for a rot or tunnel speed of 0. It has to count as run out on
  // the very frame it starts, or the dig would hang.
  t.dig_timer = sim::timer::CdTimer::started(100, INT32_MIN);
  t.dig_timer_rate = INT32_MIN;
  EXPECT_TRUE(dig_timer_expired(t, 100));
}

TEST(TunnelProcess, MoveToStartsDigInOrDigsOnFromBelow) {
  Fixture f({2000, 2000, 40});
  f.host.ground = 40;
  // The z of 10 passed in is not kept. The destination gets 40, which is both the ground height
  // and the unit's own height here.
  tunnel_move_to(f.world, kId, {5000, 6000, 10});
  EXPECT_EQ(f.tunnel().state, TunnelState::PreDigIn);
  EXPECT_EQ(f.tunnel().destination, (DriveCoord{5000, 6000, 40}));
  EXPECT_TRUE(f.host.log.empty());

  // Below the surface, from Idle, Digging or DugOut: straight to Digging.
  for (const TunnelState from : {TunnelState::Idle, TunnelState::Digging, TunnelState::DugOut}) {
    // -256 is the full digging depth, so there is nothing left to sink through. The unit goes
    // straight on underground, and its occupation marks are removed.
    Fixture below({2000, 2000, -256});
    below.tunnel().state = from;
    tunnel_move_to(below.world, kId, {5000, 6000, 0});
    EXPECT_EQ(below.tunnel().state, TunnelState::Digging);
    EXPECT_EQ(below.host.log, std::vector<std::string>{"unmark"});
  }
  // A zero destination below the surface only starts the dig-in.
  Fixture zero({2000, 2000, -256});
  tunnel_move_to(zero.world, kId, {0, 0, 0});
  EXPECT_EQ(zero.tunnel().state, TunnelState::PreDigIn);
  // Other states keep theirs; a refused move writes nothing.
  Fixture busy;
  busy.tunnel().state = TunnelState::DugIn;
  tunnel_move_to(busy.world, kId, {5000, 6000, 0});
  EXPECT_EQ(busy.tunnel().state, TunnelState::DugIn);
  Fixture refused;
  refused.host.refused = true;
  // Comparing the whole runtime catches a change to the state, the destination or the timer alike.
  const TunnelRuntime before = refused.tunnel();
  tunnel_move_to(refused.world, kId, {5000, 6000, 0});
  EXPECT_EQ(refused.tunnel(), before);
}

TEST(TunnelProcess, ShouldDigByHeightZonesDistanceAndCost) {
  struct Case {
    const char* name;
    Cell target;
    std::int32_t z;
    bool zones;
    bool reachable;
    bool playfield;
    std::optional<std::int32_t> cost;
    bool dig;
  };
  const Cell source{10, 10};
  // The first three rows dig whatever the distance or cost. The same or an adjacent cell never
  // digs here, even at a cost of 99. Beyond that, twelve cells (22 - 10) is enough even at cost 0,
  // while at eleven the cost decides: 15 drives and 16 digs. A failed estimate or a target off the
  // playfield also means digging.
  for (const Case c : {
           Case{"below ground", {11, 10}, -1, true, true, true, 10, true},
           Case{"no zone context", {11, 10}, 0, false, true, true, 10, true},
           Case{"unreachable", {11, 10}, 0, true, false, true, 10, true},
           Case{"same cell", {10, 10}, 0, true, true, true, 99, false},
           Case{"adjacent", {11, 11}, 0, true, true, true, 99, false},
           Case{"twelve away", {22, 10}, 0, true, true, true, 0, true},
           Case{"eleven away, cheap", {21, 10}, 0, true, true, true, 15, false},
           Case{"cost above 15", {13, 10}, 0, true, true, true, 16, true},
           Case{"estimate fails", {13, 10}, 0, true, true, true, std::nullopt, true},
           Case{"off the playfield", {13, 10}, 0, true, true, false, 1, true},
       }) {
    Fixture f({source.x * 256 + 128, source.y * 256 + 128, c.z});
    f.host.zones = c.zones;
    f.host.reachable = c.reachable;
    f.host.playfield = c.playfield;
    f.host.cost = c.cost;
    EXPECT_EQ(tunnel_should_dig(f.world, 1, source, c.target, kId), c.dig) << c.name;
  }
}

TEST(TunnelProcess, ArmDigsOrPiggybacksTheGroundLocomotor) {
  struct Case {
    const char* name;
    std::uint16_t tx;
    bool bridge;
    bool on_bridge;
    bool no_burrow_target;
    bool driven;
  };
  // From cell 10, a target at 30 is 20 cells away and would dig, so the last three rows show that
  // a bridge or a cell without burrowing overrules the distance. When driving wins, Drive becomes
  // the active locomotor and the piggyback slot is filled.
  for (const Case c : {Case{"long move digs", 30, false, false, false, false},
                       Case{"adjacent move drives", 11, false, false, false, true},
                       Case{"bridge target drives", 30, true, false, false, true},
                       Case{"unit on a bridge drives", 30, false, true, false, true},
                       Case{"no burrowing at the target drives", 30, false, false, true, true}}) {
    Fixture f;
    if (c.bridge) f.host.bridges.insert({c.tx, 10});
    if (c.no_burrow_target) f.host.no_burrow.insert({c.tx, 10});
    f.host.on_bridge = c.on_bridge;
    unit_tunnel_arm(f.world, kId, NavTargetRef::cell(c.tx, 10));
    const auto& loco = *f.entity().locomotor;
    EXPECT_EQ(loco.kind, c.driven ? LocomotorKind::Drive : LocomotorKind::Tunnel) << c.name;
    EXPECT_EQ(loco.piggyback.has_value(), c.driven) << c.name;
  }
  // Not at ground height, not idle, or not a Unit: nothing happens.
  Fixture raised({10 * 256 + 128, 10 * 256 + 128, 3});
  Fixture busy;
  busy.tunnel().state = TunnelState::DugOut;
  Fixture infantry;
  infantry.entity().category = map::entities::EntityCategory::Infantry;
  // The target is the adjacent cell that made the unit drive above. Keeping the Tunnel locomotor
  // therefore shows that arming stopped early, not that it chose to dig.
  for (Fixture* f : {&raised, &busy, &infantry}) {
    unit_tunnel_arm(f->world, kId, NavTargetRef::cell(11, 10));
    EXPECT_EQ(f->entity().locomotor->kind, LocomotorKind::Tunnel);
  }
}

TEST(TunnelProcess, PreDigInTurnsThenDigsIn) {
  Fixture f;
  f.world.dig_sound = "DigSnd";
  f.world.dig_anim = "dirt";
  // A limited turn rate spreads the turn over several frames, so the test can look one frame
  // before its end.
  f.entity().body_facing.rot_per_frame = 0x400;
  f.tunnel().state = TunnelState::PreDigIn;
  f.tunnel().destination = {10 * 256 + 128 + 2560, 10 * 256 + 128, 0};  // due east
  tunnel_process(f.world, kId);
  const std::uint16_t east = f.entity().body_facing.current;
  EXPECT_NE(east, 0);
  EXPECT_EQ(f.tunnel().state, TunnelState::PreDigIn);
  // The first turn has only started the rotation. The end is taken from the facing itself, so the
  // test holds whatever number of frames the turn needs.
  const std::int32_t turn_end = f.world.frame + f.entity().body_facing.duration_frames;
  f.world.frame = turn_end - 1;
  tunnel_process(f.world, kId);
  EXPECT_EQ(f.tunnel().state, TunnelState::PreDigIn);
  // Drops the lines of the two turns spent waiting, so that the log holds the dig-in turn alone.
  f.host.log.clear();
  f.world.frame = turn_end;
  tunnel_process(f.world, kId);
  EXPECT_EQ(f.tunnel().state, TunnelState::DiggingIn);
  EXPECT_EQ(f.tunnel().dig_timer, sim::timer::CdTimer::started(turn_end, 12));
  EXPECT_EQ(f.tunnel().dig_timer_rate, 12);
  // The animation name is put into capitals before it is spawned. No smoke line follows the
  // deselection, as the unit is at half strength and still at the surface.
  EXPECT_EQ(f.host.log, (std::vector<std::string>{"sound DigSnd", "anim DIRT 10 10 8388608 8388608 0", "deselect"}));

  // The timer runs out: full speed, dug in, effects again and detached.
  f.host.log.clear();
  // The dig-in timer was started with 12 frames, so this is the first frame on which it has run
  // out.
  f.world.frame = turn_end + 12;
  tunnel_process(f.world, kId);
  EXPECT_EQ(f.tunnel().state, TunnelState::DugIn);
  EXPECT_EQ(f.entity().foot_speed.applied_fraction(), 65536u);
  EXPECT_EQ(f.host.log,
            (std::vector<std::string>{"sound DigSnd", "anim DIRT 10 10 8388608 8388608 0", "detach", "deselect"}));
}

TEST(TunnelProcess, OnyxPreDigInWithoutDestinationDigsOut) {
  Fixture f;
  f.world.onyx_form = true;
  // The destination is left at zero. In this form the unit then skips the dig-in and goes to
  // DugOut.
  f.tunnel().state = TunnelState::PreDigIn;
  tunnel_pre_dig_in(f.world, kId);
  EXPECT_EQ(f.tunnel().state, TunnelState::DugOut);
}

TEST(TunnelProcess, SinksToExactlyTheDepthThenDigs) {
  Fixture f({2000, 2000, 0});
  f.tunnel().state = TunnelState::DugIn;
  // Two steps of 100 reach -200. A third would reach -300 and is cut to -256, and the fourth call
  // leaves the height alone. Stopping at the exact depth matters because the switch to Digging
  // follows from it.
  f.host.speed = 100;
  std::vector<std::int32_t> heights;
  for (int i = 0; i < 4; ++i) {
    tunnel_dug_in(f.world, kId);
    heights.push_back(f.z());
  }
  EXPECT_EQ(heights, (std::vector<std::int32_t>{-100, -200, -256, -256}));
  EXPECT_EQ(f.tunnel().state, TunnelState::Digging);
  EXPECT_EQ(f.host.log.back(), "unmark");
}

TEST(TunnelProcess, RiseAtFivePlaysDigOutOnceOnCrossingMinus49) {
  Fixture f({2000, 2000, -60});
  f.world.dig_sound = "DigSnd";
  f.tunnel().state = TunnelState::PreDigOut;
  // With a speed of 0 the smallest step of 5 applies. The third step goes from -50 to -45 and so
  // passes -49, which is when the sound plays, after the move itself.
  for (int i = 0; i < 3; ++i) tunnel_pre_dig_out(f.world, kId);
  EXPECT_EQ(f.host.log, (std::vector<std::string>{"move -55", "move -50", "move -45", "sound DigSnd"}));
  // Starting at -49 or above plays nothing on the way up.
  Fixture high({2000, 2000, -49});
  high.world.dig_sound = "DigSnd";
  high.tunnel().state = TunnelState::PreDigOut;
  // A step of 1000 from -49 would end at 951; the rise stops at the ground, 0.
  high.host.speed = 1000;
  tunnel_pre_dig_out(high.world, kId);
  EXPECT_EQ(high.host.log, std::vector<std::string>{"move 0"});
  // At the surface: sight, dig-out timer, stopped and digging out.
  high.host.log.clear();
  high.entity().foot_speed.set_speed_fraction(65536);
  tunnel_pre_dig_out(high.world, kId);
  EXPECT_EQ(high.host.log, std::vector<std::string>{"reveal"});
  EXPECT_EQ(high.tunnel().state, TunnelState::DiggingOut);
  EXPECT_EQ(high.tunnel().dig_timer, sim::timer::CdTimer::started(100, 12));
  EXPECT_EQ(high.entity().foot_speed.applied_fraction(), 0u);
}

TEST(TunnelProcess, DiggingOutEndsWithCellEntryAndStop) {
  for (const bool pending : {false, true}) {
    Fixture f;
    f.entity().navigation.nav_com = NavTargetRef::cell(3, 4);
    f.tunnel().state = TunnelState::DiggingOut;
    f.tunnel().destination = {1, 2, 3};
    // Started at 95 for 5 frames, so it runs out on the fixture's frame 100 and this turn finishes
    // the dig-out.
    f.tunnel().dig_timer = sim::timer::CdTimer::started(95, 5);
    f.tunnel().dig_timer_rate = 5;
    // A pending follow-up keeps both the state and the navigation target, so a later turn can
    // finish the stop. The cell entry is run and the destination cleared in either case.
    f.host.pending = pending;
    tunnel_process(f.world, kId);
    EXPECT_EQ(f.host.log, (std::vector<std::string>{"cell entry", "deselect"}));
    EXPECT_EQ(f.tunnel().destination, DriveCoord{});
    EXPECT_EQ(f.tunnel().state, pending ? TunnelState::DiggingOut : TunnelState::Idle);
    EXPECT_EQ(f.entity().navigation.nav_com.has_value(), pending);
  }
}

TEST(TunnelProcess, StopByState) {
  struct Case {
    TunnelState from;
    TunnelState to;
  };
  // A stop turns the way down into a way up: DiggingIn goes to DugOut and DugIn to PreDigOut. The
  // other states listed stay as they are. Digging is left to the next test, as its result depends
  // on the distance and on the host's search.
  for (const Case c :
       {Case{TunnelState::Idle, TunnelState::Idle}, Case{TunnelState::PreDigIn, TunnelState::PreDigIn},
        Case{TunnelState::DiggingIn, TunnelState::DugOut}, Case{TunnelState::DugIn, TunnelState::PreDigOut},
        Case{TunnelState::PreDigOut, TunnelState::PreDigOut}, Case{TunnelState::DiggingOut, TunnelState::DiggingOut},
        Case{TunnelState::DugOut, TunnelState::DugOut}}) {
    Fixture f;
    f.tunnel().state = c.from;
    f.tunnel().destination = {1, 2, 3};
    tunnel_stop_moving(f.world, kId);
    EXPECT_EQ(f.tunnel().state, c.to);
    // An idle unit's destination is left alone; every other state in the table has it reset to
    // zero.
    const DriveCoord kept = c.from == TunnelState::Idle ? DriveCoord{1, 2, 3} : DriveCoord{};
    EXPECT_EQ(f.tunnel().destination, kept);
  }
}

TEST(TunnelProcess, StopWhileDiggingSurfacesNearbyOrDestroys) {
  const DriveCoord far{20 * 256 + 128, 10 * 256 + 128, 0};
  // Within the cell diagonal nothing changes.
  Fixture near({10 * 256 + 128 + 300, 10 * 256 + 128, -256});
  near.tunnel().state = TunnelState::Digging;
  near.tunnel().destination = {10 * 256 + 128, 10 * 256 + 128, 0};
  tunnel_stop_moving(near.world, kId);
  EXPECT_TRUE(near.host.log.empty());
  EXPECT_EQ(near.tunnel().destination, (DriveCoord{10 * 256 + 128, 10 * 256 + 128, 0}));

  struct Case {
    std::optional<Cell> zoned;
    std::optional<Cell> any;
    std::vector<std::string> log;
    DriveCoord destination;
  };
  // The first search stays in the zone and its result wins, so the other cell (1, 1) is not even
  // looked for. The second search runs only when the first finds nothing. If both fail, the unit
  // is queued for destruction and keeps its old destination.
  for (const Case& c :
       {Case{Cell{11, 9}, Cell{1, 1}, {"search 10 10 true"}, {11 * 256 + 128, 9 * 256 + 128, 0}},
        Case{std::nullopt,
             Cell{12, 12},
             {"search 10 10 true", "search 10 10 false"},
             {12 * 256 + 128, 12 * 256 + 128, 0}},
        Case{std::nullopt, std::nullopt, {"search 10 10 true", "search 10 10 false", "destroy 7"}, far}}) {
    // The destination is 5248 - 2760 = 2488 away, far beyond the diagonal. The unit stands
    // off-centre in cell (10, 10), and the search is made around that cell, not around the
    // destination.
    Fixture f({10 * 256 + 200, 10 * 256 + 100, -256});
    f.tunnel().state = TunnelState::Digging;
    f.tunnel().destination = far;
    f.host.zoned_cell = c.zoned;
    f.host.any_cell = c.any;
    tunnel_stop_moving(f.world, kId);
    EXPECT_EQ(f.host.log, c.log);
    EXPECT_EQ(f.tunnel().destination, c.destination);
    EXPECT_EQ(f.tunnel().state, TunnelState::Digging);
  }
}

TEST(TunnelProcess, DigEffectNamesFromOnyxKeys) {
  struct Case {
    bool onyx_form;
    std::optional<std::pair<GivenName, GivenName>> keys;
    std::vector<std::string> log;
  };
  const GivenName given = std::optional<std::string>("ownanim");
  // Given but holding no text, which differs from GivenName{}, a name that is not given at all.
  const GivenName empty = std::optional<std::string>();
  // The host is asked for names only in the onyx form. In the third row just the animation is
  // given, so the sound still comes from the world. In the last row both are given as empty, and
  // nothing plays.
  for (const Case& c : {
           Case{false, std::nullopt, {"sound DigSnd", "anim GENERAL 2 3 0 0 1"}},
           Case{true, std::nullopt, {"onyx true", "sound DigSnd", "anim GENERAL 2 3 0 0 1"}},
           Case{true, std::pair{GivenName{}, given}, {"onyx true", "sound DigSnd", "anim OWNANIM 2 3 0 0 1"}},
           Case{true, std::pair{empty, empty}, {"onyx true"}},
       }) {
    // The unit sits on its cell's corner, so both remainders are 0, and a z of 150 gives the
    // animation level 1.
    Fixture f({2 * 256, 3 * 256, 150});
    f.world.onyx_form = c.onyx_form;
    f.world.dig_sound = "DigSnd";
    f.world.dig_anim = "general";
    f.host.onyx = c.keys;
    tunnel_dig_effects(f.world, kId, true, true);
    EXPECT_EQ(f.host.log, c.log);
  }
  // Without the animation flag only the sound plays; a failed spawn goes on.
  Fixture f({2 * 256, 3 * 256, -300});
  f.world.dig_sound = "DigSnd";
  f.world.dig_anim = "general";
  tunnel_dig_effects(f.world, kId, false, false);
  EXPECT_EQ(f.host.log, std::vector<std::string>{"sound DigSnd"});
  // The fake logs the call before it fails, so the line checked below shows the attempt. The
  // failure is not passed on to the caller.
  f.host.anim_fails = true;
  tunnel_dig_effects(f.world, kId, false, true);
  // The depth of -300 gives level 0 and not a negative level.
  EXPECT_EQ(f.host.log.back(), "anim GENERAL 2 3 0 0 0");
}

TEST(TunnelProcess, DamageSmokeRetiredAboveYellowOrDeep) {
  struct Case {
    std::int32_t health;
    std::optional<std::int32_t> strength;
    std::int32_t z;
    bool retired;
  };
  // Smoke goes when health is above half the strength, so 51 of 100 retires it and 50 does not, or
  // when the unit is deeper than 10, so -11 does and -10 does not. With a strength of 0, a health
  // of 1 counts as above half. With no strength known, nothing happens at the surface.
  for (const Case c : {Case{51, 100, 0, true}, Case{50, 100, 0, false}, Case{10, 100, -11, true},
                       Case{10, 100, -10, false}, Case{1, 0, 0, true}, Case{0, std::nullopt, 0, false}}) {
    Fixture f({2000, 2000, c.z});
    f.entity().health.current = c.health;
    f.host.strength = c.strength;
    tunnel_damage_smoke(f.world, kId);
    EXPECT_EQ(!f.host.log.empty(), c.retired) << c.health << " " << c.z;
  }
}

TEST(TunnelProcess, NoRuntimeIsANoOp) {
  Fixture f;
  // The Tunnel payload is still in place. Changing the kind alone must be enough to make these
  // calls leave the unit and the host untouched.
  f.entity().locomotor->kind = LocomotorKind::Drive;
  tunnel_move_to(f.world, kId, {5000, 5000, 0});
  tunnel_stop_moving(f.world, kId);
  tunnel_process(f.world, kId);
  tunnel_dig_effects(f.world, kId, true, true);
  // Id 99 is not in the store, which has to be harmless as well.
  tunnel_end_move(f.store, 99);
  EXPECT_EQ(tunnel_runtime(f.store, kId), nullptr);
  EXPECT_TRUE(f.host.log.empty());
}

TEST(TunnelProcess, DiggingRunsTheUndergroundStepAndPassesItsErrorOn) {
  for (const bool fails : {false, true}) {
    // At -256 the unit is well below the smoke limit of -10, so a successful turn ends with
    // "smoke" even though its health is only half.
    Fixture f({10 * 256 + 128, 10 * 256 + 128, -256});
    f.tunnel().state = TunnelState::Digging;
    f.host.digging_fails = fails;
    const auto turned = tunnel_process(f.world, kId);
    ASSERT_EQ(turned.has_value(), !fails);
    if (fails) {
      EXPECT_EQ(turned.error().message(), "lost underground");
    }
    // A failed step ends the turn before the deselection and the smoke rule.
    const std::vector<std::string> expected =
        fails ? std::vector<std::string>{"digging"} : std::vector<std::string>{"digging", "deselect", "smoke"};
    EXPECT_EQ(f.host.log, expected);
  }
}

}  // namespace

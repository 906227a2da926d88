/*
 * Checks a single step of a unit that travels underground: it moves toward its destination, asks
 * whether it may enter once it is within reach, and then surfaces, heads for another cell or is
 * destroyed. World bundles the simulation, rules and inputs with a fake service object that
 * returns preset answers and logs the calls made to it. A test adds the digger, sets the answers,
 * calls step and compares the log, so the order of the calls is checked along with the calls
 * themselves. The last test builds the tunnel view from the inputs instead of stepping.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/game_entity/motion/locomotor.h"
#include "sim/locomotion/runtime_payload.h"
#include "sim/movement/tunnel_process.h"
#include "sim/world/substrate.h"
#include "sim/world_movers/underground_travel.h"
#include "track_marks_support.h"

namespace {

using namespace track_marks_support;
using rules::locomotor_type::LocomotorKind;
using sim::components::DriveCoord;
using sim::locomotion::runtime_payload::LocomotorRuntimePayload;
using sim::locomotion::tunnel_movement::TunnelState;
using sim::movement::locomotor::LocomotorState;
using sim::world::frame_effects::FrameEffects;
using sim::world::frame_error::FrameAdvanceError;
using sim::world::frame_hosts::StepResult;
using sim::world::frame_inputs::FrameInputs;
namespace ut = sim::world::underground_travel;
namespace tp = sim::movement::tunnel_process;

// The expected log line "destroy 3" contains this id.
constexpr std::uint64_t kDigger = 3;

// Records the calls in order; answers come from its fields.
class FakeUndergroundServices final : public ut::UndergroundTravelServices {
 public:
  std::vector<std::string> log;
  // With 0 the unit may enter; the tests use 2 for a blocked destination, and an error ends the
  // step.
  util::Result<std::int32_t> verdict = 0;
  bool in_playfield = true;
  // Answer of the first search, which stays within the zone; any_zone is asked for when this one
  // is empty.
  std::optional<ut::Cell> in_zone;
  std::optional<ut::Cell> any_zone;
  // Deep enough that no dig effects are played unless a test raises it.
  std::int32_t height = -256;

  util::Result<std::int32_t> mover_can_enter(Simulation&, std::uint64_t, const DriveCoord& at) override {
    log.push_back(fmt::format("enter {},{},{}", at.x, at.y, at.z));
    return verdict;
  }
  // Const, as tunnel_height is, so neither question can appear in the log.
  bool cell_in_playfield(const Simulation&, ut::Cell) const override { return in_playfield; }
  std::optional<ut::Cell> nearby_passable_cell(const Simulation&, std::uint64_t, const DriveCoord& around,
                                               bool zone) override {
    log.push_back(fmt::format("search {},{} {}", around.x, around.y, zone ? "zone" : "any"));
    return zone ? in_zone : any_zone;
  }
  StepResult<> receive_own_health_c4(Simulation&, FrameInputs&, std::uint64_t id) override {
    // Just logged: the unit stays in the store, so a test can still read it afterwards.
    log.push_back(fmt::format("destroy {}", id));
    return {};
  }
  void tunnel_move_to(Simulation&, FrameInputs&, std::uint64_t, const DriveCoord& to) override {
    // The new leg is logged but not stored, so the unit's destination stays what it was.
    log.push_back(fmt::format("leg to {},{}", to.x, to.y));
  }
  std::int32_t tunnel_height(const Simulation&, std::uint64_t) const override { return height; }
  void tunnel_dig_effects(Simulation&, FrameInputs&, std::uint64_t) override { log.push_back("dig effects"); }
  void foot_set_location_marked(Simulation& world, std::uint64_t id, const DriveCoord& at) override {
    log.push_back(fmt::format("at {},{},{}", at.x, at.y, at.z));
    // Really moves the unit, unlike the other services: a second step must start from where the
    // first one ended. The id has to be in the store, since the pointer is used unchecked.
    world.substrate.store.get_mut(id)->position.put_location({at.x, at.y, at.z});
  }
  void techno_mark_after_object(Simulation&, std::uint64_t) override { log.push_back("after mark"); }
  void foot_place_down(Simulation&, std::uint64_t) override { log.push_back("place down"); }
};

// A tunnel host that is only held, never asked.
class UnaskedTunnelHost final : public tp::TunnelHost {
 public:
  std::optional<DriveCoord> location(std::uint64_t) override { return std::nullopt; }
  std::int32_t height(std::uint64_t) override { return 0; }
  std::optional<std::int32_t> type_rot(std::uint64_t) override { return std::nullopt; }
  std::optional<std::int32_t> type_strength(std::uint64_t) override { return std::nullopt; }
  std::int32_t current_speed(std::uint64_t) override { return 0; }
  bool move_refused(std::uint64_t) override { return false; }
  std::int32_t ground_surface_z_at(std::int32_t, std::int32_t) override { return 0; }
  std::int32_t supported_ground_z_at(std::int32_t, std::int32_t) override { return 0; }
  void set_location_marked(std::uint64_t, const DriveCoord&) override {}
  void remove_occupation_marks(std::uint64_t) override {}
  std::optional<DriveCoord> target_coords(const sim::components::NavTargetRef&) override { return std::nullopt; }
  bool cell_has_bridge(tp::Cell) override { return false; }
  bool cell_allows_burrowing(tp::Cell) override { return true; }
  bool foot_should_be_on_bridge(std::uint64_t) override { return false; }
  bool zone_context_covers(std::uint32_t) override { return false; }
  bool normal_reachable(tp::Cell, tp::Cell) override { return false; }
  bool cell_in_playfield(tp::Cell) override { return true; }
  std::optional<std::int32_t> estimate_zone_cost(tp::Cell, tp::Cell) override { return std::nullopt; }
  std::optional<tp::Cell> nearby_surfacing_cell(tp::Cell, bool) override { return std::nullopt; }
  void queue_destroy(std::uint64_t) override {}
  std::optional<std::pair<tp::GivenName, tp::GivenName>> onyx_dig_names(std::uint64_t, bool) override {
    return std::nullopt;
  }
  void play_sound(std::uint64_t, std::string_view) override {}
  util::Result<void> spawn_anim(std::string_view, std::int16_t, std::int16_t, std::int32_t, std::int32_t,
                                std::uint8_t) override {
    return {};
  }
  void detach_all(std::uint64_t) override {}
  void reveal_sight(std::uint64_t) override {}
  util::Result<void> tunnel_digging(std::uint64_t) override { return {}; }
  util::Result<void> per_cell_process(std::uint64_t) override { return {}; }
  bool frame_follow_up_pending() override { return false; }
  void deselect_if_shrouded(std::uint64_t) override {}
  void retire_damage_smoke(std::uint64_t) override {}
};

struct World {
  Simulation world = Simulation::construct({.seed = 7});
  RuleSet rules;
  FakeUndergroundServices services;
  // Declared after rules, which it refers to, because members are built in order. Edits made to
  // rules later are seen through it, as the last test needs.
  FrameInputs inputs{.rules = rules, .effects = FrameEffects{}, .tick_ms = 0, .frame_entities = {}};

  // A digging unit underground at the point, heading for the destination.
  GameEntity& add(DriveCoord at, std::optional<DriveCoord> destination, LocomotorKind kind = LocomotorKind::Tunnel) {
    GameEntity e = object_at(kDigger, EntityCategory::Unit, at.x, at.y, at.z);
    e.locomotor = LocomotorState{.kind = kind, .runtime_payload = LocomotorRuntimePayload::for_kind(kind, 0)};
    world.substrate.store.insert_with_hot(std::move(e), sim::entity_store::HotRow{});
    // Null for a kind without a tunnel payload such as Drive; the unit is then added without state
    // or destination.
    if (auto* t = tp::tunnel_runtime_mut(world.substrate.store, kDigger)) {
      t->state = TunnelState::Digging;
      if (destination) t->destination = *destination;
    }
    return entity();
  }
  // Needs add to have been called first, since a missing unit would be a null dereference.
  GameEntity& entity() { return *world.substrate.store.get_mut(kDigger); }
  StepResult<> step() { return ut::tunnel_digging(world, inputs, kDigger, services); }
};

TEST(UndergroundTravel, StepsNineteenLeptonsThenArrives) {
  World w;
  // The way is 25 long. The first step covers 19 and stops at 1019; the 6 left are less than a
  // full step, so the second lands exactly on 1025 instead of passing it. The depth stays at -256
  // although the destination has z 0.
  w.add({1000, 1000, -256}, DriveCoord{1025, 1000, 0});
  ASSERT_TRUE(w.step());
  EXPECT_EQ(w.services.log, (std::vector<std::string>{"at 1019,1000,-256"}));

  w.services.log.clear();
  ASSERT_TRUE(w.step());
  // The entry question comes on the arriving step alone, and the unit is marked and placed before
  // its location is set.
  EXPECT_EQ(w.services.log,
            (std::vector<std::string>{"enter 1025,1000,-256", "after mark", "place down", "at 1025,1000,-256"}));
  EXPECT_EQ(tp::tunnel_runtime(w.world.substrate.store, kDigger)->state, TunnelState::PreDigOut);
  EXPECT_TRUE(w.entity().lifecycle.cell_marked);
}

TEST(UndergroundTravel, SurfacingPlaysDigEffectsNearTheSurfaceAndMarksOutOfLimbo) {
  struct Case {
    std::int32_t height;
    bool limbo;
    bool effects;
  };
  // The first two heights sit on either side of the limit: -49 plays the effects and -50 does not.
  // The third case shows that limbo prevents the marking but not the effects.
  for (const Case c : {Case{-49, false, true}, Case{-50, false, false}, Case{0, true, true}}) {
    World w;
    // The destination is 10 away, less than one step, so a single call reaches the arrival in each
    // case.
    w.add({500, 500, -256}, DriveCoord{510, 500, 0});
    w.entity().lifecycle.in_limbo = c.limbo;
    w.services.height = c.height;
    ASSERT_TRUE(w.step());
    std::vector<std::string> expected{"enter 510,500,-256"};
    if (c.effects) expected.push_back("dig effects");
    if (!c.limbo) expected.insert(expected.end(), {"after mark", "place down"});
    expected.push_back("at 510,500,-256");
    EXPECT_EQ(w.services.log, expected) << c.height;
    EXPECT_EQ(w.entity().lifecycle.cell_marked, !c.limbo) << c.height;
  }
}

TEST(UndergroundTravel, BlockedDestinationLooksForACellOrDestroysTheUnit) {
  struct Case {
    std::optional<ut::Cell> in_zone;
    std::optional<ut::Cell> any_zone;
    std::vector<std::string> tail;
  };
  // The search starts from where the unit is, 700,700, not from the blocked 705,700. A found cell
  // becomes its centre at 256 per cell plus 128: cell 4,5 gives 1152,1408 and cell 1,2 gives
  // 384,640. The unit still moves to the blocked point in that step, while a destroyed one is not
  // moved.
  const std::vector<Case> cases{
      {ut::Cell{4, 5}, std::nullopt, {"search 700,700 zone", "leg to 1152,1408", "at 705,700,-256"}},
      {std::nullopt,
       ut::Cell{1, 2},
       {"search 700,700 zone", "search 700,700 any", "leg to 384,640", "at 705,700,-256"}},
      {std::nullopt, std::nullopt, {"search 700,700 zone", "search 700,700 any", "destroy 3"}},
  };
  for (const Case& c : cases) {
    World w;
    w.add({700, 700, -256}, DriveCoord{705, 700, 0});
    w.services.verdict = 2;
    w.services.in_zone = c.in_zone;
    w.services.any_zone = c.any_zone;
    ASSERT_TRUE(w.step());
    std::vector<std::string> expected{"enter 705,700,-256"};
    expected.insert(expected.end(), c.tail.begin(), c.tail.end());
    EXPECT_EQ(w.services.log, expected);
    // Holds in all three cases: a blocked unit is not marked on the map, even when it has been
    // moved to the point.
    EXPECT_FALSE(w.entity().lifecycle.cell_marked);
  }
}

TEST(UndergroundTravel, BlockedOutsideThePlayfieldComesUpWithoutASearch) {
  World w;
  w.add({700, 700, -256}, DriveCoord{705, 700, 0});
  w.services.verdict = 2;
  // Outside the playfield the blocked verdict has no effect: the log is the same as for an allowed
  // entry, with no search and no destruction.
  w.services.in_playfield = false;
  ASSERT_TRUE(w.step());
  EXPECT_EQ(w.services.log,
            (std::vector<std::string>{"enter 705,700,-256", "after mark", "place down", "at 705,700,-256"}));
}

TEST(UndergroundTravel, WithoutATunnelRuntimeHeadsForTheOrigin) {
  World w;
  // Drive has no tunnel runtime to hold a destination, so the origin is used. Starting at x 10
  // puts it within one step, and the depth is kept.
  w.add({10, 0, -256}, std::nullopt, LocomotorKind::Drive);
  ASSERT_TRUE(w.step());
  EXPECT_EQ(w.services.log, (std::vector<std::string>{"enter 0,0,-256", "after mark", "place down", "at 0,0,-256"}));

  // No unit is added here. A step for a missing id succeeds and calls no service.
  World absent;
  ASSERT_TRUE(absent.step());
  EXPECT_TRUE(absent.services.log.empty());
}

TEST(UndergroundTravel, FailedEntryTestIsAnErrorNotAnAllowance) {
  World w;
  w.add({700, 700, -256}, DriveCoord{705, 700, 0});
  w.services.verdict = std::unexpected(util::Error(std::string("entry classification failed")));
  const auto stepped = w.step();
  ASSERT_FALSE(stepped);
  // The cause passes through unchanged, and the step adds the id of the unit it was working on.
  EXPECT_EQ(stepped.error().cause, "entry classification failed");
  EXPECT_EQ(stepped.error().entity_id, kDigger);
  // Nothing follows the entry question, so a failure neither surfaces the unit nor starts a
  // search.
  EXPECT_EQ(w.services.log, (std::vector<std::string>{"enter 705,700,-256"}));
  EXPECT_FALSE(w.entity().lifecycle.cell_marked);
  // Cell 2 spans 512 to 767 and so contains both 700 and 705. That the unit did not move shows in
  // the log, which has no location entry.
  EXPECT_EQ(w.entity().position.rx, 2);
}

TEST(UndergroundTravel, TunnelWorldTakesTheRulesOfTheCall) {
  struct Case {
    std::optional<std::string> dig_sound;
    bool onyx;
  };
  for (const Case& c : {Case{std::nullopt, false}, Case{"DIGNOISE", true}}) {
    World w;
    w.rules.general.tunnel_speed = 3 << 16;
    // These are the bits of the double 0.75. The view carries them as an integer, so the
    // comparison below is exact.
    w.rules.general.condition_yellow = util::native_x87::NativeF64Bits::from_bits(0x3FE8000000000000ull);
    w.rules.general.dig_sound = c.dig_sound;
    w.rules.reads_onyx_way = c.onyx;
    w.world.session.binary_frame = 9;
    UnaskedTunnelHost host;
    const auto view = ut::tunnel_world(w.world, w.inputs, host);
    // Addresses are compared because the view must refer to the world's own store; changes made
    // through a copy would be lost.
    EXPECT_EQ(&view.store, &w.world.substrate.store);
    EXPECT_EQ(&view.host, &host);
    EXPECT_EQ(view.frame, 9);
    EXPECT_EQ(view.tunnel_speed, 3 << 16);
    EXPECT_EQ(view.condition_yellow, 0x3FE8000000000000ull);
    EXPECT_EQ(view.onyx_form, c.onyx);
    // A sound missing from the rules reaches the view as an empty name rather than as an absent
    // value.
    EXPECT_EQ(view.dig_sound, c.dig_sound.value_or(""));
    EXPECT_TRUE(view.dig_anim.empty());
  }
}

}  // namespace

/*
 * Drives a parachute or free fall through a fake host: starting the descent, choosing and
 * attaching the parachute animation, speeding up step by step, and landing. The entity lives in
 * the store, which the descent code and the host both work on, so the host's heights follow each
 * step. Host calls with side effects append a line to a log, and the tests compare that log to
 * check both the effects and their order. Rates are negative while falling, so a limit is the
 * lowest rate allowed.
 */
#include "sim/movement/parachute_descent.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "sim/entity_store/entity_store.h"
#include "sim/game_entity/game_entity.h"

namespace {

using namespace sim::movement::parachute_descent;
using map::entities::EntityCategory;
using sim::game_entity::GameEntity;

constexpr std::uint64_t kId = 3;

// The ground is at `ground`; effects are logged as lines.
struct FakeParachuteHost final : ParachuteHost {
  sim::entity_store::EntityStore* store = nullptr;
  std::optional<ParachuteType> type_facts = ParachuteType{};
  std::int32_t side = 0;
  // A missing key means the side has no override entry; a key with an empty optional means the
  // entry exists but names no animation. The animation choice treats the two differently.
  std::map<std::int32_t, std::optional<std::string>> overrides;
  bool spawn_fails = false;
  std::int32_t ground = 0;
  std::vector<std::string> log;

  std::optional<ParachuteType> type(std::uint64_t) override { return type_facts; }
  std::int32_t owner_side(std::uint64_t) override { return side; }
  std::optional<std::optional<std::string>> side_parachute_override(std::int32_t s) override {
    const auto it = overrides.find(s);
    if (it == overrides.end()) return std::nullopt;
    return it->second;
  }
  // Reads the store at call time, so a height set by a test or by a fall step shows up in the next
  // spawn.
  DriveCoord coordinate(std::uint64_t) override {
    const GameEntity& e = *store->get(kId);
    const auto xy = sim::movement::ground_pose::position_world_xy(e.position);
    return {xy.x, xy.y, e.position.exact_z_leptons.value_or(0)};
  }
  util::Result<std::uint64_t> spawn_anim(std::string_view name, const DriveCoord& at, std::uint8_t level) override {
    // Logged before the failure check, so a refused spawn leaves a line too.
    log.push_back(fmt::format("spawn {} {} {}", name, at.z, level));
    if (spawn_fails) return std::unexpected(util::Error(std::string("no such type")));
    return 77;
  }
  // Leaves the entity alone, so the animation id the tests later find in the fall state was put
  // there by attach_parachute_anim.
  void adopt_parachute(std::uint64_t, std::uint64_t anim) override { log.push_back(fmt::format("adopt {}", anim)); }
  void mark(std::uint64_t, bool on) override { log.push_back(fmt::format("mark {}", on)); }
  // The exact height must be set before this is called, since it is dereferenced without a check.
  std::int32_t fly_height(std::uint64_t) override { return *store->get(kId)->position.exact_z_leptons - ground; }
  void set_on_ground(std::uint64_t) override {
    store->get_mut(kId)->position.exact_z_leptons = ground;
    log.push_back("ground");
  }
};

// The world works on the store and host beside it, so both are declared first and outlive it. The
// host also points at this fixture's store, so a copied or moved fixture would still refer to the
// old one.
struct Fixture {
  sim::entity_store::EntityStore store;
  FakeParachuteHost host;
  // -100 is the free fall limit, low enough that tests which care about it set their own.
  ParachuteWorld world{store, host, "para", "vpara", false, -100, false, false};

  explicit Fixture(EntityCategory category = EntityCategory::Infantry) {
    host.store = &store;
    GameEntity e;
    e.stable_id = kId;
    e.category = category;
    e.position.put_location({1000, 1000, 0});
    e.lifecycle.in_limbo = false;
    store.insert_with_hot(std::move(e), sim::entity_store::HotRow{});
  }
  GameEntity& entity() { return *store.get_mut(kId); }
  // Runs that many fall steps and records the rate left after each one.
  std::vector<std::int32_t> rates(std::int32_t parachute_limit, int steps) {
    std::vector<std::int32_t> out;
    for (int i = 0; i < steps; ++i) {
      advance_fall(world, kId, parachute_limit);
      out.push_back(entity().fall->rate);
    }
    return out;
  }
};

TEST(ParachuteDescent, BeginSetsHeightAndFalling) {
  Fixture f;
  EXPECT_TRUE(begin_parachute_descent(f.store, kId, 900));
  EXPECT_EQ(f.entity().position.exact_z_leptons, 900);
  EXPECT_TRUE(f.entity().fall->falling);
  // No entity has id 99; all three entry points report that by their result instead of failing.
  EXPECT_FALSE(begin_parachute_descent(f.store, 99, 900));
  EXPECT_FALSE(advance_fall(f.world, 99, -3));
  EXPECT_EQ(attach_parachute_anim(f.world, 99), std::nullopt);
}

TEST(ParachuteDescent, AnimationChoice) {
  struct Case {
    const char* name;
    EntityCategory category;
    bool onyx_types;
    bool vehicle_switch;
    std::int32_t side;
    // The outer optional says whether the side has an entry, the inner one whether that entry
    // names an animation. Passing std::optional<std::string>() therefore gives an entry with no
    // name, unlike std::nullopt.
    std::optional<std::optional<std::string>> side_override;
    std::optional<std::string> type_anim;
    std::string general;
    std::optional<std::string> spawned;
  };
  // Without the onyx_types switch the type's own name is ignored, and an empty general name means
  // no animation. With it, the own name wins and a missing name falls back to PARACH. A side entry
  // counts even with the switch off, and one without a name gives PARACH, not the general name.
  // Names are spawned in upper case.
  for (const Case& c : {
           Case{"general", EntityCategory::Infantry, false, true, 0, std::nullopt, "own", "para", "PARA"},
           Case{"vehicle parachute", EntityCategory::Unit, false, true, 0, std::nullopt, std::nullopt, "para", "VPARA"},
           Case{"vehicle switch off", EntityCategory::Unit, false, false, 0, std::nullopt, std::nullopt, "para",
                "PARA"},
           Case{"type's own with the switch", EntityCategory::Unit, true, false, 0, std::nullopt, "own", "para", "OWN"},
           Case{"side override", EntityCategory::Infantry, false, false, 1, std::optional<std::string>("side"),
                std::nullopt, "para", "SIDE"},
           Case{"side override naming none", EntityCategory::Infantry, false, false, 1, std::optional<std::string>(),
                std::nullopt, "para", "PARACH"},
           Case{"no side with the switch", EntityCategory::Infantry, true, false, -1, std::nullopt, std::nullopt,
                "para", "PARACH"},
           Case{"no name with the switch", EntityCategory::Infantry, true, false, 0, std::nullopt, std::nullopt, "",
                "PARACH"},
           Case{"no name", EntityCategory::Infantry, false, false, 0, std::nullopt, std::nullopt, "", std::nullopt},
       }) {
    Fixture f(c.category);
    // An old animation id, there to show that attaching replaces it, or clears it when nothing is
    // spawned.
    f.entity().fall.write().parachute_animation = 5;
    f.world.onyx_types = c.onyx_types;
    f.world.vehicle_parachute_switch = c.vehicle_switch;
    f.world.parachute = c.general;
    f.host.side = c.side;
    if (c.side_override) f.host.overrides[c.side] = *c.side_override;
    f.host.type_facts->parachute_anim = c.type_anim;
    const auto attached = attach_parachute_anim(f.world, kId);
    if (!c.spawned) {
      EXPECT_EQ(attached, std::nullopt) << c.name;
      EXPECT_TRUE(f.host.log.empty()) << c.name;
      EXPECT_EQ(f.entity().fall->parachute_animation, std::nullopt) << c.name;
      continue;
    }
    EXPECT_EQ(attached, 77u) << c.name;
    // The entity stands at height 0 and the animation spawns 75 above it; adoption follows with
    // the id the spawn returned.
    EXPECT_EQ(f.host.log, (std::vector<std::string>{fmt::format("spawn {} 75 0", *c.spawned), "adopt 77"})) << c.name;
    EXPECT_EQ(f.entity().fall->parachute_animation, 77u) << c.name;
  }
}

TEST(ParachuteDescent, SpawnLevelBombAndFailure) {
  struct Case {
    std::int32_t z;
    std::string line;
  };
  // With 75 added, 29 becomes 104 and gives level 1, while 28 becomes 103 and gives 0. Below the
  // ground the level stays 0, and far up it stops at 255, the most a uint8_t holds.
  for (const Case& c : {Case{29, "spawn PARA 104 1"}, Case{28, "spawn PARA 103 0"}, Case{-200, "spawn PARA -125 0"},
                        Case{30000, "spawn PARA 30075 255"}}) {
    Fixture f;
    f.entity().position.exact_z_leptons = c.z;
    attach_parachute_anim(f.world, kId);
    EXPECT_EQ(f.host.log.front(), c.line);
  }
  // A bomb role counts with the extension rules switch only.
  for (const bool onyx_rules : {false, true}) {
    Fixture f;
    f.world.onyx_rules = onyx_rules;
    f.host.type_facts->bomb = true;
    // The bomb mark is set even though the spawn fails, and the old id 5 is still cleared.
    f.host.spawn_fails = true;
    f.entity().fall.write().parachute_animation = 5;
    EXPECT_EQ(attach_parachute_anim(f.world, kId), std::nullopt);
    EXPECT_EQ(f.entity().fall->dropped_as_bomb, onyx_rules);
    EXPECT_EQ(f.entity().fall->parachute_animation, std::nullopt);
  }
}

TEST(ParachuteDescent, RatesByFallKind) {
  // Free fall without the extension: 1.4 off each step, truncated.
  Fixture free_fall;
  free_fall.world.free_fall_limit = -5;
  begin_parachute_descent(free_fall.store, kId, 100000);
  // From 0 the steps go -1.4 to -1, then -2.4 to -2, and so on; -6.4 would give -6 but is held at
  // -5. The parachute limit of -3 plays no part in a free fall.
  EXPECT_EQ(free_fall.rates(-3, 6), (std::vector<std::int32_t>{-1, -2, -3, -4, -5, -5}));

  // Parachuted, or with the extension rules switch: 1 a step to the limit.
  Fixture chute;
  begin_parachute_descent(chute.store, kId, 100000);
  chute.entity().fall.write().parachuted = true;
  // The argument -3 is the limit here, not the world's free fall limit.
  EXPECT_EQ(chute.rates(-3, 5), (std::vector<std::int32_t>{-1, -2, -3, -3, -3}));
  Fixture onyx;
  onyx.world.onyx_rules = true;
  onyx.world.free_fall_limit = -2;
  begin_parachute_descent(onyx.store, kId, 100000);
  // Not parachuted, so the world's limit of -2 applies and the argument -9 is ignored; the switch
  // changes only the step size.
  EXPECT_EQ(onyx.rates(-9, 3), (std::vector<std::int32_t>{-1, -2, -2}));

  // In limbo the rate stays.
  Fixture limbo;
  begin_parachute_descent(limbo.store, kId, 100000);
  limbo.entity().fall.write().rate = -7;
  limbo.entity().lifecycle.in_limbo = true;
  // -7 is already past the limit of -3 and is not pulled back to it. The height still drops by 7
  // in each of the two steps.
  EXPECT_EQ(limbo.rates(-3, 2), (std::vector<std::int32_t>{-7, -7}));
  EXPECT_EQ(limbo.entity().position.exact_z_leptons, 100000 - 14);
}

TEST(ParachuteDescent, LandsOnTheStepReachingTheGround) {
  Fixture f;
  f.host.ground = 40;
  begin_parachute_descent(f.store, kId, 50);
  // Starting at the limit keeps the rate at -5, so the height goes 50, 45, 40 and meets the ground
  // exactly on the second step.
  f.entity().fall.write().rate = -5;
  f.entity().fall.write().parachuted = true;
  f.entity().lifecycle.cell_marked = true;
  EXPECT_FALSE(advance_fall(f.world, kId, -5));
  EXPECT_EQ(f.entity().position.exact_z_leptons, 45);
  EXPECT_TRUE(advance_fall(f.world, kId, -5));
  // The marks go off and on again around the moves, and the entity is set on the ground only after
  // the last mark.
  const std::vector<std::string> landed{"mark false", "mark true", "mark false", "mark true", "ground"};
  EXPECT_EQ(f.host.log, landed);
  EXPECT_FALSE(f.entity().fall->falling);
  // Once falling is cleared, a further step does nothing: it returns false and adds no line to the
  // log.
  EXPECT_FALSE(advance_fall(f.world, kId, -5));
  EXPECT_EQ(f.host.log, landed);
}

}  // namespace

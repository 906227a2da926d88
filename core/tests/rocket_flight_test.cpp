/*
 * Tests a rocket's per-frame step and the host object through which that step acts on the world. A
 * test builds a small world with one rocket in it, calls either the whole step or single host
 * methods, then checks the entity, the returned value and what a fake service object recorded. The
 * fake stands between host and world: its settable fields steer the answers, and its log shows
 * both the order of effects and the calls that were held back. The host carries a hit flag and an
 * error from one call to the next, so tests that check them keep one host for the whole sequence.
 */
#include "sim/world_movers/rocket_flight.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "path_grid_support.h"
#include "quiet_foot_marks.h"
#include "sim/game_entity/motion/locomotor.h"
#include "sim/locomotion/runtime_payload.h"
#include "sim/session/native_identity.h"
#include "sim/world/simulation.h"
#include "track_marks_support.h"
#include "util/fixed_math.h"

namespace {

using namespace track_marks_support;
using rules::locomotor_type::LocomotorKind;
using sim::locomotion::rocket_movement::RocketRuntime;
using sim::locomotion::runtime_payload::LocomotorRuntimePayload;
using sim::movement::locomotor::LocomotorState;
using sim::world::frame_effects::FrameEffects;
using sim::world::frame_inputs::FrameInputs;
using sim::world::rocket_flight::WorldCoord;
using util::native_x87::NativeF64Bits;
namespace rf = sim::world::rocket_flight;

constexpr std::uint64_t kRocket = 3;
constexpr std::uint64_t kLauncher = 4;
// Single-precision bit patterns: 0x40000000 is 2.0 and 0x3FC00000 is 1.5, one on and one below the
// elite threshold.
constexpr std::uint32_t kTwo = 0x40000000;
constexpr std::uint32_t kOneAndAHalf = 0x3FC00000;

using FakeMarks = quiet_foot_marks::QuietFootMarks;

// Records every call as a line; answers come from its fields.
class FakeRocketServices final : public rf::RocketFlightServices {
 public:
  std::vector<std::string> log;
  std::vector<rf::RocketBullet> bullets;
  std::vector<rf::CombatLight> lights;
  FakeMarks marks;
  // Empty means no factor at all, which the speed tests expect to act like 1.0.
  std::optional<NativeF64Bits> factor;
  // Returned by both area damage and bullet detonation; the host's hit flag follows it.
  bool acts = false;
  // Must point at the interner of the same world before name() runs, because ids are only
  // meaningful to the interner that issued them. The World constructor sets it.
  const sim::intern::StringInterner* interner = nullptr;

  std::string name(sim::intern::InternedId id) const { return std::string(interner->name(id)); }

  sim::movement::foot_mark::FootMarkHost& foot_mark_host() override { return marks; }
  std::optional<NativeF64Bits> speed_factor(const Simulation&, std::uint64_t) const override { return factor; }
  bool apply_area_damage(Simulation&, FrameInputs&, const WorldCoord& at, std::int32_t damage,
                         sim::intern::InternedId warhead, std::uint64_t source) override {
    log.push_back(fmt::format("area {} {} at {},{},{} from {}", damage, name(warhead), at.x, at.y, at.z, source));
    return acts;
  }
  // Lights are kept whole in their own list and add no log line, so a log comparison stays
  // unaffected by them.
  void add_combat_light(Simulation&, const rf::CombatLight& light) override { lights.push_back(light); }
  bool detonate_bullet(Simulation&, FrameInputs&, const rf::RocketBullet& bullet, const WorldCoord& at) override {
    bullets.push_back(bullet);
    log.push_back(fmt::format("bullet {} at {},{},{}", bullet.native_unique_id, at.x, at.y, at.z));
    return acts;
  }
  void spawn_named_anim(Simulation&, FrameInputs&, std::string_view anim, const WorldCoord&, std::int32_t a,
                        std::int32_t b) override {
    log.push_back(fmt::format("anim {} {} {}", anim, a, b));
  }
  void combat_explosion(Simulation&, FrameInputs&, sim::intern::InternedId warhead, std::int32_t damage,
                        const WorldCoord&, std::int8_t level) override {
    log.push_back(fmt::format("explosion {} {} level {}", name(warhead), damage, level));
  }
  void submit_display(Simulation&, std::uint64_t) override { log.push_back("submit"); }
  // Only logs the target; the entity's position is left as it was.
  void set_location_marked(Simulation&, std::uint64_t, const WorldCoord& at) override {
    log.push_back(fmt::format("move {},{},{}", at.x, at.y, at.z));
  }
  // Really removes the entity, so a later lookup by id finds nothing, and the host has to cope
  // with its own rocket being gone.
  void uninit(Simulation& world, FrameInputs&, std::uint64_t id) override {
    log.push_back("uninit");
    world.substrate.store.remove(id);
  }
};

// A 16 x 16 map of level-1 cells; (5, 5) carries a high bridge without a
// deck level.
map::resolved_terrain::grid::ResolvedTerrainGrid test_grid() {
  auto cells = path_grid_support::open_cells(16, 16);
  for (auto& cell : cells) cell.level = 1;
  // Cells are stored row by row, so (5, 5) in a map 16 wide is index 5 * 16 + 5 = 85.
  cells[5 * 16 + 5].bridge_facts.raw_flags = 0x100;
  return map::resolved_terrain::grid::ResolvedTerrainGrid::from_cells(16, 16, std::move(cells));
}

// One rocket of type DART on the test map. Members are initialised in declaration order, so rules
// has to stand before inputs, which is built from it. The constructor and add_weapon fill rules
// after that point, and the host still sees the additions through inputs.
struct World {
  Simulation world = Simulation::construct({.seed = 7});
  RuleSet rules;
  FakeRocketServices services;
  FrameInputs inputs{.rules = rules, .effects = FrameEffects{}, .tick_ms = 0, .frame_entities = {}};

  World() {
    world.install_resolved_terrain_for_new_map(test_grid());
    auto& type = add_type(rules, ObjectCategory::Aircraft, "DART");
    type.movement.speed = 12;
    type.behaviour.aux_sound1 = "WHOOSH";
    // Makes BOOM the one warhead name that resolves; tests use NOTHING for the unknown case.
    rules.warhead_names.insert_or_assign("BOOM", rules.issue<rules::ruleset::WarheadHandle>(0));
    services.interner = &world.interner;

    // 640 is 2 * 256 + 128, so the rocket starts at the middle of cell (2, 2).
    GameEntity e = object_at(kRocket, EntityCategory::Aircraft, 640, 640, 900);
    e.type_ref = world.interner.intern("DART");
    e.health.current = 10;
    e.locomotor = LocomotorState{.kind = LocomotorKind::Rocket,
                                 .runtime_payload = LocomotorRuntimePayload::for_kind(LocomotorKind::Rocket, 0)};
    world.substrate.store.insert_with_hot(std::move(e), sim::entity_store::HotRow{});
  }
  // Dereferences the lookup without a check, so it may only be called while the rocket is in the
  // store.
  GameEntity& rocket() { return *world.substrate.store.get_mut(kRocket); }
  // Each call makes a new host with its own hit flag and error; keep the returned one when
  // checking either.
  rf::RocketProcessHost host() { return rf::RocketProcessHost(kRocket, world, inputs, services); }
  void add_weapon(const std::string& name, std::optional<std::string> warhead) {
    rules::weapon_type::WeaponType weapon;
    weapon.damage = 75;
    weapon.warhead = std::move(warhead);
    weapon.projectile = "SHELL";
    weapon.bright = true;
    // Taken before the push, so the handle names the slot the new weapon is about to fill.
    const auto index = static_cast<std::uint32_t>(rules.weapons.size());
    rules.weapons.push_back(std::move(weapon));
    rules.weapon_names.insert_or_assign(name, rules.issue<rules::ruleset::WeaponHandle>(index));
  }
};

TEST(RocketFlight, ExplosionLevelIsTheHeightLevelRoundedDownAndHeld) {
  struct Case {
    std::int32_t z;
    std::int8_t level;
  };
  // A level is 104 high and division rounds towards minus infinity: -105 gives -2 and -1 gives -1,
  // where truncation would give -1 and 0. The result is then held to the signed 8-bit range: 30000
  // / 104 is 288 and becomes 127, and -30000 becomes -128.
  for (const Case c : {Case{-30000, -128}, Case{30000, 127}, Case{-1, -1}, Case{-104, -1}, Case{-105, -2}, Case{0, 0},
                       Case{103, 0}, Case{208, 2}}) {
    EXPECT_EQ(rf::explosion_level(c.z), c.level) << c.z;
  }
  World w;
  auto host = w.host();
  host.explosion(40, "BOOM", {1408, 1408, -30000});
  // The name does not resolve, so no explosion reaches the services and the log holds the BOOM
  // line alone.
  host.explosion(40, "NOTHING", {1408, 1408, 0});
  EXPECT_EQ(w.services.log, std::vector<std::string>{"explosion BOOM 40 level -128"});
}

TEST(RocketFlight, TypeSpeedTakesTheModuleFactorAndRefusesANan) {
  const std::int32_t base = util::fixed_math::du2_speed_to_leptons_per_frame(12);
  // With a base of 0 or 1 the halved speed would be 0 and the cases below could not be told apart
  // properly.
  ASSERT_GT(base, 1);
  struct Case {
    std::optional<std::uint64_t> factor;
    std::int32_t speed;
  };
  // The factors are double bit patterns for 1.0, 1.5 and 0.5. Integer arithmetic in the expected
  // values drops any fraction, so the scaled speed must be truncated too.
  for (const Case c : {Case{std::nullopt, base}, Case{0x3FF0000000000000ull, base},
                       Case{0x3FF8000000000000ull, base * 3 / 2}, Case{0x3FE0000000000000ull, base / 2}}) {
    World w;
    std::optional<NativeF64Bits> factor;
    if (c.factor) factor = NativeF64Bits::from_bits(*c.factor);
    auto speed = rf::rocket_type_speed(w.world, w.rules, kRocket, factor);
    ASSERT_TRUE(speed);
    EXPECT_EQ(*speed, c.speed);
  }
  World w;
  auto refused = rf::rocket_type_speed(w.world, w.rules, kRocket, NativeF64Bits::from_bits(0x7FF8000000000000ull));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "rocket 3 has a speed factor that is not a number");
}

TEST(RocketFlight, ANanSpeedFactorStopsTheStepBeforeTheRocketMoves) {
  World w;
  w.rocket().locomotor->rocket_runtime_mut()->mission_state = 1;
  w.services.factor = NativeF64Bits::from_bits(0x7FF8000000000001ull);
  // A copy of the whole runtime, so the comparison after the failed step catches a change to any
  // compared field, not just the speed.
  const RocketRuntime before = *w.rocket().locomotor->rocket_runtime_mut();
  auto stepped = rf::rocket_process(w.world, w.inputs, kRocket, w.services);
  ASSERT_FALSE(stepped);
  EXPECT_EQ(stepped.error().cause, "rocket 3 has a speed factor that is not a number");
  EXPECT_EQ(stepped.error().entity_id, kRocket);
  EXPECT_EQ(*w.rocket().locomotor->rocket_runtime_mut(), before);
}

TEST(RocketFlight, TheStepRunsOnACopyAndWritesItBack) {
  World w;
  GameEntity launcher = object_at(kLauncher, EntityCategory::Unit, 256, 256, 0);
  launcher.veterancy.raw = util::native_x87::NativeF32Bits::from_bits(kTwo);
  w.world.substrate.store.insert_with_hot(std::move(launcher), sim::entity_store::HotRow{});
  // Links the rocket to the launcher by id; the step looks up the launcher's veterancy through it.
  w.rocket().seldom->spawn_owner_id.id = kLauncher;
  RocketRuntime& rocket = *w.rocket().locomotor->rocket_runtime_mut();
  rocket.mission_state = 1;
  // Starts at 2.0, so the zero found afterwards must have been written by the step.
  rocket.current_speed = NativeF64Bits::from_bits(0x4000000000000000ull);
  auto stepped = rf::rocket_process(w.world, w.inputs, kRocket, w.services);
  ASSERT_TRUE(stepped);
  EXPECT_EQ(*stepped, 0);
  // On the launcher: no speed, and the launcher's rank noted.
  const RocketRuntime& after = *w.rocket().locomotor->rocket_runtime_mut();
  EXPECT_TRUE(after.spawner_is_elite);
  EXPECT_EQ(after.current_speed.bits(), 0u);

  World bare;
  // Swaps the payload only, leaving the locomotor kind at Rocket. Without a rocket runtime the
  // step succeeds with 0 instead of failing.
  bare.rocket().locomotor->runtime_payload = LocomotorRuntimePayload::for_kind(LocomotorKind::Drive, 0);
  auto none = rf::rocket_process(bare.world, bare.inputs, kRocket, bare.services);
  ASSERT_TRUE(none);
  EXPECT_EQ(*none, 0);
}

TEST(RocketFlight, SpawnOwnerIsEliteFromARawVeterancyOfTwo) {
  struct Case {
    std::optional<std::uint32_t> raw;
    bool elite;
  };
  // The last case stores no launcher while the rocket still names its id, so a dangling owner id
  // must read as not elite.
  for (const Case c : {Case{kTwo, true}, Case{kOneAndAHalf, false}, Case{std::nullopt, false}}) {
    World w;
    if (c.raw) {
      GameEntity launcher = object_at(kLauncher, EntityCategory::Unit, 256, 256, 0);
      launcher.veterancy.raw = util::native_x87::NativeF32Bits::from_bits(*c.raw);
      w.world.substrate.store.insert_with_hot(std::move(launcher), sim::entity_store::HotRow{});
    }
    w.rocket().seldom->spawn_owner_id.id = kLauncher;
    EXPECT_EQ(w.host().spawn_owner_is_elite(), c.elite);
  }
}

TEST(RocketFlight, StructuralBridgeOnlyOverAHighBridgeCell) {
  World w;
  EXPECT_FALSE(w.host().structural_bridge_floor_and_deck().present);
  // Gives (1320, 1480), off centre but still inside cell (5, 5), which shows that the lookup goes
  // by cell.
  w.rocket().position.put_location({5 * 256 + 40, 5 * 256 + 200, 900});
  const auto bridge = w.host().structural_bridge_floor_and_deck();
  EXPECT_TRUE(bridge.present);
  EXPECT_EQ(bridge.floor, 104);
  // The floor is level 1 * 104, and the deck lies four levels above it: 104 + 4 * 104 = 520.
  EXPECT_EQ(bridge.deck, 104 + 416);

  // Over the same cell but with no terrain installed, the answer is again that no bridge is
  // present.
  Simulation bare = Simulation::construct({.seed = 7});
  GameEntity e = object_at(kRocket, EntityCategory::Aircraft, 5 * 256 + 128, 5 * 256 + 128, 900);
  bare.substrate.store.insert_with_hot(std::move(e), sim::entity_store::HotRow{});
  EXPECT_FALSE(rf::RocketProcessHost(kRocket, bare, w.inputs, w.services).structural_bridge_floor_and_deck().present);
}

TEST(RocketFlight, DetonationsTakeTheirOwnIdsInCallOrder) {
  World w;
  w.add_weapon("LANCE", "BOOM");
  w.add_weapon("BLANK", std::nullopt);
  // The cursor holds the last id issued, so the first bullet gets 41. BLANK has no warhead and
  // NOTHING is no weapon; neither uses up an id, which is why the second LANCE gets 42.
  w.world.native_unique_ids = sim::native_identity::NativeUniqueIdCursor{.value = 40};
  auto host = w.host();
  host.weapon_detonation("LANCE", {1, 2, 3});
  host.weapon_detonation("BLANK", {1, 2, 3});
  host.weapon_detonation("NOTHING", {1, 2, 3});
  EXPECT_FALSE(host.hit());
  w.services.acts = true;
  host.weapon_detonation("LANCE", {4, 5, 6});
  EXPECT_TRUE(host.hit());
  EXPECT_EQ(w.services.log, (std::vector<std::string>{"bullet 41 at 1,2,3", "bullet 42 at 4,5,6"}));
  ASSERT_EQ(w.services.bullets.size(), 2u);
  const rf::RocketBullet& bullet = w.services.bullets[0];
  EXPECT_EQ(bullet.owner, kRocket);
  EXPECT_EQ(bullet.base_damage, 75);
  EXPECT_EQ(w.services.name(bullet.warhead), "BOOM");
  ASSERT_TRUE(bullet.projectile_type);
  EXPECT_EQ(w.services.name(*bullet.projectile_type), "SHELL");
  EXPECT_EQ(w.services.name(bullet.installed_weapon), "LANCE");
  EXPECT_TRUE(bullet.bright);
  EXPECT_EQ(bullet.damage_multiplier, 256);
}

TEST(RocketFlight, ADetonationWithoutTheAdmittedIdCursorEndsTheStepWithAnError) {
  World w;
  w.add_weapon("LANCE", "BOOM");
  auto host = w.host();
  // The call returns nothing, so a failure is kept in the host for the caller to read. LANCE is
  // valid here; what stops it is that this world was never given an id cursor.
  host.weapon_detonation("LANCE", {1, 2, 3});
  EXPECT_TRUE(w.services.bullets.empty());
  ASSERT_TRUE(host.error());
  EXPECT_EQ(host.error()->message(), "runtime constructor requires the admitted Scenario native-ID cursor");
}

TEST(RocketFlight, AreaDamageAndCombatLightNeedAKnownWarhead) {
  World w;
  auto host = w.host();
  host.area_damage({10, 20, 30}, 50, "NOTHING");
  host.combat_light(50, "NOTHING", {10, 20, 30});
  EXPECT_FALSE(host.hit());
  EXPECT_TRUE(w.services.log.empty());
  EXPECT_TRUE(w.services.lights.empty());

  host.area_damage({10, 20, 30}, 50, "BOOM");
  // Damage was applied and logged, but the service answered false, so it does not count as a hit.
  EXPECT_FALSE(host.hit());
  w.services.acts = true;
  host.area_damage({10, 20, 30}, 60, "BOOM");
  EXPECT_TRUE(host.hit());
  host.combat_light(70, "BOOM", {10, 20, 30});
  EXPECT_EQ(w.services.log,
            (std::vector<std::string>{"area 50 BOOM at 10,20,30 from 3", "area 60 BOOM at 10,20,30 from 3"}));
  ASSERT_EQ(w.services.lights.size(), 1u);
  EXPECT_EQ(w.services.lights[0].kind, 0);
  EXPECT_EQ(w.services.lights[0].intensity, 70);
  EXPECT_EQ((w.services.lights[0].at), (WorldCoord{10, 20, 30}));
}

TEST(RocketFlight, TheWorldAnswersPlaceMarksSoundsAndTracking) {
  World w;
  auto host = w.host();
  EXPECT_EQ(host.location(), (WorldCoord{640, 640, 900}));
  // Without an exact height the location falls back to the level: 2 * 104 = 208. The sound check
  // further down relies on this height as well.
  w.rocket().position.exact_z_leptons.reset();
  w.rocket().position.z = 2;
  EXPECT_EQ(host.location(), (WorldCoord{640, 640, 208}));

  host.mark(true);
  EXPECT_TRUE(w.rocket().lifecycle.cell_marked);
  host.mark(false);
  EXPECT_FALSE(w.rocket().lifecycle.cell_marked);
  // A rocket in limbo must not be marked on its cell, so the same call that worked above now
  // leaves the flag clear.
  w.rocket().lifecycle.in_limbo = true;
  host.mark(true);
  EXPECT_FALSE(w.rocket().lifecycle.cell_marked);

  host.aux_sound();
  ASSERT_EQ(w.world.sound_events.events().size(), 1u);
  const auto& sound = w.world.sound_events.events()[0];
  EXPECT_EQ(sound.sound, rules::sound_ini::SoundReference::by_name("WHOOSH"));
  // 640 / 256 is cell 2 with 128 left over, so the event carries cell and offset separately.
  EXPECT_EQ(sound.cell_x, 2);
  EXPECT_EQ(sound.offset_y, 128);
  EXPECT_EQ(sound.height, 208);

  host.aircraft_tracker_add();
  EXPECT_TRUE(w.rocket().air_spatial_bucket());
  host.leave_air_tracking();
  EXPECT_FALSE(w.rocket().air_spatial_bucket());

  w.world.playfield_bounds = map::playfield::PlayfieldBounds{.base = 8};
  // The bounds alone are not enough: until the playfield height is set too, even a cell that lies
  // inside counts as outside.
  EXPECT_FALSE(host.playfield_contains(5, 5));
  w.world.playfield_size_height = 8;
  EXPECT_TRUE(host.playfield_contains(5, 5));
  EXPECT_FALSE(host.playfield_contains(1, 1));

  host.set_facing(16384);
  EXPECT_EQ(w.rocket().body_facing.current, 16384);

  EXPECT_NE(host.owner(), nullptr);
  host.uninit();
  // The host finds its rocket by id on each request, so after removal it reports null rather than
  // a stale pointer.
  EXPECT_EQ(host.owner(), nullptr);
  EXPECT_EQ(w.services.log, std::vector<std::string>{"uninit"});
}

}  // namespace

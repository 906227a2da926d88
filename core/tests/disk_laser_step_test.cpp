/*
 * Drives the per-frame advance of disk laser shots against strike services that record calls
 * instead of carrying them out. Tests put shots straight into the world's shot map, run frames
 * through the fixture and compare the recorded beams, damage, sounds, events and deletions with
 * values worked out by hand. A shot waits out its countdown, draws beams both ways round a ring,
 * strikes its target and is deleted a frame later. It is dropped early when its source crashes or
 * its target is out of range. The records are stamped with the frame number, so that number must
 * advance once per step.
 */
#include "sim/strikes/disk_laser_step.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sim/world/simulation.h"
#include "strike_services_fake.h"
#include "test_support/capture_log.h"
#include "util/native_x87/sqrt_approx.h"
#include "wall_field_builders.h"

namespace {

using rules::object_type::ObjectCategory;
using sim::combat::attack_target::CellTarget;
using sim::combat::attack_target::EntityTarget;
using sim::combat::attack_target::TargetKind;
using sim::entity_store::EntityCategory;
using sim::entity_store::GameEntity;
using sim::entity_store::HotRow;
using sim::intern::InternedId;
using sim::world::Simulation;
using sim::world::disk_laser::DiskLaser;
using sim::world::frame_completion::FrameCompletion;
using sim::world::frame_inputs::FrameInputs;
using namespace sim::world::strike_services;
using sim::world::disk_laser_step::advance_disk_lasers;
using sim::world::disk_laser_step::kRingOffsets;

constexpr std::uint64_t kSource = 1;
constexpr std::uint64_t kShot = 40;
constexpr std::int32_t kRange = 1024;
// The source stands at the centre of cell (10, 10) and fires from 100
// leptons above it.
constexpr Coord kFirePoint{2688, 2688, 100};

Coord cell_centre(std::int32_t x, std::int32_t y) { return {x * 256 + 128, y * 256 + 128, 0}; }
// A point on the ring round the fire point; the offsets shift x and y only, and the height stays
// 100. The index is used as it is, so it must already be wrapped to 0 to 15.
Coord ring(std::int32_t index) {
  const auto& offset = kRingOffsets[static_cast<std::size_t>(index)];
  return {kFirePoint[0] + offset[0], kFirePoint[1] + offset[1], kFirePoint[2]};
}

// Records every call with the frame it came in. A cell target stands at its
// cell's centre, an entity target at its position; the effect lands 7
// leptons above the target.
struct Strikes : QuietStrikes {
  struct Damage {
    std::uint32_t frame;
    Coord at;
    std::int32_t damage;
    InternedId warhead;
    std::optional<std::uint64_t> attacker;
    friend bool operator==(const Damage&, const Damage&) = default;
  };
  std::uint32_t frame = 0;
  std::vector<std::pair<std::uint32_t, LaserBeam>> lasers;
  std::vector<Damage> damage;
  std::vector<std::pair<std::uint32_t, std::uint64_t>> deletions;
  std::vector<Strike> strikes;
  std::vector<std::pair<std::uint8_t, std::uint32_t>> events;
  std::vector<Coord> anims;
  bool bridge = false;
  bool report = true;
  bool anim_fails = false;
  // Called from inside apply_area_damage, so a test can change the world while the step is still
  // walking its shots.
  std::function<void(Simulation&)> on_damage;

  std::optional<Coord> target_coords(const Simulation& world, const FrameInputs&, const TargetKind& target) override {
    if (const auto* cell = std::get_if<CellTarget>(&target)) return cell_centre(cell->x, cell->y);
    const GameEntity* e = world.substrate.store.get(std::get<EntityTarget>(target).id);
    if (e == nullptr) return std::nullopt;
    const auto xy = sim::movement::ground_pose::position_world_xy(e->position);
    return Coord{xy.x, xy.y, 0};
  }
  // The extra 7 tells the two target points apart: the final beam must end at height 7, while the
  // damage and the report use height 0.
  std::optional<Coord> effect_target_coordinate(const Simulation& world, const FrameInputs& inputs,
                                                const TargetKind& target) override {
    auto at = target_coords(world, inputs, target);
    if (at) (*at)[2] += 7;
    return at;
  }
  Coord fire_coordinate(const Simulation&, const FrameInputs&, std::uint64_t) override { return kFirePoint; }
  rules::ini_value::Rgb house_colour(const Simulation&, const FrameInputs&, InternedId) const override {
    return {9, 8, 7};
  }
  void construct_laser(Simulation&, FrameInputs&, const LaserBeam& beam) override { lasers.emplace_back(frame, beam); }
  bool apply_area_damage(Simulation& world, FrameInputs&, const Coord& at, std::int32_t amount, InternedId warhead,
                         std::optional<std::uint64_t> attacker) override {
    damage.push_back({frame, at, amount, warhead, attacker});
    if (on_damage) on_damage(world);
    return bridge;
  }
  std::optional<rules::sound_ini::SoundReference> per_shot_report(const Simulation&, const FrameInputs&,
                                                                  std::uint64_t) override {
    if (!report) return std::nullopt;
    return rules::sound_ini::SoundReference::by_name("Report");
  }
  // Records the point before failing, so a test can tell an animation that failed from one that
  // was not asked for.
  util::Result<void> spawn_detonation_anim(Simulation&, FrameInputs&, InternedId, std::int32_t,
                                           const Coord& at) override {
    anims.push_back(at);
    if (anim_fails) return util::fail("no animation");
    return {};
  }
  // Only notes the request; the shot stays in the map until Fixture::frame erases it after the
  // step.
  void queue_deletion(Simulation&, std::uint8_t kind, std::uint64_t id) override {
    EXPECT_EQ(kind, 4);
    deletions.emplace_back(frame, id);
  }
  void append_strike(Simulation&, const Strike& strike) override { strikes.push_back(strike); }
  void append_event(Simulation&, std::uint8_t kind, std::uint32_t value) override { events.emplace_back(kind, value); }
};

struct Fixture {
  rules::ruleset::RuleSet rules;
  Simulation world = Simulation::construct({.seed = 2});
  Strikes strikes;
  neutral_roles::NeutralRoles neutral;
  InternedId weapon;

  // The weapon and the warhead each sit at index 0 of their list, and the name tables issue
  // handles for that same index; putting another entry in front would break the lookup by name.
  Fixture() {
    rules::weapon_type::WeaponType beam;
    beam.name = "DiskBeam";
    beam.range_leptons = kRange;
    beam.warhead = "Zap";
    beam.laser_duration = 12;
    beam.laser_inner_color = {200, 0, 0};
    beam.laser_outer_color = {0, 200, 0};
    beam.laser_outer_spread = {0, 0, 200};
    rules.weapons.push_back(std::move(beam));
    rules.weapon_names.insert_or_assign("DiskBeam", rules.issue<rules::ruleset::WeaponHandle>(0));
    rules::warhead_type::WarheadType zap;
    zap.name = "Zap";
    rules.warheads.push_back(std::move(zap));
    rules.warhead_names.insert_or_assign("Zap", rules.issue<rules::ruleset::WarheadHandle>(0));
    rules.general.disk_laser_charge_up = "ChargeUp";
    wall_field::add_type(rules, ObjectCategory::Building, "Hall", 500, 0).projected.foundation = std::uint8_t{3};
    weapon = world.interner.intern("DiskBeam");
    add(kSource, EntityCategory::Unit, 2688, 2688);
  }
  // Only structures get a type here, Hall, whose foundation value 3 the tests below expect as 2 by
  // 2; other entities keep an unset type. The reference returned is to the stored entity, as the
  // local one has been moved from.
  GameEntity& add(std::uint64_t id, EntityCategory category, std::int32_t x, std::int32_t y) {
    GameEntity e;
    e.stable_id = id;
    e.category = category;
    e.position.put_world_xy({x, y});
    if (category == EntityCategory::Structure) e.type_ref = world.interner.intern("Hall");
    world.substrate.store.insert_with_hot(std::move(e), HotRow{});
    return *world.substrate.store.get_mut(id);
  }
  // Writes a shot directly, past the arming code, at step 0 and with damage 60. A countdown of 0
  // acts on the next frame run, a countdown of 1 on the one after.
  void arm(std::uint64_t id, TargetKind target, std::uint8_t start, std::int32_t countdown = 0) {
    world.disk_lasers.shots[id] = DiskLaser{kSource, target, weapon, countdown, start, 0, 60};
  }
  // One frame of the step; the frame's deferred deletions then empty the
  // store as the frame's pending-delete stage does.
  FrameCompletion frame() {
    FrameInputs inputs{rules, {}, 0, {}};
    FrameCompletion completion;
    // The stamp has to be set before the step, and the binary frame may move on only after the
    // deletions are matched against it, since the list keeps the entries of earlier frames too.
    strikes.frame = world.session.binary_frame;
    advance_disk_lasers(world, inputs, completion, strike_roles(neutral, strikes));
    for (const auto& [at, id] : strikes.deletions) {
      if (at == world.session.binary_frame) world.disk_lasers.shots.erase(id);
    }
    ++world.session.binary_frame;
    return completion;
  }
};

TEST(DiskLaserStep, TheRingIsDrawnEverySecondFrameUntilItsArmsMeetAndTheShotStrikes) {
  Fixture f;
  f.arm(kShot, CellTarget{12, 10}, 4);
  // Nine steps on every second frame take frames 0 to 16 and the deletion comes on 17; the frames
  // up to 19 show that nothing follows but the closing event.
  for (int i = 0; i < 20; ++i) EXPECT_FALSE(f.frame().bridge_state_changed);

  // Step k draws on frame 2k: from ring point 4 + k one segment on, and from
  // 4 - k one segment back, for 8 - k frames at the factor 0.5.
  std::vector<std::pair<std::uint32_t, LaserBeam>> expected;
  // Masking with 15 wraps the ring in both directions: for k = 5 the backward arm starts at 4 - 5
  // = -1, which becomes 15.
  auto segment = [](std::int32_t from, std::int32_t to, std::int32_t duration) {
    return LaserBeam{ring(from & 15),
                     ring(to & 15),
                     {200, 0, 0},
                     {0, 200, 0},
                     {0, 0, 200},
                     duration,
                     util::native_x87::NativeF64Bits::from_bits(0x3FE0000000000000ull)};
  };
  // The last pair, k = 7 on frame 14, runs from 11 to 12 and from 13 (-3 wrapped) to 12, so both
  // arms end opposite the start. The durations shrink from 8 frames to 1.
  for (std::int32_t k = 0; k < 8; ++k) {
    expected.emplace_back(2 * k, segment(4 + k, 5 + k, 8 - k));
    expected.emplace_back(2 * k, segment(4 - k, 3 - k, 8 - k));
  }
  // On frame 16 the arms meet at ring point 12: the final beam runs to the
  // effect point for the weapon's laser duration at the factor 0.
  expected.emplace_back(16, LaserBeam{ring(12),
                                      {2688 + 512, 2688, 7},
                                      {200, 0, 0},
                                      {0, 200, 0},
                                      {0, 0, 200},
                                      12,
                                      util::native_x87::NativeF64Bits::from_bits(0)});
  EXPECT_EQ(f.strikes.lasers, expected);

  const InternedId zap = *f.world.interner.get("Zap");
  const Coord target = cell_centre(12, 10);
  EXPECT_EQ(f.strikes.damage, (std::vector<Strikes::Damage>{{16, target, 60, zap, kSource}}));
  EXPECT_EQ(f.strikes.strikes, (std::vector<Strike>{{60, zap, target}}));
  // Retired at the strike, queued for deletion by the next frame's step,
  // then gone.
  EXPECT_EQ(f.strikes.deletions, (std::vector<std::pair<std::uint32_t, std::uint64_t>>{{17, kShot}}));
  EXPECT_TRUE(f.world.disk_lasers.shots.empty());
  // Every frame ends with the event of kind 20 and its binary frame.
  ASSERT_EQ(f.strikes.events.size(), 20u);
  for (std::uint32_t i = 0; i < 20; ++i) EXPECT_EQ(f.strikes.events[i], std::pair(kDiskLasersDoneEvent, i));
  // The charge-up sound at ring point 4 on the first frame, the report at
  // the target point on the strike's.
  std::vector<std::pair<std::string, Coord>> sounds;
  // The event holds a cell and an offset inside it; cell * 256 + offset gives back the lepton
  // point, which can be compared with the ring and the target.
  for (const auto& event : f.world.sound_events.events()) {
    sounds.emplace_back(std::get<std::string>(event.sound.value),
                        Coord{event.cell_x * 256 + event.offset_x, event.cell_y * 256 + event.offset_y, event.height});
  }
  EXPECT_EQ(sounds, (std::vector<std::pair<std::string, Coord>>{{"ChargeUp", ring(4)}, {"Report", target}}));
  // No detonation animation without the Onyx switch.
  EXPECT_TRUE(f.strikes.anims.empty());
}

TEST(DiskLaserStep, AShotIsRetiredOutOfRangeOrWhileItsSourceCrashes) {
  auto length = [](std::int32_t x) {
    return util::native_x87::sqrt_approx_length(std::array<std::int32_t, 3>{x, 0, 0});
  };
  // The table's lengths fall a little short: 16 leptons more are beyond.
  ASSERT_EQ(length(kRange), kRange);
  ASSERT_GT(length(kRange + 16), kRange);
  ASSERT_LE(length(kRange + 256), kRange + 256);
  ASSERT_GT(length(kRange + 256 + 16), kRange + 256);
  struct Case {
    std::string name;
    std::int32_t target_x;
    bool building;
    bool crashing;
    bool retired;
  };
  // The target's x in leptons from the source, on the source's row; a 2 x 2
  // building counts 256 leptons nearer.
  for (const Case& c :
       {Case{"at the range", kRange, false, false, false}, Case{"beyond", kRange + 16, false, false, true},
        Case{"a building beyond", kRange + 256, true, false, false},
        Case{"a building further", kRange + 256 + 16, true, false, true}, Case{"crashing", 256, false, true, true}}) {
    Fixture f;
    // A building at 1280 leptons counts as 1280 - 256 = 1024, just in range; at 1296 it counts as
    // 1040 and the shot is dropped. The crashing case has its target at 256, well in range, so
    // only the crash can retire it.
    f.add(7, c.building ? EntityCategory::Structure : EntityCategory::Unit, 2688 + c.target_x, 2688);
    f.world.substrate.store.get_mut(kSource)->crash.crashing = c.crashing;
    f.arm(kShot, EntityTarget{7}, 0);
    f.frame();
    EXPECT_EQ(f.strikes.lasers.empty(), c.retired) << c.name;
    // A shot dropped this way is queued for deletion in the same frame, with no beam and no
    // charge-up sound; one that has struck waits for the next frame's step.
    EXPECT_EQ(f.strikes.deletions.size(), c.retired ? 1u : 0u) << c.name;
    EXPECT_EQ(f.world.disk_lasers.shots.contains(kShot), !c.retired) << c.name;
    EXPECT_EQ(f.world.sound_events.size(), c.retired ? 0u : 1u) << c.name;
  }
}

TEST(DiskLaserStep, TheWalkGoesOnAboveEachShotSoLargerShotsAddedByAStrikeActAtOnce) {
  Fixture f;
  // Shot 10 strikes this frame; its damage adds shots 5 and 50.
  f.world.disk_lasers.shots[10] = DiskLaser{kSource, CellTarget{11, 10}, f.weapon, 0, 3, 8, 60};
  f.world.disk_lasers.shots[20] = DiskLaser{kSource, CellTarget{11, 10}, f.weapon, 1, 0, 0, 60};
  // Shot 5 lies below the striking shot, so the walk has passed it and its countdown stays 1; shot
  // 50 lies above and drops from 1 to 0 in the same frame. The walk must therefore go on by key
  // and cope with a map that grows under it.
  f.strikes.on_damage = [&](Simulation& world) {
    world.disk_lasers.shots[5] = DiskLaser{kSource, CellTarget{11, 10}, f.weapon, 1, 0, 0, 60};
    world.disk_lasers.shots[50] = DiskLaser{kSource, CellTarget{11, 10}, f.weapon, 1, 0, 0, 60};
  };
  f.strikes.bridge = true;
  EXPECT_TRUE(f.frame().bridge_state_changed);
  EXPECT_EQ(f.world.disk_lasers.shots.at(5).countdown, 1);
  // A shot that has struck is left at -1 and is still in the map; its deletion is queued by the
  // next frame's step.
  EXPECT_EQ(f.world.disk_lasers.shots.at(10).countdown, -1);
  EXPECT_EQ(f.world.disk_lasers.shots.at(20).countdown, 0);
  EXPECT_EQ(f.world.disk_lasers.shots.at(50).countdown, 0);
}

TEST(DiskLaserStep, AHouseColouredBeamAndTheOnyxDetonationAnimation) {
  // Empties the shared capture of lines left by earlier tests, which would otherwise be counted in
  // the first pass.
  test_log::capture().take();
  for (const bool fails : {false, true}) {
    Fixture f;
    // With the house colour on, the inner colour comes from the house and the outer one is zero,
    // while the outer spread is still the weapon's.
    f.rules.weapons[0].is_house_color = true;
    f.rules.onyx_globals.general.disk_laser_anim_enabled = true;
    f.strikes.anim_fails = fails;
    f.strikes.report = false;
    // Step 8 is the last one, so a single frame draws only the final beam and strikes, with no
    // charge-up sound to count.
    f.world.disk_lasers.shots[kShot] = DiskLaser{kSource, CellTarget{11, 10}, f.weapon, 0, 3, 8, 60};
    f.frame();
    ASSERT_EQ(f.strikes.lasers.size(), 1u);
    EXPECT_EQ(f.strikes.lasers[0].second.inner, (rules::ini_value::Rgb{9, 8, 7}));
    EXPECT_EQ(f.strikes.lasers[0].second.outer, (rules::ini_value::Rgb{}));
    EXPECT_EQ(f.strikes.lasers[0].second.outer_spread, (rules::ini_value::Rgb{0, 0, 200}));
    EXPECT_EQ(f.strikes.anims, (std::vector<Coord>{cell_centre(11, 10)}));
    EXPECT_EQ(f.world.sound_events.size(), 0u);
    std::vector<std::string> debug;
    for (const auto& line : test_log::capture().take()) {
      if (line.target == "tilmark_core::sim::world::disk_laser") debug.push_back(line.message);
    }
    EXPECT_EQ(debug, fails ? std::vector<std::string>{"disk laser anim did not construct: no animation"}
                           : std::vector<std::string>{});
  }
}

TEST(DiskLaserStep, EqualShotsAdvanceToEqualStateHashes) {
  auto run = [](std::uint8_t start) {
    Fixture f;
    f.arm(kShot, CellTarget{12, 10}, start);
    // The second shot starts one frame late, so the two act on alternate frames. After 9 frames
    // both are still on their way round the ring, so the hash covers live shots and not an emptied
    // map.
    f.arm(kShot + 1, CellTarget{10, 12}, 0, 1);
    for (int i = 0; i < 9; ++i) f.frame();
    return f.world.state_hash();
  };
  EXPECT_EQ(run(4), run(4));
  EXPECT_NE(run(4), run(5));
}

TEST(DiskLaserStep, ArmedShotsWithoutTheirPartsStopTheProgram) {
  struct Case {
    std::string name;
    std::optional<std::uint64_t> source;
    std::optional<TargetKind> target;
    bool weapon;
    std::string invariant;
  };
  for (const Case& c : std::vector<Case>{
           {"no source", std::nullopt, CellTarget{1, 1}, true, "armed Disk source"},
           {"no target", kSource, std::nullopt, true, "armed Disk target"},
           {"no weapon", kSource, CellTarget{1, 1}, false, "armed Disk weapon"},
           {"gone source", 99, CellTarget{1, 1}, true, "live Disk source before Detach"},
           {"gone target", kSource, EntityTarget{98}, true, "live Disk target before Detach"},
       }) {
    // The fixture is built inside the callable because EXPECT_DEATH runs it in a child process,
    // whose error output is matched against the invariant as a pattern. Ids 99 and 98 are never
    // added to the store, which makes them the gone source and target.
    auto run = [&c] {
      Fixture f;
      DiskLaser shot{c.source, c.target, f.weapon, 0, 0, 0, 1};
      if (!c.weapon) shot.weapon.reset();
      f.world.disk_lasers.shots[kShot] = shot;
      f.frame();
    };
    EXPECT_DEATH(run(), c.invariant) << c.name;
  }
}

// Arming reads the weapons' target coordinate and the stored type's
// foundation; what is gone or unknown stands 1 by 1.
TEST(DiskLaserStep, ArmingReadsTheWeaponsTargetsAndTheTypesFoundations) {
  Fixture f;
  f.add(2, EntityCategory::Structure, 1024, 1536);
  f.add(3, EntityCategory::Structure, 0, 0).type_ref = f.world.interner.intern("Shed");
  const FrameInputs inputs{f.rules, {}, 0, {}};
  const sim::world::disk_laser_step::WorldDiskTargets targets(f.world, inputs, f.strikes);

  EXPECT_EQ(targets.target_coords(CellTarget{3, 4}), std::pair(3 * 256 + 128, 4 * 256 + 128));
  EXPECT_EQ(targets.target_coords(EntityTarget{2}), std::pair(1024, 1536));
  EXPECT_EQ(targets.target_coords(EntityTarget{99}), std::nullopt);
  // Entity 3 has a type the rules do not know, the source unit has no type set and 99 is not in
  // the store: three ways to reach the 1 by 1 default.
  const std::vector<std::pair<std::uint64_t, std::pair<std::int32_t, std::int32_t>>> foundations = {
      {2, {2, 2}}, {3, {1, 1}}, {kSource, {1, 1}}, {99, {1, 1}}};
  for (const auto& [id, expected] : foundations) EXPECT_EQ(targets.foundation(id), expected) << id;
}

}  // namespace

/*
 * Drives the per-frame visit of voxel debris pieces and checks, call by call, what it asks of its
 * services. The World fixture joins a seeded simulation, a small rule set and a FakeServices that
 * writes calls as text lines, so expected behaviour is an ordered list of strings. Pieces are
 * emitted through the launch code or placed directly, visited one frame at a time, and then looked
 * up in the world's voxel anim store. Later tests cover the other ways in: meteor fragments, a
 * trigger at a waypoint and debris thrown through WorldDebrisHost. Warnings are read from the
 * captured log, which is drained before the step under test.
 */
#include "sim/strikes/voxel_anim_visit.h"

#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "path_grid_support.h"
#include "rules/ruleset/rule_set.h"
#include "rules/warhead_type.h"
#include "sim/world/simulation.h"
#include "test_support/capture_log.h"

namespace {

using rules::voxel_anim_type::VoxelAnimType;
using sim::intern::InternedId;
using sim::voxel_anim::Coord;
using sim::voxel_anim::VoxelAnimObject;
using sim::world::Simulation;
using sim::world::sim_combat_commit::BounceContact;
using sim::world::sim_combat_commit::BounceMode;
using util::native_x87::NativeF32Bits;
using util::native_x87::NativeF64Bits;
using namespace sim::world::voxel_anim_visit;

// Passes the exact bit pattern along, so the NaN and infinity that some tests feed in arrive
// unchanged.
NativeF64Bits f64(double v) { return NativeF64Bits::from_bits(std::bit_cast<std::uint64_t>(v)); }
NativeF32Bits f32(float v) { return NativeF32Bits::from_bits(std::bit_cast<std::uint32_t>(v)); }

// The expected strings in the case tables are written in this x,y,z form, so changing it breaks
// them.
std::string at(const Coord& c) {
  return std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]);
}

// Answers no to every surface query, which leaves a flight only the ground to hit.
class NoSurfaces final : public sim::world::bounce_terrain::BounceSurfaceServices {
 public:
  bool has_bounce_surface(std::int32_t, std::int32_t, bool) const override { return false; }
};

// Records every call as a line; the map is flat ground at height 0 with a
// deck 416 above it, water where `water` says.
class FakeServices final : public VoxelAnimServices {
 public:
  std::vector<std::string> log;
  // Starts far above the ids given to pieces placed by hand (2 to 9), so an emitted piece can be
  // told from a placed one by its key.
  std::uint64_t next_id = 5000;
  std::function<bool(const Coord&)> water = [](const Coord&) { return false; };
  // Tests that need a piece on the deck lower this; at 416 the pieces placed near the ground count
  // as below it.
  std::int32_t deck = 416;
  bool contact_result = true;
  // This result reaches the visit's flag: the expiry case that sets it to false also expects a
  // false flag.
  bool area_result = true;
  // Cells listed here are turned down as ore targets; by default none are.
  std::set<std::pair<std::int32_t, std::int32_t>> refused_ore;
  // Appears as the t2 in the ore lines. Without a value the lookup still succeeds but finds no ore
  // type, which differs from the failure below.
  std::optional<std::uint32_t> ore_type = 2;
  bool ore_overlay_fails = false;
  NoSurfaces surfaces;

  std::uint64_t next_voxel_anim_id(Simulation&) override { return next_id++; }
  void reveal_voxel_anim(Simulation&, std::uint64_t id) override { log.push_back("reveal " + std::to_string(id)); }
  // Really removes the piece, so tests can check the store as well as the log line.
  util::Result<void> uninit_voxel_anim(Simulation& world, std::uint64_t id) override {
    world.substrate.voxel_anims.remove(id);
    log.push_back("uninit " + std::to_string(id));
    return {};
  }
  const sim::world::bounce_terrain::BounceSurfaceServices& bounce_surfaces() const override { return surfaces; }
  bool is_water(const Simulation&, const Coord& c) const override { return water(c); }
  std::int32_t bounce_landing_deck_z(const Simulation&, const Coord&) const override { return deck; }
  // Flags are logged in decimal, followed by the adjustment, as in "anim CHIP 300,400,3 1536 0".
  void spawn_anim(Simulation&, std::string_view name, const Coord& c, std::uint32_t flags,
                  std::int32_t adjust) override {
    log.push_back("anim " + std::string(name) + " " + at(c) + " " + std::to_string(flags) + " " +
                  std::to_string(adjust));
  }
  std::optional<std::string> general_water_anim() const override { return "WAKE"; }
  void play_sound(Simulation&, std::string_view sound, const Coord& c) override {
    log.push_back("sound " + std::string(sound) + " " + at(c));
  }
  // The line holds x and y but no height, and a contact without a warhead is written as w-.
  bool apply_bounce_contact_damage(Simulation& world, const BounceContact& contact, const rules::ruleset::RuleSet&,
                                   const sim::world::frame_effects::FrameEffects&) override {
    log.push_back("contact " + std::to_string(contact.x) + "," + std::to_string(contact.y) + " r" +
                  std::to_string(contact.radius) + " m" + std::to_string(static_cast<int>(contact.mode)) + " d" +
                  std::to_string(contact.damage_or_type) + " w" +
                  (contact.warhead ? std::string(world.interner.name(*contact.warhead)) : std::string("-")));
    return contact_result;
  }
  bool apply_area_damage(Simulation& world, const rules::ruleset::RuleSet&, const Coord& c, std::int32_t damage,
                         InternedId warhead, const sim::world::frame_effects::FrameEffects&) override {
    log.push_back("area " + at(c) + " d" + std::to_string(damage) + " w" + std::string(world.interner.name(warhead)));
    return area_result;
  }
  void queue_combat_light(Simulation&, InternedId, std::int32_t damage, const Coord& c) override {
    log.push_back("light " + at(c) + " d" + std::to_string(damage));
  }
  void dig_meteor_craters(Simulation&, const Coord& c) override { log.push_back("craters " + at(c)); }
  bool admit_new_tiberium_target(const Simulation&, Cell cell) const override {
    return !refused_ore.contains({cell.x, cell.y});
  }
  // Any overlay other than kOreOverlay is an error, so a visit that asked about the wrong one
  // would log a warning and place nothing.
  util::Result<std::optional<std::uint32_t>> tiberium_type_for_overlay(const Simulation&,
                                                                       std::uint8_t overlay) const override {
    if (overlay != kOreOverlay || ore_overlay_fails) return util::fail("no ore overlay");
    return ore_type;
  }
  // Logs in call order, which lets the meteor case pin the order in which the surrounding cells
  // are tried.
  util::Result<bool> place_new_tiberium(Simulation&, Cell cell, std::uint32_t type) override {
    log.push_back("ore " + std::to_string(cell.x) + "," + std::to_string(cell.y) + " t" + std::to_string(type));
    return true;
  }
  // Only the number of cells is kept, enough to compare with the ore lines before it.
  void publish_tiberium_cells(Simulation&, std::span<const Cell> cells) override {
    log.push_back("publish " + std::to_string(cells.size()));
  }
};

// With no sideways speed and equal vertical limits of 12, the launch goes straight up at a known
// speed whatever the random draws are. Tests change single fields of this type to reach other
// branches.
VoxelAnimType shard() {
  auto type = VoxelAnimType::with_defaults("Shard");
  type.max_xy_vel = f64(0.0);
  type.min_z_vel = f64(12.0);
  type.max_z_vel = f64(12.0);
  type.angular_velocities = {f64(0.0), f64(0.0)};
  type.elasticity = f64(0.5);
  type.duration = 60;
  type.bounce_anim = "CHIP";
  type.bounce_sound = "CLINK";
  type.expire_anim = "POOF";
  type.expire_sound = "THUD";
  type.warhead = "BOOM";
  type.damage = 30;
  type.damage_radius = 64;
  return type;
}

struct World {
  Simulation world = Simulation::construct({.seed = 3});
  rules::ruleset::RuleSet rules;
  FakeServices services;
  sim::world::frame_effects::FrameEffects effects;

  // Type 0 is Shard and type 1 is Rock, a copy under another name. The tests use these indices
  // directly, so the order matters.
  World() {
    sim::native_identity::NativeUniqueIdCursor cursor;
    // The cursor holds the last number given out: the first emitted piece gets 101.
    cursor.value = 100;
    world.native_unique_ids = cursor;
    rules.voxel_anim_types = {shard(), shard()};
    rules.voxel_anim_types[1].name = "Rock";
    // The keys are upper case although the type names are not; the meteor test asks for "Rock" and
    // expects type 1.
    rules.voxel_anim_names.insert_or_assign("SHARD", 0u);
    rules.voxel_anim_names.insert_or_assign("ROCK", 1u);
    rules::warhead_type::WarheadType boom;
    boom.name = "BOOM";
    rules.warheads.push_back(boom);
    // The handle refers to index 0, where BOOM was just pushed; another warhead pushed first would
    // make it point at the wrong entry.
    rules.warhead_names.insert_or_assign("BOOM", rules.issue<rules::ruleset::WarheadHandle>(0));
    rules.combat_damage.splash_list = {"SPLASH1", "SPLASH2", "SPLASH3"};
  }

  // The result carries two answers. It tests true when the visit succeeded, and the bool inside is
  // the visit's flag, so ASSERT_TRUE on the result alone says nothing about the flag.
  util::Result<bool> visit(std::uint64_t id) { return visit_voxel_anim(world, id, rules, effects, services); }
  // A piece placed directly: at rest at `p`, last seen at `location`.
  VoxelAnimObject& place(std::uint64_t id, std::uint32_t type, const Coord& location, const Coord& p,
                         std::int32_t duration) {
    // Skips the launch path, so no id is taken from the services and no reveal line is logged.
    VoxelAnimObject object;
    object.stable_id = id;
    object.type_id = type;
    object.location = location;
    object.duration = duration;
    // A recognisable owner, which the meteor test expects its fragments to inherit.
    object.owner_house = InternedId{4};
    object.bounce.position = {f32(static_cast<float>(p[0])), f32(static_cast<float>(p[1])),
                              f32(static_cast<float>(p[2]))};
    // These are the bits of 1.0f.
    object.bounce.orientation[3] = sim::bounce::BounceFloat::from_bits(0x3F800000u);
    object.bounce.elasticity = sim::bounce::BounceDouble(f64(0.5));
    object.bounce.gravity = sim::bounce::BounceDouble::from_bits(sim::voxel_anim::kDebrisGravity);
    world.substrate.voxel_anims.insert(object);
    // Hands back the stored piece and not the local object, so a velocity or mark set by the
    // caller is what the visit sees.
    return *world.substrate.voxel_anims.get_mut(id);
  }
};

// The piece rises at 12 and falls back under gravity 1.4. Its flight is replayed
// on a copy of its bounce state over the same flat ground; the services must
// be called exactly on the frames the flight bounced, and the piece expires
// on the visit after it came to rest.
TEST(VisitVoxelAnim, FliesBouncesComesToRestAndExpiresOnTheNextVisit) {
  World w;
  ASSERT_TRUE(emit_debris_voxel(w.world, w.rules, 0, InternedId{4}, {1000, 2000, 0}, w.services));
  ASSERT_EQ(w.services.log, (std::vector<std::string>{"reveal 5000"}));
  // A copy taken before any visit; the replay below starts from it and is not moved by the visits.
  const VoxelAnimObject start = *w.world.voxel_anims().get(5000);
  EXPECT_EQ(start.native_unique_id, 101);
  EXPECT_EQ(w.world.native_unique_ids->value, 101);

  NoSurfaces surfaces;
  // The world has no terrain installed at this point either, so the replay and the visits fly over
  // the same ground.
  const sim::world::bounce_terrain::ResolvedBounceTerrain flat(nullptr, surfaces);
  sim::bounce::BounceState replay = start.bounce;
  Coord location = start.location;
  std::vector<std::string> expected;
  std::int32_t frame = 0;
  bool rested = false;
  // A duration of 60 would end the piece on visit 60, so coming to rest must happen within the
  // first 59 frames for the test to see it.
  while (!rested && frame < 59) {
    ++frame;
    const Coord before = location;
    const auto status = replay.update(flat);
    ASSERT_TRUE(status);
    location = replay.position_leptons();
    if (*status == sim::bounce::BounceStatus::Bounced) {
      expected.push_back(std::to_string(frame) + " anim CHIP " + at(before) + " 1536 0");
      expected.push_back(std::to_string(frame) + " sound CLINK " + at(before));
      // The type's damage of 30 is not passed here: onyx_plays is not set, and under those rules
      // the contact has mode 1 and damage 0.
      expected.push_back(std::to_string(frame) + " contact " + std::to_string(location[0]) + "," +
                         std::to_string(location[1]) + " r64 m1 d0 wBOOM");
    }
    // Coming to rest adds no expected line of its own; it shows only in the duration, which drops
    // to 0.
    rested = *status == sim::bounce::BounceStatus::AtRest;
  }
  ASSERT_TRUE(rested);
  // A bounce adds three lines, so this demands at least one bounce and keeps the comparison from
  // passing on a flight that never hit the ground.
  ASSERT_GE(expected.size(), 3u);
  const Coord rest = location;
  // At rest the last location and the bounce position are the same point, so this test cannot tell
  // which one a call uses; the expiry cases further down can.
  expected.push_back(std::to_string(frame + 1) + " anim POOF " + at(rest) + " 9728 -30");
  expected.push_back(std::to_string(frame + 1) + " area " + at(rest) + " d30 wBOOM");
  expected.push_back(std::to_string(frame + 1) + " light " + at(rest) + " d30");
  expected.push_back(std::to_string(frame + 1) + " sound THUD " + at(rest));
  expected.push_back(std::to_string(frame + 1) + " uninit 5000");

  std::vector<std::string> got;
  // One visit more than the flight has frames, because expiry comes on the visit after rest.
  for (std::int32_t visit = 1; visit <= frame + 1; ++visit) {
    // Cleared for each visit so that the lines can be prefixed with the visit that produced them.
    w.services.log.clear();
    const auto flag = w.visit(5000);
    ASSERT_TRUE(flag) << flag.error().message();
    for (const auto& line : w.services.log) got.push_back(std::to_string(visit) + " " + line);
    if (visit <= frame) {
      const VoxelAnimObject& now = *w.world.voxel_anims().get(5000);
      // In flight the duration falls by one per visit, 59 after the first. The visit that comes to
      // rest sets it to 0 whatever was left.
      EXPECT_EQ(now.duration, visit == frame ? 0 : 60 - visit) << visit;
      // A bounce writes exactly three lines and its contact reports true, so flag and line count
      // must agree; a plain flight frame gives no lines and false.
      EXPECT_EQ(*flag, w.services.log.size() == 3) << visit;
    } else {
      EXPECT_TRUE(*flag);
    }
  }
  EXPECT_EQ(got, expected);
  EXPECT_FALSE(w.world.voxel_anims().contains_key(5000));
  // Visiting an id that is gone is no error; it succeeds with a false flag.
  EXPECT_FALSE(*w.visit(5000));
}

TEST(VisitVoxelAnim, AShortLivedPieceFliesUntilOneFrameIsLeft) {
  World w;
  // At height 5000 the piece cannot reach the ground in two frames, so only the duration can end
  // it: 3, 2, 1, then expiry on the third visit.
  w.place(7, 0, {0, 0, 5000}, {0, 0, 5000}, 3);
  for (std::int32_t visit = 1; visit <= 2; ++visit) {
    ASSERT_TRUE(w.visit(7));
    EXPECT_EQ(w.world.voxel_anims().get(7)->duration, 3 - visit);
  }
  EXPECT_TRUE(w.services.log.empty());
  ASSERT_TRUE(w.visit(7));
  EXPECT_FALSE(w.world.voxel_anims().contains_key(7));
  // Expiry effects are logged ahead of the removal, so only the last line is checked here.
  EXPECT_EQ(w.services.log.back(), "uninit 7");
}

TEST(VisitVoxelAnim, AbsentDeadMarkedAndUnknownPieces) {
  World w;
  EXPECT_FALSE(*w.visit(1));
  // A piece that is not alive is skipped and stays in the store.
  w.place(2, 0, {0, 0, 0}, {0, 0, 0}, 10).lifecycle.object_alive = false;
  EXPECT_FALSE(*w.visit(2));
  EXPECT_TRUE(w.world.voxel_anims().contains_key(2));
  // A marked piece is removed by the visit itself, without expiry effects.
  w.place(3, 0, {0, 0, 0}, {0, 0, 0}, 10).marked_for_deletion = true;
  EXPECT_FALSE(*w.visit(3));
  EXPECT_FALSE(w.world.voxel_anims().contains_key(3));
  // The rules hold types 0 and 1 only, so type 9 makes the visit return an error instead of a
  // flag.
  w.place(4, 9, {0, 0, 0}, {0, 0, 0}, 10);
  const auto unknown = w.visit(4);
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().message(), "voxel anim 4 names voxel animation type 9, which the rules lack");
  // One line for all four visits: neither the dead piece nor the one with the unknown type reached
  // a logging service.
  EXPECT_EQ(w.services.log, (std::vector<std::string>{"uninit 3"}));
}

TEST(VisitVoxelAnim, AFlightOutsideTheArithmeticsDomainEndsThePiece) {
  // Drops whatever earlier tests logged, so that only this visit's warning can match.
  test_log::capture().take();
  World w;
  auto& piece = w.place(6, 0, {0, 0, 0}, {0, 0, 0}, 10);
  // The largest finite float in both position and velocity makes the next step overflow. The visit
  // answers by removing the piece and warning, and still returns success.
  piece.bounce.position[2] = sim::bounce::BounceFloat::from_bits(0x7F7FFFFFu);
  piece.bounce.velocity[2] = sim::bounce::BounceFloat::from_bits(0x7F7FFFFFu);
  const auto flag = w.visit(6);
  ASSERT_TRUE(flag);
  EXPECT_FALSE(*flag);
  EXPECT_FALSE(w.world.voxel_anims().contains_key(6));
  bool warned = false;
  for (const auto& line : test_log::capture().take()) {
    warned |=
        line.target == kLogTarget && line.message.starts_with("voxel debris 6 left the supported bounce domain: ");
  }
  EXPECT_TRUE(warned);
}

// A bounce on the ground: its damage by the rules in force; a bounce that
// lands in water only ends the flight.
TEST(VisitVoxelAnim, BounceContactFollowsTheDamageRules) {
  // An empty contact string means that no contact call is expected.
  struct Case {
    bool onyx;
    std::int32_t damage, radius;
    bool warhead;
    std::optional<std::int32_t> override_damage;
    std::string contact;
  };
  // Without onyx_plays the contact is sent in mode 1 with damage 0, even for radius -1 and no
  // warhead. With it, mode 2 carries the damage, and zero damage, radius -1 or a missing warhead
  // suppresses the call. An override replaces the type's 30: 12 gives d12, and 0 gives no contact
  // at all.
  const std::vector<Case> cases = {
      {false, 30, 64, true, std::nullopt, "r64 m1 d0 wBOOM"},
      {false, 0, -1, false, std::nullopt, "r-1 m1 d0 w-"},
      {true, 30, 64, true, std::nullopt, "r64 m2 d30 wBOOM"},
      {true, 30, 64, true, 12, "r64 m2 d12 wBOOM"},
      {true, 0, 64, true, std::nullopt, ""},
      {true, 30, 64, true, 0, ""},
      {true, 30, -1, true, std::nullopt, ""},
      {true, 30, 64, false, std::nullopt, ""},
  };
  for (const Case& c : cases) {
    World w;
    w.rules.onyx_plays = c.onyx;
    auto& type = w.rules.voxel_anim_types[0];
    type.damage = c.damage;
    type.damage_radius = c.radius;
    if (!c.warhead) type.warhead.reset();
    if (c.override_damage) w.world.voxel_type_damage.set(0, "Shard", *c.override_damage, c.damage);
    // Falling onto the ground from just above it, sideways: the animation
    // and the sound take the location of the frame before, the contact the
    // new position.
    auto& piece = w.place(8, 0, {300, 400, 3}, {300, 400, 3}, 10);
    // The sideways speed moves the landing point away from x 300, so the old location and the new
    // position differ in the log.
    piece.bounce.velocity[0] = sim::bounce::BounceFloat(f32(40.0f));
    piece.bounce.velocity[2] = sim::bounce::BounceFloat(f32(-20.0f));
    sim::bounce::BounceState replay = piece.bounce;
    NoSurfaces surfaces;
    // Confirms on a copy that this setup bounces in a single frame, before anything is expected of
    // the visit.
    ASSERT_EQ(replay.update(sim::world::bounce_terrain::ResolvedBounceTerrain(nullptr, surfaces)),
              sim::bounce::BounceStatus::Bounced);
    const Coord landed = replay.position_leptons();
    ASSERT_NE(landed[0], 300);
    const auto flag = w.visit(8);
    ASSERT_TRUE(flag);
    std::vector<std::string> expected{"anim CHIP 300,400,3 1536 0", "sound CLINK 300,400,3"};
    if (!c.contact.empty()) {
      expected.push_back("contact " + std::to_string(landed[0]) + "," + std::to_string(landed[1]) + " " + c.contact);
    }
    EXPECT_EQ(w.services.log, expected) << c.onyx << " " << c.damage << " " << c.radius;
    // The fake's contact reports true, so the flag is true exactly when a contact was made.
    EXPECT_EQ(*flag, !c.contact.empty());
    // An ordinary bounce costs one frame like any other, 10 to 9, and the flight goes on.
    EXPECT_EQ(w.world.voxel_anims().get(8)->duration, 9);
    EXPECT_EQ(w.world.voxel_anims().get(8)->location, landed);
  }

  World w;
  w.services.water = [](const Coord&) { return true; };
  auto& piece = w.place(8, 0, {300, 400, 3}, {300, 400, 3}, 10);
  piece.bounce.velocity[2] = sim::bounce::BounceFloat(f32(-20.0f));
  ASSERT_TRUE(w.visit(8));
  EXPECT_TRUE(w.services.log.empty());
  // Set to 0 instead of 9, which leaves the piece to expire on its next visit.
  EXPECT_EQ(w.world.voxel_anims().get(8)->duration, 0);
}

TEST(VisitVoxelAnim, ExpiryInWaterSplashesWithoutDamageOrOre) {
  struct Case {
    bool meteor;
    std::vector<std::string> splashes;
    std::vector<std::string> log;
  };
  // The piece was last seen at height 20. An ordinary piece leaves a wake there and the first
  // splash 10 higher, at 30. A meteor has no wake and shows the second of the two splashes 5
  // higher, at 25. An empty splash list drops only the splash.
  const std::vector<Case> cases = {
      {false, {"SPLASH1", "SPLASH2"}, {"anim WAKE 600,700,20 1536 0", "anim SPLASH1 600,700,30 1536 0", "uninit 9"}},
      {false, {}, {"anim WAKE 600,700,20 1536 0", "uninit 9"}},
      {true, {"SPLASH1", "SPLASH2"}, {"anim SPLASH2 600,700,25 1536 0", "uninit 9"}},
      {true, {}, {"uninit 9"}},
  };
  for (const Case& c : cases) {
    World w;
    w.world.install_resolved_terrain_for_new_map(path_grid_support::grid_from_rows({"....", "....", "....", "...."}));
    w.rules.combat_damage.splash_list = c.splashes;
    auto& type = w.rules.voxel_anim_types[0];
    type.is_meteor = c.meteor;
    // Ore, fragments and, in two rows, the meteor flag are all switched on, so their absence from
    // the log shows that water suppresses them.
    type.is_tiberium = true;
    type.spawns = "Rock";
    type.spawn_count = 3;
    w.services.water = [](const Coord&) { return true; };
    // Location and position differ on purpose, so the coordinates in the log tell which of the two
    // a call was given.
    w.place(9, 0, {600, 700, 20}, {610, 720, 0}, 1);
    const auto flag = w.visit(9);
    ASSERT_TRUE(flag);
    EXPECT_FALSE(*flag);
    EXPECT_EQ(w.services.log, c.log) << c.meteor << " " << c.splashes.size();
  }
}

TEST(VisitVoxelAnim, ExpiryOnLandOrADeckExplodesPlaysAndPlacesOre) {
  struct Case {
    std::string name;
    std::function<void(VoxelAnimType&, World&)> setup;
    bool water;
    std::vector<std::string> log;
    bool flag;
  };
  // The explosion, area damage, light and craters use the position 610,720,0, while the sound uses
  // the last location 600,700,20. Ore goes to the cell of the position: 610 / 256 and 720 / 256
  // both round down to 2. Area damage and light need both an expire animation and a warhead the
  // rules know.
  const std::vector<Case> cases = {
      {"ore in its own cell",
       [](VoxelAnimType& t, World&) { t.is_tiberium = true; },
       false,
       {"anim POOF 610,720,0 9728 -30", "area 610,720,0 d30 wBOOM", "light 610,720,0 d30", "sound THUD 600,700,20",
        "ore 2,2 t2", "publish 1", "uninit 9"},
       true},
      {"damage override and no ore type",
       [](VoxelAnimType& t, World& w) {
         t.is_tiberium = true;
         w.world.voxel_type_damage.set(0, "Shard", 55, 30);
         // With no ore type nothing is placed, yet publishing still happens with an empty list,
         // hence "publish 0".
         w.services.ore_type.reset();
         w.services.area_result = false;
       },
       false,
       {"anim POOF 610,720,0 9728 -30", "area 610,720,0 d55 wBOOM", "light 610,720,0 d55", "sound THUD 600,700,20",
        "publish 0", "uninit 9"},
       false},
      {"a warhead the rules do not know",
       [](VoxelAnimType& t, World&) { t.warhead = "FIZZLE"; },
       false,
       {"anim POOF 610,720,0 9728 -30", "sound THUD 600,700,20", "uninit 9"},
       false},
      {"no expire animation",
       [](VoxelAnimType& t, World&) { t.expire_anim.reset(); },
       false,
       {"sound THUD 600,700,20", "uninit 9"},
       false},
      {"on a deck over water",
       [](VoxelAnimType& t, World& w) {
         t.is_tiberium = true;
         // Matches the height of the last location, 20, so the piece explodes as on land although
         // the cell is water. Its ore is still left out.
         w.services.deck = 20;
       },
       true,
       {"anim POOF 610,720,0 9728 -30", "area 610,720,0 d30 wBOOM", "light 610,720,0 d30", "sound THUD 600,700,20",
        "uninit 9"},
       true},
      {"a meteor digs and rings its cell with ore",
       [](VoxelAnimType& t, World& w) {
         t.is_meteor = true;
         t.is_tiberium = true;
         // A meteor seeds the eight cells around 2,2 and not 2,2 itself, starting at 2,1 and going
         // round by 3,1. Refusing 3,2 leaves seven, in an otherwise unchanged order.
         w.services.refused_ore = {{3, 2}};
       },
       false,
       {"anim POOF 610,720,0 9728 -30", "area 610,720,0 d30 wBOOM", "light 610,720,0 d30", "sound THUD 600,700,20",
        "craters 610,720,0", "ore 2,1 t2", "ore 3,1 t2", "ore 3,3 t2", "ore 2,3 t2", "ore 1,3 t2", "ore 1,2 t2",
        "ore 1,1 t2", "publish 7", "uninit 9"},
       true},
  };
  for (const Case& c : cases) {
    World w;
    w.world.install_resolved_terrain_for_new_map(path_grid_support::grid_from_rows({"....", "....", "....", "...."}));
    // Runs before the water answer is set on the next line, so a setup that changed water would be
    // overwritten; cases use their water field.
    c.setup(w.rules.voxel_anim_types[0], w);
    w.services.water = [water = c.water](const Coord&) { return water; };
    w.place(9, 0, {600, 700, 20}, {610, 720, 0}, 0);
    const auto flag = w.visit(9);
    ASSERT_TRUE(flag) << c.name;
    EXPECT_EQ(*flag, c.flag) << c.name;
    EXPECT_EQ(w.services.log, c.log) << c.name;
  }

  // Off the map a piece places no ore; without a terrain nothing asks.
  World w;
  w.rules.voxel_anim_types[0].is_tiberium = true;
  // Dropping the expire animation also drops the area damage and the light, which leaves a short
  // log to compare.
  w.rules.voxel_anim_types[0].expire_anim.reset();
  w.place(9, 0, {600, 700, 20}, {610, 720, 0}, 0);
  ASSERT_TRUE(w.visit(9));
  EXPECT_EQ(w.services.log, (std::vector<std::string>{"sound THUD 600,700,20", "uninit 9"}));

  // An ore lookup that fails publishes nothing and is logged; the piece
  // still goes.
  test_log::capture().take();
  World failing;
  failing.world.install_resolved_terrain_for_new_map(
      path_grid_support::grid_from_rows({"....", "....", "....", "...."}));
  failing.rules.voxel_anim_types[0].is_tiberium = true;
  failing.rules.voxel_anim_types[0].expire_anim.reset();
  failing.services.ore_overlay_fails = true;
  failing.place(9, 0, {600, 700, 20}, {610, 720, 0}, 0);
  ASSERT_TRUE(failing.visit(9));
  EXPECT_EQ(failing.services.log, (std::vector<std::string>{"sound THUD 600,700,20", "uninit 9"}));
  bool warned = false;
  for (const auto& line : test_log::capture().take()) {
    // The end of the message is the fake's own error text, so this also checks that the cause is
    // passed on.
    warned |= line.message == "voxel debris 9 expired without placing its ore: no ore overlay";
  }
  EXPECT_TRUE(warned);
}

TEST(VisitVoxelAnim, ALandedMeteorThrowsItsFragments) {
  World w;
  auto& type = w.rules.voxel_anim_types[0];
  type.is_meteor = true;
  type.spawns = "Rock";
  type.spawn_count = 3;
  type.expire_anim.reset();
  w.place(9, 0, {600, 700, 20}, {610, 720, 0}, 1);
  // A copy taken before the visit, so drawing from it predicts the count without disturbing the
  // world's own sequence.
  sim::rng::SimRng reference = w.world.scenario_rng;
  // The number of fragments is the sum of two draws from 0 to 3, so it lies between 0 and 6; draws
  // of 1 and 3 would give 4.
  const std::int32_t count = reference.next_range_i32_inclusive(0, 3) + reference.next_range_i32_inclusive(0, 3);
  ASSERT_TRUE(w.visit(9));
  // The meteor itself is gone by now, so the store holds fragments only.
  ASSERT_EQ(w.world.voxel_anims().len(), static_cast<std::size_t>(count));
  std::uint64_t id = 5000;
  for (const auto& [key, child] : w.world.voxel_anims().iter()) {
    EXPECT_EQ(key, id++);
    EXPECT_EQ(child.type_id, 1u);
    EXPECT_EQ(child.owner_house, InternedId{4});
    // Fragments start at the meteor's position, not at its last location 600,700,20.
    EXPECT_EQ(child.location, (Coord{610, 720, 0}));
  }

  // A fragment that cannot launch stops the fragments with a warning.
  test_log::capture().take();
  World bad;
  bad.rules.voxel_anim_types[0].is_meteor = true;
  bad.rules.voxel_anim_types[0].spawns = "Rock";
  // Two draws from 0 to 256 make a total of zero very unlikely, so at least one launch is tried
  // and can fail.
  bad.rules.voxel_anim_types[0].spawn_count = 256;
  // Spoils Rock, the fragment type, and leaves the meteor's own type intact.
  bad.rules.voxel_anim_types[1].max_xy_vel = f64(std::numeric_limits<double>::quiet_NaN());
  bad.place(9, 0, {600, 700, 20}, {610, 720, 0}, 1);
  ASSERT_TRUE(bad.visit(9));
  EXPECT_TRUE(bad.world.voxel_anims().is_empty());
  std::size_t warnings = 0;
  for (const auto& line : test_log::capture().take()) {
    warnings += line.message.starts_with("meteor child Rock left the launch domain: ") ? 1 : 0;
  }
  // Many fragments were asked for but a single warning is logged, because the first failure ends
  // the loop.
  EXPECT_EQ(warnings, 1u);
}

// Separates a waypoint number without a slot (negative or above 700) from a slot without a cell:
// only slot 5 has one, at 2,3.
class Waypoints final : public sim::world::ion_blast::WaypointGroundHost {
 public:
  std::optional<std::size_t> waypoint_slot(std::int32_t waypoint) const override {
    if (waypoint < 0 || waypoint > 700) return std::nullopt;
    return static_cast<std::size_t>(waypoint);
  }
  std::optional<std::pair<std::uint16_t, std::uint16_t>> waypoint_cell(std::size_t slot) const override {
    if (slot == 5) return std::pair<std::uint16_t, std::uint16_t>{2, 3};
    return std::nullopt;
  }
  std::optional<Coord> cell_ground_coord(std::uint16_t, std::uint16_t) const override { return std::nullopt; }
};

TEST(TriggerPlayVoxelAnimAtWaypoint, AdmitsOneOwnerlessPieceAtTheWaypointsCell) {
  World w;
  const Waypoints waypoints;
  // No terrain gives no place.
  trigger_play_voxel_anim_at_waypoint(w.world, w.rules, 0, 5, waypoints, w.services);
  EXPECT_TRUE(w.world.voxel_anims().is_empty());

  w.world.install_resolved_terrain_for_new_map(path_grid_support::grid_from_rows({"....", "....", "....", "...."}));
  // Both indices lie just outside the two known types.
  for (const std::int32_t index : {-1, 2})
    trigger_play_voxel_anim_at_waypoint(w.world, w.rules, index, 5, waypoints, w.services);
  // Waypoint -3 has no slot, so nothing is admitted. That differs from waypoint 6 below, which has
  // a slot but no cell.
  trigger_play_voxel_anim_at_waypoint(w.world, w.rules, 0, -3, waypoints, w.services);
  EXPECT_TRUE(w.world.voxel_anims().is_empty());

  trigger_play_voxel_anim_at_waypoint(w.world, w.rules, 1, 5, waypoints, w.services);
  trigger_play_voxel_anim_at_waypoint(w.world, w.rules, 0, 6, waypoints, w.services);
  ASSERT_EQ(w.world.voxel_anims().len(), 2u);
  const VoxelAnimObject& first = *w.world.voxel_anims().get(5000);
  EXPECT_EQ(first.type_id, 1u);
  // The centre of cell 2,3: 256 to a cell plus half a cell, which gives 640,896.
  EXPECT_EQ(first.location, (Coord{2 * 256 + 128, 3 * 256 + 128, 0}));
  EXPECT_FALSE(first.owner_house);
  // An undefined waypoint stands for cell (0, 0).
  EXPECT_EQ(w.world.voxel_anims().get(5001)->location, (Coord{128, 128, 0}));

  test_log::capture().take();
  // An infinite launch speed cannot be used, so no third piece appears and a warning is the only
  // trace.
  w.rules.voxel_anim_types[0].min_z_vel = f64(std::numeric_limits<double>::infinity());
  trigger_play_voxel_anim_at_waypoint(w.world, w.rules, 0, 5, waypoints, w.services);
  EXPECT_EQ(w.world.voxel_anims().len(), 2u);
  bool warned = false;
  for (const auto& line : test_log::capture().take()) {
    warned |= line.message.starts_with("trigger voxel anim 0 left the supported launch domain: ");
  }
  EXPECT_TRUE(warned);
}

// Records what would have been built and adds nothing to the world, so sprite debris never shows
// in the voxel store.
class Sprites final : public SpriteDebrisBuilder {
 public:
  std::vector<std::pair<std::uint8_t, std::int32_t>> built;
  util::Result<void> construct_anim(Simulation&, std::uint8_t list, std::int32_t index, const Coord&) override {
    built.emplace_back(list, index);
    return {};
  }
};

// The throws admit each voxel piece into the world with the thrower's owner
// and their ids in order; an admission error ends the throw.
TEST(WorldDebrisHost, TheThrowsAdmitPiecesIntoTheWorld) {
  World w;
  Sprites sprites;
  WorldDebrisHost host(w.world, w.rules, InternedId{6}, w.services, sprites);
  const std::vector<std::optional<VoxelAnimTypeId>> types{1};
  // The maximum of 3 belongs to the type and does not cap the throw: five pieces asked for still
  // give five.
  const std::vector<std::int32_t> maximums{3};
  ASSERT_TRUE(sim::world::voxel_anim_effects::throw_typed_debris(5, {types, maximums}, {100, 200, 300}, host));
  ASSERT_EQ(w.world.voxel_anims().len(), 5u);
  std::uint64_t id = 5000;
  for (const auto& [key, piece] : w.world.voxel_anims().iter()) {
    EXPECT_EQ(key, id++);
    EXPECT_EQ(piece.type_id, 1u);
    EXPECT_EQ(piece.owner_house, InternedId{6});
    EXPECT_EQ(piece.location, (Coord{100, 200, 300}));
  }
  // Five pieces on from the starting 100, one native id for each.
  EXPECT_EQ(w.world.native_unique_ids->value, 105);

  // Changed after the host was built; the count of 2 shows that the host reads the rules as they
  // are now, not a copy.
  w.rules.general_type_lists.metallic_debris = {"BITS", "BOBS"};
  EXPECT_EQ(host.metallic_debris_count(), 2);
  // Names no voxel types, so the pieces go to the sprite builder; with a minimum of 3 and a
  // maximum of 4 it is asked for three.
  sim::world::voxel_anim_effects::DeathDebris sprite_only;
  sprite_only.max_debris = 4;
  sprite_only.min_debris = 3;
  ASSERT_TRUE(sim::world::voxel_anim_effects::throw_death_debris(sprite_only, {0, 0, 0}, host));
  ASSERT_EQ(sprites.built.size(), 3u);
  for (const auto& [list, index] : sprites.built) EXPECT_EQ(list, 1);

  w.rules.voxel_anim_types[1].min_z_vel = f64(std::numeric_limits<double>::quiet_NaN());
  EXPECT_FALSE(sim::world::voxel_anim_effects::throw_typed_debris(5, {types, maximums}, {0, 0, 0}, host));
  // Still the five from the first throw, so the failed one left nothing behind.
  EXPECT_EQ(w.world.voxel_anims().len(), 5u);
}

}  // namespace

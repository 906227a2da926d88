/*
 * Builds whole matches from a small game folder written on the fly and checks what their worlds
 * do: tanks drive round a wall, hits take health, a shot flies and detonates. The fixtures' SetUp
 * writes the archive, the map and the rules first; a test then opens the store, calls build_match
 * and works on the world it gets, so no damage carries over from one test to the next. Damage
 * enters by three routes: the match's weapons role through hit, a WorldAreaDamage assembled from
 * the match's services, and commit_projectiles with a list of detonation records. Calls made
 * between two advance calls act on the world at once, while queued deletions wait for the next
 * frame's drain.
 */
#include "sim/match/match.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/asset_manager/asset_store.h"
#include "assets/tests/mix_test_writer.h"
#include "assets/tests/tmp_test_writer.h"
#include "map/tests/map_file_test_writer.h"
#include "map/tests/theater_test_support.h"
#include "rules/ruleset/rule_set.h"
#include "rules/warhead_type.h"
#include "sim/combat/damage_area.h"
#include "sim/combat/damage_incoming.h"
#include "sim/combat/detonation.h"
#include "sim/combat/receiver_run.h"
#include "sim/combat/world_damage.h"
#include "sim/lifecycle/uninit.h"
#include "sim/projectile/flight.h"
#include "sim/projectile/world_flight.h"
#include "sim/roles/object_lifecycle.h"
#include "sim/roles/projectile_impacts.h"
#include "sim/roles/sight_and_discovery.h"
#include "sim/roles/superweapons.h"
#include "sim/strikes/ion_blast.h"
#include "sim/world/frame_inputs.h"
#include "sim/world/sim_frame_upkeep.h"
#include "sim/world/simulation.h"
#include "test_support/capture_log.h"
#include "wall_field_builders.h"

namespace {

using Cell = std::pair<int, int>;
using packed_test::Bytes;

// A game folder whose temperate theater has one tile set of a clear tile
// and a rock tile, and a map of clear cells crossed by a wall of rock with a
// gap in its bottom rows.
class MatchTest : public theater_test::TheaterStoreTest {
 protected:
  static constexpr int kSide = 16;

  // Column 6 is rock in rows 1 to 8, since the map's records start at row 1, and open from row 9
  // down. The map writer and the route check both depend on this shape: a tank in row 3 has no
  // straight way across and must come down to row 9 or below.
  static bool wall(int x, int y) { return x == 6 && y < 9; }

  // The base class must set up its folder before anything is written into it. Archive and map both
  // go to disk here, so a test has to call open() after this has run.
  void SetUp() override {
    TheaterStoreTest::SetUp();
    const Bytes clear = tmp_test::write_tmp(1, 1, 8, 4, {tmp_test::Cell{}});
    // The rock tile differs from the clear one in its land type alone. That value is what makes
    // the terrain grid report ground_walk_blocked for the wall cells.
    const Bytes rock = tmp_test::write_tmp(1, 1, 8, 4, {tmp_test::Cell{.land_type = 7}});
    // The theater archive is nested inside the outer one, and the tile set's two files are
    // numbered from 01. Tile index 0 therefore means clear01 and index 1 means clear02, the rock.
    archive("du2.mix", {{"du2.mix.txt", store_test::text("du2.mix")},
                        {"temperat.mix",
                         store_test::mix({{"temperatmd.ini", store_test::text("[General]\n[TileSet0000]\nTilesInSet=2\n"
                                                                              "FileName=clear\nSetName=Clear\n")},
                                          {"clear01.tem", clear},
                                          {"clear02.tem", rock},
                                          {"isotem.pal", theater_test::pal(1)},
                                          {"unittem.pal", theater_test::pal(2)}})}});
    std::vector<Bytes> records;
    for (int y = 1; y < kSide; ++y) {
      for (int x = 1; x < kSide; ++x) {
        // The last argument is the tile index: 1 picks the rock tile for a wall cell, 0 the clear
        // one. With both loops running from 1 to 15, the map gets 225 records.
        records.push_back(
            packed_test::cell_record(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), wall(x, y) ? 1 : 0));
      }
    }
    loose("field.map",
          "[Map]\nSize=0,0,16,16\nLocalSize=0,0,16,16\nTheater=TEMPERATE\n" + map_file_test::iso_pack(records));
    auto rules = std::make_shared<rules::ruleset::RuleSet>();
    wall_field::add_type(*rules, rules::object_type::ObjectCategory::Vehicle, "ROVER", 300, 8);
    // The rules are filled through a mutable pointer and then kept as const, so matches built from
    // them share one set that they cannot change.
    rules_ = rules;
  }

  // A derived fixture may replace this in its own SetUp, as long as it does so before build_match
  // is called.
  std::shared_ptr<const rules::ruleset::RuleSet> rules_;
};

TEST_F(MatchTest, AMatchFromRulesAndAMapAdvancesWithMovingUnits) {
  auto store = open();
  auto built = sim::match::build_match(rules_, store, "field.map", {.seed = 7});
  ASSERT_TRUE(built) << built.error().message();
  sim::match::Match& match = **built;
  sim::world::Simulation& world = match.world();
  ASSERT_NE(world.resolved_terrain_grid(), nullptr);
  ASSERT_NE(world.resolved_terrain_grid()->cell(6, 3), nullptr);
  // Cell (2, 3) is clear and (6, 3) lies in the wall. Checking both first shows that the blocked
  // flag comes from the tiles, otherwise the per-frame check below would pass on a map without any
  // wall.
  EXPECT_FALSE(world.resolved_terrain_grid()->cell(2, 3)->ground_walk_blocked);
  EXPECT_TRUE(world.resolved_terrain_grid()->cell(6, 3)->ground_walk_blocked);
  ASSERT_TRUE(world.zone_grid.has_value());

  // Two tanks cross the wall through its gap.
  sim::world::frame_inputs::FrameInputs inputs{match.rules(), {}, 0, {}};
  const std::vector<std::pair<Cell, Cell>> orders = {{{2, 3}, {10, 3}}, {{3, 5}, {9, 6}}};
  // Ids are handed out in the order of the list, so tank 3 follows orders[0] and tank 4 follows
  // orders[1]; the loop and the checks below rely on that pairing.
  std::uint64_t id = 3;
  for (const auto& [from, to] : orders) {
    wall_field::add_vehicle(world, inputs, match.movement(), id, from, "ROVER", 300,
                            rules::locomotor_type::LocomotorKind::Drive);
    // The tank is joined to the logic list before it gets its order, so that it is a member by the
    // time the first frame runs.
    world.logic.join(id);
    auto taken = wall_field::order_unit(world, inputs, match.movement(), id, to);
    ASSERT_TRUE(taken) << taken.error().message();
    EXPECT_TRUE(*taken);
    ++id;
  }
  // Taken after the tanks are placed and ordered, so a different hash at the end must come from
  // the frames and not from this preparation.
  const std::uint64_t before = world.state_hash();
  // Looks the tank up afresh on each call, so no entity pointer is held across an advance.
  auto at = [&](std::uint64_t tank) {
    const auto& e = *world.substrate.store.get(tank);
    return Cell{e.position.rx, e.position.ry};
  };
  int frames = 0;
  // Runs until both tanks stand on their goals. The cap of 900 frames turns a stuck tank into a
  // failed position check below instead of an endless loop.
  for (; frames < 900 && (at(3) != orders[0].second || at(4) != orders[1].second); ++frames) {
    auto ran = match.advance();
    ASSERT_TRUE(ran) << ran.error().message();
    for (const std::uint64_t tank : {3u, 4u}) {
      const Cell now = at(tank);
      const auto* cell = world.resolved_terrain_grid()->cell(static_cast<std::uint16_t>(now.first),
                                                             static_cast<std::uint16_t>(now.second));
      ASSERT_NE(cell, nullptr) << tank << " at " << now.first << "," << now.second;
      // Checked after each frame and not just at the goal, because a tank that cut through the
      // rock would arrive as well.
      EXPECT_FALSE(cell->ground_walk_blocked) << tank << " at " << now.first << "," << now.second;
    }
  }
  EXPECT_EQ(at(3), orders[0].second) << "after " << frames << " frames";
  EXPECT_EQ(at(4), orders[1].second) << "after " << frames << " frames";
  // One advance is one frame: the counter starts at 0 and ends equal to the number of passes
  // through the loop.
  EXPECT_EQ(world.session.binary_frame, static_cast<std::uint32_t>(frames));
  EXPECT_NE(world.state_hash(), before);
}

TEST_F(MatchTest, AMissingMapOrTheaterIsTheErrorWithTheMapsName) {
  auto store = open();
  auto missing = sim::match::build_match(rules_, store, "nowhere.map", {});
  ASSERT_FALSE(missing);
  // The whole text is compared, so both halves matter: the context that names the map and the
  // cause reported by the store.
  EXPECT_EQ(missing.error().message(), "cannot load the map nowhere.map: no asset of that name");

  loose("desert.map",
        "[Map]\nSize=0,0,4,4\nTheater=DESERT\n" + map_file_test::iso_pack({packed_test::cell_record(1, 1, 0)}));
  // A second store is opened once desert.map has been written, so the test does not depend on an
  // open store noticing a new file. The folder holds no desert theater, so this build fails after
  // the map itself was found.
  auto reopened = open();
  auto no_theater = sim::match::build_match(rules_, reopened, "desert.map", {});
  ASSERT_FALSE(no_theater);
  // Compares the context alone, leaving the wording of the underlying theater error free to
  // change.
  EXPECT_EQ(no_theater.error().contexts().front(), "cannot load the map desert.map");
}

// Two houses' tanks of heavy armour (armour 3) on the field, and two
// warheads: one that halves against heavy armour without spread, and one
// whose damage falls to half at the edge of its two-cell spread.
class MatchDamageTest : public MatchTest {
 protected:
  static constexpr std::uint32_t kHeavy = 3;
  // Passes the exact bits of the double on to the rules' own number type, so values such as 0.5
  // arrive without rounding or conversion.
  static rules::warhead_type::WarheadType::F64 real(double v) {
    return rules::warhead_type::WarheadType::F64::from_bits(std::bit_cast<std::uint64_t>(v));
  }

  // The base SetUp is still needed for the folder and the map; its rules are then replaced by a
  // set whose ROVER has an armour id and which holds warheads.
  void SetUp() override {
    MatchTest::SetUp();
    auto rules = std::make_shared<rules::ruleset::RuleSet>();
    wall_field::add_type(*rules, rules::object_type::ObjectCategory::Vehicle, "ROVER", 300, 8).role.armor_id =
        rules::armor::ArmorId{kHeavy};
    rules::warhead_type::WarheadType ap;
    ap.name = "AP";
    ap.verses[kHeavy] = real(0.5);
    rules::warhead_type::WarheadType he;
    he.name = "HE";
    // The spread is in cells, so 2.0 reaches 512 leptons. HE leaves its Verses alone, and the
    // falloff test shows that it deals full damage to heavy armour.
    he.cell_spread = real(2.0);
    he.percent_at_max = real(0.5);
    // AP that spares allies.
    rules::warhead_type::WarheadType sp = ap;
    sp.name = "SP";
    sp.affects_allies = false;
    for (auto& w : {ap, he, sp}) {
      // The handle is the index the warhead is about to get, so the name must be registered before
      // the push_back. AP gets 0, HE 1 and SP 2; swapping the two statements would shift each
      // handle one too far.
      rules->warhead_names.insert_or_assign(
          w.name, rules->issue<rules::ruleset::WarheadHandle>(static_cast<std::uint32_t>(rules->warheads.size())));
      rules->warheads.push_back(w);
    }
    rules_ = rules;
  }

  // A tank of the house at the centre of the cell.
  void add_tank(sim::match::Match& match, std::uint64_t id, Cell at, std::string_view house) {
    sim::world::Simulation& world = match.world();
    sim::world::frame_inputs::FrameInputs inputs{match.rules(), {}, 0, {}};
    auto& e = wall_field::add_vehicle(world, inputs, match.movement(), id, at, "ROVER", 300,
                                      rules::locomotor_type::LocomotorKind::Drive);
    // Interning the same name gives the same id, so two tanks added for HouseA have equal owners
    // and count as friends.
    e.owner = world.interner.intern(house);
    world.logic.join(id);
  }

  bool hit(sim::match::Match& match, Cell at, std::int32_t damage, std::string_view warhead, std::uint64_t attacker) {
    sim::world::Simulation& world = match.world();
    sim::world::frame_inputs::FrameInputs inputs{match.rules(), {}, 0, {}};
    // Turns a cell into the lepton point at its centre: cell (2, 3) becomes (2 x 256 + 128, 3 x
    // 256 + 128) = (640, 896), at height 0.
    const sim::roles::Coord point{at.first * 256 + 128, at.second * 256 + 128, 0};
    // Uses the weapons role that the match itself hands out, outside of any frame. The damage is
    // applied before the call returns, so health can be read straight afterwards.
    return match.frame_roles().weapons->apply_area_damage(world, inputs, point, damage, world.interner.intern(warhead),
                                                          attacker);
  }

  std::int32_t health(sim::match::Match& match, std::uint64_t id) {
    const auto* e = match.world().substrate.store.get(id);
    // Returns -1 for a tank that is no longer stored, which keeps it apart from a dead one that is
    // still waiting for removal with health 0.
    return e == nullptr ? -1 : e->health.current;
  }
};

TEST_F(MatchDamageTest, RepeatedHitsLowerHealthByTheVersesAndKillOnAKnownFrame) {
  auto store = open();
  auto built = sim::match::build_match(rules_, store, "field.map", {.seed = 7});
  ASSERT_TRUE(built) << built.error().message();
  sim::match::Match& match = **built;
  sim::world::Simulation& world = match.world();
  add_tank(match, 3, {2, 3}, "HouseA");
  add_tank(match, 4, {10, 3}, "HouseB");
  // Gives tank 4 a reference to tank 3, so the test can see below that the kill clears it.
  world.substrate.store.get_mut(4)->attack_target.target = sim::combat::attack_target::EntityTarget{3};

  // 100 damage at half against heavy armour: 50 a hit, six hits for 300.
  for (int n = 1; n <= 6; ++n) {
    hit(match, {2, 3}, 100, "AP", 4);
    EXPECT_EQ(health(match, 3), 300 - 50 * n) << "after hit " << n;
    // The frame advances after the first five hits but not after the sixth. That leaves the
    // counter at 5 and lets the dead tank be examined before the next frame drains it.
    if (n < 6) {
      EXPECT_FALSE(sim::world::lifecycle::object_is_pending_delete(world, 3)) << "after hit " << n;
      ASSERT_TRUE(match.advance());
    }
  }
  // The kill on frame 5 uninits the tank: it is still stored, dying and
  // queued, and the attacker's reference to it is gone the same frame.
  EXPECT_EQ(world.session.binary_frame, 5u);
  const auto* dead = world.substrate.store.get(3);
  ASSERT_NE(dead, nullptr);
  EXPECT_TRUE(dead->death.dying);
  EXPECT_TRUE(dead->seldom->kill_record.destruction_recorded);
  EXPECT_TRUE(sim::world::lifecycle::object_is_pending_delete(world, 3));
  EXPECT_FALSE(world.substrate.store.get(4)->attack_target.target.has_value());
  EXPECT_EQ(health(match, 4), 300);

  // A dead tank is not hit again, and an attacker that is gone is no
  // attacker.
  const auto queued = world.substrate.pending_delete.appended();
  // Id 99 was never added to this world, so the hit has to cope with an attacker it cannot look
  // up.
  hit(match, {2, 3}, 100, "AP", 99);
  EXPECT_EQ(world.substrate.pending_delete.appended(), queued);
  EXPECT_EQ(health(match, 3), 0);

  // The frame's pending-delete drain removes it.
  ASSERT_TRUE(match.advance());
  EXPECT_EQ(world.substrate.store.get(3), nullptr);
}

TEST_F(MatchDamageTest, AnAreaWarheadHurtsByTheFalloffOfItsDistance) {
  auto store = open();
  auto built = sim::match::build_match(rules_, store, "field.map", {.seed = 7});
  ASSERT_TRUE(built) << built.error().message();
  sim::match::Match& match = **built;
  add_tank(match, 3, {2, 3}, "HouseA");
  add_tank(match, 4, {3, 3}, "HouseA");
  add_tank(match, 5, {5, 3}, "HouseA");
  add_tank(match, 6, {12, 12}, "HouseB");

  // 100 at the centre, 75 one cell (256 leptons) out of 512, nothing
  // beyond the spread; the firer's own blast spares it.
  hit(match, {2, 3}, 100, "HE", 6);
  EXPECT_EQ(health(match, 3), 200);
  EXPECT_EQ(health(match, 4), 225);
  EXPECT_EQ(health(match, 5), 300);
  EXPECT_EQ(health(match, 6), 300);

  // A warhead the rules do not hold deals nothing.
  hit(match, {2, 3}, 100, "NOSUCH", 6);
  EXPECT_EQ(health(match, 3), 200);
}

// Decisions that register the incoming-damage question or not, and answer
// it with a fixed value.
class Decisions final : public sim::combat::damage_incoming::IncomingDamageDecisions {
 public:
  bool registered = false;
  std::optional<std::int64_t> answer;
  int asked = 0;
  // Answers yes for the incoming-damage decision alone, so a question about another decision is
  // treated as unregistered even when the flag is set.
  bool decision_registered(const sim::world::Simulation&, std::uint32_t decision) const override {
    return registered && decision == sim::combat::damage_incoming::kIncomingDamageDecision;
  }
  std::optional<std::int64_t> decide(sim::world::Simulation&,
                                     const sim::combat::damage_incoming::IncomingQuestion& question) override {
    ++asked;
    // The question has to carry the 100 as fired. A value of 50 here would mean that the Verses
    // had been applied before the modules were asked.
    EXPECT_EQ(question.damage, 100);
    return answer;
  }
};

// The entity commit puts a hit to the modules before its receipt; an
// answer in the i32 range replaces the damage, which the Verses then scale.
// The warhead spares allies.
TEST_F(MatchDamageTest, TheModulesAnswerReplacesTheIncomingDamage) {
  struct Case {
    std::string_view name;
    bool registered;
    std::optional<std::int64_t> answer;
    std::uint64_t attacker;
    int asked;
    // None: as the receipt decides without the modules.
    std::optional<std::int32_t> health;
  };
  // The tank has 300 health and SP halves. Untouched, 100 becomes 50 and leaves 250; an answer of
  // 80 becomes 40 and leaves 260. The first case keeps 80 as its answer although nothing is
  // registered, so an answer used by mistake would show as 260.
  const std::vector<Case> cases{
      {"no module registered the question", false, 80, 4, 0, 250},
      {"an answer replaces the damage", true, 80, 4, 1, 260},
      {"an answer of 0 does nothing", true, 0, 4, 1, 300},
      {"no answer leaves the damage", true, std::nullopt, 4, 1, 250},
      {"an answer beyond the i32 range is ignored", true, std::int64_t{1} << 40, 4, 1, 250},
      {"a friendly hit of a warhead that spares allies is not asked about", true, 80, 5, 0, std::nullopt},
  };
  // A new match for each case gives tank 3 its full 300 health again, so the expected values do
  // not depend on the order of the cases.
  for (const Case& c : cases) {
    auto store = open();
    auto built = sim::match::build_match(rules_, store, "field.map", {.seed = 7});
    ASSERT_TRUE(built) << built.error().message();
    sim::match::Match& match = **built;
    add_tank(match, 3, {2, 3}, "HouseA");
    add_tank(match, 4, {10, 3}, "HouseB");
    // Tank 5 belongs to the same house as the target and is the attacker of the friendly case;
    // tank 4 is the enemy in the others.
    add_tank(match, 5, {12, 3}, "HouseA");
    Decisions decisions;
    decisions.registered = c.registered;
    decisions.answer = c.answer;
    const sim::combat::world_damage::AreaDamageServices& in_use = match.area_damage_services();
    // Takes the match's own services for everything but the decisions, so a difference in health
    // can come only from the answer given here. A new service has to be added to this list too.
    const sim::combat::world_damage::AreaDamageServices services{
        .removal = in_use.removal,
        .ends = in_use.ends,
        .decisions = decisions,
        .building_hits = in_use.building_hits,
        .parasite_steps = in_use.parasite_steps,
        .terrain_objects = in_use.terrain_objects,
        .permanent_mind_control = in_use.permanent_mind_control,
        .abductions = in_use.abductions,
        .iron_curtain = in_use.iron_curtain,
        .emp = in_use.emp,
        .attach_effects = in_use.attach_effects,
        .garrison_occupants = in_use.garrison_occupants,
        .explosion_effects = in_use.explosion_effects,
        .smudges = in_use.smudges,
        .wall_services = in_use.wall_services};
    sim::combat::world_damage::WorldAreaDamage area(match.frame_roles(), services);
    sim::world::frame_inputs::FrameInputs inputs{match.rules(), {}, 0, {}};
    const sim::roles::Coord point{2 * 256 + 128, 3 * 256 + 128, 0};
    // Goes to the assembled area damage directly, because hit would use the match's own role and
    // so never reach these decisions.
    area.apply(match.world(), inputs, point, 100, match.world().interner.intern("SP"), c.attacker);
    EXPECT_EQ(decisions.asked, c.asked) << c.name;
    if (c.health) {
      EXPECT_EQ(health(match, 3), *c.health) << c.name;
    }
  }
}

// The upkeep hosts a match hands out read its world: the fog grid is the
// map's cells, and an ion blast finds the terrain, its cells and the
// objects standing in them.
TEST_F(MatchDamageTest, TheFogAndIonHostsReadTheMatchsWorld) {
  auto store = open();
  auto built = sim::match::build_match(rules_, store, "field.map", {.seed = 7});
  ASSERT_TRUE(built) << built.error().message();
  sim::match::Match& match = **built;
  add_tank(match, 3, {2, 3}, "HouseA");
  sim::world::Simulation& world = match.world();
  sim::world::frame_inputs::FrameInputs inputs{match.rules(), {}, 0, {}};
  const auto* terrain = world.resolved_terrain_grid();
  ASSERT_NE(terrain, nullptr);
  // The fog grid must have the terrain's width and height, as a cell index into one has to be
  // valid in the other.
  EXPECT_EQ(match.frame_roles().vision->fog_host(world, inputs).grid_size(),
            std::pair(terrain->width, terrain->height));
  auto& forces = match.frame_roles().superweapons->ion_force_host(world, inputs);
  EXPECT_TRUE(forces.has_terrain_grid());
  EXPECT_TRUE(forces.real_cell(2, 3));
  EXPECT_FALSE(forces.real_cell(-1, 3));
  // The width itself is the first column past the edge, and -1 above is the last one before it, so
  // both ends of the range are checked.
  EXPECT_FALSE(forces.real_cell(terrain->width, 0));
  EXPECT_EQ(forces.occupants(2, 3), std::vector<std::uint64_t>{3});
  EXPECT_TRUE(forces.occupants(5, 5).empty());
}

// The world's answers of a detonation commit outside a frame: no alliances,
// deletions recorded.
class Neighbours final : public sim::combat::damage_area::AreaDamageNeighbours {
 public:
  // A house still counts as allied with itself; two different houses never do.
  bool allied(const sim::world::Simulation&, sim::intern::InternedId a, sim::intern::InternedId b) override {
    return a == b;
  }
  void queue_deletion(sim::world::Simulation&, std::uint8_t, std::uint64_t id) override { deleted.push_back(id); }
  sim::combat::damage_incoming::IncomingDamageDecisions* incoming_decisions() override { return nullptr; }
  std::vector<std::uint64_t> deleted;
};

TEST_F(MatchDamageTest, DetonationsDealTheirPayloadInListOrderAndDropAnUnknownWarhead) {
  auto store = open();
  auto built = sim::match::build_match(rules_, store, "field.map", {.seed = 7});
  ASSERT_TRUE(built) << built.error().message();
  sim::match::Match& match = **built;
  sim::world::Simulation& world = match.world();
  add_tank(match, 3, {2, 3}, "HouseA");
  using sim::combat::detonation::DetonationFacts;
  // Builds a record aimed at the centre of tank 3's cell. The tests' base damage of 200 is scaled
  // by the multiplier in 256ths, so 256 stands for 1.0.
  const auto at = [&](std::string_view warhead, std::int32_t multiplier, std::uint8_t kind) {
    return DetonationFacts{.projectile = 40,
                           .source = 77,  // gone: no attacker
                           .warhead = world.interner.intern(warhead),
                           .base_damage = 200,
                           .damage_multiplier = multiplier,
                           .x = 2 * 256 + 128,
                           .y = 3 * 256 + 128,
                           .kind_code = kind};
  };
  // 200 x 128/256 = 100 before armour, 50 after; the unknown warhead's
  // record is dropped whole; the third kills (200 x 3 = 600 before armour).
  const std::vector<DetonationFacts> list = {at("AP", 128, 0), at("WHO", 256, 0), at("AP", 768, 4)};
  (void)test_log::capture().take();
  sim::combat::receiver_run::ReceiverRun run;
  Neighbours neighbours;
  // Commits the first two records alone, so the health after the hit can be read before the third
  // record kills the tank.
  auto emit =
      sim::combat::detonation::commit_projectiles(world, run, std::span(list).first(2), match.rules(), neighbours);
  EXPECT_EQ(health(match, 3), 250);
  // One receiver for two records: the one with the unknown warhead adds none, and its neighbour in
  // the list is still carried out.
  EXPECT_EQ(emit.receivers.size(), 1u);
  bool warned = false;
  for (const auto& line : test_log::capture().take()) {
    warned |= line.message == "Projectile 40 dropped: missing serialized warhead WHO";
  }
  EXPECT_TRUE(warned);
  emit = sim::combat::detonation::commit_projectiles(world, run, std::span(list).subspan(2), match.rules(), neighbours);
  // The payload of 600 is 300 after armour, more than the 250 left. Health stops at 0 and does not
  // go to -50.
  EXPECT_EQ(health(match, 3), 0);
  EXPECT_EQ(emit.death.uninit, (std::vector<std::uint64_t>{3}));
  EXPECT_EQ(emit.death.unit_lost.size(), 1u);
  // A multiplier of 256 leaves the value as it is, for negative damage too: -3 x 256 = -768, and
  // shifting right by 8 gives -3 again.
  EXPECT_EQ(sim::combat::detonation::payload_damage(-3, 256), -3);
  // The product wraps in 32 bits before the shift: 2^31 becomes -2^31,
  // 2^32 becomes 0.
  EXPECT_EQ(sim::combat::detonation::payload_damage(0x00800000, 0x100), INT32_MIN >> 8);
  EXPECT_EQ(sim::combat::detonation::payload_damage(0x01000000, 0x100), 0);
}

}  // namespace

namespace {

// Records what ended flights hand on.
class RecordedImpacts final : public sim::roles::ProjectileImpacts {
 public:
  std::vector<sim::projectile::ProjectileDetonation> detonations;
  std::vector<std::uint32_t> frames;
  void detonate(sim::world::Simulation& world, sim::world::frame_inputs::FrameInputs&,
                const sim::projectile::ProjectileDetonation& detonation) override {
    detonations.push_back(detonation);
    frames.push_back(world.session.binary_frame);
  }
  void nuke_impact(sim::world::Simulation&, sim::world::frame_inputs::FrameInputs&,
                   const sim::projectile::ProjectileNukeImpact&) override {}
};

TEST_F(MatchTest, AShotFliesInTheObjectPassAndHandsItsDetonationOnOnce) {
  using namespace sim::projectile;
  auto store = open();
  auto built = sim::match::build_match(rules_, store, "field.map", {.seed = 7});
  ASSERT_TRUE(built) << built.error().message();
  sim::match::Match& match = **built;
  RecordedImpacts impacts;
  sim::match::RoleOverrides overrides;
  // The override is a plain pointer, so the recorder has to stay alive while frames run. The roles
  // not named here are left unset in the overrides.
  overrides.frame.impacts = &impacts;
  match.override_roles(overrides);
  sim::world::Simulation& world = match.world();
  // Hash of the world without the shot; admitting the projectile must change it, which shows that
  // shots in flight are part of the hashed state.
  const std::uint64_t empty_hash = world.state_hash();

  ProjectileSpawn spawn;
  spawn.payload.base_damage = 25;
  // Row 14 lies inside the map's diamond all the way.
  spawn.target = CellTarget{11, 14};
  spawn.launch_origin = {3 * 256 + 128, 14 * 256 + 128, 0};
  // Both ends are cell centres in row 14, eight columns apart, so the path runs along x alone and
  // is 8 x 256 = 2048 leptons long.
  spawn.launch_target = {11 * 256 + 128, 14 * 256 + 128, 0};
  spawn.speed_leptons_per_frame = 100;
  spawn.ranged_fuse = true;
  admit_projectile(world, 900, spawn, spawn.launch_origin);
  EXPECT_NE(world.state_hash(), empty_hash);
  // Forty frames are twice what the flight needs, so a shot that stayed in the world would have
  // time to detonate again and break the count of one.
  for (int frame = 0; frame < 40; ++frame) {
    auto ran = match.advance();
    ASSERT_TRUE(ran) << ran.error().message();
  }
  // 2048 leptons at 100 a frame: the 20th visit enters the target's cell,
  // which the shot hits (an impact, snapped onto the cell's ground point).
  ASSERT_EQ(impacts.detonations.size(), 1u);
  // From x = 896 the shot is at 2796 after 19 visits, still in column 10, and at 2896 after 20, in
  // column 11, which starts at 2816. The first visit runs with the counter at 0, so the 20th sees
  // 19.
  EXPECT_EQ(impacts.frames[0], 19u);
  EXPECT_EQ(impacts.detonations[0].kind, 2);
  EXPECT_EQ(impacts.detonations[0].coord, (ProjectileCoord{11 * 256 + 128, 14 * 256 + 128, 0}));
  // The shot must leave both the projectile store and the logic list; an entry left in either
  // would outlive the flight.
  EXPECT_FALSE(world.substrate.projectiles.contains(900));
  EXPECT_FALSE(world.logic.membership(900).has_value());
}

}  // namespace

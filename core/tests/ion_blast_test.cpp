/*
 * Checks the pieces that an ion blast is built from: ripple offsets, the forces on nearby
 * entities, the ways a blast is raised, the setting aside of dominator ripples, and the hashed and
 * saved forms. The force code reaches the map through IonForceHost and the trigger code through
 * WaypointGroundHost; the fakes here answer from small tables, and Forces logs each ripple read,
 * push and rock in call order. A blast whose last flag is true exerts no forces and is left out of
 * the hash, but it is saved like the others.
 */
#include "sim/strikes/ion_blast.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "fmt/format.h"
#include "rules/ruleset/rule_set.h"
#include "rules/warhead_type.h"
#include "sim/world/simulation.h"
#include "sim/world/world_hash.h"
#include "util/save_codec/entry_points.h"

namespace {

using sim::entity_store::EntityCategory;
using sim::entity_store::GameEntity;
using sim::entity_store::HotRow;
using sim::intern::InternedId;
using sim::world::Simulation;
using namespace sim::world::ion_blast;

// A blast with no onyx warhead and the last flag false, so it takes part in forces and hashing.
IonBlast with_forces(Coord coord, std::int32_t frame = 0) { return IonBlast{std::nullopt, coord, frame, false}; }

TEST(IonBlast, RippleOffsetsFollowTheRings) {
  // Ring 1 holds values 1 to 8, ring 2 values 9 to 24, ring 3 from 25 on.
  struct Case {
    std::int8_t value;
    std::int32_t offset;
  };
  // Ring n has 8n values, and its offsets run from -2n to 2n in steps of 2, as when walking round
  // a square. In ring 1, values 1 to 3 cross from -2 to 2, 4 and 5 stay at 2, 6 and 7 go back to
  // -2, and 8 stays there. Ring 3 starts at 1 + 8 + 16 = 25.
  for (const Case c : {Case{1, -2}, Case{2, 0}, Case{3, 2}, Case{4, 2}, Case{5, 2}, Case{6, 0}, Case{7, -2},
                       Case{8, -2}, Case{9, -4}, Case{10, -2}, Case{13, 4}, Case{14, 4}, Case{24, -4}, Case{25, -6}}) {
    EXPECT_EQ(ripple_offset(c.value), c.offset) << int{c.value};
  }
}

// A grid of real cells (0, 0) to (19, 19); each entity stands alone in its
// cell; the ripple table and projected radius are set per test.
struct Forces : IonForceHost {
  std::map<std::pair<int, int>, std::vector<std::uint64_t>> cells;
  // Projected radius by entity id; an entity with no entry counts as radius 0.
  std::map<std::uint64_t, std::int32_t> radii;
  std::int8_t value = 1;
  std::set<InternedId> voxel_types;
  std::vector<std::string> log;
  bool grid = true;

  bool has_terrain_grid() const override { return grid; }
  bool real_cell(std::int32_t x, std::int32_t y) const override { return x >= 0 && y >= 0 && x < 20 && y < 20; }
  std::vector<std::uint64_t> occupants(std::int32_t x, std::int32_t y) const override {
    const auto at = cells.find({x, y});
    return at == cells.end() ? std::vector<std::uint64_t>{} : at->second;
  }
  std::int32_t world_z(std::uint64_t) const override { return 7; }
  std::int32_t projected_radius(const IonBlast&, const Coord& position) const override {
    // The call gets a position but no id, so the entity is recognised by its x, which the fixture
    // sets to id * 256.
    for (const auto& [id, r] : radii) {
      if (position[0] == static_cast<std::int32_t>(id) * 256) return r;
    }
    return 0;
  }
  std::int8_t ripple_value(std::size_t index) const override {
    const_cast<Forces*>(this)->log.push_back(fmt::format("value {}", index));
    return value;
  }
  void push(std::uint64_t id, std::int32_t offset) override { log.push_back(fmt::format("push {} {}", id, offset)); }
  bool has_loaded_voxel(InternedId type) const override { return voxel_types.contains(type); }
  void rock(std::uint64_t id, const IonBlast&, const Coord& position, std::uint16_t facing) override {
    log.push_back(fmt::format("rock {} {} {} {} {}", id, position[0], position[1], position[2], facing));
  }
};

struct ForceFixture {
  Simulation world = Simulation::construct({.seed = 2});
  Forces host;

  // Entity id stands at x = id cells, y = cell 10.
  void add(std::uint64_t id, EntityCategory category) {
    GameEntity e;
    e.stable_id = id;
    e.category = category;
    // The type id equals the entity id, so a test can mark one entity's type as a loaded voxel by
    // using its entity id.
    e.type_ref = InternedId{static_cast<std::uint32_t>(id)};
    // 0x4000 is the 16384 that ends the expected rock lines.
    e.body_facing.current = 0x4000;
    e.position.put_world_xy({static_cast<std::int32_t>(id) * 256, 10 * 256});
    world.substrate.store.insert_with_hot(std::move(e), HotRow{});
    // The entity has to be in both the store and the grid: the force code finds ids through the
    // cells and then needs the stored entity.
    host.cells[{static_cast<int>(id), 10}].push_back(id);
  }
};

TEST(IonBlast, ForcesReachUnitsAndInfantryWithinThreeCells) {
  ForceFixture f;
  // The blast stands in cell (10, 13); 7 to 13 in x, 10 to 16 in y are
  // visited.
  for (const std::uint64_t id : {6, 7, 13, 14}) f.add(id, EntityCategory::Unit);
  f.add(8, EntityCategory::Infantry);
  // This structure and the aircraft after it stand within reach, but their categories are left
  // out, so neither causes even a ripple read.
  f.add(9, EntityCategory::Structure);
  f.add(11, EntityCategory::Aircraft);
  f.host.cells[{10, 10}].push_back(99);  // not in the store
  apply_ion_blast_forces(f.world, with_forces({10 * 256 + 5, 13 * 256 + 5, 0}, 2), f.host);
  // Each frame has a block of 131072 table entries, and radius 0 sits at 65792 within it, so frame
  // 2 gives 327936.
  const std::size_t index = ripple_index(2, 0);
  EXPECT_EQ(index, 2u * 131072 + 65792);
  // Cells are visited with rising x, and each entity's ripple is read before it is pushed. The
  // fake's default value 1 gives the offset -2, and nothing rocks because no voxel type is loaded.
  EXPECT_EQ(f.host.log,
            (std::vector<std::string>{fmt::format("value {}", index), "push 7 -2", fmt::format("value {}", index),
                                      "push 8 -2", fmt::format("value {}", index), "push 13 -2"}));

  ForceFixture g;
  // Without a terrain grid the forces do nothing, even for a unit in the blast's own cell.
  g.host.grid = false;
  g.add(10, EntityCategory::Unit);
  apply_ion_blast_forces(g.world, with_forces({10 * 256, 10 * 256, 0}), g.host);
  EXPECT_TRUE(g.host.log.empty());
}

TEST(IonBlast, ARadiusUpTo255TakesPartAndOnlyNonNegativeValuesRock) {
  struct Case {
    std::int32_t radius;
    std::int8_t value;
    std::vector<std::string> log;
  };
  // Value 3 pushes by 2 and rocks, 0 rocks without a push, and -1 stops after the read. Radius 256
  // is turned away before the table is read. The 7 in the rock lines is the height from world_z.
  const std::vector<Case> cases = {
      {255, 3, {"value 65792", "push 10 2", "rock 10 2560 2560 7 16384"}},
      {256, 3, {}},
      {255, 0, {"value 65792", "rock 10 2560 2560 7 16384"}},
      {255, -1, {"value 65792"}},
  };
  for (const Case& c : cases) {
    ForceFixture f;
    f.add(10, EntityCategory::Unit);
    // Rocking also needs a loaded voxel for the entity's type; without this entry only the push
    // would be logged.
    f.host.voxel_types.insert(InternedId{10});
    f.host.radii[10] = c.radius;
    f.host.value = c.value;
    apply_ion_blast_forces(f.world, with_forces({10 * 256, 10 * 256, 0}), f.host);
    std::vector<std::string> expected;
    for (const auto& line : c.log) {
      // The text in the table only marks where a read is expected. It is replaced by the true
      // index for radius 255, the one radius in the table that leads to a read.
      expected.push_back(line == "value 65792" ? fmt::format("value {}", ripple_index(0, 255)) : line);
    }
    EXPECT_EQ(f.host.log, expected) << c.radius << " " << int{c.value};
  }
}

// Keeps two failures apart: a waypoint number outside 0 to 700 has no slot at all, while a valid
// slot may simply have no cell defined.
struct Waypoints : WaypointGroundHost {
  std::map<std::size_t, std::pair<std::uint16_t, std::uint16_t>> defined;
  bool ground = true;
  std::optional<std::size_t> waypoint_slot(std::int32_t waypoint) const override {
    if (waypoint < 0 || waypoint > 700) return std::nullopt;
    return static_cast<std::size_t>(waypoint);
  }
  std::optional<std::pair<std::uint16_t, std::uint16_t>> waypoint_cell(std::size_t slot) const override {
    const auto at = defined.find(slot);
    if (at == defined.end()) return std::nullopt;
    return at->second;
  }
  std::optional<Coord> cell_ground_coord(std::uint16_t x, std::uint16_t y) const override {
    if (!ground) return std::nullopt;
    return Coord{x * 256 + 128, y * 256 + 128, 9};
  }
};

TEST(IonBlast, ATriggersBlastGoesToItsWaypointsGround) {
  Waypoints host;
  host.defined[3] = {5, 6};
  IonBlasts blasts;
  EXPECT_TRUE(trigger_ion_blast(host, blasts, 3));
  // Valid but undefined: cell (0, 0).
  EXPECT_TRUE(trigger_ion_blast(host, blasts, 4));
  // A number without a slot and a cell without ground both return false and add nothing, so the
  // list ends with two blasts.
  EXPECT_FALSE(trigger_ion_blast(host, blasts, -1));
  host.ground = false;
  EXPECT_FALSE(trigger_ion_blast(host, blasts, 3));
  // Blasts land in the middle of the cell: 5 * 256 + 128 = 1408 and 6 * 256 + 128 = 1664. Cell (0,
  // 0) gives 128 on both axes.
  EXPECT_EQ(blasts, (IonBlasts{with_forces({1408, 1664, 9}), with_forces({128, 128, 9})}));
}

rules::warhead_type::WarheadType ion_warhead(bool enabled, std::optional<std::int32_t> ripple) {
  rules::warhead_type::WarheadType warhead;
  warhead.name = "Zapper";
  warhead.onyx_combat_rules.emplace();
  warhead.onyx_combat_rules->combat.ion_cannon.enabled = enabled;
  warhead.onyx_combat_rules->combat.ion_cannon.ripple_radius = ripple;
  return warhead;
}

TEST(IonBlast, AnOnyxWarheadRaisesABlastWhenItsIonCannonRulesSaySo) {
  sim::intern::StringInterner interner;
  IonBlasts blasts;
  // Neither a warhead with the ion cannon off and no ripple radius, nor one without onyx rules,
  // raises a blast.
  onyx_apply_ripples(interner, blasts, {1, 2, 3}, ion_warhead(false, std::nullopt));
  onyx_apply_ripples(interner, blasts, {1, 2, 3}, rules::warhead_type::WarheadType{});
  EXPECT_TRUE(blasts.empty());
  onyx_apply_ripples(interner, blasts, {1, 2, 3}, ion_warhead(true, std::nullopt));
  // A ripple radius is enough to raise a blast even with the ion cannon off, but the last flag is
  // then true, so the blast only ripples and exerts no forces.
  onyx_apply_ripples(interner, blasts, {4, 5, 6}, ion_warhead(false, 5));
  const InternedId zapper = *interner.get("ZAPPER");
  EXPECT_EQ(blasts, (IonBlasts{{zapper, {1, 2, 3}, 0, false}, {zapper, {4, 5, 6}, 0, true}}));

  rules::ruleset::RuleSet rules;
  rules.warheads.push_back(ion_warhead(true, 7));
  rules.warhead_names.insert_or_assign("Zapper", rules.issue<rules::ruleset::WarheadHandle>(0));
  const auto* found = onyx_ion_cannon(interner, zapper, rules);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->ripple_radius, 7);
  // A blast without an onyx warhead and a name that the rules do not hold both give a null
  // pointer, so callers must test the result before reading it.
  EXPECT_EQ(onyx_ion_cannon(interner, std::nullopt, rules), nullptr);
  EXPECT_EQ(onyx_ion_cannon(interner, interner.intern("OTHER"), rules), nullptr);
}

TEST(IonBlast, DominatorRipplesLeaveAndComeBackInOrder) {
  Simulation world = Simulation::construct({.seed = 2});
  world.ion_blast_list.push_back(with_forces({1, 1, 1}));
  world.add_dominator_ion_blast({2, 2, 2});
  // This blast has the last flag set as well, but it names an onyx warhead, so it must stay in the
  // list when the dominator ripples are taken out.
  world.ion_blast_list.push_back({InternedId{4}, {3, 3, 3}, 0, true});
  world.add_dominator_ion_blast({5, 5, 5});
  RetainedDominatorRipples retained;
  retained.take_from(world.ion_blast_list);
  EXPECT_EQ(world.ion_blasts().size(), 2u);
  EXPECT_EQ(retained.blasts, (IonBlasts{{std::nullopt, {2, 2, 2}, 0, true}, {std::nullopt, {5, 5, 5}, 0, true}}));
  // The retained ripples go in front of what stayed behind and keep their own order, giving 2, 5,
  // 1, 3 by coordinate.
  retained.resume_in(world.ion_blast_list);
  EXPECT_TRUE(retained.blasts.empty());
  EXPECT_EQ(world.ion_blast_list[0].coord, (Coord{2, 2, 2}));
  EXPECT_EQ(world.ion_blast_list[1].coord, (Coord{5, 5, 5}));
  EXPECT_EQ(world.ion_blast_list[2].coord, (Coord{1, 1, 1}));
}

TEST(IonBlast, OnlyBlastsWithForcesAreHashedAndEveryBlastIsSaved) {
  const IonBlast plain = with_forces({0x01020304, -1, 7}, 3);
  const IonBlast onyx{InternedId{6}, {1, 2, 3}, 1, false};
  const IonBlast dominator{std::nullopt, {9, 9, 9}, 0, true};

  // The expected stream is written by hand: a tag, the count of blasts with forces, then for each
  // one a 3, its coordinates, its frame and a zero byte. The onyx tag and id follow only where a
  // warhead is set, so a plain blast adds nothing for it.
  util::state_hasher::StateHasher expected;
  sim::world::world_hash::write_tag(expected, "ion-blast-pending-forces-v1");
  expected.write_u64(2);
  for (const IonBlast& b : {plain, onyx}) {
    expected.write_u64(3);
    std::vector<std::uint8_t> bytes;
    for (const std::int32_t axis : b.coord) {
      // Lowest byte first: 0x01020304 goes in as 04 03 02 01. The cast to unsigned makes -1 come
      // out as four FF bytes.
      for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(axis) >> (8 * i)));
    }
    expected.write(bytes);
    expected.write_i32(b.frame);
    expected.write_u8(0);
    if (b.onyx_warhead) {
      sim::world::world_hash::write_tag(expected, "onyx-ion-blast-warhead-v1");
      expected.write_u32(6);
    }
  }
  util::state_hasher::StateHasher got;
  hash_ion_blasts(std::vector{plain, dominator, onyx}, got);
  EXPECT_EQ(got.finish(), expected.finish());

  util::state_hasher::StateHasher none;
  // With no blast that exerts forces, nothing is written, not even the tag or a zero count, so the
  // digest equals that of an untouched hasher.
  hash_ion_blasts(std::vector{dominator}, none);
  EXPECT_EQ(none.finish(), util::state_hasher::StateHasher().finish());

  const auto bytes = save(std::vector{plain, dominator, onyx});
  ASSERT_TRUE(bytes);
  const auto back = util::save_codec::deserialize<IonBlasts>(*bytes);
  ASSERT_TRUE(back);
  // Blasts without forces are saved too, in list order.
  EXPECT_EQ(back->value, (IonBlasts{plain, dominator, onyx}));
  // 8 bytes hold the count. A blast takes 18: 1 for the absent warhead, 12 for the coordinates, 4
  // for the frame and 1 for the flag. The onyx blast adds 4 for its id.
  EXPECT_EQ(bytes->size(), 8u + 18 + 18 + 22);
  // The second argument is the number of names: id 6 is valid with 7 names, ids 0 to 6, and
  // refused with 6.
  EXPECT_TRUE(walk_saved_ids(back->value, 7));
  const auto refused = walk_saved_ids(back->value, 6);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().owner(), "IonBlast");
  EXPECT_EQ(refused.error().field(), "onyx_warhead");
}

TEST(IonBlast, TheWorldFoldsBlastsWithForcesBeforeTheScenarioGenerator) {
  Simulation world = Simulation::construct({.seed = 2});
  const std::uint64_t empty = world.state_hash();
  world.add_dominator_ion_blast({1, 1, 1});
  // A dominator ripple in the list leaves the world's hash as it was with an empty list.
  EXPECT_EQ(world.state_hash(), empty);
  world.ion_blast_list.push_back(with_forces({1, 1, 1}));
  EXPECT_NE(world.state_hash(), empty);
  // The blast already shows in the first owner's digest, compared with a fresh world of the same
  // seed.
  EXPECT_NE(world.state_hash_owners()[0].digest, Simulation::construct({.seed = 2}).state_hash_owners()[0].digest);
  EXPECT_EQ(world.clone().state_hash(), world.state_hash());
}

}  // namespace

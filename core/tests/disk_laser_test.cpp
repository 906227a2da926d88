/*
 * Checks disk laser shots from firing to retirement, then their restore rules, hash, saved form
 * and reported rows. Each Fixture owns a Simulation and two test hosts: fire_disk_laser asks
 * Targets where a target stands, and retirements land in Deletions, where a test can read them.
 * The shots sit in world.disk_lasers under their shot id, and the tests write records there
 * directly or compare them after a call. A countdown of -1 marks a retired shot, whose record
 * stays in the map. DiskLaser literals are positional: source, target, weapon, countdown, start,
 * step, damage.
 */
#include "sim/strikes/disk_laser.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "rules/ruleset/rule_set.h"
#include "sim/world/map_stores.h"
#include "sim/world/simulation.h"
#include "sim/world/world_hash.h"
#include "sim/world/world_hash_map_stores.h"
#include "util/direction_tables/native_angle.h"
#include "util/save_codec/entry_points.h"
#include "util/save_codec/json.h"

namespace {

using sim::combat::attack_target::CellTarget;
using sim::combat::attack_target::EntityTarget;
using sim::entity_store::EntityCategory;
using sim::entity_store::GameEntity;
using sim::entity_store::HotRow;
using sim::intern::InternedId;
using sim::world::Simulation;
using namespace sim::world::disk_laser;

// Keeps each queued deletion as a pair of kind and id in call order, so a test sees both what was
// retired and how often.
struct Deletions : DeferredDeletions {
  std::vector<std::pair<std::uint8_t, std::uint64_t>> queued;
  void append(std::uint8_t kind, std::uint64_t id) override { queued.emplace_back(kind, id); }
};

// Targets stand where their cell or entity id says: a cell at its centre,
// entity n at (n, 0) in leptons.
struct Targets : DiskTargetHost {
  // Only entity 0 has no coordinates. For cell (11, 6) the answer is (11 * 256 + 128, 6 * 256 +
  // 128) = (2944, 1664).
  std::optional<std::pair<std::int32_t, std::int32_t>> target_coords(const TargetKind& target) const override {
    if (const auto* cell = std::get_if<CellTarget>(&target)) return std::pair(cell->x * 256 + 128, cell->y * 256 + 128);
    const auto id = static_cast<std::int32_t>(std::get<EntityTarget>(target).id);
    if (id == 0) return std::nullopt;
    return std::pair(id, 0);
  }
  // The id is ignored, so each structure measures 3 x 3 cells.
  std::pair<std::int32_t, std::int32_t> foundation(std::uint64_t) const override { return {3, 3}; }
};

struct Fixture {
  Simulation world = Simulation::construct({.seed = 2});
  Deletions deletions;
  Targets targets;

  // x and y are leptons, 256 to a cell. Fields not set here keep their defaults.
  void add(std::uint64_t id, EntityCategory category, std::int32_t x, std::int32_t y) {
    GameEntity e;
    e.stable_id = id;
    e.category = category;
    e.position.put_world_xy({x, y});
    world.substrate.store.insert_with_hot(std::move(e), HotRow{});
  }
  // An empty record goes under the shot id first, so that the call has one to fill in or retire.
  // Source 1, weapon 3 and damage 40 are fixed, so a test that expects a beam has to add entity 1
  // beforehand.
  void fire(std::uint64_t shot, std::optional<TargetKind> target, bool fire = true, bool weapon = true) {
    world.disk_lasers.shots[shot] = DiskLaser{};
    fire_disk_laser(world.substrate.store, deletions, targets, world.disk_lasers, shot, fire, 1, target, weapon,
                    InternedId{3}, 40);
  }
};

// The expected start follows from the sector s as (((s + 1) >> 1) + 8) & 15. Sector 3 gives 2 and
// then 10; sector 15 gives 8, and 8 + 8 = 16 wraps to 0.
TEST(DiskLaser, TheBeamStartsAtTheNearestOfSixteenDirectionsTurnedHalfACircle) {
  // From (2560, 2560) to a cell centre; the facing's 2048-unit sector,
  // rounded up from its middle.
  struct Case {
    CellTarget cell;
    std::int32_t sector;
    std::uint8_t start;
  };
  for (const Case c :
       {Case{{10, 4}, 0, 8}, Case{{11, 6}, 1, 9}, Case{{13, 6}, 3, 10}, Case{{16, 9}, 7, 12}, Case{{11, 16}, 15, 0}}) {
    Fixture f;
    // The unit stands at (2688, 2688), the centre of cell (10, 10), which is also the origin used
    // for the facing below. If the two differ, the sector check no longer describes the shot.
    f.add(1, EntityCategory::Unit, 2560 + 128, 2560 + 128);
    const auto facing = static_cast<std::uint16_t>(util::direction_tables::native_angle::facing16_between(
        {2688, 2688}, {c.cell.x * 256 + 128, c.cell.y * 256 + 128}));
    // The 16-bit facing shifted by 11 leaves 32 sectors, two for each of the sixteen directions.
    // Checking the sector first tells a wrong test input from a wrong start.
    ASSERT_EQ(facing >> 11, c.sector) << facing;
    f.fire(7, c.cell);
    // A fresh shot has countdown 0 and step 0, and it keeps the cell itself as target rather than
    // coordinates.
    EXPECT_EQ(f.world.disk_lasers.shots[7], (DiskLaser{1, c.cell, InternedId{3}, 0, c.start, 0, 40}));
  }
  // A building fires from the centre of its foundation: a 3 x 3 one at
  // (2432, 2432) fires from (2688, 2688).
  Fixture f;
  // (2432, 2432) is the centre of cell (9, 9). Three cells from there reach cell 11, so the middle
  // of the foundation is the centre of cell (10, 10), which is 2688 on both axes.
  f.add(1, EntityCategory::Structure, 2432, 2432);
  f.fire(7, CellTarget{11, 6});
  EXPECT_EQ(f.world.disk_lasers.shots[7].start, 9);
}

TEST(DiskLaser, AShotWithoutTargetFireOrWeaponIsRetiredAtOnce) {
  struct Case {
    std::optional<TargetKind> target;
    bool fire;
    bool weapon;
  };
  // Each case withholds just one of the three conditions, so each is shown to be enough by itself
  // to retire the shot.
  for (const Case& c :
       {Case{std::nullopt, true, true}, Case{CellTarget{1, 1}, false, true}, Case{CellTarget{1, 1}, true, false}}) {
    Fixture f;
    f.fire(7, c.target, c.fire, c.weapon);
    EXPECT_EQ(f.world.disk_lasers.shots[7].countdown, -1);
    EXPECT_EQ(f.deletions.queued, (std::vector<std::pair<std::uint8_t, std::uint64_t>>{{kDeferredDiskLaser, 7}}));
  }
}

// Shot 1 names object 5 as both source and target and must still be queued once. Shot 2 matches by
// target and shot 4 by source. Shot 3 aims at cell (5, 0), where the 5 is a coordinate and not an
// object id, so it keeps its countdown of 1.
TEST(DiskLaser, DetachingRetiresEveryShotOfTheObjectOnce) {
  Fixture f;
  f.world.disk_lasers.shots[1] = DiskLaser{5, EntityTarget{5}, std::nullopt, 0, 0, 0, 0};
  f.world.disk_lasers.shots[2] = DiskLaser{6, EntityTarget{5}, std::nullopt, 0, 0, 0, 0};
  f.world.disk_lasers.shots[3] = DiskLaser{6, CellTarget{5, 0}, std::nullopt, 1, 0, 0, 0};
  f.world.disk_lasers.shots[4] = DiskLaser{5, CellTarget{5, 0}, std::nullopt, 1, 0, 0, 0};
  detach_disk_lasers(f.deletions, f.world.disk_lasers, 5);
  EXPECT_EQ(f.deletions.queued, (std::vector<std::pair<std::uint8_t, std::uint64_t>>{{4, 1}, {4, 2}, {4, 4}}));
  EXPECT_EQ(f.world.disk_lasers.shots[3].countdown, 1);
  // The lookup goes by shot id: 3 is in the map and 9 was never stored.
  EXPECT_TRUE(has_disk_laser(f.world.disk_lasers, 3));
  EXPECT_FALSE(has_disk_laser(f.world.disk_lasers, 9));
}

// The registered flag answers for whatever id is asked. Terrain object 60 exists here and not in
// the entity store, so a target of 60 passes only through this host.
struct Registries : RestoreCheckHost {
  bool registered = false;
  bool registered_in_logic_or_display(std::uint64_t) const override { return registered; }
  bool terrain_object_exists(std::uint64_t id) const override { return id == 60; }
};

// Starts from a valid shot 9, lets each case change it or the registries, and compares the
// refusal. An empty refusal means the shots are accepted.
TEST(DiskLaser, ARestoredShotIsCheckedRuleByRule) {
  struct Case {
    std::string what;
    std::function<void(DiskLaser&, Registries&)> set;
    std::optional<std::string> refusal;
  };
  const std::vector<Case> cases = {
      {"active and whole", [](DiskLaser&, Registries&) {}, std::nullopt},
      {"registered", [](DiskLaser&, Registries& r) { r.registered = true; },
       "DiskLaser registered in Logic or Display"},
      {"start", [](DiskLaser& s, Registries&) { s.start = 16; }, "invalid ring cursor or countdown"},
      {"step", [](DiskLaser& s, Registries&) { s.step = 9; }, "invalid ring cursor or countdown"},
      {"countdown", [](DiskLaser& s, Registries&) { s.countdown = 2; }, "invalid ring cursor or countdown"},
      {"unissued weapon", [](DiskLaser& s, Registries&) { s.weapon = InternedId{900}; }, "missing weapon identity"},
      {"unknown weapon", [](DiskLaser& s, Registries&) { s.weapon = InternedId{1}; }, "missing retained weapon"},
      {"retired without source",
       [](DiskLaser& s, Registries&) {
         s.countdown = -1;
         s.source.reset();
         s.target.reset();
       },
       std::nullopt},
      {"active without source", [](DiskLaser& s, Registries&) { s.source = 77; }, "missing active source"},
      {"gone target", [](DiskLaser& s, Registries&) { s.target = EntityTarget{78}; }, "missing active target"},
      {"terrain target", [](DiskLaser& s, Registries&) { s.target = EntityTarget{60}; }, std::nullopt},
      {"cell target",
       [](DiskLaser& s, Registries&) {
         s.target = CellTarget{1, 2};
       },
       std::nullopt},
      {"active without weapon", [](DiskLaser& s, Registries&) { s.weapon.reset(); }, "missing active weapon"},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.add(1, EntityCategory::Unit, 0, 0);
    f.add(2, EntityCategory::Unit, 0, 0);
    rules::ruleset::RuleSet rules;
    const InternedId laser = f.world.interner.intern("DiskBeam");
    // This name is known to the interner but has no entry in weapon_names, which separates an
    // unknown weapon from an id that was never issued.
    f.world.interner.intern("Other");
    rules.weapon_names.insert_or_assign("DiskBeam", rules.issue<rules::ruleset::WeaponHandle>(0));
    // Countdown 1, start 15 and step 8 are the highest accepted values, so the cases with 2, 16
    // and 9 each go one past the limit.
    DiskLaser shot{1, EntityTarget{2}, laser, 1, 15, 8, 10};
    Registries registries;
    c.set(shot, registries);
    // A second, valid shot with a lower id shows that the check passes over good shots and names
    // the one at fault.
    f.world.disk_lasers.shots[4] = DiskLaser{1, CellTarget{0, 0}, laser, 0, 0, 0, 0};
    f.world.disk_lasers.shots[9] = shot;
    const auto result = validate_disk_lasers_after_restore(registries, f.world.substrate.store, f.world.interner,
                                                           f.world.disk_lasers, rules);
    if (c.refusal) {
      ASSERT_TRUE(result) << c.what;
      // The registered flag holds for both shots, so the first one checked, shot 4, is reported.
      // The other refusals concern shot 9 alone.
      EXPECT_EQ(*result, std::pair(std::uint64_t{registries.registered ? 4u : 9u}, *c.refusal)) << c.what;
    } else {
      EXPECT_FALSE(result) << c.what << ": " << result->second;
    }
  }
}

// An empty store writes nothing to the hash, not even its tag or a count, so it leaves the hasher
// as it was.
TEST(DiskLaser, TheStoreHashesSavesAndReportsItsShotsInIdOrder) {
  DiskLasers lasers;
  util::state_hasher::StateHasher empty;
  lasers.hash_state(empty);
  EXPECT_EQ(empty.finish(), util::state_hasher::StateHasher().finish());

  // Shot 9 goes in before shot 3 so that the order by id can't be mistaken for the order of
  // insertion.
  lasers.shots[9] = DiskLaser{std::nullopt, EntityTarget{5}, std::nullopt, -1, 2, 3, 4};
  lasers.shots[3] = DiskLaser{8, CellTarget{6, 7}, InternedId{1}, 1, 15, 8, 50};
  util::state_hasher::StateHasher expected;
  sim::world::world_hash::write_tag(expected, "DiskLaserClass4A7340");
  expected.write_usize(2);
  // Shot 3.
  expected.write_usize(3);
  // An optional field is preceded by 1 when present and 0 when absent. A present target then has
  // its kind, 0 for an entity and 1 for a cell, before its value.
  expected.write_isize(1);
  expected.write_usize(8);
  expected.write_isize(1);
  expected.write_isize(1);
  expected.write_u16(6);
  expected.write_u16(7);
  expected.write_isize(1);
  expected.write_u32(1);
  expected.write_i32(1);
  expected.write_u8(15);
  expected.write_i32(8);
  expected.write_i32(50);
  // Shot 9.
  expected.write_usize(9);
  // Shot 9 has neither source nor weapon, so a lone 0 stands for each and no value follows.
  expected.write_isize(0);
  expected.write_isize(1);
  expected.write_isize(0);
  expected.write_usize(5);
  expected.write_isize(0);
  expected.write_i32(-1);
  expected.write_u8(2);
  expected.write_i32(3);
  expected.write_i32(4);
  util::state_hasher::StateHasher got;
  lasers.hash_state(got);
  EXPECT_EQ(got.finish(), expected.finish());

  const auto bytes = util::save_codec::serialize(lasers);
  ASSERT_TRUE(bytes);
  const auto back = util::save_codec::deserialize<DiskLasers>(*bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->value, lasers);

  sim::intern::StringInterner interner;
  interner.intern("");
  // Interned second so that it gets id 1, the weapon id that shot 3 carries.
  interner.intern("DiskBeam");
  // The last argument caps the number of rows. With 1, only the shot with the lowest id is
  // reported.
  const auto rows = disk_laser_observations(lasers, interner, 1);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(*util::save_codec::dump_json(rows[0]),
            R"({"id":3,"source":8,"target":{"Cell":[6,7]},"weapon":"DiskBeam","countdown":1,)"
            R"("start":15,"step":8,"damage":50})");
  // A cap above the count returns both shots, and shot 9, which has no weapon, reports null.
  EXPECT_EQ(disk_laser_observations(lasers, interner, 5)[1]["weapon"], nullptr);

  Simulation world = Simulation::construct({.seed = 2});
  const std::uint64_t before = world.state_hash();
  world.disk_lasers = lasers;
  // Shots must count in the world's hash, or two worlds that differ only in their lasers would
  // compare equal.
  EXPECT_NE(world.state_hash(), before);
  // The effects' digest: the waves (none here), then the disk lasers, the
  // empty animation store, no voxel animations and no particle systems.
  util::state_hasher::StateHasher effects;
  sim::world::world_hash::hash_waves(effects, world.map_stores->active_wave_links, world.map_stores->waves);
  lasers.hash_state(effects);
  effects.write_u64(0);
  effects.write_u64(0);
  EXPECT_EQ(world.state_hash_owners()[29].digest, effects.finish());
}

}  // namespace

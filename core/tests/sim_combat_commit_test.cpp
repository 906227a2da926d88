/*
 * Checks how damage is turned into a committed set of consequences, using a fake in place of the
 * weapon, kernel and consequence hosts. The fake logs its calls in order and keeps what is
 * committed, so the tests read the sequence of steps as well as the result. Fixture pairs that
 * fake with a real Simulation, and BounceFixture adds a hand-laid cell whose walk is written to
 * the same log. Fire visits, direct receivers, detonations and bounce contacts enter through
 * different functions but end in the same fake commit. The C4 test uses a queue instead.
 */
#include "sim/strikes/sim_combat_commit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "fmt/format.h"
#include "frame_test_support.h"
#include "rules/overlay_types.h"
#include "rules/rules_type_references.h"
#include "sim/diagnostics/frame_profile.h"
#include "sim/world/simulation.h"
#include "util/native_x87/sqrt_approx.h"

namespace {

using sim::combat::receiver_run::CellRef;
using sim::combat::receiver_run::DamageReceiver;
using sim::combat::receiver_run::DeathEffects;
using sim::combat::receiver_run::EntityReceiver;
using sim::combat::receiver_run::kDamagedByVoxelAnimType;
using sim::combat::receiver_run::ProjectileDetonation;
using sim::combat::receiver_run::ReceiverRun;
using sim::combat::receiver_run::TerrainObjectRef;
using sim::combat::receiver_run::TerrainReceiver;
using sim::entity_store::EntityCategory;
using sim::entity_store::GameEntity;
using sim::entity_store::HotRow;
using sim::intern::InternedId;
using sim::world::Simulation;
using namespace sim::world::sim_combat_commit;

using Log = std::vector<std::string>;

// The x coordinate serves as a tag: attacked_cells reads it back to tell which call added a record
// and in what order.
sim::world::announcements::UnderAttackRecord attacked(std::uint16_t x) {
  sim::world::announcements::UnderAttackRecord record;
  record.cell_x = x;
  return record;
}

// Weapon fire, the kernel and the consequence commit in one fake: every call
// is logged, every commit kept.
struct Fakes : WeaponFireHost, DamageKernelHost, ConsequenceHost {
  Log log;
  bool overlay_pending = false;
  bool debris_pending = false;
  bool without_target = false;
  // Returned by commit whatever it was given, so a test can see whether the caller passes the
  // flags on.
  CommitFlags flags;
  std::vector<DamageConsequences> commits;
  // Filled by the entity, area and terrain operations in call order; detonations are not kept
  // here.
  std::vector<DamageReceiver> received;
  // The area that was current during the visit, when a clock is installed.
  std::optional<std::size_t> visit_area;

  // The query is const in the interface, so logging has to cast that away. This is well defined
  // because the tests hold their Fakes in non-const objects.
  bool visit_without_target(const Simulation&, const FireRequest& request) const override {
    const_cast<Fakes*>(this)->log.push_back(fmt::format("without_target {}", request.id));
    return without_target;
  }
  void visit_fire(Simulation&, ReceiverRun& run, FireRequest request, const RuleSet&, const OverlayTypeRegistry&,
                  VisitEffects& effects, UnderAttackList& under_attack) override {
    log.push_back(fmt::format("visit_fire {} {}", request.id, request.data));
    if (sim::frame_profile::has_area_clock()) {
      // The clock is taken out to read its current area and put back at once, so the caller still
      // finds it installed when it has to switch the area back.
      auto clock = sim::frame_profile::take_area_clock();
      visit_area = clock.current;
      sim::frame_profile::install_area_clock(clock);
    }
    // Two receivers killed by one visit.
    run.death.dead = {2};
    // The effects leave by separate routes: deaths and changed cells on the run, the data value in
    // effects, the attack records in the list. The commit has to gather them all.
    run.note_terrain_changed({3, 4});
    effects.data = 7;
    under_attack.push_back(attacked(1));
    under_attack.push_back(attacked(2));
  }
  // Shared body of the four kernel operations. Its values (cell 5,6, record 9, dead 41) differ
  // from those of visit_fire, so a commit shows which path produced it. Deaths are returned here
  // rather than written to the run, and the caller must carry them into the consequences.
  DeathEffects kernel(const std::string& name, ReceiverRun& run, std::size_t count, UnderAttackList& under_attack) {
    log.push_back(fmt::format("{} {}", name, count));
    run.note_terrain_changed({5, 6});
    under_attack.push_back(attacked(9));
    return DeathEffects{.dead = {41}};
  }
  DeathEffects commit_entities(Simulation&, ReceiverRun& run, std::span<const DamageReceiver> receivers,
                               std::size_t count, bool isolation, const RuleSet&, const OverlayTypeRegistry&,
                               UnderAttackList& under_attack) override {
    // A span does not own its elements, so they are copied to stay readable after the call.
    received.insert(received.end(), receivers.begin(), receivers.end());
    return kernel(fmt::format("entities isolation={}", isolation), run, count, under_attack);
  }
  DeathEffects commit_area_with_dispatch(Simulation&, ReceiverRun& run, std::span<const DamageReceiver> receivers,
                                         std::size_t count, const RuleSet&, const OverlayTypeRegistry&,
                                         UnderAttackList& under_attack) override {
    received.insert(received.end(), receivers.begin(), receivers.end());
    return kernel("area", run, count, under_attack);
  }
  // Terrain takes a single receiver with a separate signed count. The count must not be negative,
  // or the cast to size_t would turn it into a huge number in the log.
  DeathEffects commit_terrain(Simulation&, ReceiverRun& run, const TerrainReceiver& receiver, std::int32_t count,
                              const RuleSet&, const OverlayTypeRegistry&, UnderAttackList& under_attack) override {
    received.push_back(receiver);
    return kernel("terrain", run, static_cast<std::size_t>(count), under_attack);
  }
  DeathEffects commit_projectiles(Simulation&, ReceiverRun& run, std::span<const ProjectileDetonation>,
                                  std::size_t count, const RuleSet&, const OverlayTypeRegistry&,
                                  UnderAttackList& under_attack) override {
    return kernel("projectiles", run, count, under_attack);
  }
  bool overlay_changes_pending(const Simulation&) const override { return overlay_pending; }
  bool debris_admissions_pending(const Simulation&) const override { return debris_pending; }
  CommitFlags commit(DamageConsequences consequences, Simulation&, const RuleSet&, FrameEffects) override {
    log.push_back("commit");
    commits.push_back(std::move(consequences));
    return flags;
  }
  // One object fills all three roles, which is what gives the log a single order across weapon,
  // kernel and commit calls.
  CombatHosts hosts() { return {*this, *this, *this}; }
};

struct Fixture {
  Simulation world = Simulation::construct({.seed = 2});
  const RuleSet& rules = frame_test::empty_rules();
  Fakes fakes;

  // The default request has id 12 and data 34, and so appears in the log as "visit_fire 12 34".
  CommitFlags fire(FireRequest request = {0, 12, 34}) {
    return commit_fire_visit(world, request, rules, *rules.overlays, {}, fakes.hosts());
  }
};

// Keeps the list order, so comparing the result also checks the order in which records were added.
std::vector<std::uint16_t> attacked_cells(const DamageConsequences& c) {
  std::vector<std::uint16_t> out;
  for (const auto& r : c.under_attack) out.push_back(r.cell_x);
  return out;
}

TEST(CombatCommit, ATurnWithoutFireCommitsOnlyWhatIsPending) {
  struct Case {
    bool overlay;
    bool debris;
    bool commits;
  };
  // Either pending kind is enough for a commit; with neither, the turn must leave the consequence
  // host alone.
  for (const Case c :
       {Case{false, false, false}, Case{true, false, true}, Case{false, true, true}, Case{true, true, true}}) {
    // A visit without a target is a turn without fire.
    for (const bool visit : {false, true}) {
      SCOPED_TRACE(fmt::format("overlay={} debris={} visit={}", c.overlay, c.debris, visit));
      Fixture f;
      f.fakes.overlay_pending = c.overlay;
      f.fakes.debris_pending = c.debris;
      f.fakes.without_target = true;
      // Set even where no commit is expected: getting empty flags back then shows that they did
      // not come from the host.
      f.fakes.flags = {true, true};
      const CommitFlags flags = visit ? f.fire() : commit_no_fire(f.world, f.rules, {}, f.fakes.hosts());
      EXPECT_EQ(flags, (c.commits ? CommitFlags{true, true} : CommitFlags{}));
      ASSERT_EQ(f.fakes.commits.size(), c.commits ? 1u : 0u);
      EXPECT_EQ(std::count(f.fakes.log.begin(), f.fakes.log.end(), "visit_fire 12 34"), 0);
      if (!c.commits) continue;
      // Empty consequences, the smudge list present.
      const DamageConsequences& committed = f.fakes.commits[0];
      EXPECT_EQ(committed.death, DeathEffects{});
      // visit is an optional, and an empty optional does not equal a value. The comparison
      // therefore also demands that the visit effects are present, though default.
      EXPECT_EQ(committed.visit, VisitEffects{});
      EXPECT_TRUE(committed.under_attack.empty());
      EXPECT_TRUE(committed.terrain_changed.empty());
    }
  }
}

TEST(CombatCommit, AFireVisitCommitsEverythingItDidInOneCommit) {
  Fixture f;
  f.fakes.flags = {true, false};
  EXPECT_EQ(f.fire(), (CommitFlags{true, false}));
  // The target query comes first and the commit last, after the visit has finished changing the
  // run.
  EXPECT_EQ(f.fakes.log, (Log{"without_target 12", "visit_fire 12 34", "commit"}));
  ASSERT_EQ(f.fakes.commits.size(), 1u);
  const DamageConsequences& committed = f.fakes.commits[0];
  EXPECT_EQ(committed.death, DeathEffects{.dead = {2}});
  EXPECT_EQ(committed.visit, VisitEffects{7});
  EXPECT_EQ(attacked_cells(committed), (std::vector<std::uint16_t>{1, 2}));
  EXPECT_EQ(committed.terrain_changed, (std::vector<CellRef>{{3, 4}}));
}

TEST(CombatCommit, AProfiledFireVisitRunsInTheCombatAreaAndSwitchesBack) {
  // Both ways out are covered, with and without a visit, since the former area has to be restored
  // on either.
  for (const bool without_target : {false, true}) {
    Fixture f;
    f.fakes.without_target = without_target;
    // Gives the round without a target something to commit, so it does not end with nothing to do.
    f.fakes.overlay_pending = true;
    sim::frame_profile::AreaClock clock;
    clock.switching = true;
    clock.current = sim::frame_profile::kObjectPassArea;
    sim::frame_profile::install_area_clock(clock);
    f.fire();
    const auto after = sim::frame_profile::take_area_clock();
    EXPECT_EQ(after.current, sim::frame_profile::kObjectPassArea);
    // visit_area is recorded inside visit_fire, which does not run when there is no target.
    if (!without_target) {
      EXPECT_EQ(f.fakes.visit_area, kCombatCommitArea);
    }
  }
}

TEST(CombatCommit, ReceiverCommitsCallTheirKernelOperationAndLeaveTheSmudgeListAbsent) {
  // The same entity receiver goes to two of the functions below, so it is the function called, not
  // the kind of receiver, that selects between the entity and area operations.
  const DamageReceiver entity = EntityReceiver{5, {}};
  const TerrainReceiver terrain{CellRef{1, 2}, {1, 2}, {}};
  struct Case {
    std::string kernel_call;
    std::function<CommitFlags(Fixture&)> commit;
  };
  // The number in the expected entry is the count given to the kernel: 1 for a lone receiver, and
  // the caller's own 3 for terrain.
  const std::vector<Case> cases = {
      {"entities isolation=false 1",
       [&](Fixture& f) {
         return commit_direct_damage_receiver(f.world, f.rules, *f.rules.overlays, entity, {}, f.fakes.hosts());
       }},
      {"area 1",
       [&](Fixture& f) {
         return commit_noncombat_aoe_receivers(f.world, f.rules, *f.rules.overlays, entity, {}, f.fakes.hosts());
       }},
      {"terrain 3",
       [&](Fixture& f) {
         return commit_direct_terrain_damage_receiver(f.world, f.rules, *f.rules.overlays, terrain, 3, {},
                                                      f.fakes.hosts());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kernel_call);
    Fixture f;
    f.fakes.flags = {false, true};
    EXPECT_EQ(c.commit(f), (CommitFlags{false, true}));
    EXPECT_EQ(f.fakes.log, (Log{c.kernel_call, "commit"}));
    ASSERT_EQ(f.fakes.commits.size(), 1u);
    const DamageConsequences& committed = f.fakes.commits[0];
    EXPECT_EQ(committed.death, DeathEffects{.dead = {41}});
    // A receiver commit has no visit at all, unlike a turn without fire, whose visit is present
    // but default.
    EXPECT_FALSE(committed.visit.has_value());
    EXPECT_EQ(attacked_cells(committed), (std::vector<std::uint16_t>{9}));
    EXPECT_EQ(committed.terrain_changed, (std::vector<CellRef>{{5, 6}}));
  }
}

TEST(CombatCommit, ProjectileDetonationsReportOnlyTheBridgeFlag) {
  Fixture f;
  // With no detonations the function returns false before reaching either the kernel or the
  // commit, as the empty log shows.
  EXPECT_FALSE(commit_logic_projectile_detonations(f.world, f.rules, *f.rules.overlays, {}, {}, f.fakes.hosts()));
  EXPECT_TRUE(f.fakes.log.empty());

  const std::vector<ProjectileDetonation> detonations = {{1, 0}, {2, 0}};
  // The two flags are set in turn, so a result taken from the wrong one, or from both joined,
  // would fail in one of the rounds.
  for (const CommitFlags flags : {CommitFlags{true, false}, CommitFlags{false, true}}) {
    Fixture g;
    g.fakes.flags = flags;
    EXPECT_EQ(
        commit_logic_projectile_detonations(g.world, g.rules, *g.rules.overlays, detonations, {}, g.fakes.hosts()),
        flags.bridge_state_changed);
    // Both detonations go through one kernel call and share one commit.
    EXPECT_EQ(g.fakes.log, (Log{"projectiles 2", "commit"}));
  }
}

// A bounce world of one cell (2, 3): its terrain objects and contents, as
// the test lays them out.
struct BounceWorld : BounceWorldHost {
  std::vector<std::uint64_t> terrain;
  // The order here is the order in which the cell is walked.
  std::vector<std::uint64_t> contents;
  std::map<std::uint32_t, std::int32_t> overrides;
  // Must be set before a walk starts, because next_cell_object uses it unchecked. BounceFixture
  // points it at the log of its fakes, which puts walking and damage in one sequence.
  mutable Log* log = nullptr;

  std::optional<CellRef> map_coord_cell(const Simulation&, std::int32_t x, std::int32_t y) const override {
    // Negative values are refused before dividing, since -1 / 256 truncates to 0 and would land in
    // the first cell. A cell is 256 wide, so (640, 896) gives cell (2, 3).
    if (x < 0 || y < 0) return std::nullopt;
    return CellRef{static_cast<std::uint16_t>(x / 256), static_cast<std::uint16_t>(y / 256)};
  }
  std::vector<std::uint64_t> terrain_objects_at(const Simulation&, CellRef) const override { return terrain; }
  std::optional<std::uint64_t> first_cell_object(const Simulation&, CellRef) const override {
    if (contents.empty()) return std::nullopt;
    return contents.front();
  }
  // Finds the successor by looking the id up again, so the walk carries just an id between steps.
  // An unknown id ends it in the same way as the last one.
  std::optional<std::uint64_t> next_cell_object(const Simulation&, std::uint64_t after) const override {
    log->push_back(fmt::format("next {}", after));
    const auto at = std::find(contents.begin(), contents.end(), after);
    if (at == contents.end() || at + 1 == contents.end()) return std::nullopt;
    return *(at + 1);
  }
  std::pair<std::int32_t, std::int32_t> foundation(const Simulation&, std::uint64_t) const override { return {3, 2}; }
  std::optional<std::int32_t> voxel_anim_damage_override(const Simulation&, std::uint32_t type) const override {
    const auto at = overrides.find(type);
    if (at == overrides.end()) return std::nullopt;
    return at->second;
  }
};

struct BounceFixture : Fixture {
  BounceWorld bounce;
  // The pointer refers to a member of this very fixture; a copy of the fixture would go on logging
  // into the original.
  BounceFixture() { bounce.log = &fakes.log; }

  // An object has to be in the entity store and in the cell contents under the same id: the walk
  // yields ids, and the store holds the category and position behind them.
  void add(std::uint64_t id, EntityCategory category, std::int32_t x, std::int32_t y) {
    GameEntity e;
    e.stable_id = id;
    e.category = category;
    e.position.put_world_xy({x, y});
    world.substrate.store.insert_with_hot(std::move(e), HotRow{});
    bounce.contents.push_back(id);
  }
  bool hit(BounceContact contact) {
    return apply_bounce_contact_damage(world, contact, rules, {}, fakes.hosts(), bounce);
  }
  // The entity receivers committed, by id.
  std::vector<std::uint64_t> hit_entities() const {
    std::vector<std::uint64_t> out;
    for (const auto& r : fakes.received) {
      // get_if gives null for terrain receivers, which are left out.
      if (const auto* e = std::get_if<EntityReceiver>(&r)) out.push_back(e->entity);
    }
    return out;
  }
};

TEST(BounceContactDamage, HitsWhatLiesWithinTheManhattanRadiusInclusive) {
  // The cell centre of (2, 3) is (640, 896).
  struct Case {
    std::int32_t radius;
    std::vector<std::uint64_t> hit;
  };
  // Object 2 is 10 away in x and 20 in y, a Manhattan distance of 30: radius 29 misses it and 30
  // just reaches it. Object 1 lies on the contact point, so even radius 0 hits it.
  for (const Case& c : {Case{0, {1}}, Case{29, {1}}, Case{30, {1, 2}}, Case{31, {1, 2}}}) {
    SCOPED_TRACE(c.radius);
    BounceFixture f;
    f.add(1, EntityCategory::Unit, 640, 896);
    f.add(2, EntityCategory::Infantry, 650, 876);
    f.hit({640, 896, c.radius, BounceMode::Animation, 50, std::nullopt});
    EXPECT_EQ(f.hit_entities(), c.hit);
  }
  BounceFixture f;
  f.add(1, EntityCategory::Unit, 640, 896);
  // The object is 641 away and within the radius, but a contact outside the map has no cell to
  // walk.
  EXPECT_FALSE(f.hit({-1, 896, 1000, BounceMode::Animation, 50, std::nullopt}));
  EXPECT_TRUE(f.fakes.received.empty());
}

TEST(BounceContactDamage, TerrainObjectsComeFirstMeasuredFromTheirCellCentre) {
  BounceFixture f;
  f.bounce.terrain = {70};
  f.add(1, EntityCategory::Unit, 700, 896);
  f.fakes.flags = {false, true};
  // The terrain object is 10 from the contact, measured from x 640, and the unit is 50 away, so a
  // radius of 60 takes in both.
  EXPECT_TRUE(f.hit({650, 896, 60, BounceMode::Animation, 50, std::nullopt}));
  ASSERT_EQ(f.fakes.received.size(), 2u);
  const auto& terrain = std::get<TerrainReceiver>(f.fakes.received[0]);
  EXPECT_EQ(terrain.what, (std::variant<TerrainObjectRef, CellRef>{TerrainObjectRef{70}}));
  EXPECT_EQ(terrain.cell, (CellRef{2, 3}));
  // The distance handed on is the adjusted one, not the plain 10 used above.
  EXPECT_EQ(terrain.hit.distance, util::native_x87::adjust_for_z_standard(10));
  EXPECT_EQ(std::get<EntityReceiver>(f.fakes.received[1]).entity, 1u);
  EXPECT_EQ(f.fakes.log[0], "terrain 1");
  // Entry 1, between the two, belongs to the terrain hit, which is committed before the entity is
  // damaged.
  EXPECT_EQ(f.fakes.log[2], "entities isolation=false 1");
}

TEST(BounceContactDamage, OnlyAnOrdinaryAnimationMeasuresBuildingsFromTheirFoundationCentre) {
  // A 3 x 2 building at (512, 768) has its foundation centre at (768, 896).
  for (const BounceMode mode : {BounceMode::Animation, BounceMode::VoxelAnimType, BounceMode::OnyxVoxelAnim}) {
    BounceFixture f;
    f.add(1, EntityCategory::Structure, 512, 768);
    // In VoxelAnimType mode the contact's 0 is a type number. Giving type 0 a damage of 5 keeps a
    // missing override from being the reason for no hit.
    f.bounce.overrides[0] = 5;
    // The contact is 256 and 128 away from the building's own position, so with radius 0 a hit is
    // possible only when measuring from the foundation centre.
    f.hit({768, 896, 0, mode, 0, std::nullopt});
    EXPECT_EQ(f.hit_entities().size(), mode == BounceMode::Animation ? 1u : 0u);
  }
}

TEST(BounceContactDamage, DamageWarheadAndFlagsFollowTheMode) {
  struct Case {
    BounceMode mode;
    std::int32_t damage;
    std::uint32_t flags;
  };
  // The contact value 3 is the damage itself in the two other modes, but in VoxelAnimType mode it
  // is the type whose override, 77, becomes the damage. That mode alone sets the flag.
  for (const Case& c : {Case{BounceMode::Animation, 3, 0}, Case{BounceMode::OnyxVoxelAnim, 3, 0},
                        Case{BounceMode::VoxelAnimType, 77, kDamagedByVoxelAnimType}}) {
    for (const bool warhead : {false, true}) {
      BounceFixture f;
      f.add(1, EntityCategory::Unit, 640, 896);
      // Type 3's damage is overridden by the world.
      f.bounce.overrides[3] = 77;
      const InternedId given = f.world.interner.intern("GIVEN");
      f.hit({640, 896, 0, c.mode, 3, warhead ? std::optional(given) : std::nullopt});
      ASSERT_EQ(f.fakes.received.size(), 1u);
      const auto& hit = std::get<EntityReceiver>(f.fakes.received[0]).hit;
      EXPECT_EQ(hit.damage, c.damage);
      EXPECT_EQ(hit.flags, c.flags);
      EXPECT_EQ(hit.warhead, warhead ? given : f.world.interner.intern(""));
      EXPECT_FALSE(hit.attacker.has_value());
      EXPECT_EQ(hit.distance, 0);
    }
  }
}

// Fetching first fixes the successor before damage can alter the cell; fetching afterwards lets
// the walk see such a change.
TEST(BounceContactDamage, OnlyTheOnyxModeFetchesTheNextObjectBeforeDamaging) {
  for (const BounceMode mode : {BounceMode::Animation, BounceMode::OnyxVoxelAnim}) {
    BounceFixture f;
    f.add(1, EntityCategory::Unit, 640, 896);
    f.add(2, EntityCategory::Unit, 640, 896);
    f.hit({640, 896, 0, mode, 3, std::nullopt});
    const std::string damage = "entities isolation=false 1";
    // "next 2" finds nothing and ends the walk, yet it is still logged in both orders.
    const Log fetched_after = {damage, "commit", "next 1", damage, "commit", "next 2"};
    const Log fetched_first = {"next 1", damage, "commit", "next 2", damage, "commit"};
    EXPECT_EQ(f.fakes.log, mode == BounceMode::OnyxVoxelAnim ? fetched_first : fetched_after);
  }
}

// Stores a copy of the call and its kind without carrying anything out.
struct Queue : FollowUpQueue {
  std::vector<std::pair<std::uint8_t, DamageCall>> calls;
  void append(std::uint8_t kind, const DamageCall& call) override { calls.emplace_back(kind, call); }
};

TEST(OwnHealthC4, QueuesADamageCallOfTheObjectsHealthWithTheC4Warhead) {
  Simulation world = Simulation::construct({.seed = 2});
  rules::ruleset::RuleSet rules;
  // The pointer slot is found by key, since the table and the rules' pointers share their index.
  // The test then does not depend on the order of the table.
  const auto row =
      std::find_if(rules::rules_type_references::kPointers.begin(), rules::rules_type_references::kPointers.end(),
                   [](const auto& r) { return r.key == "C4Warhead"; });
  rules.type_references.pointers[static_cast<std::size_t>(row - rules::rules_type_references::kPointers.begin())] =
      "SafeBoom";
  GameEntity e;
  e.stable_id = 8;
  e.health.current = 123;
  world.substrate.store.insert_with_hot(std::move(e), HotRow{});

  Queue queue;
  // No object 9 is in the store, so nothing is queued.
  receive_own_health_c4(world.substrate.store, queue, world.interner, 9, rules);
  EXPECT_TRUE(queue.calls.empty());
  receive_own_health_c4(world.substrate.store, queue, world.interner, 8, rules);
  ASSERT_EQ(queue.calls.size(), 1u);
  EXPECT_EQ(queue.calls[0].first, kDamageCallFollowUp);
  // The damage equals the current health, 123. The rules spell the warhead "SafeBoom" while the
  // expected id is that of "SAFEBOOM", so both spellings have to lead to the same id.
  EXPECT_EQ(queue.calls[0].second, (DamageCall{8, std::nullopt, 123, world.interner.intern("SAFEBOOM")}));
}

}  // namespace

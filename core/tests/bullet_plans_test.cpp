/*
 * Tests the planned bullets phase, which works out projectile moves ahead on an unchanged world
 * and applies each plan only if it still holds. A plan says that the projectile stays as it is,
 * carries the moved record, or leaves the projectile to its serial visit. The tests cover when a
 * plan is refused, that a planned record equals the serially visited one, and which writes in
 * between spoil a later plan. The last one plays whole battles on several roads and compares state
 * hashes frame by frame.
 */
#include "sim/projectile/bullet_plans.h"
#include "cannon_rules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include "clear_field_support.h"
#include "rules/projectile_type.h"
#include "rules/ruleset/rule_set.h"
#include "sim/combat/shot_sink.h"
#include "sim/match/match.h"
#include "sim/parallel/worker_pool.h"
#include "sim/projectile/shot_admission.h"
#include "sim/projectile/visual_frame.h"
#include "sim/projectile/world_flight.h"
#include "sim/roles/frame_roles.h"
#include "sim/world/frame_inputs.h"
#include "sim/world/simulation.h"
#include "wall_field_builders.h"

namespace {

using Cell = std::pair<int, int>;
using sim::combat::attack_target::EntityTarget;
using sim::combat::shot_sink::FiredShot;
using sim::projectile::Projectile;
using sim::world::Simulation;
namespace bp = sim::projectile::bullet_plans;

// A clear field of 16 x 16 cells and tanks of two houses armed with a
// cannon of seven cells' range whose slow shells home on their target.
class BulletPlansTest : public clear_field::ClearFieldTest {
 protected:
  static constexpr std::uint64_t kShooter = 3;
  static constexpr std::uint64_t kTarget = 4;

  // The base class is set up first, since the theater and map files are written through it. The
  // rules are filled in before they are stored as a shared constant, and each match of a test then
  // uses the same ones.
  void SetUp() override {
    ClearFieldTest::SetUp();
    write_clear_theater();
    loose("field.map", "[Map]\nSize=0,0,16,16\nLocalSize=0,0,16,16\nTheater=TEMPERATE\n" + clear_cells(16));
    auto rules = std::make_shared<rules::ruleset::RuleSet>();
    // The range is given in leptons, 256 to a cell, so seven cells are 1792.
    cannon_rules::add_cannon(*rules, {.range_leptons = 7 * 256, .rof = 10, .speed = 20, .projectile = "Seeker"});
    wall_field::add_type(*rules, rules::object_type::ObjectCategory::Vehicle, "TANK", 300, 8).weapon_names[0] =
        "Cannon";
    rules_ = rules;
  }

  // Builds a new match from the same map, rules and seed on each call. Runs that are to be
  // compared therefore start out equal.
  std::unique_ptr<sim::match::Match> match() {
    auto store = open();
    auto built = sim::match::build_match(rules_, store, "field.map", {.seed = 7});
    EXPECT_TRUE(built) << built.error().message();
    auto m = std::move(*built);
    m->world().native_unique_ids.emplace();
    return m;
  }

  // Places a tank at full strength, gives it to its house and enters it in the logic list so that
  // match frames visit it.
  static void tank(sim::match::Match& m, std::uint64_t id, Cell at, std::string_view owner) {
    Simulation& world = m.world();
    sim::world::frame_inputs::FrameInputs inputs{m.rules(), {}, 0, {}};
    auto& e = wall_field::add_vehicle(world, inputs, m.movement(), id, at, "TANK", 300,
                                      rules::locomotor_type::LocomotorKind::Drive);
    e.owner = world.interner.intern(owner);
    world.logic.join(id);
  }

  // A shell of the shooter at (5, 12) homing on the target at (5, 3), from
  // the point given.
  static std::uint64_t shell(sim::match::Match& m, std::int32_t x, std::int32_t y) {
    // The aim is the middle of cell (5, 3), which is (1408, 896). The shot goes through
    // WorldShots, so the record starts as an admitted shot, and a test that needs an odd state
    // edits it afterwards.
    FiredShot shot;
    shot.firer = kShooter;
    shot.target = EntityTarget{kTarget};
    shot.warhead = "AP";
    shot.projectile = "Seeker";
    shot.damage = 50;
    shot.speed = 20;
    shot.source = {x, y, 100};
    shot.aim = {5 * 256 + 128, 3 * 256 + 128, 0};
    sim::projectile::WorldShots shots(m.rules());
    const auto id = shots.admit(m.world(), shot);
    EXPECT_TRUE(id.has_value());
    return id.value_or(0);
  }

  // The usual scene: shooter and target nine rows apart in one column, with no shell in flight
  // yet.
  static std::unique_ptr<sim::match::Match> ready(BulletPlansTest& test) {
    auto m = test.match();
    tank(*m, kShooter, {5, 12}, "Alpha");
    tank(*m, kTarget, {5, 3}, "Beta");
    return m;
  }

  // Gives write access to the live record, so an edit made through it changes the world and not a
  // copy.
  static Projectile& record(sim::match::Match& m, std::uint64_t id) {
    return *m.world().substrate.projectiles.get_mut(id);
  }

  std::shared_ptr<const rules::ruleset::RuleSet> rules_;
};

// Turns a plan into its name, so that a failed comparison prints a word instead of a variant
// index.
const char* kind_of(const bp::BulletPlan& plan) {
  if (std::holds_alternative<bp::Unchanged>(plan)) return "Unchanged";
  if (std::holds_alternative<bp::Advanced>(plan)) return "Advanced";
  return "SerialBullet";
}

// A plan may stand in for the serial visit only if the frame does nothing but move the projectile
// or leave it waiting. Anything that could detonate it, or that it cannot look up, must come back
// as SerialBullet.
TEST_F(BulletPlansTest, APlanIsRefusedWheneverTheFrameCouldDoMoreThanMoveTheProjectile) {
  struct Case {
    const char* what;
    std::function<std::uint64_t(sim::match::Match&)> make;
    const char* plan;
  };
  const std::vector<Case> cases = {
      {"in flight", [](sim::match::Match& m) { return shell(m, 5 * 256 + 128, 11 * 256); }, "Advanced"},
      {"no such projectile", [](sim::match::Match&) { return std::uint64_t{999}; }, "SerialBullet"},
      {"its target gone: it detonates where it saw it last",
       [](sim::match::Match& m) {
         // From y = 2816 to the target's 896 the shell has 1920 leptons to go, far more than it
         // covers in one frame. Only the missing target can be the reason for the refusal.
         const std::uint64_t id = shell(m, 5 * 256 + 128, 11 * 256);
         record(m, id).target = sim::projectile::EntityTarget{999};
         return id;
       },
       "SerialBullet"},
      {"aimed at the dummy cell",
       [](sim::match::Match& m) {
         const std::uint64_t id = shell(m, 5 * 256 + 128, 11 * 256);
         record(m, id).target = sim::projectile::DummyCellTarget{};
         return id;
       },
       "SerialBullet"},
      {"waiting on a running animation",
       [](sim::match::Match& m) {
         // While the awaited animation has an id, the frame leaves the projectile as it is, so
         // there is nothing to compute and nothing to write.
         const std::uint64_t id = shell(m, 5 * 256 + 128, 11 * 256);
         record(m, id).awaiting_anim = true;
         record(m, id).awaited_anim = 77;
         return id;
       },
       "Unchanged"},
      {"waiting on an ended animation",
       [](sim::match::Match& m) {
         // Here the projectile waits but no animation id is left, which means the wait is over.
         // What follows is more than a move, so it goes to the serial visit.
         const std::uint64_t id = shell(m, 5 * 256 + 128, 11 * 256);
         record(m, id).awaiting_anim = true;
         return id;
       },
       "SerialBullet"},
  };
  for (const Case& c : cases) {
    // A new match for each case keeps one case's edits from reaching the next.
    auto m = ready(*this);
    const std::uint64_t id = c.make(*m);
    EXPECT_STREQ(kind_of(bp::compute_bullet_one(m->world(), m->rules(), id)), c.plan) << c.what;
  }
}

TEST_F(BulletPlansTest, AnAdvancedPlanHoldsWhatTheSerialVisitWrites) {
  auto m = ready(*this);
  m->world().session.binary_frame = 40;
  // Started at x = 768, to the side of the target's column at 1408, so the planned flight has to
  // close in sideways as well as forward.
  const std::uint64_t id = shell(*m, 3 * 256, 11 * 256);
  // One visit is left before the picture changes, so this single visit must step the frame from 2
  // to 3. That makes the comparison cover the visual state too.
  record(*m, id).visual = {2, 4, 3, 2, 1};
  const bp::BulletPlan plan = bp::compute_bullet_one(m->world(), m->rules(), id);
  ASSERT_TRUE(std::holds_alternative<bp::Advanced>(plan));

  // The serial visit runs on a clone. The match's own world then still holds the shell where
  // planning found it, which the position check below relies on to show that computing a plan
  // writes nothing to the world.
  Simulation serial = m->world().clone();
  sim::world::frame_inputs::FrameInputs inputs{m->rules(), {}, 0, {}};
  const auto& roles = m->frame_roles();
  auto ended = sim::projectile::visit_projectile(serial, inputs, id, *roles.animations, *roles.impacts);
  ASSERT_TRUE(ended);
  // False means the projectile did not end its flight in this visit.
  EXPECT_FALSE(*ended);
  const Projectile& planned = std::get<bp::Advanced>(plan).copy->record;
  EXPECT_EQ(planned, *serial.substrate.projectiles.get(id));
  EXPECT_NE(planned.position, m->world().substrate.projectiles.get(id)->position) << "the shell moved";
  EXPECT_EQ(planned.visual.runtime_frame, 3);
  // The plan read its target.
  EXPECT_NE(std::ranges::find(std::get<bp::Advanced>(plan).copy->objects_read, kTarget),
            std::get<bp::Advanced>(plan).copy->objects_read.end());
}

TEST(BulletVisualFrame, TheFrameStepsThroughItsRangeAtItsRate) {
  // The range is 2 to 4, each picture lasts three steps, the current frame is 2 and three steps
  // are left on it. The third step moves on to 3, the sixth to 4, and the ninth wraps round to 2.
  sim::projectile::ProjectileVisualState visual{2, 4, 3, 2, 3};
  std::vector<std::uint8_t> frames;
  for (int i = 0; i < 12; ++i) {
    sim::projectile::step_visual_frame(visual);
    frames.push_back(visual.runtime_frame);
  }
  EXPECT_EQ(frames, (std::vector<std::uint8_t>{2, 2, 3, 3, 3, 4, 4, 4, 2, 2, 2, 3}));
  // Both ends of the range are 0, so nothing changes: the frame stays at 5 although that lies
  // outside the range, and the counter does not run down.
  sim::projectile::ProjectileVisualState still{0, 0, 3, 5, 1};
  sim::projectile::step_visual_frame(still);
  EXPECT_EQ(still, (sim::projectile::ProjectileVisualState{0, 0, 3, 5, 1})) << "no range, no step";
}

// overwrite_planned stores the whole record, but it notes the projectile in the touch log only
// when a reference to something else changed, such as its target, source or awaited animation. A
// change of position alone stays out of the log.
TEST_F(BulletPlansTest, APlannedWriteNotesOnlyAChangedReference) {
  auto m = ready(*this);
  const std::uint64_t id = shell(*m, 5 * 256 + 128, 11 * 256);
  auto& store = m->world().substrate.projectiles;
  struct Case {
    const char* what;
    void (*change)(Projectile&);
    bool noted;
  };
  const Case cases[] = {
      {"moved", [](Projectile& p) { p.position.x += 30; }, false},
      {"another target", [](Projectile& p) { p.target = sim::projectile::EntityTarget{kShooter}; }, true},
      {"no source", [](Projectile& p) { p.source_id = 0; }, true},
      {"an awaited animation", [](Projectile& p) { p.awaited_anim = 5; }, true},
  };
  for (const Case& c : cases) {
    // Each case starts from what the previous one stored, so the changes add up. The log is
    // emptied before every write, which leaves only that write's own note to be read.
    Projectile copy = *store.get(id);
    c.change(copy);
    (void)store.touch_log().take();
    ASSERT_TRUE(bp::overwrite_planned(store, copy)) << c.what;
    EXPECT_EQ(*store.get(id), copy) << c.what;
    const auto noted = store.touch_log().take();
    // The list has to exist before it is looked into: an empty list is the answer for a plain
    // move, a missing one is not.
    ASSERT_NE(noted.listed(), nullptr) << c.what;
    EXPECT_EQ(!noted.listed()->empty(), c.noted) << c.what;
  }
  Projectile gone = *store.get(id);
  // No projectile has this id, so nothing is overwritten and the call returns false.
  gone.id = 999;
  EXPECT_FALSE(bp::overwrite_planned(store, gone));
}

// The list: a shell refused (its target is gone), then a shell in flight. What its serial visit writes decides whether
// the second plan still holds.
TEST_F(BulletPlansTest, ASerialVisitThatWritesWhatALaterPlanReadRefusesThatPlan) {
  struct Case {
    const char* what;
    // Stands in for whatever the first shell's serial visit would write. It also gets the id of
    // the later shell, whose plan is being tested.
    void (*visit)(sim::match::Match&, std::uint64_t later);
    bool applied;
  };
  const Case cases[] = {
      {"writes nothing", [](sim::match::Match&, std::uint64_t) {}, true},
      {"writes an object the plan did not read",
       [](sim::match::Match& m, std::uint64_t) { m.world().substrate.store.get_mut(kShooter)->health.current = 10; },
       true},
      {"writes the later shell's target",
       [](sim::match::Match& m, std::uint64_t) { m.world().substrate.store.get_mut(kTarget)->health.current = 10; },
       false},
      {"writes the later shell", [](sim::match::Match& m, std::uint64_t later) { record(m, later).target = {}; },
       false},
      {"adds an object",
       [](sim::match::Match& m, std::uint64_t) {
         // The new tank is far from the shell and the plan never read it, yet adding an object is
         // enough to refuse the plan.
         tank(m, 9, {12, 12}, "Beta");
       },
       false},
  };
  for (const Case& c : cases) {
    auto m = ready(*this);
    const std::uint64_t first = shell(*m, 5 * 256 + 128, 10 * 256);
    // The missing target makes the first plan a refusal, which opens a gap between the two applies
    // where a serial visit can write.
    record(*m, first).target = sim::projectile::EntityTarget{999};
    const std::uint64_t later = shell(*m, 5 * 256 + 128, 11 * 256);
    const Projectile before = *m->world().substrate.projectiles.get(later);
    // Taken, as the expiry index takes it: a log whose last note is a
    // planned shell makes that shell's plan doubtful after any serial visit.
    (void)m->world().substrate.projectiles.touch_log().take();
    bp::BulletPhase phase;
    const std::vector<std::uint64_t> ids{first, later};
    // Both plans are made here, before anything is visited, so the second one knows nothing of
    // what the visit will write.
    phase.plan(m->world(), m->rules(), ids, false);
    // Plans are applied by their place in the list and in that order. False tells the caller to
    // run the serial visit for that projectile.
    ASSERT_FALSE(phase.apply(m->world(), 0)) << c.what;
    c.visit(*m, later);
    // Taken after the visit, because one case changes the later shell itself. A refused plan must
    // leave exactly this record behind, not the one from before the visit.
    const Projectile visited = *m->world().substrate.projectiles.get(later);
    EXPECT_EQ(phase.apply(m->world(), 1), c.applied) << c.what;
    const Projectile& now = *m->world().substrate.projectiles.get(later);
    if (c.applied) {
      EXPECT_NE(now.position, before.position) << c.what;
    } else {
      EXPECT_EQ(now, visited) << c.what << ": left for its serial visit";
    }
  }
}

TEST_F(BulletPlansTest, TheSerialSwitchRefusesEveryPlan) {
  auto m = ready(*this);
  // Both shells are in plain flight and would get an Advanced plan, so the refusals come from the
  // switch passed to plan and not from the shells.
  const std::vector<std::uint64_t> ids{shell(*m, 5 * 256 + 128, 11 * 256), shell(*m, 5 * 256 + 128, 10 * 256)};
  bp::BulletPhase phase;
  phase.plan(m->world(), m->rules(), ids, true);
  EXPECT_FALSE(phase.apply(m->world(), 0));
  EXPECT_FALSE(phase.apply(m->world(), 1));
}

// Four tanks of each house fire across the field at each other until some
// die, with dozens of shells in flight. The planned bullets phase on 0, 1
// and 3 helpers and the serial bullets phase give the same world every
// frame.
TEST_F(BulletPlansTest, PlannedAndSerialRoadsGiveTheSameStateHashEveryFrame) {
  constexpr int kFrames = 160;
  // One way of running the match: the serial_path bits choose which phases run serially, and
  // helpers is how many pool threads join in.
  struct Road {
    std::uint8_t serial_path;
    std::size_t helpers;
  };
  // Plays the whole battle on one road and returns a hash for each frame, the most shells in
  // flight, the most advanced plans in any frame, and the number of dead tanks.
  auto play = [&](Road road) {
    auto pool = sim::parallel::WorkerPool::build({.threads = 3});
    EXPECT_TRUE(pool);
    // Holds for the rest of this call and ends before the pool is destroyed, since it is declared
    // after it.
    sim::parallel::PoolOverride use(**pool, road.helpers, sim::parallel::Dispatch::Always);
    auto m = match();
    m->world().separate_turn_streams(true);
    m->world().serial_path = road.serial_path;
    for (std::uint64_t i = 0; i < 4; ++i) {
      // The tanks stand in columns 4, 6, 8 and 10, with the two houses five rows apart, which is
      // within the cannon's seven cells.
      tank(*m, 10 + i, {static_cast<int>(4 + 2 * i), 10}, "Alpha");
      tank(*m, 20 + i, {static_cast<int>(4 + 2 * i), 5}, "Beta");
    }
    for (std::uint64_t i = 0; i < 4; ++i) {
      m->world().substrate.store.get_mut(10 + i)->attack_target.target = EntityTarget{20 + i};
      // Each Alpha tank aims straight across, while Beta tanks aim one place along and the last
      // goes back to the first: 20 aims at 11, and 23 at 10. The shells therefore cross instead of
      // flying in matched pairs.
      m->world().substrate.store.get_mut(20 + i)->attack_target.target = EntityTarget{10 + (i + 1) % 4};
    }
    std::vector<std::uint64_t> hashes;
    std::size_t most_in_flight = 0;
    std::size_t most_advanced = 0;
    for (int frame = 0; frame < kFrames; ++frame) {
      const Simulation& world = m->world();
      std::vector<std::uint64_t> ids;
      for (const auto& [id, p] : world.substrate.projectiles.iter()) ids.push_back(id);
      most_in_flight = std::max(most_in_flight, ids.size());
      // An extra batch made only to be counted. It reads a const world and its plans are dropped,
      // and advance then does its own work.
      const auto plans = bp::compute_bullet_batch(world, m->rules(), ids);
      // Index 1 picks the alternative by its position in the variant, so reordering the
      // alternatives of BulletPlan would change what is counted here.
      most_advanced = std::max<std::size_t>(most_advanced,
                                            std::ranges::count_if(plans, [](const auto& p) { return p.index() == 1; }));
      EXPECT_TRUE(m->advance()) << "frame " << frame;
      // The roads differ in serial_path itself, so it is set to the same value before hashing; the
      // setting alone then cannot make two hashes differ. This is done on a clone because the
      // match has to stay on its road for the next frame.
      Simulation copy = m->world().clone();
      copy.serial_path = 0;
      hashes.push_back(copy.state_hash());
    }
    std::size_t dead = 0;
    for (std::uint64_t id : {10, 11, 12, 13, 20, 21, 22, 23}) {
      const auto* e = m->world().substrate.store.get(id);
      // A dead tank may already be gone from the store or still be there but not alive, and both
      // count.
      if (e == nullptr || !e->is_object_alive()) ++dead;
    }
    return std::tuple{hashes, most_in_flight, most_advanced, dead};
  };
  // The road with all three helpers is the reference, and the checks on the scene are made on it
  // alone.
  const auto [planned, in_flight, advanced, dead] = play({0, 3});
  // The fixture shows the fault it guards against: many shells in flight,
  // most of them planned, and tanks dying under them.
  EXPECT_GE(in_flight, 20u);
  EXPECT_GE(advanced, 10u);
  EXPECT_GE(dead, 1u);
  // The serial pass walks the live list and passes over the entry that moves
  // up behind a turn that removed an earlier one; every batched road walks it
  // the same way across the kills.
  const Road others[] = {{0, 0}, {0, 1}, {bp::kSerialBulletsBit, 3}, {bp::kSerialBulletsBit, 0}, {1, 0}};
  for (const Road road : others) {
    const auto hashes = std::get<0>(play(road));
    // The lengths must match before the loop reads both lists by one index.
    ASSERT_EQ(hashes.size(), planned.size());
    for (std::size_t frame = 0; frame < hashes.size(); ++frame) {
      // Stops at the first frame that differs. Later frames build on it and would differ too, so
      // the first is the one that shows where the roads part.
      ASSERT_EQ(hashes[frame], planned[frame])
          << "serial_path " << int{road.serial_path} << ", " << road.helpers << " helpers, frame " << frame;
    }
  }
}

}  // namespace

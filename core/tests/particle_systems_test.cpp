// Particle systems: the store's two id spaces and its fold, the spawn's ids
// and owner, the frame's tick that ages particles and retires finished
// systems, and presented systems that never reach the world's state.

#include "sim/particle_world/system_ai.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "clear_field_support.h"
#include "rules/particle_system_type.h"
#include "rules/ruleset/rule_set.h"
#include "sim/match/match.h"
#include "sim/particle_world/spawn.h"
#include "sim/particles/store.h"
#include "sim/world/simulation.h"
#include "util/save_codec/entry_points.h"

namespace {

namespace ps = sim::particle_world::spawn;
using sim::particles::records::Particle;
using sim::particles::records::ParticleSystem;
using sim::particles::store::ParticleSystemStore;
using sim::world::Simulation;

std::uint64_t fold(const ParticleSystemStore& store) {
  util::state_hasher::StateHasher h;
  store.hash_state(h);
  return h.finish();
}

TEST(ParticleSystemStoreTest, RoutesIdsByTheirRangeAndFoldsOnlyLogicSystems) {
  // Presented ids start at 2^55 inclusive, and 2^56 already lies outside their range.
  EXPECT_TRUE(sim::particles::records::is_presented_particle_id(std::uint64_t{1} << 55));
  EXPECT_FALSE(sim::particles::records::is_presented_particle_id((std::uint64_t{1} << 55) - 1));
  EXPECT_FALSE(sim::particles::records::is_presented_particle_id(std::uint64_t{1} << 56));

  ParticleSystemStore store;
  const std::uint64_t empty = fold(store);
  ParticleSystem presented;
  presented.stable_id = std::uint64_t{1} << 55;
  store.put(presented);
  // The presented system is held by the store, yet the fold still equals that of the empty store.
  EXPECT_EQ(fold(store), empty);
  EXPECT_EQ(store.presented_systems().size(), 1u);
  EXPECT_TRUE(store.iter().empty());

  ParticleSystem logic;
  logic.stable_id = 7;
  store.put(logic);
  const std::uint64_t one = fold(store);
  EXPECT_NE(one, empty);
  // The fire link folds as an extra word, nothing else.
  logic.owner_fire_link = true;
  // Putting id 7 a second time replaces the first entry, so the store still lists one logic
  // system.
  store.put(logic);
  EXPECT_NE(fold(store), one);
  EXPECT_EQ(store.iter().size(), 1u);

  // Saved: the logic systems only; a loaded store starts fresh.
  const auto bytes = util::save_codec::serialize(store);
  ASSERT_TRUE(bytes) << bytes.error().message();
  const auto loaded = util::save_codec::deserialize<ParticleSystemStore>(*bytes);
  ASSERT_TRUE(loaded) << loaded.error().message();
  // The original still holds its presented system and the loaded copy has none, so equality must
  // leave presented systems out.
  EXPECT_EQ(loaded->value, store);
  EXPECT_TRUE(loaded->value.presented_systems().empty());
}

TEST(ParticleSystemStoreTest, PointerExpiryDetachesTheParticleAndStopsAnOwnedSystem) {
  ParticleSystemStore store;
  ParticleSystem system;
  system.stable_id = 7;
  system.owner_entity = 40;
  system.target_ref = sim::combat::attack_target::EntityTarget{41};
  for (const std::uint64_t id : {100, 101, 102}) {
    Particle p;
    p.stable_id = id;
    system.particles.push_back(p);
  }
  store.put(system);
  struct Case {
    std::uint64_t expired;
    bool changed;
  };
  // The cases run in order on one store: 101 is a particle of the system, 41 its target, 40 its
  // owner, and 99 is unknown to it and changes nothing. The checks after the loop see the sum of
  // these expiries.
  for (const Case& c : std::vector<Case>{{101, true}, {41, true}, {40, true}, {99, false}}) {
    EXPECT_EQ(store.pointer_expired(7, c.expired), c.changed) << c.expired;
  }
  const ParticleSystem& after = *store.get(7);
  // Taking out the middle particle keeps the order of the others, 100 before 102.
  ASSERT_EQ(after.particles.size(), 2u);
  EXPECT_EQ(after.particles[0].stable_id, 100u);
  EXPECT_EQ(after.particles[1].stable_id, 102u);
  EXPECT_FALSE(after.target_ref);
  EXPECT_FALSE(after.owner_entity);
  EXPECT_TRUE(after.done_spawning);
  // The expired particle is not destroyed but moves to the detached ones, where it still draws.
  ASSERT_NE(store.detached_particle(101), nullptr);
  EXPECT_TRUE(store.detached_particle(101)->draws());
  // A detached body is found before a system's particle of that id.
  EXPECT_EQ(store.particle(101), &store.detached_particle(101)->body);
}

class ParticleWorldTest : public clear_field::ClearFieldTest {
 protected:
  void SetUp() override {
    ClearFieldTest::SetUp();
    write_clear_theater();
    loose("field.map", "[Map]\nSize=0,0,16,16\nLocalSize=0,0,16,16\nTheater=TEMPERATE\n" + clear_cells(16));
    auto rules = std::make_shared<rules::ruleset::RuleSet>();
    rules::particle_system_type::ParticleSystemType puff;
    puff.name = "Puff";
    puff.lifetime = 3;
    puff.spawn_frames = 2;
    // The puff is the first type in the list, which is why the spawns below use type_id 0.
    rules->particle_systems.push_back(puff);
    rules_ = rules;
  }

  // Builds a match from the fixture's rules, map and the fixed seed 7. Two calls therefore give
  // worlds that start alike and can be compared frame by frame.
  std::unique_ptr<sim::match::Match> match() {
    auto store = open();
    auto built = sim::match::build_match(rules_, store, "field.map", {.seed = 7});
    EXPECT_TRUE(built) << built.error().message();
    auto m = std::move(*built);
    // Emplaced in each match so that the presented-systems test can compare the ids of two worlds
    // after spawning in one of them.
    m->world().native_unique_ids.emplace();
    return m;
  }

  std::shared_ptr<const rules::ruleset::RuleSet> rules_;
};

// A system of three frames' life with two particles of two and five frames:
// the particles age and leave as their lives run out, and the system
// retires on the first visit that finds it done and empty.
TEST_F(ParticleWorldTest, ASystemAgesItsParticlesAndRetiresWhenDone) {
  auto m = match();
  Simulation& world = m->world();
  // Read before the spawn, because the new logic system must take exactly this id and the spawn
  // moves the counter on.
  const std::uint64_t next_id = world.substrate.next_stable_object_id;
  const auto [spawned, id] = ps::spawn_particle_system(world, m->rules(), {.type_id = 0, .at = {1000, 1000, 0}});
  ASSERT_TRUE(spawned);
  EXPECT_EQ(id, next_id);
  EXPECT_TRUE(world.logic.membership(id));
  auto& systems = world.substrate.particle_systems;
  EXPECT_EQ(systems.get(id)->lifetime, 3);
  for (const std::int16_t life : {2, 5}) {
    Particle p;
    // Particles draw their ids from the same counter as the systems.
    p.stable_id = world.substrate.take_stable_object_id();
    p.lifetime_remaining = life;
    systems.get_mut(id)->particles.push_back(p);
  }
  std::vector<std::size_t> held;
  // The limit of eight frames ends the loop even if the system never retires, and the checks below
  // would then fail.
  for (int frame = 0; frame < 8 && systems.get(id) != nullptr; ++frame) {
    ASSERT_TRUE(m->advance()) << frame;
    // The system is looked up again after the advance, since that frame may have retired it. A
    // frame that retires it records no count.
    if (const auto* s = systems.get(id)) held.push_back(s->particles.size());
  }
  // The particle with life 2 is gone after the second frame, leaving one. The system's own life of
  // 3 runs out next, but the particle with life 5 keeps it alive through the fourth frame. In the
  // fifth that particle leaves and the system retires, so four counts are recorded.
  EXPECT_EQ(held, (std::vector<std::size_t>{2, 1, 1, 1}));
  EXPECT_EQ(systems.get(id), nullptr);
  EXPECT_FALSE(world.logic.membership(id));
  // Both aged-out particles end up detached, just like one removed by pointer expiry.
  EXPECT_EQ(systems.detached_particles().size(), 2u);
}

TEST_F(ParticleWorldTest, PresentedSystemsNeverChangeTheWorldsState) {
  auto bare = match();
  auto shown = match();
  {
    // Spawns made while this scope lives become presented systems. The block closes it before
    // either match advances.
    const ps::PresentingScope presenting(shown->world());
    for (int i = 0; i < 3; ++i) {
      const auto [spawned, id] =
          ps::spawn_particle_system(shown->world(), shown->rules(), {.type_id = 0, .at = {900, 900, 0}, .owner = 77});
      ASSERT_TRUE(spawned);
      // The ids come from the presented range, and the systems do not join the logic list.
      EXPECT_GE(id, std::uint64_t{1} << 55);
      EXPECT_FALSE(shown->world().logic.membership(id));
    }
  }
  // The three spawns must leave the world's id counters untouched, or later logic objects would
  // get different ids in the two matches.
  EXPECT_EQ(shown->world().substrate.next_stable_object_id, bare->world().substrate.next_stable_object_id);
  EXPECT_EQ(shown->world().native_unique_ids, bare->world().native_unique_ids);
  // One reference is kept per system, even though all three share owner 77.
  EXPECT_EQ(shown->world().substrate.particle_systems.presented().references.size(), 3u);
  // Six frames outlast the puff's life of three, so the comparison also covers the frames in which
  // the presented systems retire.
  for (int frame = 0; frame < 6; ++frame) {
    ASSERT_TRUE(bare->advance());
    ASSERT_TRUE(shown->advance());
    ASSERT_EQ(shown->world().state_hash(), bare->world().state_hash()) << frame;
    // Compared beside the hash so that a stray random draw by a presented system is caught in the
    // frame where it happens.
    ASSERT_EQ(shown->world().scenario_rng.state(), bare->world().scenario_rng.state()) << frame;
  }
  // Done after their three frames and empty: retired with their references.
  EXPECT_TRUE(shown->world().substrate.particle_systems.presented_systems().empty());
  EXPECT_TRUE(shown->world().substrate.particle_systems.presented().references.empty());
}

}  // namespace

// The animation and particle passes of one frame: 2,000 live animations
// (looping, delayed, ping-ponging, reversed and slow ones in equal shares)
// and 200 particle systems of 10 particles each. The serial road gives
// every animation its full visit; the planned road computes every plan on
// the worker pool (0 and 3 helpers on a pool of 3 workers), applies the
// simple ones in list order and visits the rest. The particle pass ticks
// every system in id order.

#include <cstdint>
#include <optional>
#include <vector>

#include <benchmark/benchmark.h>

#include "rules/art_data.h"
#include "rules/particle_system_type.h"
#include "rules/ruleset/rule_set.h"
#include "sim/anim_world/ai.h"
#include "sim/anim_world/parallel_anim.h"
#include "sim/anim_world/spawn.h"
#include "sim/match/open_questions/weapons_and_damage.h"
#include "sim/parallel/operations.h"
#include "sim/parallel/worker_pool.h"
#include "sim/particle_world/spawn.h"
#include "sim/particle_world/system_ai.h"
#include "sim/world/frame_inputs.h"
#include "sim/world/simulation.h"

namespace {

using rules::art_data::AnimTypeRuntimeConfig;
using sim::world::Simulation;
namespace pa = sim::anim_world::parallel_anim;

// Times the same animation workload by two roads, and a particle pass beside them. The benchmarks
// build their own rules and world from the same two helpers with the same seed, so the serial and
// the planned run start from equal states. Ids are gathered once before the timed loop. In the
// animation runs the world carries on from one iteration to the next with the frame number moving
// up, while the particle run puts its systems back before each pass.
constexpr int kAnims = 2000;
constexpr int kSystems = 200;
constexpr int kParticles = 10;

rules::ruleset::RuleSet anim_rules() {
  rules::ruleset::RuleSet rules;
  const auto add = [&](const char* name, std::int32_t frames, std::uint16_t rate, bool ping_pong, bool reverse) {
    AnimTypeRuntimeConfig c;
    c.read_from_art = true;
    c.loaded_frame_count = frames;
    c.loaded_half_frames = 0;
    // Both ends equal the loaded frame count, so LOOP gets 12 for all three values.
    c.end = frames;
    c.loop_end = frames;
    // Loops for ever.
    c.loop_count = -1;
    c.rate = rate;
    c.ping_pong = ping_pong;
    c.reverse = reverse;
    (void)rules.art_registry.anim_configs.add(name, c);
  };
  add("LOOP", 12, 1, false, false);
  add("SLOW", 20, 4, false, false);
  add("PINGPONG", 8, 1, true, false);
  add("BACKWARDS", 10, 2, false, true);
  rules::particle_system_type::ParticleSystemType smoke;
  smoke.name = "Smoke";
  // The sole entry, so its index is 0, the type_id that busy_world spawns by.
  rules.particle_systems.push_back(smoke);
  return rules;
}

Simulation busy_world(const rules::ruleset::RuleSet& rules) {
  Simulation world = Simulation::construct({.seed = 1, .map_width = 200, .map_height = 200});
  world.native_unique_ids.emplace();
  world.session.binary_frame = 10;
  const char* types[] = {"LOOP", "SLOW", "PINGPONG", "BACKWARDS"};
  for (int i = 0; i < kAnims; ++i) {
    sim::anim_world::spawn::AnimSpawnRequest request;
    // The index runs round the four types, which makes 500 animations of each.
    request.type_id = world.interner.intern(types[i % 4]);
    // Animations 0, 7, 14 and so on wait 3, which is 286 of the 2,000. As 7 and 4 share no factor,
    // the delays fall on all four types.
    request.delay = static_cast<std::uint16_t>(i % 7 == 0 ? 3 : 0);
    // Lays the animations out 40 to a row in steps of 256, so no two share a place. Number 1999
    // lands at step 49 across and 59 down, well inside the 200 by 200 map.
    const sim::anim_world::spawn::AnimWorldCoord at{(10 + i % 40) * 256, (10 + i / 40) * 256, 0};
    (void)sim::anim_world::spawn::spawn_anim_at_world_with_constructor(world, rules, request, at,
                                                                       sim::anim_world::spawn::RuntimeConstructor{});
  }
  for (int i = 0; i < kSystems; ++i) {
    const auto [spawned, id] =
        sim::particle_world::spawn::spawn_particle_system(world, rules, {.type_id = 0, .at = {i * 256, 512, 0}});
    // Looked up afresh for each system and done with before the next spawn changes the store, so
    // no pointer is kept across a spawn.
    auto* system = world.substrate.particle_systems.get_mut(id);
    for (int p = 0; p < kParticles; ++p) {
      sim::particles::records::Particle particle;
      particle.stable_id = world.substrate.take_stable_object_id();
      particle.lifetime_remaining = 30000;
      system->particles.push_back(particle);
    }
  }
  return world;
}

// The animations here deal no damage: no fire, no area damage.
class NoDamage final : public sim::match::open_questions::OpenWeaponsDamage {
 public:
  sim::roles::StepResult<sim::world::object_turn::CommitFlags> commit_fire_visit(Simulation&,
                                                                                 sim::world::frame_inputs::FrameInputs&,
                                                                                 std::uint64_t) override {
    // Default flags count as a completed step, so a visit that asks for fire can carry on.
    return sim::world::object_turn::CommitFlags{};
  }
  bool apply_area_damage(Simulation&, sim::world::frame_inputs::FrameInputs&, const sim::roles::Coord&, std::int32_t,
                         sim::intern::InternedId, std::optional<std::uint64_t>) override {
    return false;
  }
  void stop_all_targeting_target(Simulation&, std::uint64_t) override {}
};

// Copies the ids out so that the passes walk a fixed list and not the store they are changing. The
// list keeps the store's own order, and both roads depend on that same order.
std::vector<std::uint64_t> anim_ids(const Simulation& world) {
  std::vector<std::uint64_t> ids;
  for (const auto& [id, anim] : world.substrate.anims.anims()) ids.push_back(id);
  return ids;
}

void BM_AnimPassSerial(benchmark::State& state) {
  const rules::ruleset::RuleSet rules = anim_rules();
  Simulation world = busy_world(rules);
  const std::vector<std::uint64_t> ids = anim_ids(world);
  NoDamage damage;
  sim::world::frame_inputs::FrameInputs inputs{rules, {}, 0, {}};
  sim::anim_world::ai::VisitContext context{inputs, damage};
  for (auto _ : state) {
    // Moves to a new frame before the visits. The world starts at frame 10, so the first iteration
    // works on frame 11.
    ++world.session.binary_frame;
    for (const std::uint64_t id : ids) sim::anim_world::ai::visit_anim(world, context, id);
  }
  state.SetItemsProcessed(state.iterations() * kAnims);
}
BENCHMARK(BM_AnimPassSerial)->Unit(benchmark::kMicrosecond);

void BM_AnimPassPlanned(benchmark::State& state) {
  const rules::ruleset::RuleSet rules = anim_rules();
  // Built on the first call and shared by later ones, since the library may call this function
  // several times and for both arguments. The pool is released from its owner and not deleted, so
  // its threads last as long as the process and starting them stays out of the timing.
  static auto* pool = sim::parallel::WorkerPool::build({.threads = 3}).value().release();
  sim::parallel::PoolOverride use(*pool, static_cast<std::size_t>(state.range(0)));
  Simulation world = busy_world(rules);
  const std::vector<std::uint64_t> ids = anim_ids(world);
  NoDamage damage;
  sim::world::frame_inputs::FrameInputs inputs{rules, {}, 0, {}};
  sim::anim_world::ai::VisitContext context{inputs, damage};
  for (auto _ : state) {
    ++world.session.binary_frame;
    // The workers read the world at the same time, so planning goes through a const view. Writing
    // starts after map_indices has returned all the plans.
    const Simulation& reading = world;
    const std::vector<pa::AnimPlan> plans = sim::parallel::map_indices(
        ids.size(), [&](std::size_t i) { return pa::compute_anim_one(reading, rules, ids[i]); });
    // The batch call returns positions in the list, not ids, hence ids[i]; plans[i] must belong to
    // ids[i]. The loop evaluates the call once, so the whole batch is applied before the first
    // full visit.
    for (const std::size_t i : pa::apply_pure_anim_batch(world, ids, plans)) {
      sim::anim_world::ai::visit_anim(world, context, ids[i]);
    }
  }
  state.SetItemsProcessed(state.iterations() * kAnims);
}
// Wall time is measured because the helpers' work does not show in the calling thread's CPU time.
BENCHMARK(BM_AnimPassPlanned)->Arg(0)->Arg(3)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_ParticlePass(benchmark::State& state) {
  const rules::ruleset::RuleSet rules = anim_rules();
  Simulation world = busy_world(rules);
  // A full copy of the store, kept as the starting point for the iterations.
  const auto start = world.substrate.particle_systems;
  std::vector<std::uint64_t> ids;
  for (const auto& [id, system] : start.iter()) ids.push_back(id);
  for (auto _ : state) {
    state.PauseTiming();
    // Puts systems and particles back, so lifetimes do not run down over a long run. The copying
    // falls in the pause and is not timed. The rest of the world is not reset.
    world.substrate.particle_systems = start;
    state.ResumeTiming();
    for (const std::uint64_t id : ids) sim::particle_world::system_ai::tick_particle_system(world, rules, id);
  }
  // The items are systems: 200 an iteration, which stand for 2,000 particles.
  state.SetItemsProcessed(state.iterations() * kSystems);
}
BENCHMARK(BM_ParticlePass)->Unit(benchmark::kMicrosecond);

}  // namespace

/*
 * Builds a match's world from its session, then reports on its random generators. construct gives
 * the scenario and process-main generators the same seed, and initialize_random_number_system
 * repeats that for the pair. The remaining methods are const: they condense or expose the current
 * state for restoring, comparing and checkpointing.
 */
#include "sim/world/simulation.h"

#include <bit>

#include "util/config.h"
#include "util/panic.h"

namespace sim::world {

namespace {

// 1.0 as a stored double.
constexpr util::native_x87::NativeF64Bits kOne = util::native_x87::NativeF64Bits::from_bits(0x3FF0000000000000ull);

RngView view_of(const rng::SimRng& generator) {
  return {generator.table(), generator.index_a(), generator.index_b(), generator.disabled()};
}

}  // namespace

Simulation Simulation::construct(ScenarioSession session) {
  Simulation world;
  // Must be read before the session is moved from below. Only the low 32 bits count: 0x100000005
  // seeds with 5.
  const auto seed = static_cast<std::uint32_t>(session.seed);
  world.session = std::move(session);
  world.scenario_rng = rng::SimRng(seed);
  world.process_main_rng = rng::SimRng(seed);
  // Independent of the session's seed until install_session_admission enters Lan or Ruv.
  world.mapgen_rng = rng::SimRng(0);
  world.input_delay_ticks = util::config::default_input_delay_ticks();
  world.terrain_speed_factors.fill(kOne);
  return world;
}

void Simulation::initialize_random_number_system(std::uint32_t seed) {
  // Kept equal to the generators' seed because restore_seed hashes it.
  session.seed = seed;
  scenario_rng = rng::SimRng(seed);
  process_main_rng = rng::SimRng(seed);
}

std::uint32_t Simulation::restore_seed() const {
  util::state_hasher::StateHasher hasher;
  // Order and widths shape the result; changing either gives the same save another seed.
  hasher.write_u64(session.seed);
  hasher.write_u64(session.tick);
  hasher.write_u32(session.binary_frame);
  hasher.write_u64(scenario_rng.state());
  return static_cast<std::uint32_t>(hasher.finish());
}

RngViews Simulation::rng_views() const {
  RngViews views;
  views.scenario = view_of(scenario_rng);
  views.mapgen = view_of(mapgen_rng);
  views.process_main = process_main_rng.logical_state();
  return views;
}

parity_digest::ParityDigest Simulation::parity_digest() const {
  return parity_digest::ParityDigest::capture(session.tick, substrate.store, {}, process_main_rng.index_a(),
                                              process_main_rng.index_b(), scenario_rng.index_a(),
                                              scenario_rng.index_b());
}

RngStates Simulation::rng_state() const {
  return {scenario_rng.logical_state(), process_main_rng.logical_state(), mapgen_rng.logical_state()};
}

}  // namespace sim::world

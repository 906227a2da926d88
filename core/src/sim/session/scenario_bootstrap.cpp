/*
 * Holds the generators of a match until its world exists. An optional map generator state can be
 * installed, the scenario generator can be checked against a plan's recorded one, and staging then
 * moves them all out, which leaves this object spent.
 */
#include "sim/session/scenario_bootstrap.h"

#include <fmt/format.h>

#include <cstdint>
#include <limits>

#include "map/mapgen_rng_continuation.h"
#include "sim/world/simulation.h"
#include "util/panic.h"

namespace sim::session {

std::string ScenarioRngPrestateMismatch::message() const {
  return fmt::format("pre-Fill Scenario prefix expected RNG fingerprint 0x{:016x}, got 0x{:016x}", expected, actual);
}

// Both start in the same state but are separate objects, so draws from one do not advance the
// other.
ScenarioBootstrapRng::ScenarioBootstrapRng(std::uint32_t seed) : scenario_rng_(seed), main_rng_(seed) {}

util::Result<void> ScenarioBootstrapRng::install_process_mapgen_continuation(
    const map::mapgen_rng_continuation::MapGenRngContinuation& continuation) {
  if (mapgen_rng_) util::invariant_failed("process MapGen continuation may only be installed once");
  const map::mapgen_rng_continuation::NativeParts parts = continuation.into_native_parts();
  constexpr auto kWords = static_cast<std::int64_t>(map::mapgen_rng_continuation::kWords);
  // Tested before the casts to 32 bits below, so that an oversized cursor is refused and not cut
  // to a valid-looking one.
  for (const auto& [name, cursor] : {std::pair{"A", parts.cursor_a}, std::pair{"B", parts.cursor_b}})
    if (cursor < 0 || cursor >= kWords)
      return util::fail("cannot continue the map generator's draws: cursor {} ({}) lies outside its {} words", name,
                        cursor, kWords);
  rng::RngTable table{};
  for (std::size_t i = 0; i < table.size() && i < parts.words.size(); ++i) table[i] = parts.words[i];
  auto made = rng::SimRng::from_parts(parts.flag, static_cast<std::int32_t>(parts.cursor_a),
                                      static_cast<std::int32_t>(parts.cursor_b), table);
  if (!made) {
    return std::unexpected(util::Error(made.error().message()).context("cannot continue the map generator's draws"));
  }
  // Set after the last check, so a refused continuation leaves the slot empty.
  mapgen_rng_ = std::move(*made);
  return {};
}

std::expected<void, ScenarioRngPrestateMismatch> ScenarioBootstrapRng::check_prestate(
    const rng::SimRng& recorded) const {
  const rng::SimRng& now = scenario_rng_;
  // The whole state is compared; the fingerprints serve just the report.
  if (now.disabled() != recorded.disabled() || now.index_a() != recorded.index_a() ||
      now.index_b() != recorded.index_b() || now.table() != recorded.table()) {
    return std::unexpected(ScenarioRngPrestateMismatch{recorded.state(), now.state()});
  }
  return {};
}

void ScenarioBootstrapRng::stage_into(world::Simulation& world) && {
  world.scenario_rng = std::move(scenario_rng_);
  world.process_main_rng = std::move(main_rng_);
  // Without a continuation the world keeps the map generator it was constructed with.
  if (mapgen_rng_) world.mapgen_rng = std::move(*mapgen_rng_);
}

}  // namespace sim::session

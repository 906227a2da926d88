#pragma once

// The generators of a match while it is staged: made from the seed, with an
// optional continuation of the random map generator, and moved into the
// world when it is built. No draw is made from them before then.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "sim/rng/sim_rng.h"
#include "util/error.h"

namespace map::mapgen_rng_continuation {
class MapGenRngContinuation;
}
namespace sim::world {
class Simulation;
}

namespace sim::session {

struct ScenarioRngPrestateMismatch {
  std::uint64_t expected = 0;
  std::uint64_t actual = 0;
  // "pre-Fill Scenario prefix expected RNG fingerprint 0x…, got 0x…"
  std::string message() const;
  friend bool operator==(const ScenarioRngPrestateMismatch&, const ScenarioRngPrestateMismatch&) = default;
};

class ScenarioBootstrapRng {
 public:
  // The scenario and main generators both fresh from the seed; no map
  // generator's continuation.
  explicit ScenarioBootstrapRng(std::uint32_t seed);

  // At most once, before staging. A cursor the generator cannot draw from
  // (outside 0..249) is refused.
  util::Result<void> install_process_mapgen_continuation(
      const map::mapgen_rng_continuation::MapGenRngContinuation& continuation);

  // The scenario generator against the fresh one a plan recorded: flag,
  // cursors, then the table.
  std::expected<void, ScenarioRngPrestateMismatch> check_prestate(const rng::SimRng& recorded) const;

  // Moves the generators into a world just constructed: its scenario and
  // main generators, and its map generator when a continuation was given.
  void stage_into(world::Simulation& world) &&;

  const rng::SimRng& scenario_rng() const { return scenario_rng_; }
  const rng::SimRng& main_rng() const { return main_rng_; }
  const std::optional<rng::SimRng>& mapgen_rng() const { return mapgen_rng_; }

 private:
  rng::SimRng scenario_rng_;
  rng::SimRng main_rng_;
  std::optional<rng::SimRng> mapgen_rng_;
};

}  // namespace sim::session

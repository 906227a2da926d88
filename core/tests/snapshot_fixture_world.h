#pragma once

// A small world record for the whole-snapshot tests and fuzz target: the
// name table, the session and the two generators the snapshot reads, the
// live map's saved form, a planning counter the load resets and a flag
// standing for the validity of the saved module projectile paths.

#include <cstdint>
#include <string_view>

#include "sim/intern/intern.h"
#include "sim/rng/sim_rng.h"
#include "sim/rng/sim_rng_saved.h"
#include "sim/session/scenario_session.h"
#include "sim/session/scenario_session_form.h"
#include "sim/world/world_map.h"

namespace snapshot_fixture {

struct FixtureWorld {
  sim::intern::StringInterner interner;
  sim::scenario_session::ScenarioSession session;
  sim::rng::SimRng scenario_rng;
  sim::rng::SimRng mapgen_rng;
  sim::world::world_map::WorldMap map;
  std::uint32_t planning_steps = 0;
  bool projectile_paths_valid = true;

  bool module_projectile_paths_valid() const { return projectile_paths_valid; }
  void reset_planning_after_load() { planning_steps = 0; }

  static constexpr std::string_view kSavedName = "FixtureWorld";
  template <class V>
  void fields(V& v) {
    v.field("interner", interner);
    v.field("session", session);
    v.field("scenario_rng", scenario_rng);
    v.field("mapgen_rng", mapgen_rng);
    v.field("map", map);
    v.field("planning_steps", planning_steps);
    v.field("projectile_paths_valid", projectile_paths_valid);
  }
};

}  // namespace snapshot_fixture

#pragma once

// The small named hooks through which map loading, start-up, saves, replays
// and the shell change single fields of a world between frames. Each takes
// only the fields it changes, so that a caller may hold other fields of the
// same world meanwhile; the Simulation methods of the same names pass their
// own fields.

#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <utility>

#include "map/mapgen_rng_continuation.h"
#include "map/resolved_terrain/dynamic_cells.h"
#include "map/resolved_terrain/grid.h"
#include "map/resolved_terrain/real_cell_bridge_flags.h"
#include "sim/rng/main_rng.h"
#include "sim/rng/sim_rng.h"
#include "sim/session/scenario_session.h"
#include "util/error.h"

namespace sim::world::sim_state_access {

using ::map::mapgen_rng_continuation::MapGenRngContinuation;
using ::map::resolved_terrain::bridge_flags::RealCellBridgeFlags0x1180;
using ::map::resolved_terrain::dynamic_cells::DynamicTerrainCells;
using ::map::resolved_terrain::grid::ResolvedTerrainGrid;
using ::map::resolved_terrain::native_cell::SharedCellDummy;
using UnitVoiceVisits = std::map<std::uint32_t, std::pair<std::uint16_t, std::uint16_t>>;

// Map installation.

// The grid's dummy becomes the world's stored dummy, the world's bridge
// flags are captured from the grid, the changed cells are forgotten; the
// grid replaces the one installed before.
void install_resolved_terrain_for_new_map(std::optional<ResolvedTerrainGrid>& terrain, SharedCellDummy& stored_dummy,
                                          RealCellBridgeFlags0x1180& bridge_flags, DynamicTerrainCells& dynamic_cells,
                                          ResolvedTerrainGrid grid);
void record_authored_tiberium_value_total(std::optional<std::uint32_t>& total, std::uint32_t value);
// Leaves the world without resolved terrain.
std::optional<ResolvedTerrainGrid> take_resolved_terrain_for_load(std::optional<ResolvedTerrainGrid>& terrain);
// Stores the dummy, and binds it into the terrain when there is one.
void bind_shared_cell_dummy(std::optional<ResolvedTerrainGrid>& terrain, SharedCellDummy& stored_dummy,
                            SharedCellDummy dummy);
// The terrain's dummy when a grid is installed, otherwise the stored one.
SharedCellDummy effective_shared_cell_dummy(const std::optional<ResolvedTerrainGrid>& terrain,
                                            const SharedCellDummy& stored_dummy);

// Session mode at start-up.

// Entering Lan or Ruv from another mode re-seeds the map generator from the
// session's seed; then the mode is taken.
void install_session_admission(scenario_session::ScenarioSession& session, rng::SimRng& mapgen,
                               scenario_session::ScenarioGameMode mode);
// Only for an admitted network mode; any other mode stops the program.
void install_network_timing(scenario_session::ScenarioSession& session, std::uint32_t frames);

// Process state across loads.

void install_fresh_process_main(const rng::SimRng& process_main, const rng::MainRng& main);
// A cursor outside the generator's 250 words is refused; the state stays.
util::Result<void> install_mapgen_continuation(rng::SimRng& mapgen, const MapGenRngContinuation& continuation);
// A negative cursor stops the program.
MapGenRngContinuation mapgen_continuation_for_fresh_load(const rng::SimRng& mapgen);

// Scenario lifecycle.

void publish_scenario_started(scenario_session::ScenarioSession& session);
void retire_scenario_started(scenario_session::ScenarioSession& session);
void set_campaign_map_stage(scenario_session::ScenarioSession& session, std::uint16_t stage);

// Replay start.

enum class ReplayStartupError : std::uint8_t {
  AfterFirstFrame,
  NotStarted,
  SeedOrMapDiffers,
  InvalidRngCheckpoint,
};
std::string_view message(ReplayStartupError error);

// The replay's generator checkpoints, in the order scenario, process main,
// map generation.
struct ReplayRngCheckpoints {
  rng::SimRngLogicalState scenario;
  rng::SimRngLogicalState process_main;
  rng::SimRngLogicalState mapgen;
};

// Checks that the replay starts this freshly loaded world, then takes the
// replay's session (marked started) and its three generators. The world is
// unchanged on error.
std::expected<void, ReplayStartupError> restore_replay_startup(scenario_session::ScenarioSession& session,
                                                               rng::SimRng& scenario, rng::SimRng& process_main,
                                                               rng::SimRng& mapgen,
                                                               const scenario_session::ScenarioSession& recorded,
                                                               const ReplayRngCheckpoints& checkpoints);

// Frame hand-over: the visits replace the ones prepared before.
void prepare_unit_voice_visits(UnitVoiceVisits& visits, UnitVoiceVisits prepared);

}  // namespace sim::world::sim_state_access

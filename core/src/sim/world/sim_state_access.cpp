/*
 * Holds the controlled ways to change or read a world's terrain, session and random generators
 * from outside the frame loop. The work is done by free functions that take just the fields they
 * touch, and the Simulation members at the end pass in the world's own. Several calls depend on
 * earlier ones: network timing needs a network mode already admitted, and a replay restore needs
 * the started flag published and no frame run yet. Bad input is either returned as an error before
 * anything is changed or treated as a broken invariant.
 */
#include "sim/world/sim_state_access.h"

#include <limits>

#include "map/resolved_terrain/bridge_flags.h"
#include "sim/world/simulation.h"
#include "util/panic.h"

namespace sim::world::sim_state_access {

using scenario_session::is_network_mode;
using scenario_session::ScenarioGameMode;
using scenario_session::ScenarioSession;

void install_resolved_terrain_for_new_map(std::optional<ResolvedTerrainGrid>& terrain, SharedCellDummy& stored_dummy,
                                          RealCellBridgeFlags0x1180& bridge_flags, DynamicTerrainCells& dynamic_cells,
                                          ResolvedTerrainGrid grid) {
  // The dummy handle and the bridge flags are taken from the new grid before it is moved into the
  // world. Moving it first would leave both reading a moved-from grid.
  stored_dummy = grid.shared_cell_dummy_handle();
  bridge_flags = ::map::resolved_terrain::bridge_flags::capture_real_cell_bridge_flags_0x1180(grid);
  // The dynamic cells are emptied so that entries made for the previous terrain do not carry over
  // to the new one.
  dynamic_cells.clear();
  terrain = std::move(grid);
}

void record_authored_tiberium_value_total(std::optional<std::uint32_t>& total, std::uint32_t value) { total = value; }

std::optional<ResolvedTerrainGrid> take_resolved_terrain_for_load(std::optional<ResolvedTerrainGrid>& terrain) {
  std::optional<ResolvedTerrainGrid> taken = std::move(terrain);
  // Moving out of an optional leaves it engaged with a moved-from grid; the reset makes later
  // tests see that no terrain is held.
  terrain.reset();
  return taken;
}

void bind_shared_cell_dummy(std::optional<ResolvedTerrainGrid>& terrain, SharedCellDummy& stored_dummy,
                            SharedCellDummy dummy) {
  // The grid is given the dummy before the parameter is moved away. Updating both places keeps
  // effective_shared_cell_dummy on the same dummy whether or not terrain is loaded.
  if (terrain) terrain->bind_shared_cell_dummy(dummy);
  stored_dummy = std::move(dummy);
}

SharedCellDummy effective_shared_cell_dummy(const std::optional<ResolvedTerrainGrid>& terrain,
                                            const SharedCellDummy& stored_dummy) {
  // Loaded terrain wins; the stored handle answers only while there is none, for example after the
  // terrain was taken for a load.
  return terrain ? terrain->shared_cell_dummy_handle() : stored_dummy;
}

// The map generator restarts from the session seed only on the step from a non-network to a
// network mode. Going from one network mode to another keeps its progress. A reseed also discards
// a continuation installed before it, so the order of the two calls matters.
void install_session_admission(ScenarioSession& session, rng::SimRng& mapgen, ScenarioGameMode mode) {
  if (is_network_mode(mode) && !is_network_mode(session.game_mode)) {
    mapgen = rng::SimRng(static_cast<std::uint32_t>(session.seed));
  }
  // Written last, because the test above needs the previous mode.
  session.game_mode = mode;
}

void install_network_timing(ScenarioSession& session, std::uint32_t frames) {
  if (!is_network_mode(session.game_mode)) util::invariant_failed("network timing needs an admitted network mode");
  session.network_max_ahead_frames = frames;
}

void install_fresh_process_main(const rng::SimRng& process_main, const rng::MainRng& main) {
  // Installs a copy, leaving the world's own process generator as it was.
  main.install(rng::SimRng(process_main));
}

// Checks both cursors, builds a whole generator and assigns it last, so a refused continuation
// leaves mapgen unchanged.
util::Result<void> install_mapgen_continuation(rng::SimRng& mapgen, const MapGenRngContinuation& continuation) {
  const auto parts = continuation.into_native_parts();
  constexpr auto kWords = static_cast<std::int64_t>(::map::mapgen_rng_continuation::kWords);
  for (const auto& [name, cursor] : {std::pair{"A", parts.cursor_a}, std::pair{"B", parts.cursor_b}})
    if (cursor < 0 || cursor >= kWords)
      return util::fail("the map generator's cursor {} ({}) lies outside its {} words", name, cursor, kWords);
  auto built = rng::SimRng::from_parts(parts.flag, static_cast<std::int32_t>(parts.cursor_a),
                                       static_cast<std::int32_t>(parts.cursor_b), parts.words);
  // The cursors were checked above, so a refusal here counts as a broken invariant and not as bad
  // input.
  if (!built) util::invariant_failed("MapGen cursors lie in the generator's table");
  mapgen = std::move(*built);
  return {};
}

// The counterpart of install_mapgen_continuation: it copies the table, both cursors and the flag
// without drawing from the generator, so the sequence can go on from the same point.
MapGenRngContinuation mapgen_continuation_for_fresh_load(const rng::SimRng& mapgen) {
  if (mapgen.index_a() < 0) util::invariant_failed("MapGen cursor A is non-negative");
  if (mapgen.index_b() < 0) util::invariant_failed("MapGen cursor B is non-negative");
  ::map::mapgen_rng_continuation::NativeParts parts;
  parts.words = mapgen.table();
  parts.cursor_a = mapgen.index_a();
  parts.cursor_b = mapgen.index_b();
  parts.flag = mapgen.disabled();
  return MapGenRngContinuation::from_native_parts(parts);
}

// restore_replay_startup refuses to run until this flag is set.
void publish_scenario_started(ScenarioSession& session) { session.scenario_started = true; }

void retire_scenario_started(ScenarioSession& session) { session.scenario_started = false; }

void set_campaign_map_stage(ScenarioSession& session, std::uint16_t stage) { session.campaign_map_stage = stage; }

std::string_view message(ReplayStartupError error) {
  switch (error) {
    case ReplayStartupError::AfterFirstFrame:
      return "replay startup must precede the first ordinary frame";
    case ReplayStartupError::NotStarted:
      return "replay startup requires the completed loader's started publication";
    case ReplayStartupError::SeedOrMapDiffers:
      return "replay startup seed/map differs from its constructed world";
    case ReplayStartupError::InvalidRngCheckpoint:
      return "invalid replay RNG checkpoint";
  }
  // The switch has no default; only a value outside the enumeration gets here.
  util::invariant_failed("a replay startup error has a message");
}

namespace {

// Whatever reason from_parts gives is reduced to the one checkpoint error that replay startup
// reports.
std::expected<rng::SimRng, ReplayStartupError> generator_of(const rng::SimRngLogicalState& checkpoint) {
  auto built = rng::SimRng::from_parts(checkpoint.disabled, checkpoint.index_a, checkpoint.index_b, checkpoint.words);
  if (!built) return std::unexpected(ReplayStartupError::InvalidRngCheckpoint);
  return std::move(*built);
}

}  // namespace

// Checks everything first and changes the world only afterwards, so on any error the session and
// all three generators stay as they were. The order of the checks decides which error is reported
// when several apply: a world past its first frame is refused as such even if its seed differs
// too.
std::expected<void, ReplayStartupError> restore_replay_startup(ScenarioSession& session, rng::SimRng& scenario,
                                                               rng::SimRng& process_main, rng::SimRng& mapgen,
                                                               const ScenarioSession& recorded,
                                                               const ReplayRngCheckpoints& checkpoints) {
  // Both counters must be zero on both sides, the live session and the recorded one.
  if (session.tick != 0 || session.binary_frame != 0 || recorded.tick != 0 || recorded.binary_frame != 0) {
    return std::unexpected(ReplayStartupError::AfterFirstFrame);
  }
  if (!session.scenario_started) return std::unexpected(ReplayStartupError::NotStarted);
  if (session.seed != recorded.seed || session.map_name != recorded.map_name) {
    return std::unexpected(ReplayStartupError::SeedOrMapDiffers);
  }
  // All three are built into locals before any is assigned; one bad checkpoint must not leave some
  // generators restored and others not.
  auto scenario_next = generator_of(checkpoints.scenario);
  auto process_main_next = generator_of(checkpoints.process_main);
  auto mapgen_next = generator_of(checkpoints.mapgen);
  if (!scenario_next || !process_main_next || !mapgen_next) {
    return std::unexpected(ReplayStartupError::InvalidRngCheckpoint);
  }
  session = recorded;
  // The copy above also overwrote the started flag with the recorded one, which may be clear, so
  // it is set again.
  session.scenario_started = true;
  scenario = std::move(*scenario_next);
  process_main = std::move(*process_main_next);
  mapgen = std::move(*mapgen_next);
  return {};
}

void prepare_unit_voice_visits(UnitVoiceVisits& visits, UnitVoiceVisits prepared) { visits = std::move(prepared); }

}  // namespace sim::world::sim_state_access

namespace sim::world {

namespace access = sim_state_access;

void Simulation::install_resolved_terrain_for_new_map(access::ResolvedTerrainGrid grid) {
  access::install_resolved_terrain_for_new_map(resolved_terrain, shared_cell_dummy, real_cell_bridge_flags_0x1180,
                                               dynamic_terrain_cells, std::move(grid));
}
void Simulation::record_authored_tiberium_value_total(std::uint32_t value) {
  access::record_authored_tiberium_value_total(authored_tiberium_value_total, value);
}
std::optional<access::ResolvedTerrainGrid> Simulation::take_resolved_terrain_for_load() {
  return access::take_resolved_terrain_for_load(resolved_terrain);
}
void Simulation::bind_shared_cell_dummy(access::SharedCellDummy dummy) {
  access::bind_shared_cell_dummy(resolved_terrain, shared_cell_dummy, std::move(dummy));
}
access::SharedCellDummy Simulation::effective_shared_cell_dummy() const {
  return access::effective_shared_cell_dummy(resolved_terrain, shared_cell_dummy);
}
void Simulation::install_session_admission(scenario_session::ScenarioGameMode mode) {
  access::install_session_admission(session, mapgen_rng, mode);
}
void Simulation::install_network_timing(std::uint32_t frames) { access::install_network_timing(session, frames); }
void Simulation::install_fresh_process_main(const rng::MainRng& main) const {
  access::install_fresh_process_main(process_main_rng, main);
}
// Where the free function returns an error for a cursor out of range, the member turns it into a
// failed invariant.
void Simulation::install_mapgen_continuation(const access::MapGenRngContinuation& continuation) {
  // The world takes the generator's own continuations only.
  if (auto installed = access::install_mapgen_continuation(mapgen_rng, continuation); !installed)
    util::invariant_failed(installed.error().message());
}
access::MapGenRngContinuation Simulation::mapgen_continuation_for_fresh_load() const {
  return access::mapgen_continuation_for_fresh_load(mapgen_rng);
}
void Simulation::publish_scenario_started() { access::publish_scenario_started(session); }
void Simulation::retire_scenario_started() { access::retire_scenario_started(session); }
void Simulation::set_campaign_map_stage(std::uint16_t stage) { access::set_campaign_map_stage(session, stage); }
std::expected<void, access::ReplayStartupError> Simulation::restore_replay_startup(
    const ScenarioSession& recorded, const access::ReplayRngCheckpoints& checkpoints) {
  // The three generators share one type, so swapping them would still compile; keep the order
  // scenario, process main, map generator.
  return access::restore_replay_startup(session, scenario_rng, process_main_rng, mapgen_rng, recorded, checkpoints);
}
void Simulation::prepare_unit_voice_visits(access::UnitVoiceVisits visits) {
  access::prepare_unit_voice_visits(unit_voice_visits, std::move(visits));
}

}  // namespace sim::world

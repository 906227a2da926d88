/*
 * Tests the world's entry points for setup and restore: installing and taking terrain, admitting a
 * session, setting generators and starting a replay. The tests build a Simulation, change it
 * through these methods and read its public fields back. Refusals come in two kinds. A broken
 * precondition stops the process, which the tests catch with EXPECT_DEATH, while replay startup
 * and the free install_mapgen_continuation report failure to the caller and have to leave the
 * state untouched.
 */
#include "sim/world/sim_state_access.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "sim/world/simulation.h"

namespace {

using map::mapgen_rng_continuation::MapGenRngContinuation;
using map::mapgen_rng_continuation::NativeParts;
using map::resolved_terrain::grid::ResolvedTerrainGrid;
using map::resolved_terrain::native_cell::SharedCellDummy;
using map::resolved_terrain::terrain_cell::ResolvedTerrainCell;
using sim::rng::SimRng;
using sim::scenario_session::ScenarioGameMode;
using sim::scenario_session::ScenarioSession;
using sim::world::Simulation;
using sim::world::sim_state_access::ReplayRngCheckpoints;
using sim::world::sim_state_access::ReplayStartupError;

ResolvedTerrainGrid one_cell_grid() { return ResolvedTerrainGrid::from_cells(1, 1, {ResolvedTerrainCell{}}); }

TEST(SimStateAccess, MapInstallationAndTheDummyInUse) {
  Simulation world = Simulation::construct({});
  EXPECT_EQ(world.resolved_terrain_grid(), nullptr);
  EXPECT_FALSE(world.take_resolved_terrain_for_load().has_value());
  EXPECT_FALSE(world.resolved_terrain.has_value());
  // Without terrain the stored dummy is the one in use.
  EXPECT_TRUE(world.effective_shared_cell_dummy().same_identity(world.shared_cell_dummy));

  ResolvedTerrainGrid grid = one_cell_grid();
  // The handle is taken before the install, because grid is moved away there.
  const SharedCellDummy grid_dummy = grid.shared_cell_dummy_handle();
  world.install_resolved_terrain_for_new_map(std::move(grid));
  ASSERT_NE(world.resolved_terrain_grid(), nullptr);
  EXPECT_TRUE(world.shared_cell_dummy.same_identity(grid_dummy));
  EXPECT_TRUE(world.effective_shared_cell_dummy().same_identity(grid_dummy));

  // A bound dummy reaches the installed terrain as well.
  const SharedCellDummy other;
  world.bind_shared_cell_dummy(other);
  EXPECT_TRUE(world.shared_cell_dummy.same_identity(other));
  EXPECT_TRUE(world.resolved_terrain->shared_cell_dummy_handle().same_identity(other));

  // After the take the effective dummy falls back to the world's own field. That is still other,
  // because binding wrote it in both places.
  const auto taken = world.take_resolved_terrain_for_load();
  EXPECT_TRUE(taken.has_value());
  EXPECT_FALSE(world.resolved_terrain.has_value());
  EXPECT_TRUE(world.effective_shared_cell_dummy().same_identity(other));
}

TEST(SimStateAccess, MapInstallationCapturesTheBridgeFlagsAndForgetsChangedCells) {
  Simulation world = Simulation::construct({});
  // A changed cell and a 9 by 9 flag record are put in as if left from a previous map; the install
  // has to drop the first and replace the second.
  world.dynamic_terrain_cells.record(ResolvedTerrainCell{});
  world.real_cell_bridge_flags_0x1180 = {.width = 9, .height = 9, .flags_or_unallocated = {}};
  std::vector<ResolvedTerrainCell> cells(3);
  for (std::uint16_t x = 0; x < 3; ++x) cells[x].rx = x;
  ResolvedTerrainGrid grid = ResolvedTerrainGrid::from_cells(3, 1, std::move(cells));
  // Bits outside the bridge mask are not kept.
  grid.write_native_cell_flags(map::cell_grid::NativeCellIdentity::real(1), 0x180 | 0x2);
  grid.write_native_cell_flags(map::cell_grid::NativeCellIdentity::real(2), 0x1000);
  world.install_resolved_terrain_for_new_map(std::move(grid));
  EXPECT_EQ(world.real_cell_bridge_flags_0x1180.width, 3);
  EXPECT_EQ(world.real_cell_bridge_flags_0x1180.height, 1);
  // Cell 0 was never written and gives 0. Cell 1 was written as 0x182 and keeps 0x180, as the 0x2
  // bit falls outside the mask. Cell 2 keeps 0x1000 whole.
  EXPECT_EQ(world.real_cell_bridge_flags_0x1180.flags_or_unallocated, (std::vector<std::uint16_t>{0, 0x180, 0x1000}));
  EXPECT_TRUE(world.dynamic_terrain_cells.entries().empty());
}

// Entering means coming from a mode that is not a network one: Skirmish to Lan reseeds, while Lan
// to Ruv keeps the generator where it stood. Skirmish to Other enters no network mode and keeps it
// too.
TEST(SimStateAccess, AdmissionReseedsTheMapGeneratorOnlyWhenEnteringANetworkMode) {
  struct Case {
    ScenarioGameMode from;
    ScenarioGameMode to;
    bool reseeds;
  };
  const Case cases[] = {
      {ScenarioGameMode::Skirmish, ScenarioGameMode::Lan, true},
      {ScenarioGameMode::Campaign, ScenarioGameMode::Ruv, true},
      {ScenarioGameMode::Lan, ScenarioGameMode::Ruv, false},
      {ScenarioGameMode::Skirmish, ScenarioGameMode::Other, false},
  };
  for (const Case& c : cases) {
    Simulation world = Simulation::construct(ScenarioSession{.seed = 0x1'0000'0007, .game_mode = c.from});
    // One draw moves the generator off its seeded state, so that a reseeded and an untouched
    // generator can be told apart below.
    world.mapgen_rng.next_u32();
    const SimRng drawn = world.mapgen_rng;
    world.install_session_admission(c.to);
    EXPECT_EQ(world.session.game_mode, c.to);
    // The low 32 bits of the seed.
    EXPECT_EQ(world.mapgen_rng.same_state_as(SimRng(7)), c.reseeds) << static_cast<int>(c.to);
    // With the check above this leaves two accepted outcomes, freshly seeded with 7 or exactly as
    // drawn; a generator moved in some other way fails.
    EXPECT_EQ(world.mapgen_rng.same_state_as(drawn), !c.reseeds) << static_cast<int>(c.to);
  }
}

TEST(SimStateAccess, NetworkTimingNeedsANetworkMode) {
  Simulation world = Simulation::construct(ScenarioSession{.game_mode = ScenarioGameMode::Lan});
  world.install_network_timing(6);
  EXPECT_EQ(world.session.network_max_ahead_frames, 6u);
  Simulation skirmish = Simulation::construct(ScenarioSession{.game_mode = ScenarioGameMode::Skirmish});
  // The death test runs the call in a child process, so the failed precondition does not end the
  // test run.
  EXPECT_DEATH(skirmish.install_network_timing(6), "network timing needs an admitted network mode");
}

TEST(SimStateAccess, MapGeneratorContinuationRoundTrips) {
  Simulation world = Simulation::construct({});
  NativeParts parts;
  // Each word gets its own value, from 0 up to 249 * 7919 = 1971831, so a lost or shifted word
  // shows in the comparison.
  for (std::size_t i = 0; i < parts.words.size(); ++i) parts.words[i] = static_cast<std::uint32_t>(i * 7919);
  // 249 is the highest cursor the 250 words allow; 250 is the first one refused below.
  parts.cursor_a = 249;
  parts.cursor_b = 3;
  parts.flag = 1;
  world.install_mapgen_continuation(MapGenRngContinuation::from_native_parts(parts));
  EXPECT_EQ(world.mapgen_rng.index_a(), 249);
  EXPECT_EQ(world.mapgen_rng.index_b(), 3);
  EXPECT_EQ(world.mapgen_rng.disabled(), 1);
  EXPECT_EQ(world.mapgen_rng.table(), parts.words);
  EXPECT_EQ(world.mapgen_continuation_for_fresh_load().into_native_parts(), parts);

  // A cursor the generator cannot draw from is refused and the state stays;
  // the world, which takes the generator's own continuations, stops.
  for (const auto& [a, b] : {std::pair<std::int64_t, std::int64_t>{250, 0},
                             {0, 250},
                             {-1, 0},
                             {0, std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1}}) {
    // Each pair spoils one cursor and leaves the other at 0: 250 is one past the end, -1 is below
    // the start, and the last value does not fit an int32 at all.
    NativeParts wide = parts;
    wide.cursor_a = a;
    wide.cursor_b = b;
    // The free function reports a refusal as false; the world's method of the same name, used at
    // the end, dies on it.
    EXPECT_FALSE(sim::world::sim_state_access::install_mapgen_continuation(
        world.mapgen_rng, MapGenRngContinuation::from_native_parts(wide)))
        << a << " " << b;
    EXPECT_EQ(world.mapgen_continuation_for_fresh_load().into_native_parts(), parts);
  }
  NativeParts wide = parts;
  wide.cursor_b = 250;
  // The pattern is a regular expression, so the brackets of the message are escaped.
  EXPECT_DEATH(world.install_mapgen_continuation(MapGenRngContinuation::from_native_parts(wide)),
               "cursor B \\(250\\) lies outside its 250 words");
}

TEST(SimStateAccess, FreshProcessMainTakesTheWorldsCopy) {
  Simulation world = Simulation::construct(ScenarioSession{.seed = 11});
  world.process_main_rng.next_u32();
  const sim::rng::MainRng main(5);
  world.install_fresh_process_main(main);
  // main is seeded with 5 and the world with 11, so equal states mean that the world took main's.
  EXPECT_TRUE(main.checkpoint().same_state_as(world.process_main_rng));
}

TEST(SimStateAccess, LifecycleFlagsAndVoiceVisits) {
  Simulation world = Simulation::construct({});
  world.publish_scenario_started();
  EXPECT_TRUE(world.session.scenario_started);
  world.retire_scenario_started();
  EXPECT_FALSE(world.session.scenario_started);
  world.set_campaign_map_stage(3);
  EXPECT_EQ(world.session.campaign_map_stage, 3);
  world.record_authored_tiberium_value_total(0);
  EXPECT_EQ(world.authored_tiberium_value_total, 0u);
  world.prepare_unit_voice_visits({{1, {2, 3}}, {4, {5, 6}}});
  // The second call replaces the whole table; the entries for 1 and 4 do not survive it.
  world.prepare_unit_voice_visits({{7, {8, 9}}});
  EXPECT_EQ(world.unit_voice_visits, (sim::world::sim_state_access::UnitVoiceVisits{{7, {8, 9}}}));
}

// Three neighbouring seeds, 40 to 42 in the test below, give the generators different states, so a
// mix-up between them would show.
ReplayRngCheckpoints checkpoints_from(std::uint32_t seed) {
  return {SimRng(seed).logical_state(), SimRng(seed + 1).logical_state(), SimRng(seed + 2).logical_state()};
}

TEST(SimStateAccess, ReplayStartupChecksBeforeItTakesTheReplay) {
  const ScenarioSession session{.seed = 9, .map_name = "ISLAND.MAP", .scenario_started = true};
  struct Case {
    const char* what;
    void (*change)(Simulation&, ScenarioSession&, ReplayRngCheckpoints&);
    std::optional<ReplayStartupError> error;
  };
  const Case cases[] = {
      {"matching", [](Simulation&, ScenarioSession&, ReplayRngCheckpoints&) {}, std::nullopt},
      {"world advanced", [](Simulation& w, ScenarioSession&, ReplayRngCheckpoints&) { w.session.tick = 1; },
       ReplayStartupError::AfterFirstFrame},
      {"replay advanced", [](Simulation&, ScenarioSession& r, ReplayRngCheckpoints&) { r.binary_frame = 1; },
       ReplayStartupError::AfterFirstFrame},
      {"not started", [](Simulation& w, ScenarioSession&, ReplayRngCheckpoints&) { w.retire_scenario_started(); },
       ReplayStartupError::NotStarted},
      {"seed", [](Simulation&, ScenarioSession& r, ReplayRngCheckpoints&) { r.seed = 10; },
       ReplayStartupError::SeedOrMapDiffers},
      {"map", [](Simulation&, ScenarioSession& r, ReplayRngCheckpoints&) { r.map_name = "OTHER.MAP"; },
       ReplayStartupError::SeedOrMapDiffers},
      {"cursor 250", [](Simulation&, ScenarioSession&, ReplayRngCheckpoints& c) { c.mapgen.index_b = 250; },
       ReplayStartupError::InvalidRngCheckpoint},
      {"cursor 249", [](Simulation&, ScenarioSession&, ReplayRngCheckpoints& c) { c.process_main.index_a = 249; },
       std::nullopt},
  };
  for (const Case& c : cases) {
    Simulation world = Simulation::construct(session);
    ScenarioSession recorded = session;
    // The recorded session may differ from the world in its started flag and its mode without
    // being refused. On success the mode comes from the recording, while the world's started flag
    // stays set.
    recorded.scenario_started = false;
    recorded.game_mode = ScenarioGameMode::Skirmish;
    ReplayRngCheckpoints checkpoints = checkpoints_from(40);
    c.change(world, recorded, checkpoints);
    // Taken after the case's change, since some cases alter the world itself, and before the call,
    // so that a refused restore can be shown to have changed nothing.
    const ScenarioSession before = world.session;
    const auto generators = world.rng_state();
    const auto result = world.restore_replay_startup(recorded, checkpoints);
    if (c.error) {
      ASSERT_FALSE(result.has_value()) << c.what;
      EXPECT_EQ(result.error(), *c.error) << c.what;
      EXPECT_EQ(world.session, before) << c.what;
      EXPECT_EQ(world.rng_state(), generators) << c.what;
      continue;
    }
    ASSERT_TRUE(result.has_value()) << c.what;
    EXPECT_EQ(world.session.game_mode, ScenarioGameMode::Skirmish) << c.what;
    EXPECT_TRUE(world.session.scenario_started) << c.what;
    EXPECT_EQ(world.rng_state(),
              (sim::world::RngStates{checkpoints.scenario, checkpoints.process_main, checkpoints.mapgen}))
        << c.what;
  }
  EXPECT_EQ(sim::world::sim_state_access::message(ReplayStartupError::InvalidRngCheckpoint),
            "invalid replay RNG checkpoint");
}

}  // namespace

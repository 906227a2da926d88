// Populating a match's world from an authored map: the home waypoint, the
// playfield, the terrain speed factors, the start waypoint diagnostic, the
// rule animation lists, the map's smudges and their load ids, the ore
// growth switches, the map's say over visceroids and the finalization after
// the map.
#include "sim/runtime/population_steps.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "clear_field_support.h"
#include "map/map_file.h"
#include "map/playfield.h"
#include "rules/ruleset/rule_set.h"
#include "rules/smudge_type.h"
#include "sim/match/match.h"
#include "sim/roles/crates_and_overlays.h"
#include "sim/roles/sight_and_discovery.h"
#include "sim/roles/tiberium_and_ice.h"
#include "sim/roles/transports_and_docks.h"
#include "sim/roles/triggers.h"
#include "sim/runtime/population_support.h"
#include "sim/session/scenario_session.h"
#include "sim/world/map_stores.h"
#include "sim/world/simulation.h"
#include "test_support/capture_log.h"
#include "util/native_x87.h"

namespace {

namespace steps = sim::runtime::population_steps;
namespace support = sim::runtime::population_support;
using sim::world::Simulation;

// Answers every population role neutrally and records what was asked, in
// order; the post-map step fails when told to.
struct RecordingRoles final : sim::roles::MapTriggers,
                              sim::roles::MapSubstrateSetup,
                              sim::roles::OreQueues,
                              sim::roles::FogOfWar,
                              sim::roles::MapTubes {
  // Shared by all the overrides, so calls made through different roles keep their order relative
  // to each other.
  std::vector<std::string> asked;
  // Makes finalize_scenario_post_map return an error, to show what the caller does after a
  // refusal.
  bool fail_post_map = false;

  util::Result<void> prepare_trigger_definitions(Simulation&, const map::map_file::MapFile&) override {
    asked.emplace_back("triggers");
    return {};
  }
  void install_cell_trigger_tags(Simulation&, const map::map_file::MapFile&) override { asked.emplace_back("tags"); }
  void classify_map_triggers(Simulation&, const rules::ruleset::RuleSet&) override { asked.emplace_back("classify"); }
  void initialize_cell_trigger_lines(Simulation&, const map::resolved_terrain::grid::ResolvedTerrainGrid&) override {
    asked.emplace_back("lines");
  }
  util::Result<void> finalize_scenario_post_map(Simulation&, const map::map_file::MapFile&,
                                                const rules::ruleset::RuleSet&) override {
    // Recorded before the refusal, so a failing post-map step still shows up in the list.
    asked.emplace_back("post-map");
    if (fail_post_map) return std::unexpected(util::Error("the post-map step refused"));
    return {};
  }
  void install_bridges(Simulation&, const map::map_file::MapFile&, const rules::ruleset::RuleSet&) override {
    asked.emplace_back("bridges");
  }
  util::Result<std::uint32_t> construct_terrain_objects(Simulation&, const map::map_file::MapFile&,
                                                        const rules::ruleset::RuleSet&) override {
    asked.emplace_back("terrain objects");
    return 0;
  }
  std::uint32_t seed_terrain_spawners(Simulation&, const rules::ruleset::RuleSet&) override {
    asked.emplace_back("spawners");
    return 0;
  }
  util::Result<std::optional<Counts>> rebuild_native_tiberium_queues(Simulation&, const map::map_file::MapFile&,
                                                                     const rules::ruleset::RuleSet&) override {
    asked.emplace_back("ore");
    // No counts are reported, which is a valid answer and not an error.
    return std::nullopt;
  }
  void initialize_fog_of_war(Simulation&, const rules::ruleset::RuleSet&) override { asked.emplace_back("fog"); }
  util::Result<void> bind_map_tubes(Simulation&, map::resolved_terrain::grid::ResolvedTerrainGrid&) override {
    asked.emplace_back("tubes");
    return {};
  }

  // One object fills all five roles. The result refers back to this recorder, so the recorder has
  // to outlive its use.
  steps::PopulationRoles roles() {
    return {.triggers = *this, .substrate = *this, .ore = *this, .fog = *this, .tubes = *this};
  }
};

class MapPopulationTest : public clear_field::ClearFieldTest {
 protected:
  // Has to agree with the 16 x 16 written as text in write_map, because the cells are generated
  // from this value and the map header is not.
  static constexpr int kSide = 16;

  // The clear tile's set is morphable, so its cells take smudges.
  void SetUp() override {
    ClearFieldTest::SetUp();
    const std::vector<std::uint8_t> clear = tmp_test::write_tmp(1, 1, 8, 4, {tmp_test::Cell{}});
    // The theater archive is nested inside du2.mix. TilesInSet=1 has to match the single clear
    // tile packed beside the ini.
    archive("du2.mix", {{"du2.mix.txt", store_test::text("du2.mix")},
                        {"temperat.mix",
                         store_test::mix({{"temperatmd.ini", store_test::text("[General]\n[TileSet0000]\nTilesInSet=1\n"
                                                                              "FileName=clear\nSetName=Clear\n"
                                                                              "Morphable=yes\n")},
                                          {"clear01.tem", clear},
                                          {"isotem.pal", theater_test::pal(1)},
                                          {"unittem.pal", theater_test::pal(2)}})}});
  }

  // Each call makes a new, still mutable rule set, so a test can change it before building without
  // touching another test's rules.
  static std::shared_ptr<rules::ruleset::RuleSet> plain_rules() {
    auto rules = std::make_shared<rules::ruleset::RuleSet>();
    // CRATER1 gives no size and takes one cell, while PAD takes four. The tests need both to tell
    // a plain smudge from a footprint with several frames.
    rules->smudges = rules::smudge_type::SmudgeTypeRegistry::from_rules_ini(rules::ini_parser::IniFile::load_plain(
        "[SmudgeTypes]\n1=CRATER1\n2=PAD\n[CRATER1]\nCrater=yes\n[PAD]\nWidth=2\nHeight=2\n"));
    return rules;
  }

  // A clear map of kSide with the given sections before its cells.
  std::string write_map(const std::string& name, const std::string& sections, const std::string& basic = "") {
    // The basic text lands inside [Basic] and must hold bare key lines. The sections text follows
    // the [Map] keys, so it must open with its own header, or its keys would be read as part of
    // [Map].
    loose(name, "[Basic]\nNewINIFormat=4\n" + basic +
                    "[Map]\nSize=0,0,16,16\nLocalSize=2,1,12,13\nTheater=TEMPERATE\n" + sections + clear_cells(kSide));
    return name;
  }

  // Returns null after recording a failure, so callers assert on the result before they use it.
  // The seed is fixed, which lets two matches built from different maps be compared directly.
  std::unique_ptr<sim::match::Match> build(std::shared_ptr<const rules::ruleset::RuleSet> rules,
                                           const std::string& map) {
    auto store = open();
    auto built = sim::match::build_match(std::move(rules), store, map, {.seed = 9});
    EXPECT_TRUE(built) << (built ? "" : built.error().message());
    return built ? std::move(*built) : nullptr;
  }

  // Gives the smudge type and the frame offset within its footprint, or nothing for an empty cell.
  // The world must have a smudge grid, and x must be below its width, since a larger x would land
  // in a later row.
  static std::optional<std::pair<std::uint16_t, std::uint8_t>> smudge_at(const sim::world::Simulation& world, int x,
                                                                         int y) {
    const auto& grid = *world.smudge_grid();
    // Cells are stored row by row, so the index is y * width + x.
    const auto& cell = grid.cells[static_cast<std::size_t>(y) * grid.width + static_cast<std::size_t>(x)];
    if (!cell.type_id) return std::nullopt;
    return std::pair{*cell.type_id, cell.frame_offset};
  }
};

// Three maps check the home waypoint and the playfield. The same rules are then given speed
// factors, and a fourth map checks what the world copies from them.
TEST_F(MapPopulationTest, TheSessionTakesTheHomeWaypointAndTheWorldThePlayfieldTerrainSpeedsAndRuleAnimations) {
  struct Case {
    std::string waypoints;
    std::string basic;
    // The key under which the session must hold the home waypoint.
    std::uint32_t home;
    std::pair<std::int16_t, std::int16_t> cell;
  };
  // A waypoint packs its cell as y * 1000 + x, so 6004 gives y = 6 and x = 4, the cell (4, 6).
  const std::vector<Case> cases = {
      // No HomeCell: waypoint 699 at the centre diagonal cell, (16 + 16) / 2.
      {"", "", 699, {16, 16}},
      // A placed home waypoint stays; one at (0, 0) is moved to the centre.
      {"[Waypoints]\n3=6004\n", "HomeCell=3\n", 3, {4, 6}},
      {"[Waypoints]\n3=0\n", "HomeCell=3\n", 3, {16, 16}},
  };
  auto rules = plain_rules();
  // The repeated name shows that duplicates are kept in place, and the lower-case one that the
  // spelling survives interning.
  rules->bridge_explosions = {"BLASTA", "blastb", "BLASTA"};
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    // A separate file name for each case keeps one map from replacing another.
    const auto match = build(rules, write_map("home" + std::to_string(i) + ".map", c.waypoints, c.basic));
    ASSERT_TRUE(match);
    const auto& world = match->world();
    ASSERT_TRUE(world.session.waypoints.contains(c.home)) << i;
    EXPECT_EQ(world.session.waypoints.at(c.home), c.cell) << i;
    EXPECT_EQ(world.playfield_size_height, 16) << i;
    EXPECT_EQ(world.playfield_revision, 0u) << i;
    EXPECT_EQ(world.playfield_bounds, map::playfield::PlayfieldBounds::from_raw_local_size(16, 16, {2, 1, 12, 13}));
  }
  // Distinct bits for each factor show the order.
  const auto bits = [](std::uint64_t n) { return util::native_x87::NativeF64Bits::from_bits(n); };
  // The loop's matches are already destroyed, so changing the shared rules here reaches only the
  // next build. These are raw bit patterns, chosen to be distinct and not to be sensible speeds.
  rules->general.tracked_uphill = bits(1);
  rules->general.tracked_downhill = bits(2);
  rules->general.wheeled_uphill = bits(3);
  rules->general.wheeled_downhill = bits(4);
  const auto match = build(rules, write_map("animated.map", ""));
  ASSERT_TRUE(match);
  const auto& world = match->world();
  // The world's order is tracked uphill, tracked downhill, wheeled uphill, wheeled downhill.
  EXPECT_EQ(world.terrain_speed_factors, (std::array{bits(1), bits(2), bits(3), bits(4)}));
  const auto& explosions = world.rule_animation_lists[0];
  ASSERT_EQ(explosions.size(), 3u);
  // Both entries spell BLASTA, so they must intern to the same id.
  EXPECT_EQ(explosions[0], explosions[2]);
  EXPECT_EQ(world.interner.name(explosions[1]), "blastb");
  EXPECT_TRUE(world.rule_animation_lists[1].empty());
}

// The edges are exclusive. On a 16 x 12 session (16, 3) and (3, 12) are already outside, while
// (15, 11) is the last cell inside and is not reported.
TEST(StartWaypointDiagnostic, StartsOnOrPastTheSessionsEdgesAreLoggedAndNothingElse) {
  sim::scenario_session::ScenarioSession session{.map_width = 16, .map_height = 12};
  session.mp_start_waypoints = {{0, {2, 2}}, {1, {16, 3}}, {2, {3, 12}}, {3, {15, 11}}, {5, {40, 40}}};
  const auto before = session;
  // Drains lines logged earlier, so the count of three errors below covers this call alone.
  test_log::capture().take();
  EXPECT_EQ(steps::report_start_waypoints_outside(session), (std::vector<std::uint32_t>{1, 2, 5}));
  std::vector<std::string> errors;
  for (auto& line : test_log::capture().take()) {
    if (line.level == util::log::Level::Error) errors.push_back(line.message);
  }
  ASSERT_EQ(errors.size(), 3u);
  EXPECT_EQ(errors[0],
            "MP start waypoint 1 at (16,3) lies outside session bounds 16x12 \u2014 wrong coordinate frame?");
  // The check only reports: even the waypoints that lie outside stay in the session.
  EXPECT_EQ(session, before);
}

TEST_F(MapPopulationTest, MapSmudgesStandWhereTheirFootprintsFitAndEachKnownOneTakesANativeId) {
  const auto rules = plain_rules();
  // A crater, a 2 x 2 pad, a crater on the pad (refused), a crater off the
  // map (refused), an unknown name, and a crater after it.
  test_log::capture().take();
  // The pad covers (8, 8) to (9, 9), which is why entry 2 at (9, 9) is refused. Entries 1 and 5
  // are written in lower case and must still find their types.
  const auto smudged = build(rules, write_map("smudged.map",
                                              "[Smudge]\n0=CRATER1,5,5,0\n1=pad,8,8,0\n2=CRATER1,9,9,0\n"
                                              "3=CRATER1,40,40,0\n4=MUD,3,3,0\n5=crater1,11,4,0\n"));
  std::vector<std::string> warnings;
  for (auto& line : test_log::capture().take()) {
    // Filtered by target, since building a match may log warnings from other places. The two
    // refused craters must add none here; only the unknown name does.
    if (line.target == "tilmark_core::sim::smudge_grid") warnings.push_back(line.message);
  }
  EXPECT_EQ(warnings, (std::vector<std::string>{"[Smudge] entry references unknown SmudgeType 'MUD', skipping"}));
  // Same rules and seed but no smudges, so the differences measured below come from the [Smudge]
  // section.
  const auto bare = build(rules, write_map("bare.map", ""));
  ASSERT_TRUE(smudged && bare);
  const auto& world = smudged->world();
  const std::uint16_t crater = *rules->smudges.find_by_name("CRATER1");
  const std::uint16_t pad = *rules->smudges.find_by_name("PAD");
  using Cell = std::optional<std::pair<std::uint16_t, std::uint8_t>>;
  EXPECT_EQ(smudge_at(world, 5, 5), (Cell{{crater, 0}}));
  EXPECT_EQ(smudge_at(world, 11, 4), (Cell{{crater, 0}}));
  // The frame offset counts through the footprint row by row: (9, 9) is one row down and one
  // column across in a pad two wide, so 1 * 2 + 1 = 3.
  EXPECT_EQ((std::vector<Cell>{smudge_at(world, 8, 8), smudge_at(world, 9, 8), smudge_at(world, 8, 9),
                               smudge_at(world, 9, 9)}),
            (std::vector<Cell>{{{pad, 0}}, {{pad, 1}}, {{pad, 2}}, {{pad, 3}}}));
  EXPECT_EQ(smudge_at(world, 3, 3), Cell{});
  std::size_t occupied = 0;
  for (std::size_t i = 0; i < world.smudge_grid()->cells.size(); ++i) {
    occupied += world.smudge_grid()->cells[i].type_id.has_value() ? 1 : 0;
  }
  // Two craters of one cell and one pad of four give 1 + 1 + 4 = 6; a refused smudge that left a
  // part behind would raise this.
  EXPECT_EQ(occupied, 6u);
  EXPECT_TRUE(world.smudge_grid()->objects->empty()) << "map smudges make no smudge objects";
  // Five known entries draw an id each, placed or not; the unknown draws none.
  EXPECT_EQ(world.native_unique_ids->value, bare->world().native_unique_ids->value + 5);
  // The state hash has to cover what the smudges changed, or worlds with different ground would
  // compare as equal.
  EXPECT_NE(smudged->state_hash(), bare->state_hash());
  ASSERT_TRUE(smudged->advance());
}

TEST_F(MapPopulationTest, TheMapsBasicSwitchesSetOreGrowthAndUnderOnyxVisceroids) {
  struct Case {
    bool onyx;
    const char* basic;
    bool visceroids;
    bool grows;
  };
  int n = 0;
  // The visceroid switch counts only when onyx_plays is set: the last case says no and still gets
  // true. Growth follows the map's key and is off when the key is absent.
  for (const Case c : {Case{true, "TiberiumDeathToVisceroid=no\nTiberiumGrowthEnabled=yes\n", false, true},
                       Case{true, "", true, false}, Case{false, "TiberiumDeathToVisceroid=no\n", true, false}}) {
    // New rules for each case, because onyx_plays is written into them.
    auto rules = plain_rules();
    rules->onyx_plays = c.onyx;
    const auto match = build(rules, write_map("switches" + std::to_string(n++) + ".map", "", c.basic));
    ASSERT_TRUE(match);
    const auto& world = match->world();
    EXPECT_EQ(world.session.tiberium_death_to_visceroid, c.visceroids) << c.onyx << " " << c.basic;
    const auto& config = world.map_stores->ore_growth_config;
    EXPECT_EQ(config.grows, c.grows) << c.basic;
    // Compared with the session's own flags and not with fixed values, since the point is that the
    // two copies agree.
    EXPECT_EQ(config.spreads, world.session.tiberium_spreads_flag);
    EXPECT_EQ(config.tiberium_grows_flag, world.session.tiberium_grows_flag);
  }
}

TEST_F(MapPopulationTest, FinalizingAfterTheMapBuildsASmudgeGridOnlyWhereNoneStandsAndNeedsTheOverlayGrid) {
  const auto rules = plain_rules();
  const std::uint16_t crater = *rules->smudges.find_by_name("CRATER1");
  // Filled by hand and separate from the map file the world is built from, so a crater at (5, 5)
  // can only come from the finalization call.
  map::map_file::MapFile map;
  map.smudges = {{.name = "CRATER1", .x = 5, .y = 5}};
  // The complete list in order. Asking another role, such as the bridges or the ore queues, would
  // add a word and fail the comparison.
  const std::vector<std::string> all = {"spawners", "post-map", "fog"};

  // A world without a smudge grid gets the map's; one that has a grid keeps it.
  auto match = build(rules, write_map("final.map", ""));
  ASSERT_TRUE(match);
  Simulation& world = match->world();
  // Building the match already made a grid, so it is removed to reach the case where none stands.
  world.map_stores->smudge_grid.reset();
  RecordingRoles recorder;
  ASSERT_TRUE(support::finalize_constructed_scenario(world, map, *rules, recorder.roles()));
  EXPECT_EQ(recorder.asked, all);
  ASSERT_TRUE(world.smudge_grid());
  EXPECT_EQ(smudge_at(world, 5, 5), (std::optional<std::pair<std::uint16_t, std::uint8_t>>{{crater, 0}}));
  // Moved to another cell, so a rebuilt grid would show a crater at (7, 7) and lose the one at (5,
  // 5).
  map.smudges = {{.name = "CRATER1", .x = 7, .y = 7}};
  ASSERT_TRUE(support::finalize_constructed_scenario(world, map, *rules, recorder.roles()));
  EXPECT_TRUE(smudge_at(world, 5, 5) && !smudge_at(world, 7, 7)) << "the standing grid is kept";

  // Terrain without its overlay grid ends before the post-map step.
  auto bare = build(rules, write_map("no_overlay.map", ""));
  ASSERT_TRUE(bare);
  // The smudge grid goes as well as the overlay grid, so the last check of this block can show
  // that none was built before the error.
  bare->world().map_stores->overlay_grid.reset();
  bare->world().map_stores->smudge_grid.reset();
  RecordingRoles refused;
  const auto failed = support::finalize_constructed_scenario(bare->world(), map, *rules, refused.roles());
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message(), support::kNoOverlayGrid);
  // The spawners are seeded before the overlay grid is looked for, so that step has already run
  // when the error comes back.
  EXPECT_EQ(refused.asked, std::vector<std::string>{"spawners"});
  EXPECT_FALSE(bare->world().smudge_grid());

  // Without terrain the walls and the smudge grid are skipped and the
  // post-map step still runs; its error ends the finalization before the fog.
  ASSERT_TRUE(bare->world().take_resolved_terrain_for_load());
  RecordingRoles untiled;
  // The overlay grid is still missing here. Success shows that it is required only while the world
  // has terrain.
  ASSERT_TRUE(support::finalize_constructed_scenario(bare->world(), map, *rules, untiled.roles()));
  EXPECT_EQ(untiled.asked, all);
  EXPECT_FALSE(bare->world().smudge_grid());
  // Emptied so that the list below holds the last call alone.
  untiled.asked.clear();
  untiled.fail_post_map = true;
  const auto stopped = support::finalize_constructed_scenario(bare->world(), map, *rules, untiled.roles());
  ASSERT_FALSE(stopped);
  EXPECT_EQ(stopped.error().message(), "the post-map step refused");
  EXPECT_EQ(untiled.asked, (std::vector<std::string>{"spawners", "post-map"}));
}

}  // namespace

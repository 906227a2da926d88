// The start sequence's planned draws: their order on the plan's generator,
// the plan's refusals and the native-identity prefix its binding counts.

#include "sim/session/prefix_plan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "rules/native_scenario_rules_receipt.h"
#include "rules/ruleset/rule_set.h"
#include "sim/rng/sim_rng.h"
#include "sim/session/house_roster.h"
#include "sim/session/launch_descriptor.h"

namespace {

using sim::session::MatchLaunchDescriptor;
using sim::session::PreFillScenarioPrefixPlanError;
using sim::session::PrefixPlanMap;
using Kind = PreFillScenarioPrefixPlanError::Kind;
using map::waypoints::Waypoint;
using map::waypoints::WaypointTable;

// The expected draws are replayed from this same seed, so the value itself does not matter.
constexpr std::uint32_t kSeed = 4711;

// The row also serves as name suffix and colour, which keeps the humans of one launch distinct.
sim::session::SkirmishHumanSlot human(std::uint8_t row, sim::session::LaunchStartPosition start) {
  sim::session::SkirmishHumanSlot h;
  h.raw_slot_index = row;
  h.name = "player" + std::to_string(row);
  h.slot.color_index = row;
  h.slot.start_position = start;
  return h;
}

// The colour is shifted by three so that it misses the human rows used here: row 1 gets colour 4.
// Country 1 must exist in the rules when a launch is bound, which is why the binding test lists
// two names.
sim::session::SkirmishAiSlot computer(std::uint8_t row, sim::session::LaunchStartPosition start) {
  sim::session::SkirmishAiSlot ai;
  ai.raw_slot_index = row;
  ai.country = {1};
  ai.color_index = static_cast<std::uint8_t>(row + 3);
  ai.start_position = start;
  return ai;
}

// Makes a chosen start, as opposed to AutoStart, which leaves the choice to the dealing.
sim::session::LaunchStartPosition at(std::uint32_t start) { return static_cast<std::uint8_t>(start); }

MatchLaunchDescriptor descriptor(std::vector<sim::session::SkirmishHumanSlot> humans,
                                 std::vector<sim::session::SkirmishAiSlot> computers) {
  auto session =
      sim::session::SkirmishLaunchSession::from_rows({}, "plan.map", std::move(humans), 0, std::move(computers), {});
  return MatchLaunchDescriptor{std::move(session)};
}

// Lists starts 0 to count - 1, each on a cell of its own: start 0 at 12, 20 and start 3 at 24, 23.
WaypointTable starts(std::uint32_t count) {
  WaypointTable table;
  for (std::uint32_t k = 0; k < count; ++k) {
    table[k] = Waypoint{k, static_cast<std::uint16_t>(12 + 4 * k), static_cast<std::uint16_t>(20 + k)};
  }
  return table;
}

// Every probe finds its own cell.
PrefixPlanMap open_map(const WaypointTable& waypoints, std::uint32_t side = 40) {
  PrefixPlanMap map;
  map.width = side;
  map.height = side;
  // The map only borrows the table, so the caller's table must outlive the map; this is why the
  // tests keep theirs in named variables.
  map.waypoints = &waypoints;
  map.nearby = [](std::uint16_t x, std::uint16_t y) { return std::optional(std::pair{x, y}); };
  return map;
}

// Replays the draws of one constructor pass and leaves the generator advanced, so the caller can
// go on from there with whatever comes next.
std::vector<std::uint32_t> constructor_draws(sim::rng::SimRng& rng, std::size_t count) {
  std::vector<std::uint32_t> draws;
  for (std::size_t i = 0; i < count; ++i) draws.push_back(rng.next_range_u32_inclusive(450, 1800));
  return draws;
}

// With every start chosen the dealing draws nothing, so what lies between
// the two constructor passes is the two gatherings' probes alone (a row and
// a column draw each, within the 40 + 40 cell rectangle less its margin):
// the passes and the gatherings run in the native order on one generator
// from the seed.
TEST(PrefixPlanTest, TheDrawsRunPassGatherGatherAssignPassOnOneGenerator) {
  struct Case {
    const char* what;
    std::uint32_t waypoints;
    std::uint32_t computers;
    std::size_t probes_between_passes;
  };
  // The first case lists four starts for two participants, so nothing is searched. The second
  // lists one for three, so two are missing, and each of the two gatherings searches for both:
  // four probes.
  const Case cases[] = {
      {"listed starts only", 4, 1, 0},
      {"two starts searched in each gathering", 1, 2, 2 * 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<sim::session::SkirmishAiSlot> ais;
    for (std::uint32_t k = 0; k < c.computers; ++k)
      ais.push_back(computer(static_cast<std::uint8_t>(k + 1), at(k + 1)));
    const auto launch = descriptor({human(0, at(0))}, ais);
    const WaypointTable waypoints = starts(c.waypoints);
    const auto plan = sim::session::prepare_stock_offline_scenario_prefix_plan(launch, open_map(waypoints), kSeed);
    ASSERT_TRUE(plan) << plan.error().message();

    // A second generator from the same seed, stepped by hand beside the plan. The checks below
    // must stay in this order, because each one advances it.
    sim::rng::SimRng fresh(kSeed);
    // Compared before the first draw: the plan has to record the untouched generator.
    EXPECT_EQ(plan->fresh_fingerprint, fresh.state());
    EXPECT_TRUE(plan->fresh_prestate.same_state_as(fresh));
    // One human node, eight computer slots of which the used ones are valid,
    // and the two tail houses.
    const std::size_t per_pass = 1 + c.computers + 2;
    EXPECT_EQ(plan->first_pass_draws, constructor_draws(fresh, per_pass));
    // Each probe takes its row first and its column second. The sides add up to 80, so the last
    // index is 79 and the margin of 10 leaves 69 as the upper bound. Swapping the two draws would
    // shift the results of the second pass.
    for (std::size_t i = 0; i < c.probes_between_passes; ++i) {
      (void)fresh.next_range_u32_inclusive(0, 79 - 10);
      (void)fresh.next_range_u32_inclusive(10, 79 - 10);
    }
    EXPECT_EQ(plan->second_pass_draws, constructor_draws(fresh, per_pass));
    // Equal states prove that the plan made no draw beyond those replayed here.
    EXPECT_TRUE(plan->post_prefix_rng.same_state_as(fresh));

    // Each slot holds the start it chose, and the table says so.
    const auto& projection = plan->projection;
    ASSERT_EQ(projection.placements.size(), 1 + c.computers);
    for (const auto& placed : projection.placements) {
      EXPECT_EQ(placed.start_index, static_cast<std::int32_t>(placed.slot));
      EXPECT_EQ(projection.start_table[placed.slot], placed.slot);
    }
    // Listed starts are all kept, even unneeded ones, and searched starts fill up to the number of
    // participants: four for the first case, three for the second.
    EXPECT_EQ(projection.final_gathered_starts.size(), std::max<std::size_t>(c.waypoints, 1 + c.computers));
    // Starts found by searching are not added to the scenario's waypoints; the second case still
    // has one.
    EXPECT_EQ(projection.active_scenario_waypoints.size(), waypoints.size());
  }
}

TEST(PrefixPlanTest, AConstructorPassDrawsForEveryHumanNodeValidComputerAndTailHouse) {
  // Two human nodes, one of them not playing, two valid computers out of three, and the two tail
  // houses make six draws. The invalid computer draws nothing.
  const auto roster =
      sim::session::PreFillHouseRoster::make({{0, 0, false}, {1, 1, true}}, {{0, true}, {1, false}, {2, true}});
  sim::rng::SimRng rng(kSeed);
  const auto draws = sim::session::advance_pre_fill_house_constructor_pass(roster, rng);
  ASSERT_EQ(draws.size(), 6u);
  for (const std::uint32_t d : draws) {
    EXPECT_GE(d, 450u);
    EXPECT_LE(d, 1800u);
  }
}

// Each launch or map differs from a playable one in a single respect, so the kind and the full
// message show which check refused it.
TEST(PrefixPlanTest, ThePlanRefusesWhatNoStartSequenceCanPlay) {
  const WaypointTable four = starts(4);
  const WaypointTable none;

  auto siege = descriptor({human(0, at(0))}, {computer(1, at(1))});
  siege.session.mode.mode_class = sim::session::MpModeClass::Siege;
  siege.session.mode.id = 7;

  // Two human houses and two computers, but a recorded roster of three
  // playing humans.
  auto crowded = descriptor({human(0, at(0)), human(1, at(1))}, {computer(2, at(2)), computer(3, at(3))});
  // The roster is first derived from the rows and then given a third playing human, which makes
  // five starts against the four participants of the session. The rows themselves stay unchanged.
  auto recorded = sim::session::roster_from_rows(crowded.session);
  recorded.human_nodes.push_back({9, 9, false});
  crowded.session.recorded_house_roster =
      sim::session::RecordedHouseRoster{recorded, sim::session::roster_from_rows(crowded.session)};

  PrefixPlanMap flat = open_map(four);
  flat.width = 0;
  // Both sources of starts are shut off: the table is empty and every probe fails. So the message
  // counts 0 of 2.
  PrefixPlanMap closed = open_map(none);
  closed.nearby = [](std::uint16_t, std::uint16_t) { return std::optional<std::pair<std::uint16_t, std::uint16_t>>(); };

  struct Case {
    const char* what;
    MatchLaunchDescriptor launch;
    PrefixPlanMap map;
    Kind kind;
    std::string message;
  };
  const auto duel = descriptor({human(0, at(0))}, {computer(1, at(1))});
  const Case cases[] = {
      {"siege", siege, open_map(four), Kind::UnsupportedSiegeMode,
       "game mode 7 is a Siege mode, which TILMARK cannot start yet"},
      {"roster", crowded, open_map(four), Kind::RosterParticipantMismatch,
       "pre-Fill roster requires 5 starts but the compact launch session has 4 participants"},
      {"no width", duel, flat, Kind::InvalidMapCellExtent,
       "map Size does not produce a valid resized pre-Fill cell rectangle"},
      {"no room", duel, closed, Kind::NoRoomForStarts,
       "the map has room for only 0 of the 2 start positions this match needs: it lists too few start waypoints, "
       "and its playable area (LocalSize) leaves no room to place the rest"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto plan = sim::session::prepare_stock_offline_scenario_prefix_plan(c.launch, c.map, kSeed);
    ASSERT_FALSE(plan);
    EXPECT_EQ(plan.error().kind, c.kind);
    EXPECT_EQ(plan.error().message(), c.message);
  }
  // Built by hand to check the wording alone. Fingerprints are padded to sixteen hexadecimal
  // digits.
  const PreFillScenarioPrefixPlanError prestate{Kind::ScenarioRngPrestateMismatch, 1, 0xabc};
  EXPECT_EQ(prestate.message(),
            "pre-Fill Scenario prefix expected RNG fingerprint 0x0000000000000001, got 0x0000000000000abc");
}

// Two listed starts suffice for three slots, since the observer needs none. If it were counted,
// the roster would ask for a third start.
TEST(PrefixPlanTest, AnObserverAddsNoParticipantAndNoRosterStart) {
  auto watcher = human(1, sim::session::AutoStart{});
  watcher.role = sim::session::ObserverRole{};
  const auto launch = descriptor({human(0, at(0)), watcher}, {computer(2, at(1))});
  const WaypointTable waypoints = starts(2);
  const auto plan = sim::session::prepare_stock_offline_scenario_prefix_plan(launch, open_map(waypoints), kSeed);
  ASSERT_TRUE(plan) << plan.error().message();
  // Both human nodes draw, the observer's too.
  EXPECT_EQ(plan->first_pass_draws.size(), 2u + 1u + 2u);
}

TEST(PrefixPlanTest, BindingCountsThePrefixAndChecksTheCountries) {
  rules::ruleset::RuleSet rules;
  rules.registry.country_names = {"Alpha", "Beta"};
  const auto launch = descriptor({human(0, at(0))}, {computer(1, at(1))});
  const WaypointTable waypoints = starts(2);
  auto plan = sim::session::prepare_stock_offline_scenario_prefix_plan(launch, open_map(waypoints), kSeed);
  ASSERT_TRUE(plan);
  // The duel itself would draw four values per pass. Six are put in, together with a fixed map
  // size, so that the expected prefix depends on the plan's stored fields and not on how the plan
  // was made.
  plan->first_pass_draws.assign(6, 450);
  plan->second_pass_draws.assign(6, 450);
  plan->map_width = 50;
  plan->map_height = 40;
  using rules::native_scenario_rules_receipt::NativeRulesPhaseReceipt;
  using rules::native_scenario_rules_receipt::NativeScenarioRulesReceipt;
  NativeScenarioRulesReceipt receipt(
      NativeRulesPhaseReceipt(std::vector<rules::native_scenario_rules_receipt::NativeRulesPhaseEntry>(3), 0),
      NativeRulesPhaseReceipt(std::vector<rules::native_scenario_rules_receipt::NativeRulesPhaseEntry>(5), 4));
  auto bound = sim::session::bind_native_rules_receipt(*plan, std::move(receipt), launch, rules);
  ASSERT_TRUE(bound) << bound.error().message();
  // The 3 and 5 are the entry counts of the two receipt phases, each 6 is the number of draws in a
  // pass, and 40 is the map height set above. The sum is 1007966.
  constexpr std::int32_t kPrefix = 3 + 5 + 6 * 1 + 6 * 5 + 2 * 40 * 99 + 1000002;
  EXPECT_EQ(bound->cursor.value, kPrefix);
  // The same value is kept a second time, as the mark saved at the end of the prefix.
  EXPECT_EQ(bound->cursor.saved_after_fresh_prefix, kPrefix);
  EXPECT_EQ(bound->cursor.phase, sim::native_identity::NativeFreshIdPhase::PrefixSaved);

  // Only two countries are listed, so index 7 has no entry. The change is made on a copy, and the
  // computer's country is the one thing that differs from the launch accepted above.
  auto stranger = launch;
  stranger.session.opponents[0].country = {7};
  const auto refused = sim::session::bind_native_rules_receipt(*plan, {}, stranger, rules);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "accepted launch Country index 7 is absent after scenario Rules reset");
}

}  // namespace

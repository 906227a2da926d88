// The admission checks of a read saved game and the continuation rule.

#include "sim/snapshot/admission.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "sim/rng/sim_rng.h"
#include "sim/session/scenario_session.h"

namespace {

namespace admission = sim::snapshot::admission;
using sim::scenario_session::ScenarioGameMode;
using sim::scenario_session::ScenarioSession;
using Kind = sim::snapshot::header::SnapshotError::Kind;

// A session playing its mode's stock rules without control grants.
ScenarioSession stock_session(ScenarioGameMode mode) {
  ScenarioSession session;
  session.game_mode = mode;
  // Policy and profile are both derived from the same mode, so the session starts out equal to the
  // stock rules the continuation rule compares against.
  session.rule_policy = sim::scenario_session::stock_rule_policy_for_bootstrap(
      mode, sim::scenario_session::bootstrap_rule_profile(mode), std::nullopt);
  // The name and tick are fixed here because the admission cases below contradict them with
  // "Plain.map" and 121.
  session.map_name = "plain.map";
  session.tick = 120;
  return session;
}

TEST(SnapshotAdmission, ContinuationIsRetainedForOtherRulesOrControlGrants) {
  for (ScenarioGameMode mode : {ScenarioGameMode::Campaign, ScenarioGameMode::Skirmish, ScenarioGameMode::Lan}) {
    ScenarioSession session = stock_session(mode);
    EXPECT_FALSE(admission::retains_snapshot_continuation(session));
    // The commander-player bit is the session's own: flipping it alone keeps
    // the stock rules.
    session.rule_policy =
        session.rule_policy.with_tilm_commander_player_rules(!session.rule_policy.tilm_commander_player_rules());
    EXPECT_FALSE(admission::retains_snapshot_continuation(session));
    ScenarioSession other_rules = stock_session(mode);
    // Exclusive or flips the bit whatever the mode's stock value is, so the policy is sure to
    // differ in all three modes.
    other_rules.rule_policy.flags ^= 1ull << 20;
    EXPECT_TRUE(admission::retains_snapshot_continuation(other_rules));
    ScenarioSession granted = stock_session(mode);
    // An emplaced but otherwise untouched grant is enough; its presence decides, with the rules
    // still stock.
    granted.control_authority.delegated.emplace();
    EXPECT_TRUE(admission::retains_snapshot_continuation(granted));
  }
}

// With true both generators keep their saved state, with false both restart from seed 0. The two
// calls share the same objects, so the second also shows that an already advanced generator is
// replaced.
TEST(SnapshotAdmission, GeneratorRule) {
  sim::rng::SimRng scenario(77);
  sim::rng::SimRng mapgen(78);
  scenario.next_u32();
  admission::apply_generator_rule(true, scenario, mapgen);
  // One draw moved index_a from 0 to 1, and keeping the state must not rewind it.
  EXPECT_EQ(scenario.index_a(), 1);
  EXPECT_TRUE(mapgen.same_state_as(sim::rng::SimRng(78)));
  admission::apply_generator_rule(false, scenario, mapgen);
  EXPECT_TRUE(scenario.same_state_as(sim::rng::SimRng(0)));
  EXPECT_TRUE(mapgen.same_state_as(sim::rng::SimRng(0)));
  // A generator fresh from its seed has its second cursor at 103, which confirms the restart apart
  // from the state comparison.
  EXPECT_EQ(scenario.index_b(), 103);
}

// Each case starts from inputs that would be admitted and breaks one or two things. Where two are
// broken, the kind of the error tells which check ran first, so reordering the checks fails here.
TEST(SnapshotAdmission, ChecksRunInOrder) {
  const ScenarioSession plain = stock_session(ScenarioGameMode::Skirmish);
  ScenarioSession retaining = plain;
  retaining.control_authority.delegated.emplace();
  auto inputs_for = [](const ScenarioSession& session) {
    admission::AdmissionInputs inputs;
    // Only the address is stored, so the session has to outlive the inputs; plain and retaining
    // both live until the end of the test, and a temporary must not be passed.
    inputs.session = &session;
    inputs.header_tick = session.tick;
    inputs.header_map_name = session.map_name;
    // Presence is set to what the rule demands for this session, which makes the unmodified inputs
    // admissible for the plain and the retaining one alike.
    inputs.continuation_present = admission::retains_snapshot_continuation(session);
    return inputs;
  };
  struct Case {
    std::string name;
    admission::AdmissionInputs inputs;
    std::optional<Kind> refused;  // none: admitted
    std::string message = {};
  };
  std::vector<Case> cases;
  cases.push_back({"admitted", inputs_for(plain), std::nullopt});
  cases.push_back({"admitted with continuation", inputs_for(retaining), std::nullopt});
  {
    auto in = inputs_for(plain);
    in.module_projectile_paths_valid = false;
    // The tick is wrong as well, 1 against 120, yet the projectile path error must be the one
    // reported.
    in.header_tick = 1;
    cases.push_back({"projectile paths first", in, Kind::InvalidModuleProjectilePath});
  }
  {
    // The tick is compared before the continuation is looked at.
    auto in = inputs_for(plain);
    in.header_tick = 121;
    in.continuation_present = true;
    cases.push_back({"tick", in, Kind::TickMetadataMismatch});
  }
  {
    auto in = inputs_for(plain);
    // Only the case of the first letter differs from "plain.map", so a comparison that ignores
    // case would wrongly admit it.
    in.header_map_name = "Plain.map";
    cases.push_back({"map name byte for byte", in, Kind::MapNameMetadataMismatch});
  }
  {
    auto in = inputs_for(plain);
    in.continuation_present = true;
    cases.push_back({"continuation not retained", in, Kind::InvalidContinuation});
  }
  {
    auto in = inputs_for(retaining);
    in.continuation_present = false;
    cases.push_back({"continuation missing", in, Kind::InvalidContinuation});
  }
  {
    auto in = inputs_for(retaining);
    // The cursor 250 set next is out of range too; the unknown id has to win.
    in.unknown_saved_id = "no object 9";
    in.scenario_cursors.index_a = 250;
    cases.push_back({"saved id before cursors", in, Kind::UnknownSavedId});
  }
  // Fields 0 and 1 are the scenario generator's index_a and index_b, 2 and 3 the map generator's.
  // A cursor of 249 is the last one admitted, 250 and -1 are refused. The retaining session is
  // used because its generators are kept and therefore checked.
  for (const auto& [field, value, refused] : std::vector<std::tuple<int, std::int32_t, bool>>{
           {0, 249, false}, {0, 250, true}, {1, 250, true}, {2, 250, true}, {3, -1, true}}) {
    auto in = inputs_for(retaining);
    admission::SavedCursors& cursors = field < 2 ? in.scenario_cursors : in.mapgen_cursors;
    (field % 2 == 0 ? cursors.index_a : cursors.index_b) = value;
    cases.push_back({"cursor " + std::to_string(field) + " at " + std::to_string(value), in,
                     refused ? std::optional(Kind::InvalidRandomCursor) : std::nullopt});
  }
  {
    // Without a continuation the saved generators are replaced: their
    // cursors are not checked.
    auto in = inputs_for(plain);
    in.mapgen_cursors.index_b = 250;
    cases.push_back({"cursors of a world without continuation", in, std::nullopt});
  }
  for (const Case& c : cases) {
    auto checked = admission::validate_admitted(c.inputs);
    if (!c.refused) {
      EXPECT_TRUE(checked) << c.name << ": " << checked.error().message();
    } else {
      // The assertion ends the test on an unexpected admission, before the error of a successful
      // result could be read below.
      ASSERT_FALSE(checked) << c.name;
      EXPECT_EQ(checked.error().kind(), *c.refused) << c.name << ": " << checked.error().message();
    }
  }
}

}  // namespace

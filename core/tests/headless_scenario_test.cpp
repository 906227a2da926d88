// The headless load of a match from a game-data root and a map's logical
// name: its refusals and the scenario record read from the map.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "assets/tests/tmp_test_writer.h"
#include "clear_field_support.h"
#include "map/tests/map_file_test_writer.h"
#include "map/tests/theater_test_support.h"
#include "rules/ini_parser.h"
#include "rules/ruleset/rule_set.h"
#include "rules/terrain_rules.h"
#include "sim/match/headless_scenario.h"
#include "sim/match/match.h"
#include "sim/session/launch_descriptor.h"
#include "sim/world/simulation.h"

namespace {

using packed_test::Bytes;
using sim::session::HeadlessLoadError;
using sim::session::load_headless_scenario;

// A temperate theater of one clear tile and a 16 x 16 map of clear cells
// with its own light and an inherited countdown.
class HeadlessScenarioTest : public clear_field::ClearFieldTest {
 protected:
  // The map text in SetUp spells out its 16s, so a change here has to be made there as well.
  static constexpr int kSide = 16;

  void SetUp() override {
    ClearFieldTest::SetUp();
    write_clear_theater();
    const std::string cells = clear_cells(2 * kSide);
    loose("lit.map",
          "[Map]\nSize=0,0,16,16\nLocalSize=0,0,16,16\nTheater=TEMPERATE\n[Basic]\nTimerInherit=yes\n"
          "[Lighting]\nAmbient=0.5\nRed=0.8\nNukeAmbientChangeRate=3\n" +
              cells);
    auto rules = std::make_shared<rules::ruleset::RuleSet>();
    rules->land = rules::terrain_rules::TerrainRules::from_ini(
        rules::ini_parser::IniFile::load_plain("[Clear]\nBuildable=yes\n"));
    // The fixture keeps the rules behind a pointer to const, so the land rules have to be filled
    // in before this line.
    rules_ = rules;
  }

  std::shared_ptr<const rules::ruleset::RuleSet> rules_;
};

TEST_F(HeadlessScenarioTest, LoadsTheMapUnderTheRootWithItsScenarioRecord) {
  auto loaded = load_headless_scenario(root_, "lit.map", rules_, {.seed = 5});
  ASSERT_TRUE(loaded) << loaded.error().debug();
  const sim::match::Match& match = *loaded->match;
  EXPECT_EQ(match.world().session.map_name, "lit.map");
  EXPECT_EQ(match.world().session.seed, 5u);
  EXPECT_TRUE(match.world().session.scenario_started);
  const auto& session = match.world().session;
  EXPECT_EQ(session.theater, "TEMPERATE");
  // The map's fractions are held as whole percents: Ambient=0.5 becomes 50 and Red=0.8 becomes 80.
  // Current and target ambient start equal, so no change of light is under way.
  EXPECT_EQ(session.lighting.current_ambient, 50);
  EXPECT_EQ(session.lighting.target_ambient, 50);
  EXPECT_EQ(session.lighting.normal.red_percent, 80);
  EXPECT_EQ(session.lighting.nuke_change_rate, 3);
  EXPECT_TRUE(session.services.scenario_countdown.inherit);
  // The inherit mark alone yields no timer: the view at 0 is empty although inherit is set.
  EXPECT_FALSE(session.services.scenario_timer_view(0));
}

TEST_F(HeadlessScenarioTest, RefusesPathsMissingMapsAndOfflineLockstepStarts) {
  // The first four names all end in lit.map, a map that does load by its bare name, so it is the
  // form of the name that is refused: a parent step, a folder, an absolute path, a drive prefix.
  // The last name is empty.
  for (const char* name : {"../lit.map", "maps/lit.map", "/tmp/lit.map", "C:lit.map", ""}) {
    auto loaded = load_headless_scenario(root_, name, rules_, {});
    ASSERT_FALSE(loaded) << name;
    EXPECT_EQ(loaded.error().kind, HeadlessLoadError::Kind::Runtime);
    // Searching backwards from position 0 can match only at the start, so this checks a prefix;
    // for the empty name it is "load map : ".
    EXPECT_EQ(loaded.error().text.rfind("load map " + std::string(name) + ": ", 0), 0u) << loaded.error().text;
  }
  auto missing = load_headless_scenario(root_, "gone.map", rules_, {});
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().text.find("no asset of that name"), std::string::npos) << missing.error().text;

  sim::session::SkirmishHumanSlot ann;
  ann.raw_slot_index = 0;
  ann.name = "ann";
  auto descriptor = sim::session::MatchLaunchDescriptor::from_resolved(
      sim::session::SkirmishLaunchSession::from_rows({}, "lit.map", {ann}, 0, {}, {}));
  ASSERT_TRUE(descriptor) << descriptor.error().message();
  // A default-made start record is enough for the refusal below; no field of it has to be set.
  descriptor->network_start = sim::session::MatchNetworkStart{};
  auto offline =
      load_headless_scenario(root_, "lit.map", rules_,
                             {.game_mode = sim::scenario_session::ScenarioGameMode::Skirmish,
                              .record = std::make_shared<const sim::session::MatchLaunchDescriptor>(*descriptor)});
  ASSERT_FALSE(offline);
  EXPECT_EQ(offline.error().debug(), "Runtime(Offline launch has lockstep start settings)");
}

// The two counts are added: 100 and 80 give 180. A zero count is refused even though 0 + 80 is not
// zero, and 40000 + 30000 = 70000 is an error; cut to 16 bits it would pass as 4464.
TEST(HeadlessScenario, FreshCellExtentNeverWraps) {
  EXPECT_EQ(sim::session::fresh_cell_extent(100, 80).value(), 180);
  EXPECT_EQ(sim::session::fresh_cell_extent(0, 80).error().text, "map Size does not produce a valid fresh cell array");
  EXPECT_EQ(sim::session::fresh_cell_extent(40000, 30000).error().text, "fresh cell-array extent overflow");
}

}  // namespace

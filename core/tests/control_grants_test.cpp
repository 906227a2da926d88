// The explicit control grants of a lockstep match: admitted once and in
// order, refused with their reasons, checked again when restored.

#include "sim/session/control_grants.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/house/house_state.h"
#include "sim/house/houses.h"
#include "sim/intern/intern.h"
#include "sim/session/scenario_session.h"

namespace {

using sim::session::ControlGrant;
using sim::session::ControlGrantLevel;
using Level = ControlGrantLevel;

// A LAN match before its first tick, which is the state in which grants can be admitted. The tests
// name sources and houses by slot, 0 to 2 in the order registered here.
struct Lockstep {
  sim::intern::StringInterner names;
  sim::house::Houses houses;
  sim::scenario_session::ScenarioSession session{.game_mode = sim::scenario_session::ScenarioGameMode::Lan};

  // Houses 0 and 1 play; house 2 watches.
  Lockstep() {
    for (const char* name : {"Ann", "Bob", "Cat"}) {
      EXPECT_TRUE(houses.register_house(sim::house::HouseState::fresh(names.intern(name), 0, {}, true, 0, 10)));
    }
    // Observers are stored as the house's id value, not as its slot, so the id is looked up from
    // the registration order.
    session.observers = {houses.order()[2].value};
  }
};

TEST(ControlGrantsTest, GrantsAreAdmittedOnceSortedAndMerged) {
  Lockstep match;
  // The list is out of order and repeats one grant at the same level, which is merged, not
  // refused. House 2 may be a target although it is an observer.
  const auto admitted = sim::session::install_control_grants(
      match.session, match.houses, {{1, 0, Level::UnitsOnly}, {0, 2, Level::FullControl}, {0, 2, Level::FullControl}});
  ASSERT_TRUE(admitted) << admitted.error().message();
  ASSERT_TRUE(match.session.control_authority.delegated);
  EXPECT_EQ(match.session.control_authority.delegated->entries,
            (std::vector<ControlGrant>{{0, 2, Level::FullControl}, {1, 0, Level::UnitsOnly}}));
  // Counts the three sources of the roster, not the grants; two entries remain after merging.
  EXPECT_EQ(match.session.control_authority.delegated->source_count, 3u);
  EXPECT_TRUE(sim::session::validate_restored_control_grants(match.session, match.houses));

  // This grant would be valid by itself. It is refused because a table is already in place, so a
  // second call cannot extend the first.
  const auto again = sim::session::install_control_grants(match.session, match.houses, {{1, 2, Level::UnitsOnly}});
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().message(), "the scenario already has admitted control grants");
  // No grants is always success.
  EXPECT_TRUE(sim::session::install_control_grants(match.session, match.houses, {}));

  // The source roster is pinned by the grants, though the same one passes.
  EXPECT_FALSE(sim::session::install_shared_house_sources(match.session, {0, 1, 1}, 1));
  EXPECT_TRUE(match.session.shared_house_sources.empty());
  // An empty roster equals what the session already holds, so it is accepted despite the grants.
  EXPECT_TRUE(sim::session::install_shared_house_sources(match.session, {}, std::nullopt));
}

TEST(ControlGrantsTest, GrantsAreRefusedWithTheirReasonAndChangeNothing) {
  struct Case {
    const char* what;
    std::vector<ControlGrant> grants;
    // A plain function pointer is enough because the lambdas capture nothing; the edit changes the
    // match before the grants are tried.
    void (*edit)(Lockstep&);
    std::string message;
  };
  const auto none = [](Lockstep&) {};
  // Apart from the first two cases the match is left as built and the grant itself is at fault. An
  // observer cannot be a source, and a source cannot be granted its own house.
  const Case cases[] = {
      {"offline",
       {{0, 1, Level::FullControl}},
       [](Lockstep& m) { m.session.game_mode = sim::scenario_session::ScenarioGameMode::Skirmish; },
       "explicit grants require a lockstep launch"},
      {"started",
       {{0, 1, Level::FullControl}},
       [](Lockstep& m) { m.session.tick = 1; },
       "control grants must be admitted before the scenario starts"},
      {"unknown source", {{5, 1, Level::FullControl}}, none, "source 5 is not admitted"},
      {"negative source", {{-1, 1, Level::FullControl}}, none, "source -1 is not admitted"},
      {"an observer's source", {{2, 0, Level::FullControl}}, none, "source 2 is not admitted"},
      {"unknown house", {{0, 7, Level::FullControl}}, none, "House slot 7 is not registered"},
      {"own house", {{1, 1, Level::UnitsOnly}}, none, "House slot 1 is already source 1's primary House"},
      {"two levels",
       {{0, 1, Level::UnitsOnly}, {0, 1, Level::FullControl}},
       none,
       "source 0 has conflicting grants for House slot 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Lockstep match;
    c.edit(match);
    const auto refused = sim::session::install_control_grants(match.session, match.houses, c.grants);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), c.message);
    // Checked on a fresh match per case, so a table found here could come only from the refused
    // call.
    EXPECT_FALSE(match.session.control_authority.delegated);
  }
}

TEST(ControlGrantsTest, ARestoredTableIsCheckedAgainstTheRoster) {
  Lockstep match;
  // Written straight into the session, as a restored save would be, bypassing the checks of
  // install. With no command timing set, the roster has 3 sources.
  match.session.control_authority.delegated = sim::session::ControlGrantTable{{{0, 1, Level::FullControl}}, 5};
  auto refused = sim::session::validate_restored_control_grants(match.session, match.houses);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "saved control authority has 5 source rows for a roster of 3");

  match.session.control_authority.delegated->source_count = 2;
  // The timing now supplies the roster: sources 0 and 4. Its two entries agree with a source_count
  // of 2, so the check gets past the count and stops at 4, for which no house is registered.
  match.session.network_command_timing =
      sim::command_queue::timing::NetworkCommandTiming{0, 1, 30, 0, {{0, std::nullopt}, {4, std::nullopt}}};
  refused = sim::session::validate_restored_control_grants(match.session, match.houses);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "source 4 is not admitted");

  // Source 4 is still wrong, yet the message is about the mode, so the mode is checked first.
  match.session.game_mode = sim::scenario_session::ScenarioGameMode::Skirmish;
  refused = sim::session::validate_restored_control_grants(match.session, match.houses);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "explicit grants require a lockstep launch");
}

TEST(ControlGrantsTest, TheSourceRosterSetsTheViewsSharedSource) {
  Lockstep match;
  // The match has no grants, so a new roster is accepted. The last argument is stored in the view
  // as it is: looking up entry 1 of the roster would give 0, not the expected 1.
  EXPECT_TRUE(sim::session::install_shared_house_sources(match.session, {0, 0, 1}, 1));
  EXPECT_EQ(match.session.shared_house_sources, (std::vector<std::uint8_t>{0, 0, 1}));
  EXPECT_EQ(match.session.view.shared_house_source, 1);
}

}  // namespace

/*
 * Checks when a watched match lets its viewer bring up the observer sidebar or follow a house, and
 * what that changes in the session. The fixture builds a LAN match from three houses and installs
 * the watcher; the tests then call the view functions and read back the session's view and the
 * houses' player control. Setting and resetting the frame continuation switches between refusal
 * and acceptance with the rest of the state unchanged.
 */
#include "sim/lifecycle/spectator_view.h"

#include <gtest/gtest.h>

#include <string_view>

#include "sim/house/house_state.h"
#include "sim/house/houses.h"
#include "sim/session/scenario_session.h"
#include "sim/world/frame_completion.h"
#include "sim/world/simulation.h"

namespace {

namespace view = sim::world::lifecycle::spectator_view;
using sim::intern::InternedId;

// A network match of two human houses and a computer house, watched.
class SpectatorViewTest : public testing::Test {
 protected:
  void SetUp() override {
    world.session.game_mode = sim::scenario_session::ScenarioGameMode::Lan;
    red = add("Red", true);
    blue = add("Blue", true);
    grey = add("Grey", false);
    view::install_watcher(world);
  }

  // A failed add is recorded without ending the test, and the interned id is returned either way.
  InternedId add(std::string_view name, bool human) {
    const InternedId id = world.interner.intern(name);
    auto added = sim::house::add_house(world, sim::house::HouseState::fresh(id, 0, std::nullopt, human, 0, 1));
    EXPECT_TRUE(added) << added.error().message();
    return id;
  }

  // A default continuation is enough, since its presence marks the frame as suspended; reset()
  // ends the suspension.
  void suspend() { world.frame_continuation = sim::world::frame_completion::HouseOutcomeContinuation{}; }

  sim::world::Simulation world;
  InternedId red, blue, grey;
};

TEST_F(SpectatorViewTest, ObservingNeedsAWatchedMatchOutsideAFrameAndHappensOnce) {
  sim::world::Simulation unwatched;
  EXPECT_FALSE(view::observe(unwatched));
  EXPECT_FALSE(unwatched.session.view.observer_sidebar);

  suspend();
  EXPECT_FALSE(view::observe(world)) << "during a suspended frame";
  world.frame_continuation.reset();
  EXPECT_TRUE(view::observe(world));
  EXPECT_TRUE(world.session.view.observer_sidebar);
  EXPECT_FALSE(view::observe(world)) << "the sidebar is already shown";

  view::set_replay_observer(world, 1);
  EXPECT_TRUE(world.session.view.replay_observer);
}

// Following another human house moves player control to it; following the
// house already viewed only hides the observer's sidebar; a house without a
// mask bit, an ended match or a suspended frame refuse.
TEST_F(SpectatorViewTest, FollowingAHouseMovesTheViewAndPlayerControl) {
  world.session.view.current_house = red.value;
  ASSERT_TRUE(view::observe(world));

  // The outer result carries an error, the inner bool tells whether the call changed the view, so
  // a refusal is a successful result holding false.
  auto followed = view::follow_house(world, blue);
  ASSERT_TRUE(followed) << followed.error().message();
  EXPECT_TRUE(*followed);
  EXPECT_EQ(world.session.view.current_house, blue.value);
  EXPECT_FALSE(world.session.view.observer_sidebar);
  EXPECT_FALSE(world.houses.get(red)->player_control);
  EXPECT_TRUE(world.houses.get(blue)->player_control);

  EXPECT_FALSE(*view::follow_house(world, blue)) << "already viewed, no sidebar shown";
  // Observing works again because following blue hid the sidebar; the limit is one sidebar at a
  // time, not one call per match.
  ASSERT_TRUE(view::observe(world));
  EXPECT_TRUE(*view::follow_house(world, blue));
  EXPECT_FALSE(world.session.view.observer_sidebar);

  EXPECT_FALSE(*view::follow_house(world, grey)) << "a computer house has no mask bit";
  suspend();
  // Red is human and not the house in view, so only the suspended frame can explain this refusal.
  // The continuation is reset before the victory flag is set, to test that flag alone.
  EXPECT_FALSE(*view::follow_house(world, red));
  world.frame_continuation.reset();
  world.session.victory_requested = true;
  EXPECT_FALSE(*view::follow_house(world, red));
  EXPECT_EQ(world.session.view.current_house, blue.value);

  sim::world::Simulation local;
  // Watching is switched on directly and the game mode keeps its default, so a human house is
  // refused for lack of a network game.
  local.session.view.watching = true;
  const InternedId solo = local.interner.intern("Solo");
  ASSERT_TRUE(sim::house::add_house(local, sim::house::HouseState::fresh(solo, 0, std::nullopt, true, 0, 1)));
  EXPECT_FALSE(*view::follow_house(local, solo)) << "outside a network game no house has a bit";
}

}  // namespace

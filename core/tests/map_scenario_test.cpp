/*
 * Checks where apply_special_flags takes a session's special flags from: the map's section, the
 * room's options or an explicit growth pair. Each case prepares a session with a game mode and a
 * rule policy, applies the inputs and compares four resulting flags as one value.
 */
#include "sim/session/map_scenario.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>

#include "map/basic.h"
#include "sim/session/scenario_session.h"

namespace {

using sim::scenario_session::ScenarioGameMode;
using sim::scenario_session::ScenarioSession;

struct Flags {
  bool no_damage, harvester_immune, grows, spreads;
  friend bool operator==(const Flags&, const Flags&) = default;
};

TEST(MapScenario, SpecialFlagsComeFromTheRoomOrTheMap) {
  struct Case {
    const char* what;
    ScenarioGameMode mode;
    bool room_options;
    map::basic::SpecialFlagsSection map;
    bool room_harvester_immune;
    std::optional<std::pair<bool, bool>> growth;
    Flags expected;
  };
  // Each value set here is the opposite of what the map defaults produce, so a flag taken from the
  // wrong source shows.
  map::basic::SpecialFlagsSection authored;
  authored.inert = true;
  authored.harvester_immune = true;
  authored.tiberium_grows = true;
  authored.tiberium_spreads = false;
  const Case cases[] = {
      {"map defaults", ScenarioGameMode::Campaign, false, {}, true, std::nullopt, {false, false, false, true}},
      {"map flags", ScenarioGameMode::Campaign, false, authored, false, std::nullopt, {true, true, true, false}},
      {"room in skirmish", ScenarioGameMode::Skirmish, true, authored, true, std::nullopt, {false, true, false, true}},
      {"room online", ScenarioGameMode::Ruv, true, authored, false, std::nullopt, {false, false, true, true}},
      {"override", ScenarioGameMode::Lan, true, {}, false, std::pair{false, false}, {false, false, false, false}},
  };
  for (const Case& c : cases) {
    ScenarioSession session{.game_mode = c.mode};
    session.rule_policy = session.rule_policy.with_uses_room_options(c.room_options);
    // Starts as true, so the cases that expect false prove the flag is overwritten and not merely
    // left alone.
    session.no_damage = true;
    sim::session::apply_special_flags(session, c.map, c.room_harvester_immune, c.growth);
    const Flags got{session.no_damage, session.harvester_immune, session.tiberium_grows_flag,
                    session.tiberium_spreads_flag};
    EXPECT_EQ(got, c.expected) << c.what;
  }
}

}  // namespace

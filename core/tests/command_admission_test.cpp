// Whether a command's issuer may command what it acts on: the scope table,
// the foreign-actor test of network games, enslaved subjects, and the due
// road's refusals of a peer that orders another house.

#include "sim/command/admission.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "frame_match_support.h"
#include "sim/command/command.h"
#include "sim/house/house_state.h"
#include "sim/roles/commands.h"
#include "sim/session/control_grants.h"
#include "sim/world/frame_completion.h"

namespace {

using namespace sim::command;
using namespace sim::command::admission;
using sim::house::HouseState;
using sim::intern::InternedId;
using sim::scenario_session::ScenarioGameMode;
using sim::session::ControlGrantLevel;

// Three human houses in a LAN match; the first tank is ALPHA's, tank 4
// BETA's, tank 5 GAMMA's.
struct Field {
  frame_match::Match match;
  InternedId alpha, beta, gamma;

  Field() {
    sim::world::Simulation& world = match.world;
    alpha = world.interner.intern("ALPHA");
    beta = world.interner.intern("BETA");
    gamma = world.interner.intern("GAMMA");
    for (const InternedId house : {alpha, beta, gamma}) {
      EXPECT_TRUE(world.houses.register_house(HouseState::fresh(house, 0, std::nullopt, true, 0, 10)));
    }
    world.session.game_mode = ScenarioGameMode::Lan;
    match.add_tank({2, 2});
    match.add_tank({6, 6}, 4);
    match.add_tank({9, 2}, 5);
    world.substrate.store.change_owner(frame_match::kTank, alpha);
    world.substrate.store.change_owner(4, beta);
    world.substrate.store.change_owner(5, gamma);
  }

  sim::world::Simulation& world() { return match.world; }

  // Source 0 (ALPHA) holds the level over BETA.
  void grant(ControlGrantLevel level) {
    auto admitted = sim::session::install_control_grants(world().session, world().houses, {{0, 1, level}});
    ASSERT_TRUE(admitted) << admitted.error().message();
  }

  bool foreign(const Command& command, InternedId owner, std::optional<GrantSource> grant = std::nullopt) {
    return network_command_actor_foreign(world(), {owner.value, 1, command}, std::nullopt, grant, false, false);
  }

  // Hands the command role one command of the owner, due now; true when
  // it was applied.
  bool send(InternedId owner, const Command& command) {
    sim::world::frame_completion::FrameCompletion completion;
    completion.execute_tick = ++tick;
    const std::vector<sim::world::frame_completion::EncodedCommand> envelopes = {
        {encode({owner.value, tick, command})}};
    sim::world::frame_inputs::FrameInputs inputs{match.rules, {}, 0, {}};
    auto ran = match.roles().commands->session_commands(match.world, inputs, {envelopes, false}, completion);
    EXPECT_TRUE(ran) << ran.error().message();
    return completion.executed_commands == 1;
  }
  std::uint64_t tick = 0;
};

TEST(CommandAdmissionTest, GrantLevelsAllowTheirAccessClasses) {
  using Access = CommandAccess;
  struct Case {
    const char* what;
    ControlGrantLevel level;
    Access access;
    bool on_beta;  // BETA, the granted house; else GAMMA, granted nothing
    bool allowed;
  };
  const Case cases[] = {
      {"units: units", ControlGrantLevel::UnitsOnly, Access::Units, true, true},
      {"units: management", ControlGrantLevel::UnitsOnly, Access::Management, true, false},
      {"units: owner only", ControlGrantLevel::UnitsOnly, Access::OwnerOnly, true, false},
      {"full: units", ControlGrantLevel::FullControl, Access::Units, true, true},
      {"full: management", ControlGrantLevel::FullControl, Access::Management, true, true},
      {"full: owner only", ControlGrantLevel::FullControl, Access::OwnerOnly, true, false},
      {"full: an ungranted house", ControlGrantLevel::FullControl, Access::Units, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Field field;
    field.grant(c.level);
    const GrantSource source{0, field.alpha.value};
    const InternedId house = c.on_beta ? field.beta : field.gamma;
    EXPECT_EQ(command_house_allowed(field.world(), house.value, source, house.value, c.access), c.allowed);
    EXPECT_EQ(command_entity_allowed(field.world(), 0, source, c.on_beta ? 4 : 5, c.access), c.allowed);
    // Source 0's own house is primary whatever the class.
    EXPECT_TRUE(command_house_allowed(field.world(), 0, source, field.alpha.value, c.access));
  }
  Field field;
  field.grant(ControlGrantLevel::UnitsOnly);
  const GrantSource source{0, field.alpha.value};
  // The due road: a unit's move passes, selling its building does not.
  EXPECT_FALSE(field.foreign(Move{4, 3, 3}, field.alpha, source));
  EXPECT_TRUE(field.foreign(SellBuilding{4}, field.alpha, source));
  EXPECT_TRUE(field.foreign(Move{5, 3, 3}, field.alpha, source));
  // A house command without a grant is foreign once grants are in force.
  EXPECT_TRUE(field.foreign(QueueProduction{7}, field.alpha));
  EXPECT_FALSE(field.foreign(QueueProduction{7}, field.alpha, source));
  EXPECT_FALSE(command_entity_allowed(field.world(), 0, source, 99, Access::Units));
  EXPECT_FALSE(command_actor_outside_scope(field.world(), 0, source, 99, Access::Units));
  EXPECT_TRUE(command_actor_outside_scope(field.world(), 0, source, 5, Access::Units));
}

TEST(CommandAdmissionTest, WithoutGrantsOnlyTheOwnersHouseIsCommanded) {
  Field field;
  EXPECT_FALSE(field.foreign(Move{frame_match::kTank, 3, 3}, field.alpha));
  EXPECT_TRUE(field.foreign(Move{4, 3, 3}, field.alpha));
  // One foreign producer among own ones refuses the whole rally.
  EXPECT_TRUE(field.foreign(SetRally{1, 1, {frame_match::kTank, 4}}, field.alpha));
  EXPECT_FALSE(field.foreign(SetRally{1, 1, {frame_match::kTank}}, field.alpha));
  EXPECT_FALSE(field.foreign(Select{{4, 5}, false}, field.alpha));
  EXPECT_FALSE(field.foreign(Destruct{}, field.alpha));
  // A synchronized record of a kind admission does not know, and the
  // trench redirect while its extension does not play.
  CommandRecord unknown;
  unknown.bytes[0] = 96;
  EXPECT_TRUE(field.foreign(SynchronizedRecord{unknown}, field.alpha));
  unknown.bytes[0] = 77;
  EXPECT_TRUE(field.foreign(SynchronizedRecord{unknown}, field.alpha));
  // Outside network games nothing is foreign.
  field.world().session.game_mode = ScenarioGameMode::Skirmish;
  EXPECT_FALSE(field.foreign(Move{4, 3, 3}, field.alpha));
  EXPECT_FALSE(field.foreign(SynchronizedRecord{unknown}, field.alpha));
}

TEST(CommandAdmissionTest, AnEnslavedSubjectTakesNoOrders) {
  Field field;
  EXPECT_TRUE(command_subject_can_receive_order(field.world(), Move{4, 1, 1}, false));
  field.world().substrate.store.get_mut(4)->seldom->slave.write().owner = 5;
  EXPECT_FALSE(command_subject_can_receive_order(field.world(), Move{4, 1, 1}, false));
  EXPECT_FALSE(command_subject_can_receive_order(field.world(), SetRally{1, 1, {frame_match::kTank, 4}}, false));
  EXPECT_TRUE(command_subject_can_receive_order(field.world(), Destruct{}, false));
  // Whatever the grants: the due road refuses it.
  field.world().session.game_mode = ScenarioGameMode::Skirmish;
  field.world().substrate.store.change_owner(4, field.alpha);
  EXPECT_FALSE(field.send(field.alpha, Move{4, 1, 1}));
  EXPECT_TRUE(field.send(field.alpha, Move{frame_match::kTank, 1, 1}));
}

TEST(CommandAdmissionTest, AGrantSourceNeedsItsTimingRowAndItsPrimaryHouse) {
  Field field;
  EXPECT_EQ(admitted_grant_source_owner(field.world(), 0), std::nullopt);  // no grant table
  field.grant(ControlGrantLevel::FullControl);
  EXPECT_EQ(admitted_grant_source_owner(field.world(), 0), field.alpha.value);
  EXPECT_EQ(admitted_grant_source_owner(field.world(), 2), field.gamma.value);
  EXPECT_EQ(admitted_grant_source_owner(field.world(), -1), std::nullopt);
  EXPECT_EQ(admitted_grant_source_owner(field.world(), 3), std::nullopt);
  field.world().session.network_command_timing =
      sim::command_queue::timing::NetworkCommandTiming{0, 1, 30, 0, {{0, std::nullopt}, {1, std::nullopt}}};
  EXPECT_EQ(admitted_grant_source_owner(field.world(), 2), std::nullopt);
  // The local player acts as source 0 through its current house.
  field.world().session.view.current_house = field.alpha.value;
  EXPECT_EQ(local_grant_source(field.world()), (GrantSource{0, field.alpha.value}));
  field.world().session.view.watching = true;
  EXPECT_EQ(local_grant_source(field.world()), std::nullopt);
}

TEST(CommandAdmissionTest, TheLocalRoadAdmitsSelectionWithoutAGrant) {
  Field field;
  field.grant(ControlGrantLevel::UnitsOnly);
  const ProjectionGrant none{};
  EXPECT_TRUE(can_issue_local_command_with(field.world(), {field.alpha.value, 1, Select{{4}, false}}, none, false));
  EXPECT_FALSE(can_issue_local_command_with(field.world(), {field.alpha.value, 1, Move{4, 1, 1}}, none, false));
  const ProjectionGrant source0{GrantSource{0, field.alpha.value}};
  EXPECT_TRUE(can_issue_local_command_with(field.world(), {field.alpha.value, 1, Move{4, 1, 1}}, source0, false));
  EXPECT_FALSE(can_issue_local_command_with(field.world(), {field.alpha.value, 1, Move{5, 1, 1}}, source0, false));
  EXPECT_FALSE(can_issue_local_command_with(field.world(), {field.alpha.value, 1, SellBuilding{4}}, source0, false));
  // A record must carry the projection's source in its house byte.
  CommandRecord record;
  record.bytes[0] = 43;
  record.bytes[2] = 1;
  EXPECT_FALSE(
      can_issue_local_command_with(field.world(), {field.alpha.value, 1, PlanningRecord{record}}, source0, false));
}

TEST(CommandAdmissionTest, APeerOrderingAnotherHouseIsRefusedOnTheDueRoad) {
  Field field;
  EXPECT_FALSE(field.send(field.alpha, Move{4, 1, 1}));
  EXPECT_FALSE(field.send(field.alpha, SetRally{1, 1, {4}}));
  EXPECT_TRUE(field.send(field.alpha, Move{frame_match::kTank, 1, 1}));
  // A record of the system's own names the envelope's owner in its house
  // byte, grants or none: BETA's plan commit sent as ALPHA's is refused.
  CommandRecord commit;
  commit.bytes[0] = 43;
  commit.bytes[2] = 1;
  EXPECT_FALSE(field.send(field.alpha, PlanningRecord{commit}));
}

}  // namespace

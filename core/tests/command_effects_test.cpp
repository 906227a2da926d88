/*
 * Sends commands through the command role and checks what they do to the world, or that they are
 * refused. A command is encoded into an envelope that is due at once, run by the role, and counted
 * if it was applied. Kinds that belong to other systems are checked first and then handed to the
 * pending effects, for which a recorder stands in. The last test plays a script over whole frames
 * and compares the state hashes between worker counts.
 */
#include "sim/command/command_effects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "frame_match_support.h"
#include "sim/command/command.h"
#include "sim/command/due_commands.h"
#include "sim/house/house_state.h"
#include "sim/parallel/worker_pool.h"
#include "sim/roles/commands.h"
#include "sim/session/scenario_session.h"
#include "sim/snapshot/simulation_saved.h"
#include "sim/world/frame_completion.h"
#include "util/save_codec/entry_points.h"

namespace {

using namespace sim::command;
using command_effects::EffectOwner;
using sim::house::HouseState;
using sim::intern::InternedId;

// The pending effects of a test: each hand-off recorded, answered with
// success.
class RecordedEffects final : public command_effects::PendingEffects {
 public:
  command_effects::Outcome apply(sim::world::Simulation&, std::uint32_t owner, const Command& command,
                                 EffectOwner by) override {
    // The kind's index is kept instead of the command, so two hand-offs compare without regard to
    // the command's other fields.
    handed.push_back({owner, kind_index(command), by});
    return {};
  }
  struct HandOff {
    std::uint32_t owner;
    std::uint32_t kind;
    EffectOwner by;
    friend bool operator==(const HandOff&, const HandOff&) = default;
  };
  std::vector<HandOff> handed;
};

// A match of tanks and three houses: two humans, then a computer. The
// first tank belongs to the first house.
struct Field {
  frame_match::Match match;
  InternedId alpha, beta, gamma;

  // The order of registration fixes the slots that Ally and RemovePlayer name: ALPHA is 0, BETA 1,
  // GAMMA 2. Changing it would change what those commands mean in the tests.
  Field() {
    sim::world::Simulation& world = match.world;
    alpha = world.interner.intern("ALPHA");
    beta = world.interner.intern("BETA");
    gamma = world.interner.intern("GAMMA");
    for (const auto& [house, human] : {std::pair{alpha, true}, {beta, true}, {gamma, false}}) {
      EXPECT_TRUE(world.houses.register_house(HouseState::fresh(house, 0, std::nullopt, human, 0, 10)));
    }
    match.add_tank({2, 2});
    match.add_tank({6, 6}, 4);
    match.add_tank({9, 2}, 5);
    world.substrate.store.change_owner(frame_match::kTank, alpha);
    // ALPHA ends up with two tanks, the first one and 4, while 5 is BETA's and serves as the
    // foreign object. GAMMA owns none.
    world.substrate.store.change_owner(4, alpha);
    world.substrate.store.change_owner(5, beta);
  }

  // Hands the command role one command of the owner, due now; true when
  // it was applied.
  bool send(InternedId owner, const Command& command) {
    sim::world::frame_completion::FrameCompletion completion;
    // The tick rises with each send, and the same value is written into the envelope, which makes
    // the command due in this very call.
    completion.execute_tick = ++tick;
    const std::vector<sim::world::frame_completion::EncodedCommand> envelopes = {
        {encode({owner.value, tick, command})}};
    sim::world::frame_inputs::FrameInputs inputs{match.rules, {}, 0, {}};
    auto ran = match.roles().commands->session_commands(match.world, inputs, {envelopes, false}, completion);
    // A refused command is not an error: the run still succeeds and only the count stays at 0, so
    // the two are checked apart.
    EXPECT_TRUE(ran) << ran.error().message();
    return completion.executed_commands == 1;
  }
  // The cast is to a reference, so a role of another type throws instead of giving null.
  due_commands::DueCommands& commands() { return dynamic_cast<due_commands::DueCommands&>(*match.roles().commands); }
  HouseState& house(InternedId id) { return match.world.houses.at_mut(id); }
  bool selected(std::uint64_t id) const { return match.tank(id).seldom->selection; }

  std::uint64_t tick = 0;
};

TEST(CommandEffectsTest, SelectMakesTheListTheSelection) {
  Field field;
  // The foreign tank is marked first to show that Select replaces the old selection and does not
  // add to it.
  field.match.world.substrate.store.get_mut(5)->seldom->selection = true;
  // Object 99 does not exist; it is passed over and the rest of the list still takes effect.
  EXPECT_TRUE(field.send(field.alpha, Select{{4, frame_match::kTank, 99}, false}));
  EXPECT_TRUE(field.selected(frame_match::kTank));
  EXPECT_TRUE(field.selected(4));
  EXPECT_FALSE(field.selected(5));
  EXPECT_TRUE(field.send(field.alpha, Select{{}, true}));
  for (const std::uint64_t id : {frame_match::kTank, std::uint64_t{4}, std::uint64_t{5}})
    EXPECT_FALSE(field.selected(id));
}

TEST(CommandEffectsTest, AllyTogglesTheAllianceWithTheHouseAtTheSlot) {
  Field field;
  const auto allied = [&](InternedId a, InternedId b) {
    return field.match.world.house_alliances.is_allied(field.match.world.interner, a, b);
  };
  // The alliance is one-sided: ALPHA counts BETA as an ally, but not the other way round. Sending
  // the same command again takes it back.
  EXPECT_TRUE(field.send(field.alpha, Ally{1}));
  EXPECT_TRUE(allied(field.alpha, field.beta));
  EXPECT_FALSE(allied(field.beta, field.alpha));
  EXPECT_TRUE(field.send(field.alpha, Ally{1}));
  EXPECT_FALSE(allied(field.alpha, field.beta));
  // The owner's own slot is refused.
  EXPECT_FALSE(field.send(field.alpha, Ally{0}));
  // With three houses the slots are 0 to 2, so 3 is the first one past the end.
  for (const std::int32_t slot : {-1, 3, 1000}) EXPECT_FALSE(field.send(field.alpha, Ally{slot})) << slot;
  EXPECT_FALSE(allied(field.alpha, field.gamma));
}

TEST(CommandEffectsTest, ControlGroupsChangeTheLocalViewAloneAndNeverTheHash) {
  Field field;
  sim::world::Simulation& world = field.match.world;
  world.session.view.current_house = field.alpha.value;
  // Outside a campaign only the view's house is the local player's.
  world.session.game_mode = sim::scenario_session::ScenarioGameMode::Skirmish;
  const auto group_of = [&](std::uint64_t id) { return field.commands().control_groups().group_of(world, id); };
  // Hash and saved bytes are taken after the session is set up, so that the group commands alone
  // lie between the two readings.
  const std::uint64_t hash = world.state_hash();
  const auto saved = util::save_codec::serialize(sim::snapshot::simulation_saved::capture(world));
  ASSERT_TRUE(saved);

  // The command counts as applied although one of its two tanks is left out of the group.
  EXPECT_TRUE(field.send(field.alpha, AssignControlGroup{3, {frame_match::kTank, 5}}));
  EXPECT_EQ(group_of(frame_match::kTank), 3);
  EXPECT_EQ(group_of(5), -1);  // BETA's: not the local player's to group
  // Assigning a group replaces its members, so the first tank drops out when the list holds only
  // tank 4.
  EXPECT_TRUE(field.send(field.alpha, AssignControlGroup{3, {4}}));
  EXPECT_EQ(group_of(4), 3);
  EXPECT_EQ(group_of(frame_match::kTank), -1);  // left the group
  EXPECT_TRUE(field.send(field.alpha, AssignControlGroup{3, {4}}));
  EXPECT_EQ(group_of(4), 3);
  for (const std::int32_t group : {10, -1}) {
    EXPECT_FALSE(field.send(field.alpha, AssignControlGroup{group, {frame_match::kTank}})) << group;
  }
  EXPECT_EQ(group_of(frame_match::kTank), -1);
  // The groups reach neither the hash nor the saved game.
  EXPECT_EQ(world.state_hash(), hash);
  EXPECT_EQ(util::save_codec::serialize(sim::snapshot::simulation_saved::capture(world)), saved);
}

TEST(CommandEffectsTest, GameSpeedsChangeOnlyThroughTheLiveKind) {
  Field field;
  sim::world::Simulation& world = field.match.world;
  world.session.game_options.game_speed = 2;
  EXPECT_FALSE(field.send(field.alpha, SetGameSpeed{5}));
  EXPECT_EQ(world.session.game_options.game_speed, 2);
  // The sound count is read before the change, so the test depends only on the one sound added and
  // not on earlier ones.
  const std::size_t sounds = world.sound_events.events().size();
  EXPECT_TRUE(field.send(field.alpha, LiveGameSpeed{8}));
  EXPECT_EQ(world.session.game_options.game_speed, 8);
  ASSERT_EQ(world.sound_events.events().size(), sounds + 1);
  EXPECT_EQ(world.sound_events.events().back().kind, command_effects::kGameSpeedSound);
  EXPECT_EQ(world.sound_events.events().back().audience->house, field.alpha.value);
  // A speed out of range never decodes, so it never applies.
  EXPECT_FALSE(field.send(field.alpha, LiveGameSpeed{7}));
  EXPECT_EQ(world.session.game_options.game_speed, 8);
  // An owner that is no house changes the speed without a sound.
  EXPECT_TRUE(field.send(world.interner.intern("NOBODY"), LiveGameSpeed{0}));
  EXPECT_EQ(world.sound_events.events().size(), sounds + 1);
}

TEST(CommandEffectsTest, DepartureDestructAndRemovalFlagHousesToDie) {
  Field field;
  EXPECT_TRUE(field.send(field.gamma, Destruct{}));
  EXPECT_TRUE(field.house(field.gamma).to_die);

  // A computer house and slots beyond the houses are not removed.
  EXPECT_FALSE(field.send(field.alpha, RemovePlayer{2}));
  EXPECT_FALSE(field.send(field.alpha, RemovePlayer{3}));
  // BETA is human, so slot 1 can be removed. The flag falls on the house at that slot and not on
  // the sender's.
  EXPECT_TRUE(field.send(field.alpha, RemovePlayer{1}));
  EXPECT_TRUE(field.house(field.beta).to_die);
  EXPECT_FALSE(field.house(field.alpha).to_die);

  // Leaving while another human stands only marks the house as gone.
  EXPECT_TRUE(field.send(field.alpha, ExitMatch{}));
  // BETA was flagged to die above but is not yet defeated, so it still counts as another human
  // standing and ALPHA is not flagged.
  EXPECT_TRUE(field.house(field.alpha).left_game);
  EXPECT_FALSE(field.house(field.alpha).to_die);
  EXPECT_FALSE(field.send(field.match.world.interner.intern("NOBODY"), ExitMatch{}));
}

TEST(CommandEffectsTest, TheLastHumanToLeaveIsFlaggedToDie) {
  Field field;
  // With BETA defeated, ALPHA is the last human; GAMMA is a computer house and does not keep the
  // match going.
  field.house(field.beta).is_defeated = true;
  EXPECT_TRUE(field.send(field.alpha, ExitMatch{}));
  EXPECT_TRUE(field.house(field.alpha).left_game);
  EXPECT_TRUE(field.house(field.alpha).to_die);
}

TEST(CommandEffectsTest, RemovalKeepsAHouseThatAnotherSenderStillPlaysFor) {
  Field field;
  sim::world::Simulation& world = field.match.world;
  // Senders 0 and 1 both play for the second house.
  world.session.shared_house_sources = {1, 1, 0};
  const std::vector<std::int8_t> senders = {0, 1, 2};
  world.session.network_command_timing = sim::command_queue::timing::NetworkCommandTiming::create(0, 1, 10, senders);
  EXPECT_TRUE(field.send(field.alpha, RemovePlayer{0}));
  EXPECT_FALSE(field.house(field.beta).to_die);
  // The sender's timing row goes at once, even though its house stays because sender 1 still plays
  // for it.
  EXPECT_FALSE(world.session.network_command_timing->processing_millis.contains(0));
  EXPECT_TRUE(field.send(field.alpha, RemovePlayer{1}));
  EXPECT_TRUE(field.house(field.beta).to_die);
  // A source beyond the shared table names no house.
  EXPECT_FALSE(field.send(field.alpha, RemovePlayer{3}));
}

TEST(CommandEffectsTest, ScatterAndCaptureCheckTheirObjects) {
  Field field;
  // Another house's tank, a missing object, a tethered tank.
  EXPECT_FALSE(field.send(field.alpha, Scatter{5}));
  EXPECT_FALSE(field.send(field.alpha, Scatter{99}));
  // The same order is applied when the tank is ALPHA's own.
  EXPECT_TRUE(field.send(field.alpha, Scatter{frame_match::kTank}));
  // A capture needs a building to take.
  EXPECT_FALSE(field.send(field.alpha, CaptureBuilding{frame_match::kTank, 5}));
  EXPECT_FALSE(field.send(field.alpha, CaptureBuilding{5, 4}));
}

TEST(CommandEffectsTest, KindsOfUnbuiltSubsystemsAreCheckedThenHandedToTheirOwner) {
  Field field;
  RecordedEffects recorded;
  // Without pending effects every such kind is refused.
  EXPECT_FALSE(field.send(field.alpha, QueueProduction{1}));
  // The effects are passed by pointer, so the recorder has to stay alive for as long as commands
  // are sent.
  field.commands().set_pending_effects(&recorded);
  const std::uint32_t a = field.alpha.value;
  const std::uint64_t own = frame_match::kTank;
  struct Case {
    Command command;
    std::optional<EffectOwner> by;  // none: refused by its checks
  };
  // The object ids choose the outcome: the first tank passes the ownership check, 5 belongs to
  // BETA and 99 does not exist. Where a kind needs a building or infantry, even the owner's tank
  // is refused, as with TogglePrimaryFactory.
  const std::vector<Case> cases = {
      {DeployMcv{own}, EffectOwner::Deploy},
      {DeployMcv{5}, std::nullopt},
      {UndeployBuilding{own}, EffectOwner::Deploy},
      {QueueProduction{1}, EffectOwner::Production},
      {SuspendProduction{ProductionCategory::Vehicle}, EffectOwner::Production},
      {CycleProducerFocus{ProductionCategory::Vehicle}, EffectOwner::Production},
      {PlaceReadyBuilding{1, 2, 3}, EffectOwner::Production},
      {CancelProductionByType{1, true}, EffectOwner::Production},
      {PlaceProducedMobile{ProductionCategory::Infantry}, EffectOwner::Production},
      {SellBuilding{own}, EffectOwner::Production},
      {SellBuilding{5}, std::nullopt},
      {ToggleRepair{99}, std::nullopt},
      {TogglePrimaryFactory{own}, std::nullopt},  // not a building
      {EjectBunker{own}, EffectOwner::Transports},
      {UnloadPassengers{5}, std::nullopt},
      {PlantC4{own, 4}, std::nullopt},            // the target is no building
      {ToggleInfantryDeploy{own}, std::nullopt},  // not infantry
      {LaunchSuperWeapon{1, 2, 3}, EffectOwner::SuperWeapons},
      {BeginPaidSuperWeapon{{1, 2, 3}, 4, 5}, EffectOwner::SuperWeapons},
      {CompletePaidSuperWeapon{{1, 2, 3}, 4, 5}, EffectOwner::SuperWeapons},
      {CancelPaidSuperWeapon{{1, 2, 3}}, EffectOwner::SuperWeapons},
      {SellWallAtCell{1, 1}, std::nullopt},  // no overlay types
      {MoveFlash{3, 4}, EffectOwner::Animations},
      {SetBuildingOnLine{own, true}, EffectOwner::BuildingPower},
      {ArchiveObject{own, 4}, EffectOwner::ArchiveEvents},
      {OpenOptions{}, std::nullopt},  // the house is not the view's
      {SetLatencyFudge{3}, EffectOwner::Lifecycle},
      {ModuleMessage{1, {2, 3}}, EffectOwner::ExtensionModules},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(kind_name(c.command)));
    // Without this, hand-offs of earlier cases would remain in the list and spoil the exact
    // comparison below.
    recorded.handed.clear();
    // The recorder answers with success, so a command that reaches it counts as applied, and a
    // false result means that the checks stopped it.
    EXPECT_EQ(field.send(field.alpha, c.command), c.by.has_value());
    if (c.by) {
      EXPECT_EQ(recorded.handed, (std::vector<RecordedEffects::HandOff>{{a, kind_index(c.command), *c.by}}));
    } else {
      EXPECT_TRUE(recorded.handed.empty());
    }
  }
  // A rally order succeeds whatever its producers answer.
  recorded.handed.clear();
  field.commands().set_pending_effects(nullptr);
  EXPECT_TRUE(field.send(field.alpha, SetRally{1, 2, {own}}));
  // This house belongs to the match outcome and not to the session's view. Setting it does not
  // open the options, not even once the recorder is back; that takes the view's own house.
  field.match.world.match_outcome.current_house = field.alpha;
  EXPECT_FALSE(field.send(field.alpha, OpenOptions{}));
  field.commands().set_pending_effects(&recorded);
  // The options open only for the local view's own house, and not while it
  // watches.
  EXPECT_FALSE(field.send(field.alpha, OpenOptions{}));
  field.match.world.session.view.current_house = field.alpha.value;
  EXPECT_TRUE(field.send(field.alpha, OpenOptions{}));
  field.match.world.session.view.watching = true;
  EXPECT_FALSE(field.send(field.alpha, OpenOptions{}));
  // Watching is switched off again so that the shared house source alone causes the last refusal.
  field.match.world.session.view.watching = false;
  field.match.world.session.view.shared_house_source = std::int8_t{1};
  EXPECT_FALSE(field.send(field.alpha, OpenOptions{}));
}

// Frames with the applied kinds in them hash alike whatever the number of
// worker helpers.
std::vector<std::uint64_t> play(std::size_t workers) {
  std::vector<std::uint64_t> hashes;
  // A pool needs at least one thread, so a run with 0 workers still builds one, while the override
  // below is given the true count of 0.
  auto pool = sim::parallel::WorkerPool::build({.threads = std::max<std::size_t>(workers, 1)});
  EXPECT_TRUE(pool);
  if (!pool) return hashes;
  // Declared before the field, the override lasts until the match has been torn down, so all of
  // its frames run under it.
  sim::parallel::PoolOverride use(**pool, workers, sim::parallel::Dispatch::Always);
  Field field;
  sim::world::Simulation& world = field.match.world;
  // Two tanks are set moving so that the frames have work of their own besides the commands.
  EXPECT_TRUE(field.match.order({8, 2}));
  EXPECT_TRUE(field.match.order({3, 9}, 5));
  const std::vector<std::pair<InternedId, Command>> script = {
      {field.alpha, Select{{frame_match::kTank, 4}, false}},
      {field.alpha, Scatter{4}},
      {field.alpha, Ally{2}},
      {field.beta, Cheer{}},
      {field.alpha, LiveGameSpeed{4}},
      {field.gamma, Destruct{}},
      {field.alpha, RemovePlayer{1}},
      {field.alpha, ExitMatch{}},
  };
  for (std::size_t frame = 0; frame < 24; ++frame) {
    std::vector<sim::world::frame_completion::EncodedCommand> commands;
    // One entry goes out every third frame: entry 0 in frame 0, entry 7 in frame 21. The eight
    // entries thus fit into 24 frames, with two more frames to run after the last.
    if (frame % 3 == 0 && frame / 3 < script.size()) {
      const auto& [owner, command] = script[frame / 3];
      // The command is stamped with the tick after the current one, which is the frame about to be
      // advanced.
      commands.push_back({encode({owner.value, world.session.tick + 1, command})});
    }
    auto ran = world.advance_app_frame(commands, field.match.rules, 0, false, {});
    EXPECT_TRUE(ran);
    // A hash is kept for every frame, so runs that drift apart and meet again by the end are still
    // told apart.
    hashes.push_back(world.state_hash());
  }
  // The script took effect.
  EXPECT_EQ(world.session.game_options.game_speed, 4);
  EXPECT_TRUE(field.house(field.alpha).left_game);
  return hashes;
}

TEST(CommandEffectsTest, TheHashSequenceIsTheSameForAnyNumberOfWorkers) {
  const std::vector<std::uint64_t> serial = play(0);
  // A pool that failed to build yields an empty list, and the length check stops the test before
  // such a list could serve as the reference.
  ASSERT_EQ(serial.size(), 24u);
  for (const std::size_t workers : {1u, 3u}) EXPECT_EQ(play(workers), serial) << workers << " workers";
}

}  // namespace

/*
 * Builds a real match from a small game folder written by the fixture, gives one infantryman a
 * destination, and passes a stop command to the match's command role. The destination has to
 * vanish at once and stay away over the following frames, while the soldier remains in the logic
 * list. The fixture's SetUp must have written the theater and map before the match is built from
 * them.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "assets/tests/mix_test_writer.h"
#include "assets/tests/tmp_test_writer.h"
#include "map/tests/map_file_test_writer.h"
#include "map/tests/theater_test_support.h"
#include "rules/ruleset/rule_set.h"
#include "sim/command/command.h"
#include "sim/match/match.h"
#include "sim/roles/commands.h"
#include "sim/world/frame_completion.h"
#include "sim/world/frame_inputs.h"
#include "sim/world/simulation.h"
#include "wall_field_builders.h"

namespace {

using Cell = std::pair<int, int>;
using packed_test::Bytes;

constexpr std::uint64_t kTrooper = 3;

// A game folder whose temperate theater has one clear tile, and a 16 x 16
// map of clear cells.
class MatchFollowUpsTest : public theater_test::TheaterStoreTest {
 protected:
  void SetUp() override {
    // The base class goes first, since the archive and the loose map below are written through its
    // helpers.
    TheaterStoreTest::SetUp();
    const Bytes clear = tmp_test::write_tmp(1, 1, 8, 4, {tmp_test::Cell{}});
    // The theater archive is nested inside the outer one. Its ini declares a single tile set with
    // one tile named clear, which is found as clear01.tem.
    archive("du2.mix", {{"du2.mix.txt", store_test::text("du2.mix")},
                        {"temperat.mix",
                         store_test::mix({{"temperatmd.ini", store_test::text("[General]\n[TileSet0000]\nTilesInSet=1\n"
                                                                              "FileName=clear\nSetName=Clear\n")},
                                          {"clear01.tem", clear},
                                          {"isotem.pal", theater_test::pal(1)},
                                          {"unittem.pal", theater_test::pal(2)}})}});
    // Both coordinates run from 1 to 15, which gives 225 cell records.
    std::vector<Bytes> records;
    for (int y = 1; y < 16; ++y) {
      for (int x = 1; x < 16; ++x) {
        records.push_back(packed_test::cell_record(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), 0));
      }
    }
    loose("field.map",
          "[Map]\nSize=0,0,16,16\nLocalSize=0,0,16,16\nTheater=TEMPERATE\n" + map_file_test::iso_pack(records));
    auto rules = std::make_shared<rules::ruleset::RuleSet>();
    wall_field::add_type(*rules, rules::object_type::ObjectCategory::Infantry, "TROOPER", 100, 4);
    rules_ = rules;
  }

  // Hands the match's command role one order of house 0, due now.
  static void send(sim::match::Match& match, const sim::command::Command& order) {
    sim::world::frame_completion::FrameCompletion completion;
    completion.execute_tick = 1;
    const std::vector<sim::world::frame_completion::EncodedCommand> envelopes = {{sim::command::encode({0, 1, order})}};
    sim::world::frame_inputs::FrameInputs inputs{match.rules(), {}, 0, {}};
    auto ran = match.frame_roles().commands->session_commands(match.world(), inputs, {envelopes, false}, completion);
    ASSERT_TRUE(ran) << ran.error().message();
    EXPECT_EQ(completion.executed_commands, 1u);
  }

  std::shared_ptr<const rules::ruleset::RuleSet> rules_;
};

TEST_F(MatchFollowUpsTest, AStopCommandTakesAnInfantrymansDestination) {
  auto store = open();
  auto built = sim::match::build_match(rules_, store, "field.map", {.seed = 7});
  ASSERT_TRUE(built) << built.error().message();
  sim::match::Match& match = **built;
  sim::world::Simulation& world = match.world();
  sim::world::frame_inputs::FrameInputs inputs{match.rules(), {}, 0, {}};
  wall_field::add_infantry(world, inputs, match.movement(), kTrooper, {2, 8}, "TROOPER", 100, true);
  world.logic.join(kTrooper);
  auto taken = wall_field::order_infantry(world, inputs, match.movement(), kTrooper, {14, 8});
  ASSERT_TRUE(taken) << taken.error().message();
  // The first check covers an error, this one an order that was refused without an error.
  ASSERT_TRUE(*taken);
  // Looks the soldier up again and copies him on each call, so no pointer into the store is kept
  // across a frame. He must still be stored.
  const auto trooper = [&] { return *world.substrate.store.get(kTrooper); };
  // Without this the checks after the stop would also pass for a soldier who never had a
  // destination.
  ASSERT_TRUE(trooper().navigation.nav_com.has_value());
  ASSERT_TRUE(match.advance());

  send(match, sim::command::Stop{kTrooper});
  // Checked before another frame runs, so it is the command that cleared the destination and not
  // an arrival.
  EXPECT_FALSE(trooper().navigation.nav_com.has_value());
  for (int i = 0; i < 10; ++i) {
    auto ran = match.advance();
    ASSERT_TRUE(ran) << ran.error().message();
  }
  EXPECT_FALSE(trooper().navigation.nav_com.has_value());
  EXPECT_TRUE(world.logic.membership(kTrooper).has_value());
}

}  // namespace

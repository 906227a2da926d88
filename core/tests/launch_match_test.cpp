// A skirmish launch of two houses staged by the composition root on a
// written 32 x 32 map.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "assets/asset_manager/asset_store.h"
#include "assets/tests/tmp_test_writer.h"
#include "clear_field_support.h"
#include "forced_workers.h"
#include "map/tests/map_file_test_writer.h"
#include "map/tests/theater_test_support.h"
#include "rules/onyx_building_type.h"
#include "rules/rules_type_references.h"
#include "rules/ruleset/rule_set.h"
#include "rules/warhead_type.h"
#include "sim/command/command.h"
#include "sim/house/blowup.h"
#include "sim/house/house_state.h"
#include "sim/house/tracking.h"
#include "sim/lifecycle/limbo.h"
#include "sim/lifecycle/uninit.h"
#include "sim/lifecycle/uninit_context.h"
#include "sim/match/match.h"
#include "sim/object_pass/owner_change.h"
#include "sim/occupancy/occupancy_grid.h"
#include "sim/occupancy/raw_occupation.h"
#include "sim/roles/frame_roles.h"
#include "sim/roles/weapons_and_damage.h"
#include "sim/session/launch_descriptor.h"
#include "sim/session/launch_houses.h"
#include "sim/session/scenario_session.h"
#include "sim/world/frame_inputs.h"
#include "sim/world/simulation.h"
#include "sim/world/world_spawn/construction.h"
#include "wall_field_builders.h"

namespace {

using Cell = std::pair<std::uint16_t, std::uint16_t>;
using packed_test::Bytes;
using sim::session::MatchLaunchDescriptor;
using sim::session::SkirmishLaunchSession;

// Inside the playfield diamond of the 32 x 32 map and its start bounds.
constexpr Cell kStartA{14, 24};
constexpr Cell kStartB{28, 12};
constexpr Cell kAuthoredUnit{20, 18};
constexpr Cell kAuthoredInfantry{16, 22};

// A temperate theater of one clear tile, a 32 x 32 map of clear cells with
// two start waypoints, and rules of two countries whose construction
// vehicle is the one base unit.
class LaunchMatchTest : public clear_field::ClearFieldTest {
 protected:
  static constexpr int kSide = 32;

  void SetUp() override {
    ClearFieldTest::SetUp();
    write_clear_theater();
    const std::string cells = clear_cells(2 * kSide);
    const auto waypoint = [](Cell c) { return std::to_string(c.second * 1000 + c.first); };
    const std::string head =
        "[Map]\nSize=0,0,32,32\nLocalSize=0,0,32,32\nTheater=TEMPERATE\n[Waypoints]\n0=" + waypoint(kStartA) +
        "\n1=" + waypoint(kStartB) + "\n";
    loose("duel.map", head + cells);
    // The same field with a vehicle of the computer and an infantryman of
    // the human authored on it (types the elimination rules add).
    loose("authored.map", "[Basic]\nNewINIFormat=4\n" + head + "[Units]\n0=Computer1,ROVER,256," +
                              std::to_string(kAuthoredUnit.first) + "," + std::to_string(kAuthoredUnit.second) +
                              ",64,Guard,None,0,-1,0,-1,0,1\n[Infantry]\n" + "0=ann,TROOPER,256," +
                              std::to_string(kAuthoredInfantry.first) + "," + std::to_string(kAuthoredInfantry.second) +
                              ",0,Guard,0,None,0,-1,0,0,1\n" + cells);
    auto rules = std::make_shared<rules::ruleset::RuleSet>();
    rules->land = rules::terrain_rules::TerrainRules::from_ini(
        rules::ini_parser::IniFile::load_plain("[Clear]\nBuildable=yes\n"));
    rules->registry.country_names = {"Alpha", "Beta"};
    rules->registry.country_house_names.resize(2);
    auto& van = wall_field::add_type(*rules, rules::object_type::ObjectCategory::Vehicle, "BASEVAN", 1000, 4);
    van.movement.locomotor = van_locomotor_;
    van.ownership.owner = {"Alpha", "Beta"};
    van.ownership.house_masks.owner = 0b11;
    for (std::size_t row = 0; row < rules::rules_type_references::kLists.size(); ++row) {
      if (rules::rules_type_references::kLists[row].key == "BaseUnit") rules->type_references.lists[row] = {"BASEVAN"};
    }
    more_rules(*rules);
    rules_ = rules;
  }

  // What a derived fixture adds to the rules before the launch reads them.
  virtual void more_rules(rules::ruleset::RuleSet&) {}

  static SkirmishLaunchSession duel(std::string map = "duel.map") {
    sim::session::SkirmishHumanSlot ann;
    ann.raw_slot_index = 0;
    ann.name = "ann";
    ann.slot.country = {0};
    ann.slot.color_index = 2;
    sim::session::SkirmishAiSlot bot;
    bot.raw_slot_index = 1;
    bot.country = {1};
    bot.color_index = 5;
    bot.difficulty = sim::session::AiDifficulty::Hard;
    return SkirmishLaunchSession::from_rows({}, std::move(map), {ann}, 0, {bot}, {});
  }

  util::Result<std::unique_ptr<sim::match::Match>> launch(const SkirmishLaunchSession& session,
                                                          std::uint32_t seed = 11) {
    auto descriptor = MatchLaunchDescriptor::from_resolved(session);
    EXPECT_TRUE(descriptor) << descriptor.error().message();
    store_ = std::make_unique<assets::asset_manager::AssetStore>(open());
    return sim::match::build_match(rules_, *store_, session.selected_map_file.value_or("duel.map"),
                                   {.seed = seed,
                                    .game_mode = sim::scenario_session::ScenarioGameMode::Skirmish,
                                    .record = std::make_shared<const MatchLaunchDescriptor>(std::move(*descriptor))});
  }

  rules::locomotor_type::LocomotorKind van_locomotor_ = rules::locomotor_type::LocomotorKind::Drive;
  std::shared_ptr<const rules::ruleset::RuleSet> rules_;
  std::unique_ptr<assets::asset_manager::AssetStore> store_;
};

// The same launch with a construction vehicle that moves by teleporting.
class TeleportLaunchTest : public LaunchMatchTest {
 protected:
  void SetUp() override {
    van_locomotor_ = rules::locomotor_type::LocomotorKind::Teleport;
    LaunchMatchTest::SetUp();
  }
};

// The duel with a warhead to destroy objects by, also the rules' C4
// warhead, and four types beside the construction vehicle: a vehicle that
// scores, one that does not, a vessel and an infantry type. Beta's vehicles
// cost half as much again.
class LaunchEliminationTest : public LaunchMatchTest {
 protected:
  static constexpr std::int32_t kRoverCost = 700;
  static constexpr std::int32_t kTrooperCost = 100;

  void more_rules(rules::ruleset::RuleSet& rules) override {
    rules::warhead_type::WarheadType ap;
    ap.name = "AP";
    rules.warhead_names.insert_or_assign(
        ap.name, rules.issue<rules::ruleset::WarheadHandle>(static_cast<std::uint32_t>(rules.warheads.size())));
    rules.warheads.push_back(ap);
    const auto& rows = rules::rules_type_references::kPointers;
    const auto row = std::find_if(rows.begin(), rows.end(), [](const auto& r) { return r.key == "C4Warhead"; });
    rules.type_references.pointers[static_cast<std::size_t>(row - rows.begin())] = "AP";
    wall_field::add_type(rules, rules::object_type::ObjectCategory::Vehicle, "ROVER", 300, 4).ownership.cost =
        kRoverCost;
    wall_field::add_type(rules, rules::object_type::ObjectCategory::Vehicle, "DECOY", 300, 4).ownership.dont_score =
        true;
    wall_field::add_type(rules, rules::object_type::ObjectCategory::Vehicle, "SKIFF", 300, 4).behaviour.naval = true;
    wall_field::add_type(rules, rules::object_type::ObjectCategory::Infantry, "TROOPER", 100, 4).ownership.cost =
        kTrooperCost;
    rules.registry.country_index_map.emplace("BETA", rules::ruleset::CountryIdx{1});
    rules.registry.country_records["Beta"].cost_mult[1] = util::native_x87::NativeF32Bits::from_bits(0x3FC00000u);
  }

  // More than any object's strength, on the object's cell.
  static void destroy(sim::match::Match& match, std::uint64_t victim, std::uint64_t attacker) {
    sim::world::Simulation& world = match.world();
    const auto* e = world.substrate.store.get(victim);
    ASSERT_NE(e, nullptr);
    sim::world::frame_inputs::FrameInputs inputs{match.rules(), {}, 0, {}};
    const sim::roles::Coord at{e->position.rx * 256 + 128, e->position.ry * 256 + 128, 0};
    match.frame_roles().weapons->apply_area_damage(world, inputs, at, 100000, world.interner.intern("AP"), attacker);
  }

  // An object of the type for the house, constructed in limbo on the cell.
  static std::uint64_t construct(sim::match::Match& match, std::string_view type, sim::intern::InternedId owner,
                                 Cell at) {
    sim::world::Simulation& world = match.world();
    const auto* resolved = match.rules().object(type);
    EXPECT_NE(resolved, nullptr) << type;
    auto built = sim::world::world_spawn::construction::construct_resolved_runtime_techno(
        world, *resolved, world.interner.intern(type), owner, {.cell_x = at.first, .cell_y = at.second}, match.rules());
    EXPECT_TRUE(built) << built.error().message();
    return sim::world::world_spawn::construction::store_spawned_limbo(world, std::move(*built));
  }

  // Placed on its cell, outside the logic list and without cell marks.
  static bool reveal(sim::match::Match& match, std::uint64_t id, Cell at) {
    sim::world::Simulation& world = match.world();
    sim::world::lifecycle::UninitContext context{.rules = &match.rules()};
    auto position = world.substrate.store.get(id)->position;
    position.rx = at.first;
    position.ry = at.second;
    const sim::world::lifecycle::RevealRequest request{
        .position = position, .register_logic = false, .unlimbo_mode = 4};
    return std::holds_alternative<sim::world::lifecycle::Revealed>(
        sim::world::lifecycle::entity_reveal(world, id, request, context));
  }
};

Cell cell_of(const sim::world::Simulation& world, std::uint64_t id) {
  const auto* e = world.substrate.store.get(id);
  return e == nullptr ? Cell{0, 0} : Cell{e->position.rx, e->position.ry};
}

TEST_F(LaunchMatchTest, BothHousesStartWithTheirVehicleOnTheirStartAsEnemies) {
  auto built = launch(duel());
  ASSERT_TRUE(built) << built.error().message();
  const sim::match::Match& match = **built;
  const sim::world::Simulation& world = match.world();
  const sim::session::LaunchHouses& launched = match.launch_houses();

  // The launch houses in slot order, then the two special houses.
  ASSERT_EQ(launched.houses.size(), 4u);
  EXPECT_EQ(launched.houses[0].name, "ann");
  EXPECT_EQ(launched.houses[1].name, "Computer1");
  EXPECT_EQ(launched.houses[2].name, "Neutral");
  EXPECT_EQ(launched.houses[3].name, "Special");
  EXPECT_EQ(launched.houses[1].difficulty, 0u);
  EXPECT_TRUE(launched.are_enemies("ann", "Computer1"));
  EXPECT_TRUE(launched.are_enemies("COMPUTER1", " Ann "));
  EXPECT_FALSE(launched.are_enemies("ann", "ann"));
  EXPECT_FALSE(launched.are_enemies("ann", "Neutral"));
  EXPECT_EQ(launched.current_house, launched.houses[0].id);

  // Each playing house stands on one of the map's two starts, each on its own.
  std::set<Cell> bases;
  for (std::size_t h = 0; h < 2; ++h) {
    ASSERT_TRUE(launched.houses[h].base_center.has_value()) << h;
    bases.insert(*launched.houses[h].base_center);
  }
  EXPECT_EQ(bases, (std::set<Cell>{kStartA, kStartB}));

  // Its construction vehicle on its start cell, owned by it.
  ASSERT_EQ(launched.starting_objects.size(), 2u);
  for (std::size_t h = 0; h < 2; ++h) {
    const std::uint64_t id = launched.starting_objects[h];
    const auto* e = world.substrate.store.get(id);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->owner, launched.houses[h].id);
    EXPECT_EQ(world.interner.name(e->type_ref), "BASEVAN");
    EXPECT_EQ(cell_of(world, id), *launched.houses[h].base_center);
    EXPECT_EQ(e->health.current, 1000);
    // Constructed: the native ids follow the launch order past the planned
    // prefix, and the vehicle takes logic turns.
    ASSERT_TRUE(world.native_unique_ids);
    EXPECT_EQ(e->seldom->native_unique_id,
              world.native_unique_ids->saved_after_fresh_prefix + static_cast<std::int32_t>(h + 1));
    EXPECT_FALSE(e->in_limbo());
    EXPECT_TRUE(world.logic.membership(id).has_value());
    // Revealed, it entered idle mode and its Guard started before frame 0.
    EXPECT_EQ(e->mission.current, 5);
    EXPECT_EQ(e->mission.queued, -1);
  }
}

TEST_F(LaunchMatchTest, TheLaunchHousesAreTheWorldsHousesAndItsHashFoldsThem) {
  auto built = launch(duel());
  ASSERT_TRUE(built) << built.error().message();
  sim::match::Match& match = **built;
  sim::world::Simulation& world = match.world();
  const sim::session::LaunchHouses& launched = match.launch_houses();

  // Registered in launch order, each as staged.
  ASSERT_EQ(world.houses.len(), launched.houses.size());
  for (std::size_t h = 0; h < launched.houses.size(); ++h) {
    const sim::session::LaunchHouse& want = launched.houses[h];
    EXPECT_EQ(world.houses.order()[h], want.id) << want.name;
    const sim::house::HouseState& house = world.houses.at(want.id);
    EXPECT_EQ(house.is_human, want.is_human) << want.name;
    EXPECT_EQ(house.player_control, want.player_control) << want.name;
    EXPECT_EQ(house.base_center, want.base_center) << want.name;
    EXPECT_EQ(house.tech_level, want.tech_level) << want.name;
    ASSERT_TRUE(house.country) << want.name;
    EXPECT_EQ(world.interner.name(*house.country), want.country_name);
  }
  EXPECT_EQ(world.houses.at(launched.houses[1].id).difficulty, sim::house::HouseDifficulty::Hard);
  // The native scenario names: the human, the computer, the special houses.
  const std::vector<std::string> native = {"<human player>", "Computer", "Neutral", "Special"};
  ASSERT_EQ(launched.houses.size(), native.size());
  for (std::size_t h = 0; h < native.size(); ++h) {
    EXPECT_EQ(world.houses.at(launched.houses[h].id).native_scenario_name, native[h]) << launched.houses[h].name;
  }
  EXPECT_EQ(world.match_outcome.current_house, launched.current_house);
  EXPECT_FALSE(world.house_alliances.is_allied(world.interner, launched.houses[0].id, launched.houses[1].id));
  EXPECT_EQ(match.state_hash(), world.state_hash());

  // The session holds the launch's options and start houses and the map's
  // theater, waypoints and starts, and the stock policy of its mode.
  const auto& session = world.session;
  EXPECT_EQ(session.game_options, launched.game_options);
  ASSERT_EQ(session.start_slot_houses.size(), launched.start_slot_houses.size());
  for (const auto& [start, id] : launched.start_slot_houses) {
    EXPECT_EQ(session.start_slot_houses.at(static_cast<std::uint32_t>(start)), id.value) << start;
  }
  EXPECT_EQ(session.theater, "TEMPERATE");
  // The map names no home cell: waypoint 699 stands at its centre.
  const std::map<std::uint32_t, std::pair<std::int16_t, std::int16_t>> waypoints = {
      {0, {14, 24}}, {1, {28, 12}}, {699, {32, 32}}};
  EXPECT_EQ(session.waypoints, waypoints);
  const std::map<std::uint32_t, std::pair<std::uint16_t, std::uint16_t>> starts = {{0, kStartA}, {1, kStartB}};
  EXPECT_EQ(session.mp_start_waypoints, starts);
  EXPECT_EQ(session.rule_policy.flags, sim::scenario_session::stock_rule_policy_for_bootstrap(
                                           sim::scenario_session::ScenarioGameMode::Skirmish,
                                           rules::rule_policy::BootstrapRuleProfile::Multiplayer)
                                           .flags);

  // A house's change moves the world's hash.
  const std::uint64_t before = world.state_hash();
  world.houses.at_mut(launched.houses[1].id).economy.set_credits(1);
  EXPECT_NE(world.state_hash(), before);
}

TEST(LaunchHouseNames, AHumansDisplayNameIsItsNativeNameOnlyOnline) {
  using sim::scenario_session::ScenarioGameMode;
  sim::session::NormalizedSkirmishSlot slot;
  slot.is_human = true;
  slot.display_name = std::string("abcdefghijklmnopqrstuvwxy");  // 25 letters
  EXPECT_EQ(sim::session::native_launch_name(slot, ScenarioGameMode::Ruv), "abcdefghijklmnopqrst");
  EXPECT_EQ(sim::session::native_launch_name(slot, ScenarioGameMode::Lan), "<human player>");
  EXPECT_EQ(sim::session::native_launch_name(slot, ScenarioGameMode::Skirmish), "<human player>");
  // Characters, not bytes; a NUL ends the name.
  slot.display_name = std::string(
      "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"
      "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9");
  EXPECT_EQ(sim::session::native_launch_name(slot, ScenarioGameMode::Ruv), slot.display_name->substr(0, 40));
  slot.display_name = std::string("ann\0tail", 8);
  EXPECT_EQ(sim::session::native_launch_name(slot, ScenarioGameMode::Ruv), "ann");
  slot.display_name.reset();
  EXPECT_EQ(sim::session::native_launch_name(slot, ScenarioGameMode::Ruv), "<human player>");
  slot.is_human = false;
  EXPECT_EQ(sim::session::native_launch_name(slot, ScenarioGameMode::Ruv), "Computer");
}

TEST_F(LaunchMatchTest, TheSameLaunchHashesTheSameOnEveryRunAndWorkerCount) {
  const auto play = [&](std::size_t threads) {
    std::vector<std::uint64_t> hashes;
    const ForcedWorkers workers(threads);
    auto built = launch(duel());
    EXPECT_TRUE(built) << built.error().message();
    if (!built) return hashes;
    sim::match::Match& match = **built;
    hashes.push_back(match.state_hash());
    for (int frame = 0; frame < 300; ++frame) {
      auto ran = match.advance();
      EXPECT_TRUE(ran) << ran.error().message();
      if (!ran) break;
    }
    hashes.push_back(match.state_hash());
    return hashes;
  };
  const auto one = play(1);
  ASSERT_EQ(one.size(), 2u);
  EXPECT_EQ(play(1), one);
  for (const std::size_t threads : {0, 2, 3, 4}) EXPECT_EQ(play(threads), one) << threads;
  EXPECT_NE(one[0], one[1]);

  // The seed decides the start dealing and so the hash.
  auto other = launch(duel(), 12);
  ASSERT_TRUE(other);
  EXPECT_NE((*other)->state_hash(), one[0]);
  auto same = launch(duel(), 11);
  ASSERT_TRUE(same);
  EXPECT_EQ((*same)->state_hash(), one[0]);
  // A match without a launch record hashes as the world alone.
  auto plain = sim::match::build_match(rules_, *store_, "duel.map", {.seed = 11});
  ASSERT_TRUE(plain);
  EXPECT_EQ((*plain)->state_hash(), (*plain)->world().state_hash());
  EXPECT_TRUE((*plain)->launch_houses().houses.empty());
}

// A construction vehicle that moves by teleporting: ordered across the map,
// each frame ends and the vehicle stays marked once.
TEST_F(TeleportLaunchTest, AVehicleOrderedAcrossTheMapEndsEveryFrame) {
  auto built = launch(duel());
  ASSERT_TRUE(built) << built.error().message();
  sim::match::Match& match = **built;
  const auto& launched = match.launch_houses();
  const std::uint64_t van = launched.starting_objects[0];
  const std::uint32_t owner = launched.houses[0].id.value;
  const Cell to{20, 18};
  const std::vector<sim::world::EncodedCommand> order = {
      {sim::command::encode({owner, 1, sim::command::Move{van, to.first, to.second}})}};
  for (int frame = 0; frame < 120; ++frame) {
    auto ran = match.advance(frame == 0 ? std::span<const sim::world::EncodedCommand>(order)
                                        : std::span<const sim::world::EncodedCommand>());
    ASSERT_TRUE(ran) << frame << ": " << ran.error().message();
  }
  // Its mark is its own: one entry in one cell, never a second one.
  std::size_t marks = 0;
  for (std::uint16_t y = 0; y < kSide; ++y) {
    for (std::uint16_t x = 0; x < kSide; ++x) {
      const auto* list = match.world().substrate.occupancy.get(x, y);
      if (list == nullptr) continue;
      marks += static_cast<std::size_t>(
          std::ranges::count(list->occupants(), van, &sim::occupancy::CellOccupant::entity_id));
    }
  }
  EXPECT_EQ(marks, 1u);
  EXPECT_TRUE(match.world().substrate.store.get(van)->lifecycle.cell_marked);
}

TEST_F(LaunchMatchTest, HostileLaunchesAreRefusedWithTheMapsName) {
  struct Case {
    std::string what;
    SkirmishLaunchSession session;
    std::string expected;
  };
  std::vector<Case> cases;
  {
    auto s = duel();
    s.opponents[0].country = {7};
    cases.push_back({"a country the rules lack", s, "the launch names country 7, which the rules lack"});
  }
  {
    auto s = duel();
    for (std::uint8_t row = 2; row < 5; ++row) {
      auto more = s.opponents[0];
      more.raw_slot_index = row;
      s.opponents.push_back(more);
    }
    // Two waypoints and a map searched for the rest: the clear map has room.
    cases.push_back({"more houses than waypoints", s, ""});
  }
  {
    // Human nodes are signed bytes below 96.
    auto s = duel();
    while (s.humans.size() < 97) {
      auto more = s.humans[0];
      more.raw_slot_index = static_cast<std::uint8_t>(s.humans.size() + 1);
      s.humans.push_back(more);
    }
    cases.push_back({"97 humans", s, "a launch session seats at most 96 humans, not 97"});
  }
  for (const Case& c : cases) {
    auto built = launch(c.session);
    if (c.expected.empty()) {
      ASSERT_TRUE(built) << c.what << ": " << built.error().message();
      EXPECT_EQ((*built)->launch_houses().houses.size(), c.session.opponents.size() + 3) << c.what;
      continue;
    }
    ASSERT_FALSE(built) << c.what;
    EXPECT_EQ(built.error().message(), "cannot load the map duel.map: " + c.expected) << c.what;
  }

  auto store = open();
  for (const std::string name : {"../duel.map", "maps/duel.map", "/duel.map", "..", "C:duel.map"}) {
    auto refused = sim::match::build_match(rules_, store, name, {});
    ASSERT_FALSE(refused) << name;
    EXPECT_NE(refused.error().message().find("is not one file name under the game data"), std::string::npos)
        << refused.error().message();
  }
}

// The computer's construction vehicle, its one object, is destroyed: the
// computer house is eliminated and the human house wins once the savour
// delay has passed; the human house is never defeated. Without the short
// game the vehicle leaves the game as it dies, so the next frame eliminates
// the house; with it the house lives by its owned base units, which lose
// the vehicle only when the frame's pending deletes remove it, so the frame
// after. The same on every run and worker count.
// The cells whose raw ground record carries the vehicle bit.
std::vector<Cell> track_marked_cells(const sim::world::Simulation& world) {
  std::vector<Cell> cells;
  for (std::uint16_t y = 0; y < 32; ++y) {
    for (std::uint16_t x = 0; x < 32; ++x) {
      const auto* raw = world.substrate.raw_occupation.cells().get(x, y);
      if (raw != nullptr && (raw->ground & sim::occupancy::kTrackBit) != 0) cells.emplace_back(x, y);
    }
  }
  return cells;
}

// A vehicle destroyed while it drives into the next cell takes the mark of
// that cell with it: only the standing vehicle's cell stays marked.
TEST_F(LaunchEliminationTest, AVehicleDestroyedOnItsWayIntoACellLeavesNoMarkThere) {
  auto built = launch(duel());
  ASSERT_TRUE(built) << built.error().message();
  sim::match::Match& match = **built;
  const sim::world::Simulation& world = match.world();
  const auto& launched = match.launch_houses();
  const std::uint64_t van = launched.starting_objects[0];
  const std::uint64_t other = launched.starting_objects[1];
  const std::uint32_t owner = launched.houses[0].id.value;
  const std::vector<sim::world::EncodedCommand> order = {
      {sim::command::encode({owner, 1, sim::command::Move{van, 20, 18}})}};
  // Drive until a cell ahead of the van is marked for it.
  std::optional<Cell> ahead;
  for (int frame = 0; frame < 120 && !ahead; ++frame) {
    auto ran = match.advance(frame == 0 ? std::span<const sim::world::EncodedCommand>(order)
                                        : std::span<const sim::world::EncodedCommand>());
    ASSERT_TRUE(ran) << frame << ": " << ran.error().message();
    for (const Cell& marked : track_marked_cells(world)) {
      if (marked != cell_of(world, van) && marked != cell_of(world, other)) ahead = marked;
    }
  }
  ASSERT_TRUE(ahead) << "the van never marked a cell ahead of it";
  destroy(match, van, other);
  for (int frame = 0; frame < 10; ++frame) ASSERT_TRUE(match.advance());
  ASSERT_EQ(world.substrate.store.get(van), nullptr);
  const std::vector<Cell> left = track_marked_cells(world);
  EXPECT_EQ(std::ranges::count(left, *ahead), 0) << ahead->first << "," << ahead->second;
  for (const Cell& marked : left) EXPECT_EQ(marked, cell_of(world, other)) << marked.first << "," << marked.second;
}

TEST_F(LaunchEliminationTest, AHouseThatLosesItsLastUnitIsDefeatedAndTheOtherWins) {
  constexpr int kBefore = 10;
  constexpr int kAfter = 120;
  struct Run {
    int defeated_after = -1;
    int won_after = -1;
    std::uint64_t hash = 0;
    bool operator==(const Run&) const = default;
  };
  const auto play = [&](std::size_t threads, bool short_game) {
    Run run;
    const ForcedWorkers workers(threads);
    auto session = duel();
    session.options.game.short_game = short_game;
    auto built = launch(session);
    EXPECT_TRUE(built) << built.error().message();
    if (!built) return run;
    sim::match::Match& match = **built;
    const sim::world::Simulation& world = match.world();
    const auto& launched = match.launch_houses();
    const auto ann = launched.houses[0].id;
    const auto bot = launched.houses[1].id;
    const auto van = world.interner.get("BASEVAN");
    EXPECT_TRUE(van.has_value());
    // Each house counts its starting vehicle, owned and in the game, and
    // neither is eliminated while it has it.
    for (const auto house : {ann, bot}) {
      EXPECT_EQ(world.houses.at(house).tracking.owned_count(0, *van), 1);
      EXPECT_EQ(world.houses.at(house).tracking.active_count(0, *van), 1);
    }
    for (int frame = 0; frame < kBefore; ++frame) EXPECT_TRUE(match.advance());
    EXPECT_FALSE(world.houses.at(ann).is_defeated);
    EXPECT_FALSE(world.houses.at(bot).is_defeated);

    destroy(match, launched.starting_objects[1], launched.starting_objects[0]);
    for (int frame = 1; frame <= kAfter; ++frame) {
      auto ran = match.advance();
      EXPECT_TRUE(ran) << ran.error().message();
      if (!ran) break;
      if (run.defeated_after < 0 && world.houses.at(bot).is_defeated) run.defeated_after = frame;
      if (run.won_after < 0 && world.match_outcome.victory_requested) run.won_after = frame;
    }
    EXPECT_EQ(world.substrate.store.get(launched.starting_objects[1]), nullptr);
    EXPECT_EQ(world.houses.at(bot).tracking.owned_count(0, *van), 0);
    EXPECT_EQ(world.houses.at(bot).tracking.active_total(), 0);
    EXPECT_FALSE(world.houses.at(ann).is_defeated);
    EXPECT_FALSE(world.match_outcome.defeat_requested);
    run.hash = match.state_hash();
    return run;
  };
  // Flagged to win in the computer's turn, after the human's own turn of
  // that frame: admitted when the delay has run, a frame later at least.
  const int delay = rules::ruleset::native_minutes_to_frames(rules_->general.savour_delay);
  for (const auto& [short_game, defeated_after] : {std::pair{false, 1}, std::pair{true, 2}}) {
    const Run one = play(0, short_game);
    EXPECT_EQ(one.defeated_after, defeated_after) << short_game;
    EXPECT_EQ(one.won_after, defeated_after + std::max(delay, 1)) << short_game;
    EXPECT_EQ(play(0, short_game), one) << short_game;
    EXPECT_EQ(play(1, short_game), one) << short_game;
    EXPECT_EQ(play(3, short_game), one) << short_game;
  }
}

// The launch on a map that authors units of its own: both starting
// vehicles stand on their starts and the map's vehicle and infantryman on
// their cells, owned and counted by their houses, which are enemies. The
// computer loses its starting vehicle and then its authored one, its last
// unit: it is defeated the frame after and the human's victory is reported.
// Frame 0 and frame 300 hash the same on every run and worker count.
TEST_F(LaunchEliminationTest, AuthoredUnitsStandBesideTheStartingOnesAndTheLastOfThemDecidesTheMatch) {
  struct Run {
    int defeated_after = -1;
    bool victory = false;
    std::uint64_t first = 0;
    std::uint64_t last = 0;
    bool operator==(const Run&) const = default;
  };
  const auto play = [&](std::size_t threads) {
    Run run;
    const ForcedWorkers workers(threads);
    auto session = duel("authored.map");
    // Outside a short game every unit keeps its house in the match.
    session.options.game.short_game = false;
    auto built = launch(session);
    EXPECT_TRUE(built) << built.error().message();
    if (!built) return run;
    sim::match::Match& match = **built;
    const sim::world::Simulation& world = match.world();
    const auto& launched = match.launch_houses();
    const auto ann = launched.houses[0].id;
    const auto bot = launched.houses[1].id;
    EXPECT_TRUE(launched.are_enemies("ann", "Computer1"));
    EXPECT_FALSE(world.house_alliances.is_allied(world.interner, ann, bot));
    for (std::size_t h = 0; h < 2; ++h) {
      EXPECT_EQ(cell_of(world, launched.starting_objects[h]), *launched.houses[h].base_center) << h;
    }
    // The map's own objects, beside the two starting vehicles.
    std::map<std::string, std::pair<sim::intern::InternedId, Cell>> authored;
    std::optional<std::uint64_t> rover;
    for (const auto& item : world.substrate.store.iter_sorted_from(0)) {
      const std::string type(world.interner.name(item.entity.type_ref));
      if (type == "BASEVAN") continue;
      authored[type] = {item.entity.owner, cell_of(world, item.id)};
      if (type == "ROVER") rover = item.id;
      EXPECT_FALSE(item.entity.in_limbo()) << type;
    }
    const std::map<std::string, std::pair<sim::intern::InternedId, Cell>> expected = {
        {"ROVER", {bot, kAuthoredUnit}}, {"TROOPER", {ann, kAuthoredInfantry}}};
    EXPECT_EQ(authored, expected);
    EXPECT_EQ(world.houses.at(bot).tracking.active_total(), 2);
    EXPECT_EQ(world.houses.at(ann).tracking.active_total(), 2);
    run.first = match.state_hash();
    if (!rover) return run;

    destroy(match, launched.starting_objects[1], launched.starting_objects[0]);
    for (int frame = 1; frame <= 300; ++frame) {
      if (frame == 5) destroy(match, *rover, launched.starting_objects[0]);
      auto ran = match.advance();
      EXPECT_TRUE(ran) << ran.error().message();
      if (!ran) break;
      if (run.defeated_after < 0 && world.houses.at(bot).is_defeated) run.defeated_after = frame;
    }
    run.victory = world.match_outcome.victory_requested && !world.match_outcome.defeat_requested;
    EXPECT_FALSE(world.houses.at(ann).is_defeated);
    run.last = match.state_hash();
    return run;
  };
  const Run one = play(0);
  EXPECT_EQ(one.defeated_after, 5);
  EXPECT_TRUE(one.victory);
  EXPECT_EQ(play(0), one);
  EXPECT_EQ(play(1), one);
  EXPECT_EQ(play(3), one);
}

// In a short game the computer keeps its other units after its
// construction vehicle is destroyed, but they do not keep it in the match:
// the frame that eliminates it blows them up, and the human house, whose own
// unit is left whole, wins once the savour delay has passed. The same on
// every run and worker count.
TEST_F(LaunchEliminationTest, AShortGameHouseWithoutItsBaseUnitIsBlownUpAndTheOtherWins) {
  constexpr int kBefore = 10;
  constexpr int kAfter = 120;
  // Well away from both construction vehicles and from each other.
  const std::vector<std::pair<std::string, Cell>> leftovers = {
      {"ROVER", {20, 20}}, {"TROOPER", {22, 18}}, {"DECOY", {18, 22}}};
  constexpr Cell kAnnsRover{16, 22};
  struct Run {
    int defeated_after = -1;
    int blown_up_after = -1;
    int won_after = -1;
    std::uint64_t hash = 0;
    bool operator==(const Run&) const = default;
  };
  const auto play = [&](std::size_t threads) {
    Run run;
    const ForcedWorkers workers(threads);
    auto session = duel();
    session.options.game.short_game = true;
    auto built = launch(session);
    EXPECT_TRUE(built) << built.error().message();
    if (!built) return run;
    sim::match::Match& match = **built;
    const sim::world::Simulation& world = match.world();
    const auto& launched = match.launch_houses();
    const auto ann = launched.houses[0].id;
    const auto bot = launched.houses[1].id;
    std::vector<std::uint64_t> left;
    for (const auto& [type, cell] : leftovers) {
      left.push_back(construct(match, type, bot, cell));
      EXPECT_TRUE(reveal(match, left.back(), cell)) << type;
    }
    const std::uint64_t anns = construct(match, "ROVER", ann, kAnnsRover);
    EXPECT_TRUE(reveal(match, anns, kAnnsRover));
    const auto standing = [&](std::uint64_t id) {
      const auto* e = world.substrate.store.get(id);
      return e != nullptr && e->health.current > 0;
    };

    for (int frame = 0; frame < kBefore; ++frame) EXPECT_TRUE(match.advance());
    EXPECT_FALSE(world.houses.at(bot).is_defeated);
    destroy(match, launched.starting_objects[1], launched.starting_objects[0]);
    for (int frame = 1; frame <= kAfter; ++frame) {
      auto ran = match.advance();
      EXPECT_TRUE(ran) << ran.error().message();
      if (!ran) break;
      if (run.defeated_after < 0 && world.houses.at(bot).is_defeated) run.defeated_after = frame;
      if (run.blown_up_after < 0 && std::none_of(left.begin(), left.end(), standing)) run.blown_up_after = frame;
      if (run.won_after < 0 && world.match_outcome.victory_requested) run.won_after = frame;
    }
    for (const std::uint64_t id : left) EXPECT_EQ(world.substrate.store.get(id), nullptr) << id;
    EXPECT_EQ(world.houses.at(bot).tracking.active_total(), 0);
    EXPECT_EQ(world.houses.at(bot).tracking.vehicles, 0);
    EXPECT_EQ(world.houses.at(bot).tracking.infantry, 0);
    EXPECT_TRUE(standing(anns));
    if (standing(anns)) {
      EXPECT_EQ(world.substrate.store.get(anns)->health.current, 300);
    }
    EXPECT_FALSE(world.houses.at(ann).is_defeated);
    EXPECT_FALSE(world.match_outcome.defeat_requested);
    run.hash = match.state_hash();
    return run;
  };
  const int delay = rules::ruleset::native_minutes_to_frames(rules_->general.savour_delay);
  const Run one = play(0);
  EXPECT_EQ(one.defeated_after, 2);
  EXPECT_EQ(one.blown_up_after, one.defeated_after);
  EXPECT_EQ(one.won_after, one.defeated_after + std::max(delay, 1));
  EXPECT_EQ(play(0), one);
  EXPECT_EQ(play(1), one);
  EXPECT_EQ(play(3), one);
}

// A house that destructs is due to die at once: the same frame's late
// region blows up everything it has, the elimination follows as its
// counts empty, and the other house wins.
TEST_F(LaunchEliminationTest, ADestructedHouseIsBlownUpAndThenEliminated) {
  constexpr int kAfter = 120;
  auto built = launch(duel());
  ASSERT_TRUE(built) << built.error().message();
  sim::match::Match& match = **built;
  const sim::world::Simulation& world = match.world();
  const auto& launched = match.launch_houses();
  const auto ann = launched.houses[0].id;
  const auto bot = launched.houses[1].id;
  const std::uint64_t van = launched.starting_objects[1];
  const std::uint64_t rover = construct(match, "ROVER", bot, {20, 20});
  ASSERT_TRUE(reveal(match, rover, {20, 20}));
  for (int frame = 0; frame < 10; ++frame) ASSERT_TRUE(match.advance());

  const std::vector<sim::world::EncodedCommand> destruct = {
      {sim::command::encode({bot.value, world.session.tick + 1, sim::command::Destruct{}})}};
  ASSERT_TRUE(match.advance(destruct));
  EXPECT_FALSE(world.houses.at(bot).to_die);
  for (const std::uint64_t id : {van, rover}) {
    const auto* e = world.substrate.store.get(id);
    EXPECT_TRUE(e == nullptr || e->health.current == 0) << id;
  }
  int defeated_after = -1;
  for (int frame = 1; frame <= kAfter && defeated_after < 0; ++frame) {
    ASSERT_TRUE(match.advance());
    if (world.houses.at(bot).is_defeated) defeated_after = frame;
  }
  // The frame's deletions remove the bodies after its late region; the next
  // frame finds the house holding nothing.
  EXPECT_EQ(defeated_after, 1);
  EXPECT_EQ(world.substrate.store.get(van), nullptr);
  EXPECT_EQ(world.substrate.store.get(rover), nullptr);
  EXPECT_FALSE(world.houses.at(ann).is_defeated);
  EXPECT_EQ(world.substrate.store.get(launched.starting_objects[0])->health.current, 1000);
}

// A kill that records its victims and leaves them standing, and on its
// first call gives the house a new vessel.
class RecordingKill final : public sim::house::ObjectKill {
 public:
  explicit RecordingKill(std::function<std::uint64_t()> make) : make_(std::move(make)) {}
  void kill(sim::world::Simulation& world, sim::world::frame_inputs::FrameInputs&, std::uint64_t id,
            std::int32_t damage, sim::intern::InternedId warhead) override {
    EXPECT_EQ(damage, world.substrate.store.get(id)->health.current) << id;
    EXPECT_EQ(world.interner.name(warhead), "AP");
    if (killed.empty()) made = make_();
    killed.push_back(id);
  }
  std::vector<std::uint64_t> killed;
  std::uint64_t made = 0;

 private:
  std::function<std::uint64_t()> make_;
};

// What each scope of a blow-up takes of the computer's objects, visited in
// id order, each once: its placed vehicle and vessel, a vehicle in limbo,
// and what the first kill makes; never the other house's.
TEST_F(LaunchEliminationTest, EachBlowUpScopeTakesItsKindOfTheHousesObjectsEachOnce) {
  using sim::house::BlowupScope;
  enum Object : std::size_t { kVan, kRover, kSkiff, kParked, kMade, kObjects };
  struct Case {
    BlowupScope scope;
    std::vector<Object> taken;
  };
  const std::vector<Case> cases = {
      {BlowupScope::All, {kVan, kRover, kSkiff, kParked, kMade}},
      {BlowupScope::Buildings, {}},
      {BlowupScope::LandUnits, {kVan, kRover}},
      {BlowupScope::NavalUnits, {kSkiff, kMade}},
  };
  for (const Case& c : cases) {
    auto built = launch(duel());
    ASSERT_TRUE(built) << built.error().message();
    sim::match::Match& match = **built;
    sim::world::Simulation& world = match.world();
    const auto& launched = match.launch_houses();
    const auto ann = launched.houses[0].id;
    const auto bot = launched.houses[1].id;
    std::array<std::uint64_t, kObjects> ids{};
    ids[kVan] = launched.starting_objects[1];
    ids[kRover] = construct(match, "ROVER", bot, {20, 20});
    ASSERT_TRUE(reveal(match, ids[kRover], {20, 20}));
    ids[kSkiff] = construct(match, "SKIFF", bot, {22, 18});
    ASSERT_TRUE(reveal(match, ids[kSkiff], {22, 18}));
    ids[kParked] = construct(match, "ROVER", bot, {18, 22});
    const std::uint64_t anns = construct(match, "SKIFF", ann, {16, 22});
    ASSERT_TRUE(reveal(match, anns, {16, 22}));
    RecordingKill kill([&] {
      const std::uint64_t id = construct(match, "SKIFF", bot, {24, 16});
      EXPECT_TRUE(reveal(match, id, {24, 16}));
      return id;
    });
    sim::world::frame_inputs::FrameInputs inputs{match.rules(), {}, 0, {}};
    sim::house::house_blowup(world, inputs, bot, c.scope, kill);
    ids[kMade] = kill.made;
    std::vector<std::uint64_t> want;
    for (const Object o : c.taken) want.push_back(ids[o]);
    EXPECT_EQ(kill.killed, want) << static_cast<int>(c.scope);
  }
}

// The duel under the Onyx rules, with a tech building type that goes back
// to its first owner and one that does not.
class OnyxEliminationTest : public LaunchEliminationTest {
 protected:
  void more_rules(rules::ruleset::RuleSet& rules) override {
    LaunchEliminationTest::more_rules(rules);
    rules.reads_onyx_way = true;
    auto& outpost = wall_field::add_type(rules, rules::object_type::ObjectCategory::Building, "OUTPOST", 800, 0);
    rules::onyx_building_type::BuildingTypeExtRules goes_back;
    goes_back.returnable_ = true;
    rules::object_type::ObjectType::bind_building_type_ext(outpost, goes_back);
    wall_field::add_type(rules, rules::object_type::ObjectCategory::Building, "RUIN", 800, 0);
  }
};

// A whole house's blow-up leaves a returnable tech building that a passive
// house owned first, and destroys one that is not returnable and one that
// the house itself owned first.
TEST_F(OnyxEliminationTest, AReturnableTechBuildingOfAPassiveFirstOwnerOutlastsTheBlowUp) {
  auto built = launch(duel());
  ASSERT_TRUE(built) << built.error().message();
  sim::match::Match& match = **built;
  sim::world::Simulation& world = match.world();
  const auto& launched = match.launch_houses();
  const auto bot = launched.houses[1].id;
  const auto neutral = launched.houses[2].id;
  world.houses.at_mut(neutral).multiplay_passive = true;
  const auto built_for = [&](std::string_view type, sim::intern::InternedId first) {
    const std::uint64_t id = construct(match, type, bot, {20, 20});
    world.substrate.store.get_mut(id)->seldom->initial_owner = first;
    return id;
  };
  const std::uint64_t returned = built_for("OUTPOST", neutral);
  const std::uint64_t ruin = built_for("RUIN", neutral);
  const std::uint64_t own = built_for("OUTPOST", bot);
  RecordingKill kill([] { return std::uint64_t{0}; });
  sim::world::frame_inputs::FrameInputs inputs{match.rules(), {}, 0, {}};
  sim::house::house_blowup(world, inputs, bot, sim::house::BlowupScope::All, kill);
  EXPECT_EQ(kill.killed, (std::vector<std::uint64_t>{launched.starting_objects[1], ruin, own}));
  EXPECT_NE(world.substrate.store.get(returned), nullptr);
}

// An object's counts through its life: constructed in limbo it is owned,
// revealed it is in the game, in limbo again it is not, given away and
// back it moves between the houses, and removed it leaves. A vehicle that
// does not score is counted nowhere and a nominal survivor never in the
// game, so neither keeps its house from elimination.
TEST_F(LaunchEliminationTest, CountsFollowAnObjectThroughItsLifeAndOnlyScoringObjectsKeepAHouse) {
  struct Case {
    std::string type;
    bool survivor;
    std::int32_t owned;
    std::int32_t active;
    bool keeps_house;
  };
  const std::vector<Case> cases = {
      {"ROVER", false, 1, 1, true},
      {"DECOY", false, 0, 0, false},
      {"TROOPER", true, 1, 0, false},
  };
  constexpr Cell kAside{20, 20};
  // Without the short game any object in the game keeps its house; with it
  // only buildings and base units do.
  auto session = duel();
  session.options.game.short_game = false;
  for (const Case& c : cases) {
    auto built = launch(session);
    ASSERT_TRUE(built) << built.error().message();
    sim::match::Match& match = **built;
    sim::world::Simulation& world = match.world();
    const auto& launched = match.launch_houses();
    const auto ann = launched.houses[0].id;
    const auto bot = launched.houses[1].id;
    const std::uint64_t id = construct(match, c.type, bot, kAside);
    const auto* e = world.substrate.store.get(id);
    ASSERT_NE(e, nullptr) << c.type;
    const auto category = static_cast<std::uint8_t>(e->category);
    const auto type = e->type_ref;
    if (c.survivor) world.substrate.store.get_mut(id)->seldom->nominal_survivor = true;
    const auto expect = [&](std::string_view step, std::int32_t bot_owned, std::int32_t bot_active,
                            std::int32_t ann_owned, std::int32_t ann_active) {
      const auto& b = world.houses.at(bot).tracking;
      const auto& a = world.houses.at(ann).tracking;
      EXPECT_EQ(b.owned_count(category, type), bot_owned) << c.type << " " << step;
      EXPECT_EQ(b.active_count(category, type), bot_active) << c.type << " " << step;
      EXPECT_EQ(a.owned_count(category, type), ann_owned) << c.type << " " << step;
      EXPECT_EQ(a.active_count(category, type), ann_active) << c.type << " " << step;
    };
    expect("in limbo", c.owned, 0, 0, 0);
    ASSERT_TRUE(reveal(match, id, kAside)) << c.type;
    expect("revealed", c.owned, c.active, 0, 0);
    sim::world::lifecycle::UninitContext context{.rules = &match.rules()};
    ASSERT_TRUE(sim::world::lifecycle::techno_limbo_with_context(world, id, context)) << c.type;
    expect("limboed", c.owned, 0, 0, 0);
    ASSERT_TRUE(reveal(match, id, kAside)) << c.type;
    expect("revealed again", c.owned, c.active, 0, 0);
    sim::world::frame_inputs::FrameInputs inputs{match.rules(), {}, 0, {}};
    sim::world::owner_change::change_owner_impl(world, inputs, id, ann, false, match.frame_roles());
    expect("given away", 0, 0, c.owned, c.active);
    sim::world::owner_change::change_owner_impl(world, inputs, id, bot, false, match.frame_roles());
    expect("given back", c.owned, c.active, 0, 0);

    // Its house's construction vehicle is destroyed: only an object that
    // counts keeps the house in the match.
    destroy(match, launched.starting_objects[1], launched.starting_objects[0]);
    ASSERT_TRUE(match.advance());
    ASSERT_TRUE(match.advance());
    EXPECT_EQ(world.houses.at(bot).is_defeated, !c.keeps_house) << c.type;

    // Removed, it leaves every count.
    sim::world::lifecycle::UninitContext removal{.rules = &match.rules()};
    sim::world::lifecycle::uninit_with_context(world, id, removal);
    ASSERT_TRUE(match.advance());
    EXPECT_EQ(world.substrate.store.get(id), nullptr) << c.type;
    expect("removed", 0, 0, 0, 0);
    EXPECT_EQ(world.houses.at(bot).tracking.active_total(), 0) << c.type;
    EXPECT_GE(world.houses.at(bot).tracking.vehicles, 0) << c.type;
    EXPECT_GE(world.houses.at(bot).tracking.infantry, 0) << c.type;
  }
}

// A unit's force value is its cost adjusted by its house's country cost
// multiplier of its kind, counted while it is in the game and moving with
// it between houses: Beta's vehicles cost half as much again.
TEST_F(LaunchEliminationTest, ForceValuesCountWhatIsInTheGameAtItsHousesCost) {
  using sim::house::tracking::ForceValues;
  struct Case {
    std::string type;
    std::int32_t ForceValues::*kind;
    std::int32_t at_beta;
    std::int32_t at_alpha;
  };
  const std::vector<Case> cases = {
      {"ROVER", &ForceValues::vehicles, kRoverCost * 3 / 2, kRoverCost},
      {"TROOPER", &ForceValues::infantry, kTrooperCost, kTrooperCost},
  };
  constexpr Cell kAside{20, 20};
  for (const Case& c : cases) {
    auto built = launch(duel());
    ASSERT_TRUE(built) << built.error().message();
    sim::match::Match& match = **built;
    sim::world::Simulation& world = match.world();
    const auto& launched = match.launch_houses();
    const auto ann = launched.houses[0].id;
    const auto bot = launched.houses[1].id;
    const auto expect = [&](std::string_view step, std::int32_t at_bot, std::int32_t at_ann) {
      EXPECT_EQ(world.houses.at(bot).tracking.force_values.*c.kind, at_bot) << c.type << " " << step;
      EXPECT_EQ(world.houses.at(ann).tracking.force_values.*c.kind, at_ann) << c.type << " " << step;
    };
    const std::uint64_t id = construct(match, c.type, bot, kAside);
    expect("in limbo", 0, 0);
    ASSERT_TRUE(reveal(match, id, kAside)) << c.type;
    expect("revealed", c.at_beta, 0);
    sim::world::lifecycle::UninitContext context{.rules = &match.rules()};
    ASSERT_TRUE(sim::world::lifecycle::techno_limbo_with_context(world, id, context)) << c.type;
    expect("limboed", 0, 0);
    ASSERT_TRUE(reveal(match, id, kAside)) << c.type;
    sim::world::frame_inputs::FrameInputs inputs{match.rules(), {}, 0, {}};
    sim::world::owner_change::change_owner_impl(world, inputs, id, ann, false, match.frame_roles());
    expect("given away", 0, c.at_alpha);
    sim::world::owner_change::change_owner_impl(world, inputs, id, bot, false, match.frame_roles());
    expect("given back", c.at_beta, 0);
  }
}

}  // namespace

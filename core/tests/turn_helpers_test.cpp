/*
 * Drives the small per-turn helpers through a scripted host: finding the ground building in an
 * object's cell, scattering idle infantry out of it, and playing the sounds of falling, sinking
 * and crashing objects. Each case builds a fresh world with one object under id 1, sets what the
 * host will answer, runs one helper and then inspects what reached the host or the world's sound
 * queue. The building scan feeds the scatter decision, so the scatter cases need an occupant in
 * cell (0, 0) before the keep rules come into play.
 */
#include "sim/object_pass/turn_helpers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "live_object_support.h"
#include "sim/world/simulation.h"

namespace {

using sim::entity_store::EntityCategory;
using sim::entity_store::GameEntity;
using sim::world::Simulation;
namespace th = sim::world::turn_helpers;

constexpr std::uint64_t kInfantry = 1;
constexpr std::uint64_t kBuilding = 2;

// Answers come from the public fields, and calls with an effect are recorded: scatter requests in
// one list, sound updates in call order in the other. The defaults describe a live building with a
// type and no keep flags, and an object on guard, so a case sets only what it changes.
struct FakeHelpers : th::TurnHelpersHost {
  bool terrain = true;
  std::map<std::pair<std::int32_t, std::int32_t>, std::vector<th::Occupant>> cells;
  // In order: the identity is live, the type is known, and the flags that let the building keep
  // its infantry.
  th::BuildingLookup found{true, true, {}};
  std::uint32_t mission = th::kMissionGuard;
  bool onyx = false;
  std::optional<std::uint64_t> master;
  bool admits = true;
  std::vector<std::uint64_t> scattered;
  std::vector<std::string> log;

  bool has_terrain_grid() const override { return terrain; }
  bool out_of_map(std::int32_t x, std::int32_t y) const override { return x > 100 || y > 100; }
  std::vector<th::Occupant> occupants(std::int32_t x, std::int32_t y) const override {
    // A cell that was never filled reads as empty instead of being an error.
    const auto at = cells.find({x, y});
    return at == cells.end() ? std::vector<th::Occupant>{} : at->second;
  }
  th::BuildingLookup building(std::uint64_t) const override { return found; }
  std::optional<std::uint32_t> effective_mission(std::uint64_t) const override { return mission; }
  bool onyx_plays() const override { return onyx; }
  std::optional<std::uint64_t> slave_master(std::uint64_t) const override { return master; }
  bool deposit_admits(std::uint64_t, std::uint64_t) const override { return admits; }
  void queue_scatter(std::uint64_t id) override { scattered.push_back(id); }
  std::optional<rules::sound_ini::SoundReference> drop_sound(const GameEntity&) const override {
    return rules::sound_ini::SoundReference::by_name("DropWhistle");
  }
  void sinking_edge_sounds(Simulation&, std::uint64_t) override { log.push_back("sinking"); }
  void crash_edge_sounds(Simulation&, std::uint64_t) override { log.push_back("crash"); }
  std::int32_t object_world_z(const Simulation&, std::uint64_t) const override { return 30; }
  void update_looping_sound(std::uint64_t, std::int32_t x, std::int32_t y, std::int32_t z) override {
    log.push_back("loop " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(z));
  }
};

using live_object::add;

TEST(TurnHelpers, GroundBuildingIsTheFirstGroundLayerBuilding) {
  struct Case {
    const char* name;
    std::vector<th::Occupant> occupants;
    bool terrain;
    std::optional<std::uint64_t> expected;
  };
  // An occupant is an id, a layer (0 is the ground) and whether it is a building. In the first
  // case 9 is passed over as no building, and 8 loses because it comes after the match.
  const std::vector<Case> cases{
      {"first ground building", {{9, 0, false}, {kBuilding, 0, true}, {8, 0, true}}, true, kBuilding},
      {"building on another layer", {{kBuilding, 1, true}}, true, std::nullopt},
      {"no terrain grid", {{kBuilding, 0, true}}, false, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Simulation world = Simulation::construct({.seed = 1});
    GameEntity& object = add(world, kInfantry, EntityCategory::Unit);
    object.position.rx = 4;
    object.position.ry = 5;
    FakeHelpers host;
    host.terrain = c.terrain;
    // Must be the cell set on the object above, or the scan finds nothing.
    host.cells[{4, 5}] = c.occupants;
    EXPECT_EQ(th::ground_building_in_cell(object, host), c.expected);
  }
}

TEST(TurnHelpers, IdleInfantryScattersFromBuildingsThatDoNotKeepIt) {
  struct Case {
    const char* name;
    std::uint32_t mission;
    th::BuildingKeep keep;
    bool onyx;
    std::optional<std::uint64_t> master;
    bool scattered;
  };
  const th::BuildingKeep plain{};
  th::BuildingKeep open_gate{};
  open_gate.gate = true;
  open_gate.open_gate = true;
  th::BuildingKeep closed_gate{};
  closed_gate.gate = true;
  th::BuildingKeep second_flag{};
  second_flag.second_flag = true;
  // Copied from second_flag, so the onyx cases also carry that flag and show that it does not
  // decide the outcome there.
  th::BuildingKeep onyx_fire = second_flag;
  onyx_fire.onyx_second = true;
  onyx_fire.owner_firestorm_active = true;
  th::BuildingKeep onyx_calm = onyx_fire;
  onyx_calm.owner_firestorm_active = false;
  th::BuildingKeep onyx_first{};
  onyx_first.onyx_first = true;
  // Without onyx, an open gate or the second flag keeps the infantry. With onyx, the first flag
  // keeps it, and the onyx second flag does so only while the owner's firestorm is inactive. Apart
  // from the keep flags, the mission must be guard or area guard, and a slave whose master is this
  // very building stays.
  const std::vector<Case> cases{
      {"guard on a plain building", th::kMissionGuard, plain, false, std::nullopt, true},
      {"area guard", th::kMissionAreaGuard, plain, false, std::nullopt, true},
      {"other mission", 1, plain, false, std::nullopt, false},
      {"open gate keeps", th::kMissionGuard, open_gate, false, std::nullopt, false},
      {"closed gate scatters", th::kMissionGuard, closed_gate, false, std::nullopt, true},
      {"second flag keeps", th::kMissionGuard, second_flag, false, std::nullopt, false},
      {"second flag alone does not keep with onyx", th::kMissionGuard, second_flag, true, std::nullopt, true},
      {"onyx firestorm active scatters", th::kMissionGuard, onyx_fire, true, std::nullopt, true},
      {"onyx without firestorm keeps", th::kMissionGuard, onyx_calm, true, std::nullopt, false},
      {"onyx first keep flag", th::kMissionGuard, onyx_first, true, std::nullopt, false},
      {"slave of the building stays", th::kMissionGuard, plain, false, kBuilding, false},
      {"slave of another master scatters", th::kMissionGuard, plain, false, 77, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Simulation world = Simulation::construct({.seed = 1});
    GameEntity& infantry = add(world, kInfantry, EntityCategory::Infantry);
    // One lepton west of cell 0 still lies in cell 0.
    infantry.position.sub_x = sim::movement::ground_pose::FixedI32::from_int(-1);
    FakeHelpers host;
    // The offset of -1 lepton has to be cut toward zero: -1 / 256 gives cell 0, while rounding
    // down would give cell -1, where no building stands.
    host.cells[{0, 0}] = {{kBuilding, 0, true}};
    host.mission = c.mission;
    host.found.keep = c.keep;
    host.onyx = c.onyx;
    host.master = c.master;
    // Success means that the check ran, not that anything scattered; the cases that keep the
    // infantry succeed too.
    ASSERT_TRUE(th::scatter_idle_infantry_from_building(world, kInfantry, host));
    EXPECT_EQ(host.scattered, c.scattered ? std::vector<std::uint64_t>{kInfantry} : std::vector<std::uint64_t>{});
  }
}

TEST(TurnHelpers, ScatterReportsBrokenBuildings) {
  struct Case {
    th::BuildingLookup found;
    std::string message;
  };
  // The identity is tested before the type: the first case lacks both and reports the retired
  // identity.
  const std::vector<Case> cases{
      {{false, false, {}}, "InfantryAI ground Building has a retired identity"},
      {{true, false, {}}, "InfantryAI ground Building has no type"},
  };
  for (const Case& c : cases) {
    Simulation world = Simulation::construct({.seed = 1});
    add(world, kInfantry, EntityCategory::Infantry);
    FakeHelpers host;
    host.cells[{0, 0}] = {{kBuilding, 0, true}};
    host.found = c.found;
    const auto ran = th::scatter_idle_infantry_from_building(world, kInfantry, host);
    ASSERT_FALSE(ran);
    EXPECT_EQ(ran.error().message(), c.message);
    // An error must leave no scatter request behind.
    EXPECT_TRUE(host.scattered.empty());
  }
}

TEST(TurnHelpers, DropSoundPlaysOnlyOnTheFlipToFallingOfABomb) {
  struct Case {
    const char* name;
    bool falling;
    bool was_falling;
    bool bomb;
    bool row_flag;
    bool sound;
    bool was_falling_after;
  };
  // The sound needs three things at once: falling now, not falling at the last look, and dropped
  // as a bomb. The remembered state follows the current one in both directions, even when no sound
  // plays. The row flag skips the whole edge step, so was_falling stays false there although the
  // object is falling.
  const std::vector<Case> cases{
      {"starts falling as a bomb", true, false, true, false, true, true},
      {"stops falling", false, true, true, false, false, false},
      {"starts falling, not a bomb", true, false, false, false, false, true},
      {"row flag skips the edge", true, false, true, true, false, false},
      {"no edge", true, true, true, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Simulation world = Simulation::construct({.seed = 1});
    GameEntity& object = add(world, kInfantry, EntityCategory::Unit);
    object.position.rx = 2;
    object.position.sub_x = sim::movement::ground_pose::FixedI32::from_int(7);
    auto& fall = object.fall.write();
    // Current and remembered state are set apart, since the edge is the difference between them.
    fall.falling = c.falling;
    fall.was_falling = c.was_falling;
    fall.dropped_as_bomb = c.bomb;
    FakeHelpers host;
    th::foot_edge_sounds(world, kInfantry, c.row_flag, host);
    std::vector<sim::world::frame_effects::SimSoundEvent> events;
    events = world.sound_events.take();
    EXPECT_EQ(events.size(), c.sound ? 1u : 0u);
    if (c.sound) {
      // The event keeps cell and offset apart, while the looping sound below gets them joined in
      // leptons.
      EXPECT_EQ(events[0].cell_x, 2);
      EXPECT_EQ(events[0].offset_x, 7);
      EXPECT_EQ(events[0].height, 30);
    }
    EXPECT_EQ(world.substrate.store.get(kInfantry)->fall->was_falling, c.was_falling_after);
    // These three calls happen in this order in every case, with or without a falling edge or row
    // flag. The loop's x is 2 * 256 + 7 = 519, and its z is the host's 30.
    EXPECT_EQ(host.log, (std::vector<std::string>{"sinking", "crash", "loop 519 0 30"}));
  }
}

}  // namespace

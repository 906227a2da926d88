/*
 * Checks upkeep steps that run with the frames: wakes on water, spy satellites, house grudges and
 * activation, moved voices, super weapon announcements and the fog refresh. Each test calls the
 * upkeep functions with a small fake host whose answers are plain fields and whose effects are
 * recorded. Entity stores, the terrain grid and sound channels are the real types, so events are
 * read back from the channel itself. Several tests repeat a call on the same host, because what
 * matters is what changes between two frames.
 */
#include "sim/world/sim_frame_upkeep.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "sim/game_entity/game_entity.h"

namespace {

using map::resolved_terrain::grid::ResolvedTerrainGrid;
using map::resolved_terrain::terrain_cell::ResolvedTerrainCell;
using sim::entity_store::EntityStore;
using sim::entity_store::HotRow;
using sim::game_entity::EntityCategory;
using sim::game_entity::GameEntity;
using sim::intern::InternedId;
using sim::world::frame_effects::SimSoundEvent;
namespace upkeep = sim::world::sim_frame_upkeep;

// Places the object in row 0, the one row that the shore grid has; x is the cell column.
GameEntity object_at(std::uint64_t id, std::uint16_t x, EntityCategory category = EntityCategory::Unit) {
  return GameEntity::new_at_frame_from_constructor_word(id, 1, x, 0, 0, 0, InternedId{2}, 50, InternedId{0}, category,
                                                        0, 4, false, 0, 0);
}

// Cells 0 and 1 are water, cell 2 is not.
ResolvedTerrainGrid shore() {
  // Cell 2 keeps its default land type, which must differ from water for the dry land case. The
  // vector's size has to match the 3 by 1 grid.
  std::vector<ResolvedTerrainCell> cells(3);
  cells[0].land_type = upkeep::kWaterLandType;
  cells[1].land_type = upkeep::kWaterLandType;
  return ResolvedTerrainGrid::from_cells(3, 1, std::move(cells));
}

class FakeWakes : public upkeep::WakeHost {
 public:
  std::set<std::uint64_t> excluded;
  std::map<std::uint64_t, upkeep::WakeAnchor> anchors;
  // Holds cell columns, not object ids.
  std::set<std::uint64_t> failing_x;
  std::vector<upkeep::WakePlacement> spawned;

  bool excluded_from_wakes(const GameEntity& object) const override { return excluded.contains(object.stable_id); }
  std::optional<upkeep::WakeAnchor> wake_anchor_for(const GameEntity& object, std::uint32_t) const override {
    const auto found = anchors.find(object.stable_id);
    if (found == anchors.end()) return std::nullopt;
    return found->second;
  }
  // A refused placement is not recorded, so spawned lists successes alone.
  util::Result<> spawn_wake(const upkeep::WakePlacement& placement) override {
    if (failing_x.contains(static_cast<std::uint64_t>(placement.cell_x))) return util::fail("no room");
    spawned.push_back(placement);
    return {};
  }
  std::string_view wake_animation_name() const override { return "WAKE1"; }
};

TEST(FrameUpkeep, WakesSpawnOnTheirFramesOverWater) {
  EntityStore store;
  // Objects 1 to 3 share water cell 1; object 4 goes to cell 2.
  for (std::uint64_t id = 1; id <= 4; ++id) store.insert_with_hot(object_at(id, id == 4 ? 2 : 1), HotRow{});
  const ResolvedTerrainGrid grid = shore();
  const auto wakes_on = [&](std::uint32_t frame, const ResolvedTerrainGrid* terrain, auto&& setup) {
    FakeWakes wakes;
    // An x of 256 + 17 means cell 1 with 17 left over, and a y of 30 means cell 0 with 30 left
    // over. A height of id * 104 gives a level equal to the id.
    for (std::uint64_t id = 1; id <= 4; ++id) wakes.anchors[id] = {256 + 17, 30, static_cast<std::int32_t>(id) * 104};
    // Runs after the default anchors are in place, so a case can take some away.
    setup(wakes);
    upkeep::spawn_wakes_for_frame(frame, store, terrain, wakes);
    return wakes.spawned;
  };
  const auto nothing = [](FakeWakes&) {};
  // Object 4 stands on dry land.
  EXPECT_EQ(wakes_on(16, &grid, nothing).size(), 3u);
  EXPECT_EQ(wakes_on(20, &grid, nothing).size(), 3u);
  EXPECT_TRUE(wakes_on(12, &grid, nothing).empty());
  // Without terrain no cell can be known as water, and nothing spawns.
  EXPECT_TRUE(wakes_on(16, nullptr, nothing).empty());
  const auto spawned = wakes_on(40, &grid, [](FakeWakes& w) {
    w.excluded.insert(1);
    w.anchors.erase(2);
  });
  // Object 1 is excluded, 2 has no anchor and 4 is on land, which leaves object 3, at height 312
  // and so level 3.
  ASSERT_EQ(spawned.size(), 1u);
  EXPECT_EQ(spawned[0], (upkeep::WakePlacement{1, 0, 17, 30, 3}));

  // An object on a bridge leaves no wake although its cell is water. The change stays in the store
  // for the calls that follow, so objects 1 and 2 remain.
  store.get_mut(3)->on_bridge.value = true;
  EXPECT_EQ(wakes_on(16, &grid, nothing).size(), 2u);
  // A failed spawn is skipped.
  EXPECT_TRUE(wakes_on(16, &grid, [](FakeWakes& w) { w.failing_x.insert(1); }).empty());
}

TEST(FrameUpkeep, WakeLevelIsKeptInAByte) {
  // The level is the height divided by 104 and held within 0 to 255: 30000 / 104 is 288 and stops
  // at 255 instead of wrapping to 32, and a negative height gives 0.
  const std::pair<std::int32_t, std::uint8_t> cases[] = {{0, 0}, {103, 0}, {104, 1}, {30000, 255}, {-500, 0}};
  for (const auto& [z, level] : cases) EXPECT_EQ(upkeep::wake_level(z), level) << z;
}

// Answers the same for whichever house is asked about, so a test describes one house at a time.
class FakeHouses : public upkeep::HouseUpkeepHost {
 public:
  std::vector<upkeep::SpyBuilding> owned;
  bool power = false;
  bool extension = false;
  bool active = false;
  bool local = true;
  std::vector<bool> transitions;
  int radar_cleared = 0;
  std::vector<std::int32_t> grudges;
  bool human = false;
  bool auto_base = false;
  bool iq = false;
  int activations = 0;

  void clear_radar_dirty(InternedId) override { ++radar_cleared; }
  bool power_matters(InternedId) const override { return power; }
  std::vector<upkeep::SpyBuilding> buildings(InternedId) const override { return owned; }
  bool extension_mode() const override { return extension; }
  bool spy_sat_active(InternedId) const override { return active; }
  // Kept so that the next assessment sees the state left by the last one and can tell whether
  // anything changed.
  void set_spy_sat_active(InternedId, bool on) override { active = on; }
  void transition_house_map(InternedId, bool reveal) override { transitions.push_back(reveal); }
  bool is_local_player(InternedId) const override { return local; }
  std::optional<std::string> spy_sat_sound(bool on) const override { return on ? "SATUP" : "SATDOWN"; }
  // The span views the vector itself, so the scores are changed in place.
  std::span<std::int32_t> grudge_scores(InternedId) override { return grudges; }
  bool counts_as_human(InternedId) const override { return human; }
  bool auto_base_building(InternedId) const override { return auto_base; }
  bool iq_reached_activation(InternedId) const override { return iq; }
  void activate_ai(InternedId) override { ++activations; }
};

TEST(FrameUpkeep, SpySatelliteFollowsItsFirstDecidingBuilding) {
  const upkeep::SpyBuilding radar{.present = true, .provides_spy_sat = true};
  upkeep::SpyBuilding selling = radar;
  selling.selling = true;
  upkeep::SpyBuilding down = radar;
  down.going_down = true;
  // Left as a plain copy, since radar never sets a power field. The same building counts when
  // power does not matter to the house and fails when it does.
  upkeep::SpyBuilding unpowered = radar;
  upkeep::SpyBuilding limbo = radar;
  limbo.in_limbo = true;
  upkeep::SpyBuilding disabled = radar;
  disabled.disabled = true;
  struct Case {
    const char* what;
    std::vector<upkeep::SpyBuilding> buildings;
    bool power;
    bool extension;
    bool up;
  };
  // The first building that is not passed over decides. One being sold is passed over, so the
  // radar behind it still counts; one going down is not, and it answers no despite the radar
  // behind it.
  const Case cases[] = {
      {"radar", {radar}, false, false, true},
      {"being sold", {selling}, false, false, false},
      {"going down decides", {down, radar}, false, false, false},
      {"skips the sold one", {selling, radar}, false, false, true},
      {"unpowered when power matters", {unpowered}, true, false, false},
      {"in limbo", {limbo}, false, false, false},
      {"disabled counts only with extensions", {disabled}, false, false, true},
      {"disabled with extensions", {disabled}, false, true, false},
      {"none", {}, false, false, false},
  };
  for (const Case& c : cases) {
    FakeHouses houses;
    houses.owned = c.buildings;
    houses.power = c.power;
    houses.extension = c.extension;
    EXPECT_EQ(upkeep::spy_sat_up(houses, InternedId{1}), c.up) << c.what;
  }
}

TEST(FrameUpkeep, SpySatelliteChangesRevealAndSoundForTheLocalPlayer) {
  FakeHouses houses;
  houses.owned = {{.present = true, .provides_spy_sat = true}};
  upkeep::SoundChannel sounds;
  upkeep::assess_house_spy_sat(houses, InternedId{1}, sounds);
  // The second call finds the satellite already active: the radar mark is cleared again, but there
  // is no further map change or sound.
  upkeep::assess_house_spy_sat(houses, InternedId{1}, sounds);
  EXPECT_EQ(houses.radar_cleared, 2);
  EXPECT_EQ(houses.transitions, std::vector<bool>{true});
  ASSERT_EQ(sounds.size(), 1u);
  EXPECT_EQ(sounds.events()[0].kind, sim::world::frame_effects::kRulesNamedSound);
  EXPECT_EQ(sounds.events()[0].sound, rules::sound_ini::SoundReference::by_name("SATUP"));

  houses.owned.clear();
  // For a house that is not the local player the map change is still made, while the sound is left
  // out and the channel stays at one event.
  houses.local = false;
  upkeep::assess_house_spy_sat(houses, InternedId{1}, sounds);
  EXPECT_EQ(houses.transitions, (std::vector<bool>{true, false}));
  EXPECT_FALSE(houses.active);
  EXPECT_EQ(sounds.size(), 1u);
}

TEST(FrameUpkeep, GrudgesCoolEveryHundredFramesAndComputerHousesActivate) {
  FakeHouses houses;
  houses.grudges = {3, 1, 0, 2};
  // Frame 101 is off the hundred-frame beat. The next call is on it but passes false, and that too
  // leaves the scores alone.
  upkeep::update_house_anger_and_activation(houses, InternedId{1}, 101, true);
  EXPECT_EQ(houses.grudges, (std::vector<std::int32_t>{3, 1, 0, 2}));
  upkeep::update_house_anger_and_activation(houses, InternedId{1}, 200, false);
  EXPECT_EQ(houses.grudges, (std::vector<std::int32_t>{3, 1, 0, 2}));
  upkeep::update_house_anger_and_activation(houses, InternedId{1}, 200, true);
  // Scores above 1 drop by one, so 3 becomes 2 and 2 becomes 1; a score of 1 or 0 stays as it is.
  EXPECT_EQ(houses.grudges, (std::vector<std::int32_t>{2, 1, 0, 1}));
  EXPECT_EQ(houses.activations, 0);

  struct Case {
    bool human;
    bool auto_base;
    bool iq;
    bool activates;
  };
  // Either auto base building or the reached iq is enough to activate a house, but one that counts
  // as human is not activated even with both.
  const Case cases[] = {
      {false, true, false, true}, {false, false, true, true}, {false, false, false, false}, {true, true, true, false}};
  for (const Case& c : cases) {
    FakeHouses house;
    house.human = c.human;
    house.auto_base = c.auto_base;
    house.iq = c.iq;
    // Frame 1 shows that activation does not wait for the hundred-frame beat.
    upkeep::update_house_anger_and_activation(house, InternedId{1}, 1, true);
    EXPECT_EQ(house.activations, c.activates ? 1 : 0);
  }
}

TEST(FrameUpkeep, MovedVoiceTakesItsSoundAlong) {
  upkeep::ObjectSounds sounds{{4, rules::sound_ini::SoundReference::by_index(7)}};
  upkeep::SoundChannel channel;
  upkeep::move_unit_voice(sounds, channel, 4, 9);
  EXPECT_EQ(sounds, (upkeep::ObjectSounds{{9, rules::sound_ini::SoundReference::by_index(7)}}));
  // Object 5 has no sound, so the map is unchanged, but the move is still sent as an event.
  upkeep::move_unit_voice(sounds, channel, 5, 6);
  EXPECT_EQ(sounds.size(), 1u);
  ASSERT_EQ(channel.size(), 2u);
  EXPECT_EQ(channel.events()[1].kind, sim::world::frame_effects::kVoiceMovedSound);
  EXPECT_EQ(channel.events()[1].payload,
            (decltype(SimSoundEvent::payload){sim::world::frame_effects::VoiceMove{5, 6}}));
}

// Gives any object a super weapon, which leaves the object's own state to decide whether it is
// announced.
class FixedSuperWeapon : public upkeep::SuperWeaponSource {
 public:
  std::optional<InternedId> super_weapon_of(const GameEntity&) const override { return InternedId{8}; }
};

TEST(FrameUpkeep, FinishedSuperWeaponBuildingIsAnnounced) {
  EntityStore store;
  store.insert_with_hot(object_at(1, 0, EntityCategory::Structure), HotRow{});
  store.insert_with_hot(object_at(2, 0, EntityCategory::Structure), HotRow{});
  // Sets building 2 apart from building 1, which has no building_sale and is not announced. Object
  // 3 is a unit and 99 is not in the store, so those are passed over as well.
  store.get_mut(2)->building.write().building_sale.emplace();
  store.insert_with_hot(object_at(3, 0), HotRow{});
  const FixedSuperWeapon source;
  upkeep::SoundChannel channel;
  for (const std::uint64_t id : {1, 2, 3, 99})
    upkeep::announce_super_weapon_building_complete(store, source, channel, id);
  ASSERT_EQ(channel.size(), 1u);
  EXPECT_EQ(channel.events()[0].kind, sim::world::frame_effects::kSuperWeaponAnnouncement);
  EXPECT_EQ(channel.events()[0].payload,
            (decltype(SimSoundEvent::payload){sim::world::frame_effects::SuperWeaponAnnounced{2, InternedId{8}}}));
}

class RecordingFog : public upkeep::FogHost {
 public:
  std::vector<std::string> calls;
  void begin_sight_frame() override { calls.push_back("begin"); }
  void mark_untracked_sight() override { calls.push_back("untracked"); }
  void mark_cleared_cells() override { calls.push_back("cleared"); }
  // Answered without an entry in calls, as are the owner counts, so the list shows the marks
  // alone.
  std::pair<std::uint16_t, std::uint16_t> grid_size() const override { return {3, 1}; }
  std::vector<upkeep::FogOwnerCounts> owner_counts() const override { return {{"Neutral", 1, 2, 3}}; }
};

TEST(FrameUpkeep, FogRefreshRunsItsMarksInOrder) {
  RecordingFog fog;
  EntityStore store;
  store.insert_with_hot(object_at(1, 0), HotRow{});
  sim::intern::StringInterner interner;
  // Two ticks in a row each run the full sequence; the second does not skip a mark because the
  // first has made it.
  for (const std::uint64_t tick : {1u, 2u}) upkeep::refresh_fog(fog, store, interner, tick);
  EXPECT_EQ(fog.calls, (std::vector<std::string>{"begin", "untracked", "cleared", "begin", "untracked", "cleared"}));
}

}  // namespace

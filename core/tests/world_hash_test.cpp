#include "sim/world/world_hash.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string_view>

#include "sim/world/simulation.h"

namespace {

using map::resolved_terrain::grid::ResolvedTerrainGrid;
using map::resolved_terrain::terrain_cell::ResolvedTerrainCell;
using sim::scenario_session::ScenarioGameMode;
using sim::scenario_session::ScenarioSession;
using sim::world::Simulation;
using util::state_hasher::StateHasher;

std::uint64_t owner(const Simulation& world, std::string_view name) {
  for (const auto& entry : world.state_hash_owners()) {
    if (entry.name == name) return entry.digest;
  }
  ADD_FAILURE() << "no owner " << name;
  return 0;
}

TEST(WorldHash, EmptyWorldHasAFixedNonZeroHash) {
  const Simulation a = Simulation::construct(ScenarioSession{.seed = 3});
  const Simulation b = Simulation::construct(ScenarioSession{.seed = 3});
  EXPECT_NE(a.state_hash(), 0u);
  EXPECT_EQ(a.state_hash(), b.state_hash());
  EXPECT_NE(a.state_hash(), Simulation::construct(ScenarioSession{.seed = 4}).state_hash());
}

TEST(WorldHash, TagsWriteTheirOwnLength) {
  constexpr std::string_view kTag = "building-upgrade-type-art-v458";
  StateHasher by_tag;
  sim::world::world_hash::write_tag(by_tag, kTag);
  StateHasher by_hand;
  by_hand.write_u64(30);
  by_hand.write(std::span(reinterpret_cast<const std::uint8_t*>(kTag.data()), kTag.size()));
  EXPECT_EQ(by_tag.finish(), by_hand.finish());
}

TEST(WorldHash, EachHeldPartChangesTheHash) {
  const Simulation fresh = Simulation::construct(ScenarioSession{.seed = 3});
  struct Case {
    const char* what;
    void (*change)(Simulation&);
    const char* owner;  // the owner digest that changes with it, or none
  };
  const Case cases[] = {
      {"tick", [](Simulation& w) { w.session.tick = 1; }, "fold_before_fog"},
      {"binary frame", [](Simulation& w) { w.session.binary_frame = 1; }, "fold_before_fog"},
      {"draw", [](Simulation& w) { w.scenario_rng.next_u32(); }, "scenario_rng"},
      {"turn stream", [](Simulation& w) { w.scenario_rng.set_side_stream(0); }, "scenario_rng"},
      {"disabled generator", [](Simulation& w) { w.scenario_rng.set_disabled(1); }, "scenario_rng"},
      // Present at its defaults differs from absent.
      {"unique ids", [](Simulation& w) { w.native_unique_ids.emplace(); }, "native_unique_ids"},
      {"turn streams", [](Simulation& w) { w.separate_turn_streams(true); }, "fold_before_fog"},
      {"playfield height", [](Simulation& w) { w.playfield_size_height = 0; }, "playfield"},
      {"playfield revision", [](Simulation& w) { w.playfield_revision = 1; }, "playfield"},
      {"playfield bounds", [](Simulation& w) { w.playfield_bounds.emplace(); }, "playfield"},
      {"logic order", [](Simulation& w) { w.logic.join(0); }, "object_order"},
      {"burrowing permissions",
       [](Simulation& w) {
         w.resolved_terrain = ResolvedTerrainGrid::from_cells(1, 1, {ResolvedTerrainCell{}});
         w.resolved_terrain->tile_burrowing_permissions = std::vector<bool>{false};
       },
       "burrowing"},
      {"custom sound",
       [](Simulation& w) { w.object_custom_sounds[4] = rules::sound_ini::SoundReference::by_name("HUM"); },
       "fold_before_fog"},
  };
  for (const Case& c : cases) {
    Simulation world = Simulation::construct(ScenarioSession{.seed = 3});
    c.change(world);
    EXPECT_NE(world.state_hash(), fresh.state_hash()) << c.what;
    EXPECT_NE(owner(world, c.owner), owner(fresh, c.owner)) << c.what;
  }
}

TEST(WorldHash, PlayfieldAuthorityFoldsNothingUntilSet) {
  using sim::world::world_hash::hash_playfield_authority;
  using sim::world::world_hash::PlayfieldBounds;
  StateHasher none;
  hash_playfield_authority(none, std::nullopt, std::nullopt, 0);
  EXPECT_EQ(none.finish(), StateHasher().finish());

  StateHasher revision_only;
  hash_playfield_authority(revision_only, std::nullopt, std::nullopt, 1);
  StateHasher by_hand;
  sim::world::world_hash::write_tag(by_hand, "playfield-authority-v2");
  by_hand.write_u8(0);
  by_hand.write_u64(0);
  by_hand.write_u64(1);
  EXPECT_EQ(revision_only.finish(), by_hand.finish());

  StateHasher bounded;
  hash_playfield_authority(bounded, PlayfieldBounds{}, std::nullopt, 1);
  EXPECT_NE(bounded.finish(), by_hand.finish());
}

TEST(WorldHash, LogicOrderFoldsEachIdInTheWorldAndItsBytesInTheOwnerDigest) {
  Simulation world = Simulation::construct({});
  world.logic.join(5);
  StateHasher each;
  each.write_u64(1);
  each.write_u64(5);
  constexpr std::uint8_t kBytes[8] = {5, 0, 0, 0, 0, 0, 0, 0};
  StateHasher bytes;
  bytes.write_u64(1);
  bytes.write(kBytes);
  EXPECT_NE(each.finish(), bytes.finish());
  EXPECT_EQ(owner(world, "object_order"), bytes.finish());
  StateHasher world_part;
  sim::world::world_hash::hash_logic_order(world_part, world.logic.ids());
  EXPECT_EQ(world_part.finish(), each.finish());
}

TEST(WorldHash, BurrowingPermissionsNeedATerrainGridWithAList) {
  Simulation world = Simulation::construct({});
  const std::uint64_t bare = world.state_hash();
  world.resolved_terrain = ResolvedTerrainGrid::from_cells(1, 1, {ResolvedTerrainCell{}});
  EXPECT_EQ(world.state_hash(), bare);
  world.resolved_terrain->tile_burrowing_permissions = std::vector<bool>{};
  StateHasher by_hand;
  sim::world::world_hash::write_tag(by_hand, "tile-burrowing-permissions-v1");
  by_hand.write_u64(0);
  EXPECT_EQ(owner(world, "burrowing"), by_hand.finish());
  EXPECT_NE(world.state_hash(), bare);
}

TEST(WorldHash, CustomSoundsFoldTheirVariant) {
  Simulation by_name = Simulation::construct({});
  by_name.object_custom_sounds[4] = rules::sound_ini::SoundReference::by_name("");
  Simulation by_index = Simulation::construct({});
  by_index.object_custom_sounds[4] = rules::sound_ini::SoundReference::by_index(0);
  EXPECT_NE(by_name.state_hash(), by_index.state_hash());
}

TEST(WorldHash, InternerNamesReachOnlyTheirOwnerDigest) {
  Simulation plain = Simulation::construct({});
  Simulation named = Simulation::construct({});
  named.interner.intern("DEPOT");
  EXPECT_EQ(plain.state_hash(), named.state_hash());
  const auto a = plain.state_hash_owners();
  const auto b = named.state_hash_owners();
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].name, b[i].name);
    EXPECT_EQ(a[i].digest == b[i].digest, a[i].name != "interner") << a[i].name;
  }
}

TEST(WorldHash, MapGeneratorCountsOnlyInNetworkGames) {
  for (const ScenarioGameMode mode : {ScenarioGameMode::Campaign, ScenarioGameMode::Skirmish, ScenarioGameMode::Other,
                                      ScenarioGameMode::Lan, ScenarioGameMode::Ruv}) {
    Simulation world = Simulation::construct(ScenarioSession{.game_mode = mode});
    const std::uint64_t before = world.state_hash();
    world.mapgen_rng.next_u32();
    EXPECT_EQ(world.state_hash() != before, sim::scenario_session::is_network_mode(mode)) << static_cast<int>(mode);
  }
}

TEST(WorldHash, OwnerListNamesItsPartsInOrder) {
  const auto owners = Simulation::construct({}).state_hash_owners();
  const std::pair<std::size_t, std::string_view> named[] = {
      {0, "fold_before_fog"}, {2, "entities"},           {18, "scenario_rng"}, {19, "mapgen_rng"},
      {23, "object_order"},   {31, "shared_cell_dummy"}, {33, "interner"}};
  for (const auto& [index, name] : named) EXPECT_EQ(owners[index].name, name);
}

}  // namespace

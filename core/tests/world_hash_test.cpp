/*
 * Pins what enters the world's hash, in which order and in which form. Many tests change one part
 * of a new Simulation and check which digests move; others repeat the expected writes by hand on a
 * StateHasher and compare the two digests. Simulation offers three views: state_hash for the
 * whole, fold_before_fog for its first sections, and state_hash_owners, a list of named digests
 * that shows which part differs. The order of writes counts, so a section added or moved in the
 * world's fold must be added or moved in the hand-written sequences too.
 */
#include "sim/world/world_hash.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string_view>

#include "map/resolved_terrain/bridge_flags.h"
#include "path_grid_support.h"
#include "sim/strikes/ion_blast.h"
#include "sim/world/map_stores.h"
#include "sim/world/simulation.h"
#include "sim/world/world_hash_map_stores.h"
#include "sim/world/world_hash_stores.h"
#include "world_map_support.h"

namespace {

using map::cell_grid::NativeCellIdentity;
using map::resolved_terrain::bridge_flags::capture_real_cell_bridge_flags_0x1180;
using map::resolved_terrain::grid::ResolvedTerrainGrid;
using map::resolved_terrain::terrain_cell::ResolvedTerrainCell;
using sim::pathfinding::bridge_records::BridgeRecordKind;
using sim::scenario_session::ScenarioGameMode;
using sim::scenario_session::ScenarioSession;
using sim::world::Simulation;
using util::state_hasher::StateHasher;
using world_map_support::zone_grid_of;

// Finds an owner digest by name. A missing name is reported through ADD_FAILURE, which unlike
// ASSERT works in a function that returns a value, and the 0 lets the calling test go on to its
// next check.
std::uint64_t owner(const Simulation& world, std::string_view name) {
  for (const auto& entry : world.state_hash_owners()) {
    if (entry.name == name) return entry.digest;
  }
  ADD_FAILURE() << "no owner " << name;
  return 0;
}

// Two worlds built from the same session must agree, so the hash can hold nothing that differs per
// instance, such as an address. Seed 4 against seed 3 shows that the seed reaches it.
TEST(WorldHash, EmptyWorldHasAFixedNonZeroHash) {
  const Simulation a = Simulation::construct(ScenarioSession{.seed = 3});
  const Simulation b = Simulation::construct(ScenarioSession{.seed = 3});
  EXPECT_NE(a.state_hash(), 0u);
  EXPECT_EQ(a.state_hash(), b.state_hash());
  EXPECT_NE(a.state_hash(), Simulation::construct(ScenarioSession{.seed = 4}).state_hash());
}

// A tag is its length as a u64 and then its characters, with no end mark: the text here has 30
// characters. Map keys take another form, bytes closed by 0xFF, as the tech level test shows.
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
      {"air tracker order", [](Simulation& w) { w.substrate.take_enter_order(); }, "fold_before_fog"},
      {"tech level", [](Simulation& w) { w.type_tech_levels.changed[3]["Tower"] = 2; }, "tech_levels"},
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
  // Each case gets its own world, so changes do not add up, and the seed matches that of the
  // unchanged one. The whole hash must move as well as the digest of the named owner; whether
  // other owners move too is not asked here.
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
  // A revision of 1 is enough to bring in the tag. The two absent optionals then stand as a byte 0
  // and a u64 0, with the revision last.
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
  // The owner digest takes the same count but the ids as one run of bytes, id 5 being 5 and seven
  // zeros in little-endian order, and goes on with the display layers. The world's fold writes
  // each id as a u64, so the two digests are not interchangeable.
  StateHasher bytes;
  bytes.write_u64(1);
  bytes.write(kBytes);
  world.substrate.display.fold_hash(bytes);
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
  // A grid without a list adds nothing. An empty list does: the tag and a count of 0, so absent
  // and empty stay apart.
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
    // Comparing two booleans checks both ways at once: the interner digest must differ and each
    // other digest must match. A name's id can still reach the hash through state that holds it.
    EXPECT_EQ(a[i].digest == b[i].digest, a[i].name != "interner") << a[i].name;
  }
}

TEST(WorldHash, MapGeneratorCountsOnlyInNetworkGames) {
  for (const ScenarioGameMode mode : {ScenarioGameMode::Campaign, ScenarioGameMode::Skirmish, ScenarioGameMode::Other,
                                      ScenarioGameMode::Lan, ScenarioGameMode::Ruv}) {
    Simulation world = Simulation::construct(ScenarioSession{.game_mode = mode});
    const std::uint64_t before = world.state_hash();
    world.mapgen_rng.next_u32();
    // The draw must move the hash exactly when is_network_mode holds for the mode. The mode is set
    // at construction, ahead of the first hash, so the draw is the one difference.
    EXPECT_EQ(world.state_hash() != before, sim::scenario_session::is_network_mode(mode)) << static_cast<int>(mode);
  }
}

TEST(WorldHash, OwnerListNamesItsPartsInOrder) {
  const auto owners = Simulation::construct({}).state_hash_owners();
  const std::pair<std::size_t, std::string_view> named[] = {
      {0, "fold_before_fog"}, {2, "entities"},           {18, "scenario_rng"}, {19, "mapgen_rng"},
      {23, "object_order"},   {31, "shared_cell_dummy"}, {33, "interner"}};
  // Position matters as well as name: an owner put in ahead of one of these shifts its index and
  // fails here. The list needs at least 34 entries, as index 33 is read.
  for (const auto& [index, name] : named) EXPECT_EQ(owners[index].name, name);
}

// Step by step after the turn streams: the raw and hidden occupation, the air
// slots, the base reservations, then the cell memberships; each also in its
// own owner digest.
TEST(WorldHash, SubstrateGridsFoldAtTheEndOfTheFoldBeforeTheFog) {
  using sim::occupancy::MovementLayer;
  using sim::occupancy::RawCell;
  Simulation world = Simulation::construct(ScenarioSession{.seed = 3});
  // The turn streams are separated before the clone, so both worlds carry that tag and the five
  // grid writes below are the whole difference between them.
  world.separate_turn_streams(true);
  const Simulation before = world.clone();
  auto& substrate = world.substrate;
  substrate.raw_occupation.write_occupant(RawCell::at(1, 2), MovementLayer::Ground, 0x80, std::nullopt, true);
  substrate.hidden_occupation.increment(3, 3);
  substrate.air_slots.set_holder(4, 1, 9);
  substrate.base_reservations.reserve(nullptr, 2, 2, 1);
  substrate.occupancy.add(5, 5, 9, MovementLayer::Ground, std::nullopt, false);

  // A fresh world's earlier sections: the tick and frame, no ion blasts,
  // the generator, no unique-id cursor, no changed tech levels, no type
  // damage, the air tracker's order, no playfield, an empty logic order,
  // the turn-stream tag.
  StateHasher by_hand;
  by_hand.write_u64(0);
  by_hand.write_u32(0);
  sim::world::ion_blast::hash_ion_blasts({}, by_hand);
  // Sections with a fold function of their own are called here and not spelled out, so this
  // sequence pins their place and not their contents.
  sim::world::world_hash::fold_rng(by_hand, world.scenario_rng);
  by_hand.write_u64(0);
  world.voxel_type_damage.hash_state(by_hand);
  by_hand.write_u64(1);  // a new substrate's next stable object id
  by_hand.write_u64(1);  // and its next air tracker order
  sim::world::world_hash::hash_trigger_runtime(by_hand);
  sim::world::world_hash::hash_team_script_vm(by_hand);
  sim::world::world_hash::hash_logic_order(by_hand, {});
  by_hand.write_u64(5);  // five empty display layers
  for (int layer = 0; layer < 5; ++layer) {
    by_hand.write_u64(0);
    by_hand.write({});
  }
  by_hand.write_u64(0);  // no deferred deletions
  sim::world::world_hash::write_tag(by_hand, "turn-streams-v1");
  // Each of these five folds is also used below as the expected content of one owner digest, so a
  // grid is checked both for its place here and on its own.
  substrate.fold_raw_cell_occupation(by_hand);
  substrate.fold_hidden_occupation(by_hand);
  substrate.fold_air_slots(by_hand);
  substrate.fold_base_reservations(by_hand);
  substrate.occupancy.hash_memberships(by_hand);
  world.session.fold_game_options(by_hand);
  by_hand.write_u64(0);  // the production's next enqueue order
  sim::world::world_hash::hash_ore_growth(by_hand, world.map_stores->ore_growth_config,
                                          world.map_stores->ore_growth_state);
  sim::world::world_hash::hash_terrain_objects(by_hand, world.map_stores->terrain_objects);
  StateHasher folded;
  world.fold_before_fog(folded);
  EXPECT_EQ(folded.finish(), by_hand.finish());
  EXPECT_NE(world.state_hash(), before.state_hash());

  const auto owners = world.state_hash_owners();
  const auto fresh = before.state_hash_owners();
  const std::pair<std::string_view, void (*)(const Simulation&, StateHasher&)> grids[] = {
      {"raw_occupation", [](const Simulation& w, StateHasher& h) { w.substrate.fold_raw_cell_occupation(h); }},
      {"cell_memberships", [](const Simulation& w, StateHasher& h) { w.substrate.occupancy.hash_memberships(h); }},
      {"hidden_occupation", [](const Simulation& w, StateHasher& h) { w.substrate.fold_hidden_occupation(h); }},
      {"air_slots", [](const Simulation& w, StateHasher& h) { w.substrate.fold_air_slots(h); }},
      {"base_reservations", [](const Simulation& w, StateHasher& h) { w.substrate.fold_base_reservations(h); }},
  };
  for (const auto& [name, fold] : grids) {
    StateHasher own;
    fold(world, own);
    EXPECT_EQ(owner(world, name), own.finish()) << name;
    EXPECT_NE(owner(world, name), owner(before, name)) << name;
  }
  // Walks all owners to show that nothing else moves: fold_before_fog, which contains the grids,
  // and the five named ones must differ, and the others must equal the clone's.
  for (std::size_t i = 0; i < owners.size(); ++i) {
    bool grid = owners[i].name == "fold_before_fog";
    for (const auto& [name, fold] : grids) grid = grid || owners[i].name == name;
    EXPECT_EQ(owners[i].digest != fresh[i].digest, grid) << owners[i].name;
  }
}

// After the unique-id cursor and before the type damage, only while some
// map holds a level: the tag, then the four maps as a fixed array.
TEST(WorldHash, TypeTechLevelsFoldAfterTheUniqueIdCursorOnlyWhileALevelIsSet) {
  const Simulation fresh = Simulation::construct(ScenarioSession{.seed = 3});
  Simulation world = Simulation::construct(ScenarioSession{.seed = 3});
  // Index 2 is the third of the four maps. Its one level, -1, comes out below as 0xFFFFFFFF, the
  // same 32 bits unsigned.
  world.type_tech_levels.changed[2]["Kite"] = -1;

  const auto section = [](StateHasher& h) {
    sim::world::world_hash::write_tag(h, "type-tech-levels-v1");
    // The length of the array comes first, then a count for each map: 0, 0, 1, and after the one
    // entry of the third map the fourth's 0. Empty maps keep their 0, so the same level in another
    // map gives other writes.
    h.write_u64(4);
    h.write_u64(0);
    h.write_u64(0);
    h.write_u64(1);
    // The key is written as bytes without the closing zero of the literal, hence the 4, and 0xFF
    // ends it. This form has no length in front, unlike a tag.
    h.write(std::span(reinterpret_cast<const std::uint8_t*>("Kite"), 4));
    h.write_u8(0xFF);
    h.write_u32(0xFFFFFFFF);
    h.write_u64(0);
  };
  StateHasher alone;
  section(alone);
  EXPECT_EQ(owner(world, "tech_levels"), alone.finish());

  StateHasher by_hand;
  by_hand.write_u64(0);
  by_hand.write_u32(0);
  sim::world::ion_blast::hash_ion_blasts({}, by_hand);
  sim::world::world_hash::fold_rng(by_hand, world.scenario_rng);
  by_hand.write_u64(0);
  // The rest repeats the sequence of the substrate test without the turn-streams tag, as this
  // world did not separate its streams.
  section(by_hand);
  world.voxel_type_damage.hash_state(by_hand);
  by_hand.write_u64(1);
  by_hand.write_u64(1);
  sim::world::world_hash::hash_trigger_runtime(by_hand);
  sim::world::world_hash::hash_team_script_vm(by_hand);
  sim::world::world_hash::hash_logic_order(by_hand, {});
  by_hand.write_u64(5);  // five empty display layers
  for (int layer = 0; layer < 5; ++layer) {
    by_hand.write_u64(0);
    by_hand.write({});
  }
  by_hand.write_u64(0);
  world.substrate.fold_raw_cell_occupation(by_hand);
  world.substrate.fold_hidden_occupation(by_hand);
  world.substrate.fold_air_slots(by_hand);
  world.substrate.fold_base_reservations(by_hand);
  world.substrate.occupancy.hash_memberships(by_hand);
  world.session.fold_game_options(by_hand);
  by_hand.write_u64(0);
  sim::world::world_hash::hash_ore_growth(by_hand, world.map_stores->ore_growth_config,
                                          world.map_stores->ore_growth_state);
  sim::world::world_hash::hash_terrain_objects(by_hand, world.map_stores->terrain_objects);
  StateHasher folded;
  world.fold_before_fog(folded);
  EXPECT_EQ(folded.finish(), by_hand.finish());

  const auto owners = world.state_hash_owners();
  const auto fresh_owners = fresh.state_hash_owners();
  for (std::size_t i = 0; i < owners.size(); ++i) {
    const bool folds_it = owners[i].name == "fold_before_fog" || owners[i].name == "tech_levels";
    EXPECT_EQ(owners[i].digest != fresh_owners[i].digest, folds_it) << owners[i].name;
  }
  // With no level set the owner digest is that of an untouched hasher, so not even the tag or the
  // array length is written.
  EXPECT_EQ(owner(fresh, "tech_levels"), StateHasher().finish());
  // A level set back leaves four empty maps, which fold nothing.
  world.type_tech_levels.changed[2].erase("Kite");
  EXPECT_EQ(world.state_hash(), fresh.state_hash());
}

// A world with a 2 x 2 map, its zone grid, one bridge flag and one changed
// cell; its zone grid's history digest is cached.
Simulation world_with_map() {
  Simulation world = Simulation::construct(ScenarioSession{.seed = 3});
  ResolvedTerrainGrid grid = path_grid_support::grid_from_rows({"..", ".."});
  // The flag goes on the grid before the install, because the install fills the world's own bridge
  // flags, where the map section test finds this 0x100 again. The grid is moved from after that
  // and must not be used.
  grid.write_native_cell_flags(NativeCellIdentity::real(1), 0x100);
  world.install_resolved_terrain_for_new_map(std::move(grid));
  world.zone_grid = zone_grid_of({"..", ".."});
  // Reads the cell back from the installed terrain, so it has to follow the install.
  world.dynamic_terrain_cells.record(*world.resolved_terrain->cell(1, 0));
  world.resolved_terrain->tile_burrowing_permissions = std::vector<bool>{true, false, false, true};
  (void)world.state_hash();
  return world;
}

TEST(WorldHash, MapStoresChangeTheHashAndOnlyTheirOwnerDigest) {
  struct Case {
    const char* what;
    void (*change)(Simulation&);
    const char* owner;  // none: the change is not folded
  };
  const Case cases[] = {
      {"zone grid dropped", [](Simulation& w) { w.zone_grid.reset(); }, "navigation_history"},
      {"zone grid of another map",
       [](Simulation& w) {
         w.zone_grid = zone_grid_of({".#", ".."});
       },
       "navigation_history"},
      // The cached history digest is forgotten by the change.
      {"zone grid bridge records",
       [](Simulation& w) {
         const sim::pathfinding::bridge_records::BridgeEndpointRecord record{
             {0, 0}, {1, 0}, true, BridgeRecordKind::High};
         // world_with_map has already hashed once, so a stale cached digest would show up here as
         // an unchanged hash.
         w.zone_grid->retain_bridge_records(*w.resolved_terrain, std::span(&record, 1));
       },
       "navigation_history"},
      {"bridge flag", [](Simulation& w) { w.real_cell_bridge_flags_0x1180.set_allocated_cell(2, 0x80); }, "bridges"},
      {"bridge flag shape", [](Simulation& w) { w.real_cell_bridge_flags_0x1180.width = 4; }, "bridges"},
      {"bits outside the bridge mask",
       [](Simulation& w) { w.real_cell_bridge_flags_0x1180.set_allocated_cell(2, 0x2); }, nullptr},
      {"changed cell", [](Simulation& w) { w.dynamic_terrain_cells.record(*w.resolved_terrain->cell(0, 1)); },
       "terrain_cells"},
      {"changed cell level",
       [](Simulation& w) {
         // Cell (1, 0) was recorded by world_with_map, so this records a changed copy for the same
         // cell. Its level counts in the fold.
         auto cell = *w.resolved_terrain->cell(1, 0);
         cell.level = 3;
         w.dynamic_terrain_cells.record(cell);
       },
       "terrain_cells"},
      {"changed cell render offset",
       [](Simulation& w) {
         auto cell = *w.resolved_terrain->cell(1, 0);
         // Same path as the level case, yet the offset is left out of the fold: cells that differ
         // in it alone hash the same.
         cell.render_offset_x = 7;
         w.dynamic_terrain_cells.record(cell);
       },
       nullptr},
      {"changed cells forgotten", [](Simulation& w) { w.dynamic_terrain_cells.clear(); }, "terrain_cells"},
      {"fog plane",
       [](Simulation& w) {
         w.map_stores->fog = sim::vision::FogState(2, 2);
         w.map_stores->fog.by_owner.get_or_insert(sim::intern::InternedId{0}, 2, 2).reveal_map_cell(1, 1, false, 0);
       },
       "fog_alliances"},
      {"fog size", [](Simulation& w) { w.map_stores->fog = sim::vision::FogState(3, 2); }, "fog_alliances"},
      {"radiation site",
       [](Simulation& w) {
         sim::vision::radiation::RadSite site;
         site.id = 1;
         // The site goes into both the map by id and the creation order, which name the same id 1.
         w.map_stores->radiation.sites_by_id.emplace(1, site);
         w.map_stores->radiation.creation_order_by_id = {1};
       },
       "map_objects"},
      {"radiation cell level",
       [](Simulation& w) {
         // The level is given as the raw bits of a double. 0x405 less the bias 0x3FF is the
         // exponent 6, and 1.5625 times 64 gives 100.
         w.map_stores->radiation.cells.emplace(sim::vision::radiation::RadCell{1, 1},
                                               util::native_x87::NativeF64Bits::from_bits(0x4059000000000000));
       },
       "map_objects"},
  };
  for (const Case& c : cases) {
    Simulation world = world_with_map();
    const std::uint64_t hash = world.state_hash();
    const auto owners = world.state_hash_owners();
    c.change(world);
    EXPECT_EQ(world.state_hash() != hash, c.owner != nullptr) << c.what;
    const auto changed = world.state_hash_owners();
    for (std::size_t i = 0; i < owners.size(); ++i) {
      // The null check comes first because comparing a name with a null char pointer is undefined.
      // Every owner is then compared, so a change that reaches a second digest fails as surely as
      // one that misses its own.
      const bool expected = c.owner != nullptr && owners[i].name == c.owner;
      EXPECT_EQ(changed[i].digest != owners[i].digest, expected) << c.what << ": " << owners[i].name;
    }
  }
}

TEST(WorldHash, MapSectionsFoldInTheirOrder) {
  const Simulation world = world_with_map();
  StateHasher folded;
  sim::world::world_hash::fold_fog_through_projectiles(folded, {.terrain = world.resolved_terrain_grid(),
                                                                .zone_grid = &*world.zone_grid,
                                                                .bridge_flags = world.real_cell_bridge_flags_0x1180,
                                                                .dynamic_cells = world.dynamic_terrain_cells});

  StateHasher by_hand;
  using sim::world::world_hash::write_tag;
  by_hand.write_u8(0);  // no bridge state
  write_tag(by_hand, "retained-navigation-history-v1");
  by_hand.write_u16(2);
  by_hand.write_u16(2);
  by_hand.write_u64(world.zone_grid->compute_navigation_history_hash());
  write_tag(by_hand, "real-cell-bridge-flags-v2");
  by_hand.write_u16(2);
  by_hand.write_u16(2);
  by_hand.write_u64(4);
  // Four cells at two little-endian bytes each. Cell 1 carries 0x100, so its low byte 0x00 stands
  // at index 2 and its high byte 0x01 at index 3.
  constexpr std::uint8_t kFlags[8] = {0, 0, 0x00, 0x01, 0, 0, 0, 0};
  by_hand.write(kFlags);
  write_tag(by_hand, "dynamic-terrain-cells-v2");
  world.dynamic_terrain_cells.hash_simulation(by_hand);
  write_tag(by_hand, "tile-burrowing-permissions-v1");
  by_hand.write_u64(4);
  for (const std::uint8_t each : {1, 0, 0, 1}) by_hand.write_u8(each);

  const std::uint64_t digest = folded.finish();
  EXPECT_EQ(digest, by_hand.finish());
  // The literal catches what the comparison above cannot: a change in the hasher or in a fold that
  // both sequences call would move both digests together and still match. A wanted change of
  // format needs a new number here.
  EXPECT_EQ(digest, 0xB040FEE0F7344EC0ull);
}

TEST(WorldHash, WithoutAZoneGridNoHistoryIsFolded) {
  Simulation world = Simulation::construct({});
  StateHasher empty_sections;
  empty_sections.write_u8(0);  // no bridge state
  // No tag for the navigation history comes before this one, since there is no zone grid. The
  // bridge flags, by contrast, fold their tag, a 0 by 0 shape and a count of 0 even when empty.
  sim::world::world_hash::write_tag(empty_sections, "real-cell-bridge-flags-v2");
  empty_sections.write_u16(0);
  empty_sections.write_u16(0);
  empty_sections.write_u64(0);
  empty_sections.write({});  // the flags' one byte write, empty
  sim::world::world_hash::write_tag(empty_sections, "dynamic-terrain-cells-v2");
  empty_sections.write_u64(0);
  StateHasher folded;
  sim::world::world_hash::fold_fog_through_projectiles(
      folded, {.bridge_flags = world.real_cell_bridge_flags_0x1180, .dynamic_cells = world.dynamic_terrain_cells});
  EXPECT_EQ(folded.finish(), empty_sections.finish());
  EXPECT_EQ(owner(world, "navigation_history"), StateHasher().finish());
  // A zone grid that is only default-made is still present, and that is enough to bring the
  // history in.
  world.zone_grid.emplace();
  EXPECT_NE(owner(world, "navigation_history"), StateHasher().finish());
}

}  // namespace

// A present scan batch folds its tag, whatever it holds; only the first
// half of the fold and its owner digest see it.
TEST(WorldHash, APresentScanBatchFoldsItsTagAndNothingElse) {
  Simulation with = Simulation::construct({});
  const Simulation without = Simulation::construct({});
  // Emplacing a default-made batch is the whole change. The loop below then asks each owner both
  // ways: fold_before_fog must differ and the rest must match, so the batch has no owner digest of
  // its own.
  with.scan_batch.emplace();
  EXPECT_NE(with.state_hash(), without.state_hash());
  const auto a = with.state_hash_owners();
  const auto b = without.state_hash_owners();
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].digest != b[i].digest, a[i].name == "fold_before_fog") << a[i].name;
  }
}

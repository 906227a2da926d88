// The overlays of an authored map at match set-up: the load objects each
// overlay makes, the world's load host, and a match whose walls come from
// the map's overlay pack standing exactly as the same walls placed piece by
// piece from wall buildings, and falling the same way.
#include "sim/lifecycle/load_object_lifecycle.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "assets/tests/shp_test_writer.h"
#include "clear_field_support.h"
#include "map/tests/packed_test_writer.h"
#include "rules/object_type.h"
#include "rules/overlay_types.h"
#include "rules/ruleset/rule_set.h"
#include "sim/game_entity/game_entity.h"
#include "sim/match/match.h"
#include "sim/match/open_questions/late_stages.h"
#include "sim/world/authored_load_host.h"
#include "sim/world/map_stores.h"
#include "sim/world/simulation.h"
#include "util/lcw.h"
#include "util/save_codec/entry_points.h"
#include "wall_field_builders.h"

namespace {

namespace lol = sim::world::load_object_lifecycle;
using Kind = lol::LoadOverlayLifecycleError::Kind;
using Path = lol::LoadOverlayTerminalPath;
using sim::world::lifecycle::DeferredDeleteKind;
using sim::world::lifecycle::DeferredDeleteQueue;
using Cursor = std::optional<sim::native_identity::NativeUniqueIdCursor>;

// Copies the five handle lists into one value, so a test can demand the same contents and order of
// each. A list that missed an append or a removal shows up as the odd one out.
std::vector<std::vector<lol::LoadOverlayHandle>> registries(const lol::LoadObjectLifecycle& life) {
  return {life.object_registry, life.pointer_expiration_registry, life.all_abstract_registry, life.tag_removal_registry,
          life.overlay_registry};
}

// Walks handle 7 through limbo, mark, queue and destruction while handle 9 skips the mark and
// survives. After nearly every step it also tries a call that the new state must refuse, so the
// allowed transitions are pinned from both sides.
TEST(LoadObjectLifecycle, ObjectsMoveThroughTheirStatesAndADestroyedOneLeavesEveryRegistry) {
  lol::LoadObjectLifecycle life;
  // The cursor holds the last id given out, not the next: starting from 40, the two constructions
  // receive 41 and 42.
  Cursor cursor{{.value = 40}};
  ASSERT_EQ(life.construct_overlay(7, 3, 5, cursor), 7u);
  ASSERT_EQ(life.construct_overlay(9, 0x10004, -1, cursor), 9u);
  // A copy of the whole state, so the refused duplicate can be shown to leave objects and
  // registries alike as they were. The cursor check after it shows that the refusal used up no id
  // either.
  const lol::LoadObjectLifecycle built = life;
  EXPECT_EQ(life.construct_overlay(7, 1, 1, cursor).error().kind(), Kind::DuplicateHandle);
  EXPECT_EQ(life, built);
  EXPECT_EQ(cursor->value, 42);
  EXPECT_EQ(life.objects.at(7).native_id, 41u);
  EXPECT_EQ(life.objects.at(9).native_id, 42u);
  // Cell coordinates are cut to 16 bits rather than refused: 0x10004 keeps its low half, 4, and -1
  // becomes 0xFFFF.
  EXPECT_EQ(life.objects.at(9).cell, (std::array<std::uint16_t, 2>{4, 0xFFFF}));
  for (const auto& list : registries(life)) EXPECT_EQ(list, (std::vector<lol::LoadOverlayHandle>{7, 9}));

  DeferredDeleteQueue queue;
  // Queuing for deletion needs an earlier begin_mark. The refusals here leave the object in limbo,
  // so the mark below still succeeds.
  EXPECT_EQ(life.finish_common(7, queue).error().kind(), Kind::InvalidTransition) << "still in limbo";
  EXPECT_EQ(life.finish_slope_survivor(7).error().kind(), Kind::InvalidTransition);
  EXPECT_EQ(life.begin_mark(8, std::nullopt).error().kind(), Kind::UnknownHandle);
  EXPECT_EQ(life.begin_mark(7, std::nullopt), (std::array<std::uint16_t, 2>{3, 5}));
  // Without an explicit position the mark uses the centre of the cell, at 256 units a cell: 3 *
  // 256 + 128 = 896 and 5 * 256 + 128 = 1408, at height 0.
  EXPECT_EQ(life.objects.at(7).world, (std::array<std::int32_t, 3>{896, 1408, 0}));
  // Marking again is accepted while no terminal path has been taken, and a given position replaces
  // the derived one as it stands.
  ASSERT_TRUE(life.begin_mark(7, std::array<std::int32_t, 3>{1, 2, 3}));
  EXPECT_EQ(life.objects.at(7).world, (std::array<std::int32_t, 3>{1, 2, 3}));
  EXPECT_TRUE(life.objects.at(7).on_map && life.objects.at(7).redraw && !life.objects.at(7).limbo);
  // This ending belongs to an object that was never marked, which is why handle 9 can take it
  // further down and handle 7 can't.
  EXPECT_EQ(life.finish_unrevealed_survivor(7).error().kind(), Kind::InvalidTransition) << "marked";

  ASSERT_TRUE(life.finish_common(7, queue));
  // A reference into the stored object, which stays in place after queuing: finish_common changes
  // its flags and adds a ticket, and the removal comes later. It must not be read once
  // destroy_queued_overlay has run.
  const lol::LoadOverlayObject& queued = life.objects.at(7);
  EXPECT_FALSE(queued.alive || queued.on_map);
  EXPECT_TRUE(queued.limbo);
  EXPECT_EQ(queued.terminal_path, Path::CommonQueued);
  EXPECT_EQ(queue.tickets(),
            (std::vector<sim::world::lifecycle::DeferredDeleteTicket>{{DeferredDeleteKind::Overlay, 7}}));
  // A terminal path is final. A second finish would otherwise queue a second ticket for the same
  // handle, and a new mark would put a dying object back on the map.
  EXPECT_EQ(life.finish_common(7, queue).error().kind(), Kind::InvalidTransition);
  EXPECT_EQ(life.begin_mark(7, std::nullopt).error().kind(), Kind::InvalidTransition);
  ASSERT_TRUE(life.finish_unrevealed_survivor(9));
  EXPECT_EQ(life.objects.at(9).terminal_path, Path::UnrevealedSurvivor);
  EXPECT_EQ(life.begin_mark(9, std::nullopt).error().kind(), Kind::InvalidTransition);

  // A third object goes in before the removal, so the last check proves that taking 7 from the
  // front of 7, 9, 11 keeps the order of the rest.
  ASSERT_TRUE(life.construct_overlay(11, 0, 0, cursor));
  ASSERT_TRUE(life.destroy_queued_overlay(7));
  EXPECT_FALSE(life.has_overlay(7));
  // A ticket whose object is gone is refused and changes nothing.
  EXPECT_EQ(life.destroy_queued_overlay(7).error().kind(), Kind::UnknownHandle);
  EXPECT_TRUE(life.has_overlay(9));
  for (const auto& list : registries(life)) EXPECT_EQ(list, (std::vector<lol::LoadOverlayHandle>{9, 11}));
}

// An ordinary finish adds one broadcast and a wall reject adds two. The sum stops at 255: 254 plus
// 2 gives 255 and doesn't wrap round to 0.
TEST(LoadObjectLifecycle, QueuedObjectsCountTheirBroadcastsUpTo255) {
  struct Case {
    std::uint8_t before;
    bool wall_reject;
    std::uint8_t after;
  };
  for (const Case c :
       {Case{0, false, 1}, Case{0, true, 2}, Case{254, false, 255}, Case{254, true, 255}, Case{255, true, 255}}) {
    lol::LoadObjectLifecycle life;
    Cursor cursor{sim::native_identity::NativeUniqueIdCursor{}};
    ASSERT_TRUE(life.construct_overlay(1, 0, 0, cursor));
    ASSERT_TRUE(life.begin_mark(1, std::nullopt));
    // Set after construction and marking, so the difference seen below comes from the finishing
    // call alone.
    life.objects.at(1).expiration_broadcasts = c.before;
    DeferredDeleteQueue queue;
    ASSERT_TRUE(c.wall_reject ? life.finish_wall_reject(1, queue) : life.finish_common(1, queue));
    EXPECT_EQ(life.objects.at(1).expiration_broadcasts, c.after) << int{c.before} << " " << c.wall_reject;
    // The second broadcast of a wall reject doesn't bring a second ticket; the object is still
    // deleted once.
    EXPECT_EQ(queue.size(), 1u);
  }
}

TEST(LoadObjectLifecycle, HashesOnlyWhileItHoldsObjectsAndReadsBackWhatItWrote) {
  const auto hash = [](const lol::LoadObjectLifecycle& life) {
    util::state_hasher::StateHasher hasher;
    life.hash_state(hasher);
    return hasher.finish();
  };
  lol::LoadObjectLifecycle life;
  life.overlay_registry = {3, 4};
  // Compared with the hash of a default lifecycle. A world whose load objects are all gone
  // therefore hashes as if there had never been any, whatever handles are left in the lists.
  EXPECT_EQ(hash(life), hash({})) << "registries without objects fold nothing";
  Cursor cursor{sim::native_identity::NativeUniqueIdCursor{}};
  ASSERT_TRUE(life.construct_overlay(5, 2, 2, cursor));
  ASSERT_TRUE(life.begin_mark(5, std::nullopt));
  const std::uint64_t marked = hash(life);
  EXPECT_NE(marked, hash({}));
  ASSERT_TRUE(life.finish_slope_survivor(5));
  // The terminal path taken must reach the hash, or two worlds that settled the same object
  // differently would look equal.
  EXPECT_NE(hash(life), marked);

  const auto bytes = util::save_codec::serialize(life);
  ASSERT_TRUE(bytes);
  const auto back = util::save_codec::deserialize<lol::LoadObjectLifecycle>(*bytes);
  ASSERT_TRUE(back) << back.error().message();
  EXPECT_EQ(back->value, life);

  // The terminal path is an index below 4.
  lol::LoadOverlayObject object;
  // Finds the byte of the terminal path without knowing the layout: two objects that differ in
  // that field alone are written out, and the first byte that differs is the one to spoil.
  const auto open = util::save_codec::serialize(object);
  object.terminal_path = Path::SlopeSurvivor;
  auto settled = util::save_codec::serialize(object);
  ASSERT_TRUE(open && settled);
  // Equal sizes keep the two buffers aligned, so that an offset found in one means the same field
  // in the other.
  ASSERT_EQ(open->size(), settled->size());
  std::size_t at = 0;
  while (at < open->size() && (*open)[at] == (*settled)[at]) ++at;
  // Guards the write below, which would run past the end if both paths were written alike.
  ASSERT_LT(at, open->size());
  (*settled)[at] = 4;
  EXPECT_FALSE(util::save_codec::deserialize<lol::LoadOverlayObject>(*settled));
}

TEST(SimulationAuthoredLoadHost, DrawsIdsInOrderAndWithoutACursorChangesNothingButTheInterner) {
  namespace host_ns = sim::world::authored_load_host;
  namespace ao = map::authored_overlay;
  // The host works directly on this world, so the test reads its effects from the world's own
  // stores, here sized to 8 by 8 cells.
  auto world = sim::world::Simulation::construct({.seed = 3});
  sim::world::map_stores::size_to_map(*world.map_stores, 8, 8, 8, 8);
  sim::match::open_questions::OpenLoadAnimations anims;
  host_ns::SimulationAuthoredLoadHost host(world, anims);
  auto& life = world.map_stores->load_objects;

  // With no cursor a construction has to fail before it takes a stable object id; otherwise the
  // failed call would shift the handles of later objects.
  world.native_unique_ids.reset();
  const std::uint64_t stable = world.substrate.next_stable_object_id;
  const auto refused = host.try_construct_overlay(0, 1, 1);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), host_ns::kMissingNativeIdentity);
  EXPECT_EQ(world.substrate.next_stable_object_id, stable);
  EXPECT_TRUE(life.objects.empty());
  EXPECT_FALSE(host.allocate_automatic_tube(1, 1, 2));
  map::resolved_terrain::terrain_cell::TerrainTileAnimation tile{.rx = 1, .ry = 1, .anim_name = "Flicker"};
  EXPECT_FALSE(host.construct_terrain_attached_anim(tile));
  EXPECT_TRUE(world.interner.get("Flicker")) << "the name is interned before the id is drawn";

  // A fresh cursor starts at 0, so the two overlays get native ids 1 and 2, the tube 3 and the
  // animation 4. All three kinds of object share this one sequence.
  world.native_unique_ids.emplace();
  const auto a = host.try_construct_overlay(0, 2, 3);
  const auto b = host.try_construct_overlay(0, 2, 4);
  // The result has two layers, success of the call and presence of an object, so both are checked
  // before the double dereference further down.
  ASSERT_TRUE(a && *a && b && *b);
  // The handle comes from the stable id counter, which is separate from the native ids, and also
  // rises by one per overlay.
  EXPECT_EQ((*b)->value, (*a)->value + 1);
  EXPECT_EQ(life.objects.at((*a)->value).native_id, 1u);
  EXPECT_EQ(life.objects.at((*b)->value).native_id, 2u);
  EXPECT_EQ(host.allocate_automatic_tube(1, 1, 2), (std::pair<std::int32_t, bool>{3, true}));
  ASSERT_TRUE(host.construct_terrain_attached_anim(tile));
  EXPECT_EQ(world.native_unique_ids->value, 4);

  // The two overlays end differently on purpose: the first is queued for deletion, the second
  // survives without a ticket, so the drain has one to remove and one to leave alone.
  ASSERT_TRUE(host.begin_mark(**a) && host.finish_common(**a));
  ASSERT_TRUE(host.begin_mark(**b) && host.finish_slope_survivor(**b));
  // Row 3 of a map 8 wide, column 2, gives index 26. The detached cell has coordinates but no
  // index into the grid.
  const ao::LiveCellRef real{{std::size_t{3 * 8 + 2}}, 2, 3};
  const ao::LiveCellRef detached{{}, 9, 9};
  for (const auto& [kind, cell] : {std::pair{2, real}, {2, real}, {1, real}, {0, real}, {2, detached}}) {
    ASSERT_TRUE(host.publish_dirty(static_cast<std::uint8_t>(kind), cell));
  }
  // Five calls leave one entry: repeats for the same cell are merged, and the cell without an
  // index adds nothing.
  EXPECT_EQ(world.map_stores->changed_cells.cells(), (std::vector<std::pair<std::uint16_t, std::uint16_t>>{{2, 3}}));
  ASSERT_TRUE(host.drain_deferred());
  EXPECT_TRUE(world.substrate.pending_delete.empty());
  EXPECT_FALSE(life.has_overlay((*a)->value));
  EXPECT_EQ(life.objects.at((*b)->value).terminal_path, Path::SlopeSurvivor);

  // The copy has to be taken before the host draws. The two then run in step, which shows that
  // each call takes exactly one value from the scenario stream.
  auto copy = world.clone_scenario_rng();
  EXPECT_EQ(host.next_scenario_raw(), copy.next_u32());
  EXPECT_EQ(host.next_scenario_raw(), copy.next_u32());
}

// A clear 16 x 16 map with a fence line at (9, 13) to (11, 13) and a brick
// wall line at (12, 8) to (14, 8), written once as the map's overlay pack
// and once as wall buildings. The open entry rules let any vehicle into a
// fence cell whose land is clear.
class PackedWallsTest : public clear_field::ClearFieldTest {
 protected:
  static constexpr std::uint64_t kDriver = 900;
  static constexpr int kRow = 13;
  // These are positions in the name list of registry() and also the bytes written into the overlay
  // pack, so the three must stay in the same order.
  static constexpr std::uint8_t kFence = 0, kBrick = 1;

  static std::shared_ptr<const rules::overlay_types::OverlayTypeRegistry> registry() {
    using rules::native_processing::processed_layers::OverlayTypeState;
    const std::vector<std::string> names = {"FENCE", "BRICK"};
    std::vector<rules::object_image::ObjectImageState> images(names.size());
    std::vector<OverlayTypeState> states;
    for (std::size_t i = 0; i < names.size(); ++i) {
      images[i].shp_loads.push_back({.image = names[i]});
      states.push_back(OverlayTypeState{names[i], 1, false, std::nullopt, images[i], std::nullopt});
    }
    // Both types are walls, but the fence alone is crushable and the brick alone changes the land
    // of its cell. The match test relies on both differences.
    const auto ini =
        rules::ini_parser::IniFile::load_plain("[FENCE]\nWall=yes\nCrushable=yes\n[BRICK]\nWall=yes\nLand=Wall\n");
    return std::make_shared<const rules::overlay_types::OverlayTypeRegistry>(
        rules::overlay_types::OverlayTypeRegistry::from_states(states, ini,
                                                               rules::terrain_rules::TerrainRules::from_ini(ini)));
  }

  // Writes three maps that share header and terrain and differ only in their walls: from the pack,
  // from buildings, or none. Any difference between the matches can then be put down to the walls.
  void SetUp() override {
    ClearFieldTest::SetUp();
    write_clear_theater();
    using rules::object_type::ObjectCategory;
    auto rules = std::make_shared<rules::ruleset::RuleSet>();
    rules->overlays = registry();
    // Each building type names the overlay it turns into, which lets the placed map arrive at the
    // same overlays as the packed one.
    for (const auto& [building, overlay] : {std::pair{"FENCEWALL", "FENCE"}, {"BRICKWALL", "BRICK"}}) {
      auto& wall = wall_field::add_type(*rules, ObjectCategory::Building, building, 100, 0);
      wall.behaviour.wall = true;
      wall.to_overlay = overlay;
    }
    auto& tank = wall_field::add_type(*rules, ObjectCategory::Vehicle, "TANK", 300, 8);
    tank.movement.crusher = true;
    tank.movement.movement_zone = rules::locomotor_type::MovementZone::Crusher;
    rules_ = rules;
    const std::string picture = [] {
      const auto bytes = shp_test::write_shp(2, 2, {shp_test::FrameLayout{}});
      return std::string(bytes.begin(), bytes.end());
    }();
    loose("fence.shp", picture);
    loose("brick.shp", picture);

    const std::string head = "[Basic]\nNewINIFormat=4\n[Map]\nSize=0,0,16,16\nLocalSize=0,0,16,16\nTheater=TEMPERATE\n";
    // The pack is always 512 cells wide, whatever the size of the map, so the fence at (9, 13)
    // sits at 13 * 512 + 9 = 6665. The fill value 0xFF marks a cell without an overlay.
    std::vector<std::uint8_t> identity(512 * 512, 0xFF);
    std::string structures = "[Structures]\n";
    int n = 0;
    for (int x = 9; x <= 11; ++x) {
      identity[kRow * 512 + x] = kFence;
      // The counter runs on through both loops, giving keys 0 to 5. Restarting it for the brick
      // would repeat the keys of the fence.
      structures += std::to_string(n++) + "=Azure,FENCEWALL,256," + std::to_string(x) + ",13,0,None\n";
    }
    for (int x = 12; x <= 14; ++x) {
      identity[8 * 512 + x] = kBrick;
      structures += std::to_string(n++) + "=Azure,BRICKWALL,256," + std::to_string(x) + ",8,0,None\n";
    }
    loose("packed.map", head + packed_test::packed_section("OverlayPack", util::lcw::compress_chunks(identity, 8192)) +
                            clear_cells(16));
    loose("placed.map", head + structures + "\n" + clear_cells(16));
    loose("bare.map", head + clear_cells(16));
  }

  // Opens a fresh store and uses the same seed each time, so the matches are comparable. A failed
  // build is recorded and gives null, which the caller has to check before use.
  std::unique_ptr<sim::match::Match> build(const char* map) {
    auto store = open();
    auto built = sim::match::build_match(rules_, store, map, {.seed = 5});
    EXPECT_TRUE(built) << (built ? "" : built.error().message());
    return built ? std::move(*built) : nullptr;
  }

  // The overlay and data of every cell, -1 for none, then the counts plane.
  static std::pair<std::vector<int>, std::vector<std::uint8_t>> walls(const sim::world::Simulation& world) {
    const auto& grid = *world.overlay_grid();
    std::vector<int> cells;
    std::vector<std::uint8_t> counts;
    for (std::size_t i = 0; i < grid.cells.size(); ++i) {
      const auto& cell = grid.cells[i];
      // Packs type and data into one number so that a mismatch in either shows: a middle fence
      // piece with data 0x0A gives 10, a middle brick piece gives 266.
      cells.push_back(cell.overlay_id ? *cell.overlay_id * 256 + cell.overlay_data : -1);
      counts.push_back(grid.retained_neighbor_counts[i]);
    }
    return {cells, counts};
  }

  std::shared_ptr<const rules::ruleset::RuleSet> rules_;
};

TEST_F(PackedWallsTest, PackedWallsStandAsThoseBuiltPieceByPieceAndACrushedMiddlePieceLetsGo) {
  const auto packed = build("packed.map");
  const auto placed = build("placed.map");
  const auto bare = build("bare.map");
  ASSERT_TRUE(packed && placed && bare);
  const auto packed_walls = walls(packed->world());
  EXPECT_EQ(packed_walls, walls(placed->world()));
  const auto& grid = *packed->world().overlay_grid();
  const auto data = [&](int x, int y) { return grid.cells[static_cast<std::size_t>(y) * grid.width + x].overlay_data; };
  // The pack names only the overlay types, so these connection bits were worked out at set-up. Bit
  // 0x02 is the neighbour at x + 1 and bit 0x08 the one at x - 1; a middle piece has both, 0x0A.
  EXPECT_EQ((std::vector<int>{data(9, kRow), data(10, kRow), data(11, kRow)}), (std::vector<int>{0x02, 0x0A, 0x08}));
  EXPECT_EQ((std::vector<int>{data(12, 8), data(13, 8), data(14, 8)}), (std::vector<int>{0x02, 0x0A, 0x08}));
  // Each overlay was a load object with a native id of its own, and the
  // drain destroyed every one.
  EXPECT_TRUE(packed->world().map_stores->load_objects.objects.empty());
  EXPECT_TRUE(packed->world().substrate.pending_delete.empty());
  // The bare map shows how many ids set-up uses without walls. Three fence and three brick pieces
  // add one each, hence 6.
  EXPECT_EQ(packed->world().native_unique_ids->value, bare->world().native_unique_ids->value + 6);
  EXPECT_NE(packed->state_hash(), bare->state_hash());
  // The brick's land is wall; the fence's stays clear.
  const auto& terrain = *packed->world().resolved_terrain_grid();
  EXPECT_EQ(terrain.cell(13, 8)->land_type, placed->world().resolved_terrain_grid()->cell(13, 8)->land_type);
  EXPECT_NE(terrain.cell(13, 8)->land_type, terrain.cell(13, 9)->land_type);

  // A crusher through the fence's middle takes that piece; its neighbours
  // let go of it.
  auto& match = *packed;
  auto& world = match.world();
  ASSERT_TRUE(match.advance());
  sim::world::frame_inputs::FrameInputs inputs{match.rules(), {}, 0, {}};
  auto& e = wall_field::add_vehicle(world, inputs, match.movement(), kDriver, {10, 10}, "TANK", 300,
                                    rules::locomotor_type::LocomotorKind::Drive);
  // The locomotor carries a movement zone of its own, so the crusher zone of the type is copied
  // onto it before the order is given.
  e.locomotor->movement_zone = match.rules().object("TANK")->movement.movement_zone;
  world.logic.join(kDriver);
  // From (10, 10) to (10, 15) the straight way crosses row 13 at x = 10, the middle piece of the
  // fence.
  auto taken = wall_field::order_unit(world, inputs, match.movement(), kDriver, {10, 15});
  ASSERT_TRUE(taken) << taken.error().message();
  for (int frame = 0; frame < 200; ++frame) ASSERT_TRUE(match.advance()) << frame;
  const auto& after = *world.overlay_grid();
  const auto at = [&](int x) -> const sim::overlay_grid::OverlayCell& {
    return after.cells[static_cast<std::size_t>(kRow) * after.width + x];
  };
  EXPECT_FALSE(at(10).overlay_id.has_value());
  // Each end piece had one connection, 0x02 on the left and 0x08 on the right, and both led to the
  // crushed piece, so nothing is left.
  EXPECT_EQ(at(9).overlay_data, 0x00);
  EXPECT_EQ(at(11).overlay_data, 0x00);
  std::vector<std::uint8_t> counts;
  // Reads the row just above the fence, from one cell before it to one cell after. A standing
  // piece counts once in each cell around it: the piece at 9 reaches 8 to 10 and the one at 11
  // reaches 10 to 12, so they overlap at 10 and give 1, 1, 2, 1, 1. With the middle piece still
  // counted, the row would read 1, 2, 3, 2, 1.
  for (int x = 8; x <= 12; ++x) counts.push_back(after.retained_neighbor_counts[(kRow - 1) * after.width + x]);
  EXPECT_EQ(counts, (std::vector<std::uint8_t>{1, 1, 2, 1, 1}));
}

}  // namespace

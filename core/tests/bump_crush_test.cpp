/*
 * Checks which victims a vehicle crushes, where infantry is placed inside a cell, and how the
 * plane of blocker counts is kept up to date. The crush and placement tests set up an entity store
 * or a raw occupation grid by hand, take the other answers from a fake host and compare single
 * calls with expected values. The plane tests run a MovementPassCache over a store, change the
 * store or the wall authority between calls, and compare the updated plane with one that a fresh
 * cache builds from the same state. That comparison needs a first call on the cache before the
 * change.
 */
#include "sim/movement/bump_crush.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "path_grid_support.h"
#include "sim/occupancy/occupancy_grid.h"
#include "sim/rng/sim_rng.h"
#include "walk_fake_host.h"
#include "walk_test_support.h"

namespace {

using namespace sim::movement::bump_crush;
using map::entities::EntityCategory;
using sim::intern::InternedId;
using sim::movement::locomotor::MovementLayer;
using sim::occupancy::RawCell;
using walk_fake::LocomotorKind;
using walk_fake::walker;

// Answers come from sets that a test fills, so an empty host means no allies, no invulnerable
// objects and closed gates.
struct FakeCrush final : CrushHost {
  std::set<std::pair<std::uint32_t, std::uint32_t>> allies;
  std::set<std::uint64_t> invulnerable_ids;
  std::set<std::uint64_t> open_gates;
  // The pair is ordered, so a test has to insert the victim's owner first to match the question
  // that crushes asks.
  bool is_allied(InternedId a, InternedId b) const override { return allies.contains({a.value, b.value}); }
  bool invulnerable(const sim::game_entity::GameEntity& e, std::int32_t) const override {
    return invulnerable_ids.contains(e.stable_id);
  }
  bool is_open_gate(std::uint64_t id) const override { return open_gates.contains(id); }
};

// Has to differ from walk_fake::kOwner, or the rows with same_owner false would turn into
// own-house rows.
constexpr InternedId kVictimOwner{5};

TEST(BumpCrush, CrushRules) {
  struct Case {
    const char* name;
    // Offset in x from the victim at 1000 to the point passed to crushes: 1127 is still near
    // enough, 1128 is not.
    std::int32_t distance;
    bool regular;
    bool omni;
    EntityCategory category;
    bool crushable;
    std::int32_t immunity;
    bool resistant;
    bool same_owner;
    bool allied;
    bool invulnerable;
    bool falling;
    bool crushed;
  };
  using C = EntityCategory;
  // Two rows are the baselines that succeed: a regular crusher on crushable infantry, and an omni
  // crusher on a unit that is not crushable. The failing rows depart from them by the condition in
  // their name, so a failure points at one rule.
  for (const Case c : {
           Case{"regular", 127, true, false, C::Infantry, true, 0, false, false, false, false, false, true},
           Case{"too far", 128, true, false, C::Infantry, true, 0, false, false, false, false, false, false},
           Case{"no crusher", 0, false, false, C::Infantry, true, 0, false, false, false, false, false, false},
           Case{"not crushable", 0, true, false, C::Infantry, false, 0, false, false, false, false, false, false},
           Case{"immune", 0, true, false, C::Infantry, true, 1, false, false, false, false, false, false},
           Case{"own house", 0, true, false, C::Infantry, true, 0, false, true, false, false, false, false},
           Case{"omni on a unit", 0, false, true, C::Unit, false, 0, false, false, false, false, false, true},
           Case{"omni resisted", 0, false, true, C::Unit, false, 0, true, false, false, false, false, false},
           Case{"omni crushable structure", 0, false, true, C::Structure, true, 0, false, false, false, false, false,
                true},
           Case{"omni structure", 0, false, true, C::Structure, false, 0, false, false, false, false, false, false},
           Case{"omni own house", 0, false, true, C::Unit, true, 0, false, true, false, false, false, false},
           Case{"allied", 0, true, false, C::Infantry, true, 0, false, false, true, false, false, false},
           Case{"invulnerable", 0, true, false, C::Infantry, true, 0, false, false, false, true, false, false},
           Case{"falling", 0, true, false, C::Infantry, true, 0, false, false, false, false, true, false},
       }) {
    // Store and host are new for each row, since allies and invulnerable ids would otherwise carry
    // over into the next.
    sim::entity_store::EntityStore store;
    FakeCrush host;
    auto victim = walker(1, LocomotorKind::Walk, {1000, 1000, 0});
    victim.owner = c.same_owner ? walk_fake::kOwner : kVictimOwner;
    victim.category = c.category;
    victim.seldom->crushable_facts.crushable = c.crushable;
    victim.seldom->native_crush_immunity.value = c.immunity;
    if (c.falling) victim.fall.write().falling = true;
    sim::entity_store::HotRow hot;
    hot.mover_facts.omni_crush_resistant = c.resistant;
    // Omni resistance is a fact of the hot row and not of the entity built above, so the victim
    // goes in together with its row.
    store.insert_with_hot(std::move(victim), hot);
    // The stored position is the same in each row while the 127 and 128 rows differ in outcome, so
    // the distance counts from the point passed to crushes and not from here.
    walk_fake::insert(store, walker(2, LocomotorKind::Drive, {900, 900, 0}));
    if (c.allied) host.allies.insert({kVictimOwner.value, walk_fake::kOwner.value});
    if (c.invulnerable) host.invulnerable_ids.insert(1);
    EXPECT_EQ(crushes(1, store, 2, host, 1000 + c.distance, 1000, c.regular, crusher_options(c.omni, 40)), c.crushed)
        << c.name;
  }
  sim::entity_store::EntityStore store;
  FakeCrush host;
  walk_fake::insert(store, walker(2, LocomotorKind::Drive, {900, 900, 0}));
  // An object does not crush itself, even at distance 0 as a regular crusher. Below, id 9 is not
  // in the store and gives false as well.
  EXPECT_FALSE(crushes(2, store, 2, host, 900, 900, true, 0));
  EXPECT_FALSE(crushes(9, store, 2, host, 900, 900, true, 0));
}

struct FakeSound final : CrushSoundHost {
  std::optional<std::string> sound;
  // Both calls share one log, so the test checks their order along with their arguments.
  std::vector<std::string> calls;
  std::optional<std::string> crush_sound(const sim::game_entity::GameEntity&) const override { return sound; }
  InternedId intern_upper(const std::string& name) override {
    calls.push_back("intern " + name);
    // A fixed id shows that append_sound receives what interning returned, and not some other id.
    return InternedId{9};
  }
  void append_sound(InternedId s, std::int32_t x, std::int32_t y, std::int32_t z) override {
    calls.push_back(fmt::format("sound {} {} {} {}", s.value, x, y, z));
  }
};

// A type without a sound must not even intern a name. The sound is placed at the 1 2 3 passed in,
// not at the victim's own 10 10.
TEST(BumpCrush, KillSoundsComeFromTheVictimType) {
  const auto victim = walker(1, LocomotorKind::Walk, {10, 10, 0});
  FakeSound host;
  emit_crush_kill_sounds_at(victim, 1, 2, 3, host);
  EXPECT_TRUE(host.calls.empty());
  host.sound = "squish";
  emit_crush_kill_sounds_at(victim, 1, 2, 3, host);
  EXPECT_EQ(host.calls, (std::vector<std::string>{"intern squish", "sound 9 1 2 3"}));
}

// world is declared last because it is built from the four members above it. It works on them in
// place: tests reseed rng or fill raw afterwards, and the next placement sees the change.
struct PlaceFixture {
  sim::occupancy::RawCellOccupationGrid raw;
  sim::occupancy::OccupancyGrid occupancy;
  FakeCrush host;
  sim::rng::SimRng rng{77};
  PlacementWorld world{raw, occupancy, host, rng};

  void take(RawCell cell, MovementLayer layer, std::uint8_t bits) { raw.write_occupant(cell, layer, bits, {}, true); }
};

TEST(BumpCrush, APreferredCentreDrawsARandomOrder) {
  // The drawn order's first free spot from 2 on: (1 2 3 4), (2 3 4 1),
  // (3 4 1 2), (4 1 2 3).
  constexpr std::array<std::uint8_t, 4> kFirstFree = {2, 2, 3, 4};
  // The cell is empty and the point is its middle, so the answer depends on the draw alone. With
  // draw 0 the order starts at spot 1, which is passed over, and the placement lands on 2.
  for (const std::uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
    PlaceFixture f;
    f.rng = sim::rng::SimRng(seed);
    // A second generator with the same seed makes the one draw that the placement should make.
    // Equal states afterwards show that it drew once, from 0 to 3, and no more.
    sim::rng::SimRng expected(seed);
    const auto drawn = expected.next_range_i32_inclusive(0, 3);
    const Placement placed =
        place_infantry_in_native_cell(f.world, RawCell::at(4, 4), false, 4 * 256 + 128, 4 * 256 + 128, false);
    EXPECT_EQ(placed, (Placement{true, kFirstFree[static_cast<std::size_t>(drawn)]})) << seed;
    EXPECT_TRUE(f.rng.same_state_as(expected));
  }
}

TEST(BumpCrush, PreferredSpotsAndTheirFallbackOrders) {
  struct Case {
    std::int32_t x;
    std::int32_t y;
    // Bit n marks spot n as taken: 0x14 has bits 2 and 4 set, which leaves spot 3.
    std::uint8_t taken;
    // The spot is compared even when found is false. A full cell, 0x1C, still reports 3 for the
    // point (250, 10) and 1 for (250, 250), so found has to be read before the spot.
    Placement placed;
  };
  // Read together, the rows give the order 2, 4, 3 for the point (250, 10), then 3, 4, 2 for (10,
  // 250) and 4, 2, 3 for (250, 250).
  for (const Case c : {
           Case{250, 10, 0x00, {true, 2}},
           Case{250, 10, 0x04, {true, 4}},
           Case{250, 10, 0x14, {true, 3}},
           Case{250, 10, 0x1C, {false, 3}},
           Case{10, 250, 0x08, {true, 4}},
           Case{10, 250, 0x18, {true, 2}},
           Case{250, 250, 0x10, {true, 2}},
           Case{250, 250, 0x14, {true, 3}},
           Case{250, 250, 0x1C, {false, 1}},
           // Spots 0 and 1 are never tested.
           Case{250, 10, 0x07, {true, 4}},
       }) {
    PlaceFixture f;
    // A copy from before the call: a point off the centre has to leave the generator untouched,
    // since an extra draw would shift the random results that follow.
    const sim::rng::SimRng before = f.rng;
    f.take(RawCell::at(3, 3), MovementLayer::Ground, c.taken);
    EXPECT_EQ(place_infantry_in_native_cell(f.world, RawCell::at(3, 3), false, 3 * 256 + c.x, 3 * 256 + c.y, false),
              c.placed)
        << c.x << "," << c.y << " " << int{c.taken};
    EXPECT_TRUE(f.rng.same_state_as(before));
    // The choice made from the byte alone has to agree with the placement, with nullopt where
    // found is false.
    EXPECT_EQ(select_infantry_subcell(preferred_spot(c.x, c.y), c.taken),
              c.placed.found ? std::optional<std::uint8_t>(c.placed.spot) : std::nullopt)
        << c.x << "," << c.y << " " << int{c.taken};
  }
  // A preferred centre draws, so the drawless choice has none.
  EXPECT_EQ(select_infantry_subcell(0, 0), std::nullopt);
  PlaceFixture f;
  f.take(RawCell::at(3, 3), MovementLayer::Ground, 0x1C);
  // With the last argument true the preferred spot 2 is given although 0x1C marks spots 2, 3 and 4
  // as taken.
  EXPECT_EQ(place_infantry_in_native_cell(f.world, RawCell::at(3, 3), false, 3 * 256 + 250, 3 * 256 + 10, true),
            (Placement{true, 2}));
}

// The vehicle bit refuses the whole cell even though its infantry spots are free. The structure
// bit does the same unless the host reports the structure in that cell as an open gate.
TEST(BumpCrush, VehiclesAndStructuresBlockUnlessAGateIsOpen) {
  const RawCell cell = RawCell::at(6, 6);
  {
    PlaceFixture f;
    f.take(cell, MovementLayer::Ground, kVehicleBit);
    EXPECT_FALSE(place_infantry_in_native_cell(f.world, cell, false, 6 * 256 + 250, 6 * 256 + 10, false).found);
  }
  {
    // On the bridge layer the deck's byte holds the spot and vehicle bits.
    PlaceFixture f;
    // Spot 2 is taken on the ground, yet the call for the bridge still gets 2, because ground and
    // deck have separate bytes.
    f.take(cell, MovementLayer::Ground, 0x04);
    EXPECT_EQ(place_infantry_in_native_cell(f.world, cell, true, 6 * 256 + 250, 6 * 256 + 10, false),
              (Placement{true, 2}));
    f.take(cell, MovementLayer::Bridge, kVehicleBit);
    EXPECT_FALSE(place_infantry_in_native_cell(f.world, cell, true, 6 * 256 + 250, 6 * 256 + 10, false).found);
  }
  for (const bool open : {false, true}) {
    PlaceFixture f;
    f.take(cell, MovementLayer::Ground, kStructureBit);
    // The raw bit does not say which object set it, so the structure also goes into the occupancy
    // grid, which holds the id 40 that is_open_gate is asked about.
    f.occupancy.add(6, 6, 40, MovementLayer::Ground, std::nullopt, true);
    if (open) f.host.open_gates.insert(40);
    EXPECT_EQ(place_infantry_in_native_cell(f.world, cell, false, 6 * 256 + 250, 6 * 256 + 10, false).found, open);
    // The off-map cell never looks for a gate.
    f.take(RawCell::off_map(), MovementLayer::Ground, kStructureBit);
    // In the second pass gate 40 is still open, and the off-map cell is refused all the same.
    EXPECT_FALSE(place_infantry_in_native_cell(f.world, RawCell::off_map(), false, 250, 10, false).found);
  }
}

TEST(BumpCrush, PickSublocationLayers) {
  PlaceFixture f;
  // The pair is the spot and then the layer, 0 for the ground and 1 for the bridge deck. The call
  // also answers without a terrain grid.
  EXPECT_EQ(pick_infantry_sublocation(nullptr, f.world, 2 * 256 + 250, 2 * 256 + 10, 0),
            (std::pair<std::uint8_t, std::uint8_t>{2, 0}));
  f.take(RawCell::at(2, 2), MovementLayer::Ground, kVehicleBit);
  EXPECT_EQ(pick_infantry_sublocation(nullptr, f.world, 2 * 256 + 250, 2 * 256 + 10, 0).second, kNoSpotLayer);

  // A cell the terrain does not hold reads the off-map cell's byte.
  const auto grid = path_grid_support::grid_from_rows({"...", "..."});
  // Spot 2 is taken on the off-map cell alone, so the 4 returned for cell 9,9, outside the 3 by 2
  // grid, shows whose byte was read.
  f.take(RawCell::off_map(), MovementLayer::Ground, 0x04);
  EXPECT_EQ(pick_infantry_sublocation(&grid, f.world, 9 * 256 + 250, 9 * 256 + 10, 0),
            (std::pair<std::uint8_t, std::uint8_t>{4, 0}));
  // Height alone does not choose the deck: z is 900, but cell 1,1 of this grid has no bridge.
  EXPECT_EQ(pick_infantry_sublocation(&grid, f.world, 1 * 256 + 250, 1 * 256 + 10, 900),
            (std::pair<std::uint8_t, std::uint8_t>{2, 0}));

  // Over a bridge cell the deck counts from four levels above the ground,
  // and the deck's byte holds the spots.
  auto bridged = path_grid_support::grid_from_rows({"...", ".2."});
  // Index 4 is cell 1,1 in a grid 3 wide (1 * 3 + 1). The flag is written straight into the cell,
  // so refresh_hot_cells has to follow before the grid is used.
  bridged.cells.at_mut(4).bridge_facts.raw_flags = 0x100;
  bridged.refresh_hot_cells();
  f.take(RawCell::at(1, 1), MovementLayer::Bridge, 0x04);
  struct Case {
    std::int32_t z;
    std::pair<std::uint8_t, std::uint8_t> expected;
  };
  // The ground lies at 2 * 104 = 208 and four levels are 416. So z = 623 is still ground, where
  // spot 2 is free, and z = 624 is on the deck, where 0x04 moves the choice to 4.
  for (const Case& c : {Case{2 * 104 + 415, {2, 0}}, Case{2 * 104 + 416, {4, 1}}}) {
    EXPECT_EQ(pick_infantry_sublocation(&bridged, f.world, 1 * 256 + 250, 1 * 256 + 10, c.z), c.expected) << c.z;
  }
}

}  // namespace

namespace {

struct FakeSources final : BlockerSourceHost {
  // An id without an entry here plays a type that does not resolve.
  std::map<std::uint64_t, std::pair<std::uint16_t, std::uint16_t>> foundations;
  std::vector<TerrainObjectFact> terrain;
  std::set<std::uint64_t> off_ground;
  bool passenger_role_admits(const sim::game_entity::GameEntity&) const override { return true; }
  bool on_ground_display_layer(const sim::game_entity::GameEntity& e) const override {
    return !off_ground.contains(e.stable_id);
  }
  std::optional<std::pair<std::uint16_t, std::uint16_t>> foundation(
      const sim::game_entity::GameEntity& e) const override {
    const auto found = foundations.find(e.stable_id);
    if (found == foundations.end()) return std::nullopt;
    return found->second;
  }
  std::vector<TerrainObjectFact> terrain_objects() const override { return terrain; }
  std::size_t terrain_object_count() const override { return terrain.size(); }
};

// log[0] is the change made at position oldest, so a reader at position p needs the entries from p
// - oldest on. change() keeps cells, log and pos in step; a test that writes to cells directly
// makes a difference that the log does not show.
struct FakeAuthority final : WallNeighborAuthority {
  std::uint16_t w = 8;
  std::uint16_t h = 8;
  std::vector<std::uint8_t> cells = std::vector<std::uint8_t>(64, 0);
  std::uint64_t id = 1;
  std::uint64_t pos = 0;
  std::uint64_t oldest = 0;
  std::vector<WallNeighborChange> log;
  std::uint16_t width() const override { return w; }
  std::uint16_t height() const override { return h; }
  std::span<const std::uint8_t> plane() const override { return cells; }
  std::uint64_t identity() const override { return id; }
  std::uint64_t position() const override { return pos; }
  std::optional<std::vector<WallNeighborChange>> changes_since(std::uint64_t from) const override {
    // A reader from before the log's start gets nullopt and not an empty list, which would mean
    // that nothing has changed.
    if (from < oldest) return std::nullopt;
    return std::vector<WallNeighborChange>(log.begin() + static_cast<std::ptrdiff_t>(from - oldest), log.end());
  }
  void change(std::size_t cell, std::int8_t delta) {
    cells[cell] = static_cast<std::uint8_t>(cells[cell] + delta);
    log.push_back({cell, delta});
    ++pos;
  }
};

// The cells of the plane that are not 0, as "x,y=count".
std::vector<std::string> raised(const BlockerNeighborCounts& plane) {
  std::vector<std::string> out;
  // Counts lie row by row: at a width of 20, index 189 is cell 9,9. The result is ordered by y and
  // then x, and expected lists have to follow that order.
  for (std::size_t i = 0; i < plane.counts.size(); ++i) {
    if (plane.counts[i] != 0) out.push_back(fmt::format("{},{}={}", i % plane.width, i / plane.width, plane.counts[i]));
  }
  return out;
}

// Marks the cell as well, since an object without cell_marked is no blocker source.
std::uint64_t add_object(sim::entity_store::EntityStore& store, std::uint64_t id, EntityCategory category,
                         std::uint16_t x, std::uint16_t y) {
  auto e = walker(id, LocomotorKind::Walk, {x * 256 + 128, y * 256 + 128, 0});
  e.category = category;
  e.lifecycle.cell_marked = true;
  return walk_fake::insert(store, std::move(e));
}

// A 2 by 2 foundation at 10,10 covers 10 to 11 and grows to 9 to 12, sixteen cells of 1. At the
// corner the growth would start at -1; those cells are dropped and 0 to 2 remain.
TEST(BlockerPlane, FootprintsGrowByOneCellAndClip) {
  FakeSources host;
  sim::entity_store::EntityStore store;
  add_object(store, 1, EntityCategory::Structure, 10, 10);
  host.foundations[1] = {2, 2};
  MovementPassCache cache;
  // The last argument is a key of the cached plane: a repeated key lets the cache update what it
  // has, a new one makes it rebuild.
  const auto& plane = cache.blocker_plane(store, 20, 20, nullptr, host, nullptr, 1);
  std::vector<std::string> expected;
  for (int y = 9; y <= 12; ++y) {
    for (int x = 9; x <= 12; ++x) expected.push_back(fmt::format("{},{}=1", x, y));
  }
  EXPECT_EQ(raised(plane), expected);

  sim::entity_store::EntityStore corner;
  // The id is 1 again, so this building gets the same 2 by 2 foundation from the host.
  add_object(corner, 1, EntityCategory::Structure, 0, 0);
  MovementPassCache fresh;
  EXPECT_EQ(
      raised(fresh.blocker_plane(corner, 20, 20, nullptr, host, nullptr, 1)),
      (std::vector<std::string>{"0,0=1", "1,0=1", "2,0=1", "0,1=1", "1,1=1", "2,1=1", "0,2=1", "1,2=1", "2,2=1"}));
}

TEST(BlockerPlane, SourcesOfOneObject) {
  FakeSources host;
  auto e = walker(1, LocomotorKind::Walk, {3 * 256, 4 * 256, 0});
  e.lifecycle.cell_marked = true;
  EXPECT_EQ(blocker_plane_source(e, host, false), (std::optional<BlockerPlaneSource>{SingleCell{3, 4}}));
  // With the third argument true a walker is no source while a structure still is. The plane built
  // with an authority behaves the same way.
  EXPECT_EQ(blocker_plane_source(e, host, true), std::nullopt);
  e.category = EntityCategory::Structure;
  // A type that does not resolve stands on one cell.
  EXPECT_EQ(blocker_plane_source(e, host, true), (std::optional<BlockerPlaneSource>{Footprint{3, 4, 1, 1}}));
  // Dying, unmarked and off the ground layer are each enough to drop a structure, so each flag is
  // restored before the next is tried.
  e.death.dying = true;
  EXPECT_EQ(blocker_plane_source(e, host, false), std::nullopt);
  e.death.dying = false;
  e.lifecycle.cell_marked = false;
  EXPECT_EQ(blocker_plane_source(e, host, false), std::nullopt);
  e.lifecycle.cell_marked = true;
  host.off_ground.insert(1);
  EXPECT_EQ(blocker_plane_source(e, host, false), std::nullopt);
}

TEST(BlockerPlane, TerrainObjectsCountInTheirNeighbours) {
  FakeSources host;
  // The entry with true adds nothing, the one without a cell is skipped, and the one at 0,1 raises
  // its five neighbours inside the plane. Its own cell stays 0, unlike the cells under a
  // foundation.
  host.terrain = {{true, std::pair<std::int16_t, std::int16_t>{1, 1}},
                  {false, std::nullopt},
                  {false, std::pair<std::int16_t, std::int16_t>{0, 1}}};
  const std::vector<std::string> expected{"0,0=1", "1,0=1", "1,1=1", "0,2=1", "1,2=1"};
  EXPECT_EQ(raised(blocker_plane_base(4, 3, nullptr, host, nullptr)), expected);
  const auto grid = path_grid_support::grid_from_rows({"....", "....", "...."});
  EXPECT_EQ(raised(blocker_plane_base(4, 3, &grid, host, nullptr)), expected);
}

TEST(BlockerPlane, UpdatesMatchARebuild) {
  FakeSources host;
  sim::entity_store::EntityStore store;
  add_object(store, 1, EntityCategory::Infantry, 5, 5);
  add_object(store, 2, EntityCategory::Structure, 2, 2);
  add_object(store, 3, EntityCategory::Unit, 7, 1);
  MovementPassCache cache;
  // Fills the cache. Without this call the next one would be a full build, and the test would
  // compare two rebuilds.
  cache.blocker_plane(store, 10, 10, nullptr, host, nullptr, 1);

  // One change of each kind follows: a move, a removal, an addition and a lost cell mark.
  store.get_mut(1)->position.rx = 6;
  store.remove(3);
  add_object(store, 4, EntityCategory::Unit, 0, 9);
  store.get_mut(2)->lifecycle.cell_marked = false;
  // A copy and not a reference, because a later result of the same cache is compared with it.
  const auto updated = cache.blocker_plane(store, 10, 10, nullptr, host, nullptr, 1);
  MovementPassCache rebuilt;
  EXPECT_EQ(updated, rebuilt.blocker_plane(store, 10, 10, nullptr, host, nullptr, 1));
  // Cell 7,5 is next to the new place 6,5 but two away from the old 5,5, so the 1 shows that the
  // move was carried over.
  EXPECT_EQ(updated.counts[5 * 10 + 7], 1);

  // Only the logged objects are looked at: a write whose note was taken
  // elsewhere is not seen until a key changes and the plane is rebuilt.
  store.get_mut(1)->position.rx = 2;
  // get_mut left a note of the move to x = 2; taking it here hides the move from the cache.
  store.blocker_log().take();
  EXPECT_EQ(cache.blocker_plane(store, 10, 10, nullptr, host, nullptr, 1), updated);
  // Key 2 follows 1 in one cache and 9 follows 1 in the other, so both build anew and both see the
  // move.
  EXPECT_EQ(cache.blocker_plane(store, 10, 10, nullptr, host, nullptr, 2),
            rebuilt.blocker_plane(store, 10, 10, nullptr, host, nullptr, 9));
}

TEST(BlockerPlane, TheAuthorityPlaneAndItsChanges) {
  FakeSources host;
  FakeAuthority authority;
  authority.cells[3] = 2;
  sim::entity_store::EntityStore store;
  add_object(store, 1, EntityCategory::Unit, 5, 5);
  add_object(store, 2, EntityCategory::Structure, 6, 6);
  MovementPassCache cache;
  const auto first = cache.blocker_plane(store, 8, 8, nullptr, host, &authority, 1);
  // The vehicle is no source; the building's grown footprint clips at 7.
  EXPECT_EQ(first.counts[3], 2);
  // Cell 4,4 touches the vehicle at 5,5 but lies outside the building's grown range of 5 to 7.
  EXPECT_EQ(first.counts[4 * 8 + 4], 0);
  EXPECT_EQ(first.counts[5 * 8 + 5], 1);

  // Both changes are logged, so they can be applied as deltas: 2 - 1 = 1 and 0 + 4 = 4.
  authority.change(3, -1);
  authority.change(9, 4);
  auto plane = cache.blocker_plane(store, 8, 8, nullptr, host, &authority, 1);
  EXPECT_EQ(plane.counts[3], 1);
  EXPECT_EQ(plane.counts[9], 4);

  // Another authority, or a log that no longer reaches back: the whole
  // difference.
  authority.id = 2;
  // Leaves no log entry, so a cache that still relied on the log after the change of identity
  // would miss the 7.
  authority.cells[10] = 7;
  plane = cache.blocker_plane(store, 8, 8, nullptr, host, &authority, 1);
  EXPECT_EQ(plane.counts[10], 7);
  // pos is 2 here, so oldest becomes 7 and a reader at position 2 gets nullopt.
  authority.oldest = authority.pos + 5;
  authority.cells[11] = 1;
  plane = cache.blocker_plane(store, 8, 8, nullptr, host, &authority, 1);
  EXPECT_EQ(plane.counts[11], 1);
  MovementPassCache rebuilt;
  EXPECT_EQ(plane, rebuilt.blocker_plane(store, 8, 8, nullptr, host, &authority, 1));
}

}  // namespace

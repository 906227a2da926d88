/*
 * Checks the set of cells that a bridge search marks from the pending paths of nearby peers and
 * from raw occupants. Marking is a toggle, so a cell reached an even number of times ends up
 * unmarked, and many expected lists below depend on that. Most tests fill a Scene with peers and
 * occupancy, call build with a mode and compare the sorted cells. The rest exercise toggling, path
 * replay and the build-once wrapper directly.
 */
#include "sim/movement/path_markers.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

#include "path_grid_support.h"

namespace {

using namespace sim::movement::path_markers;
using map::playfield::PlayfieldBounds;
using sim::movement::locomotor::MovementLayer;
using sim::occupancy::OccupancyGrid;
using sim::occupancy::RawCell;
using sim::occupancy::RawCellOccupationGrid;

using Cells = std::vector<std::pair<int, int>>;

Cells marked(const BridgeMarkerSearch& markers) {
  Cells cells;
  // A key holds x in its upper 16 bits and y in its lower 16, so sorted keys are ordered by x and
  // then by y. For example, 0x00060005 is (6, 5).
  for (const std::uint32_t key : markers.cells) cells.emplace_back(key >> 16, key & 0xFFFF);
  return cells;
}

// Looks peers up by id and answers empty for an unknown one. The map is public so that a scene can
// add, replace or erase records between builds.
class FakePeers final : public BridgeMarkerPeerLookup {
 public:
  std::optional<BridgeMarkerPeer> peer(std::uint64_t id) const override {
    const auto it = peers.find(id);
    if (it == peers.end()) return std::nullopt;
    return it->second;
  }
  std::map<std::uint64_t, BridgeMarkerPeer> peers;
};

constexpr std::uint64_t kRequester = 1;
// Differs from the type that walker() gives, because mode 1 leaves out peers of the requester's
// own type.
constexpr std::uint32_t kRequesterType = 7;

// A slower walker of another type, standing at (x, y), with a path.
BridgeMarkerPeer walker(std::uint16_t x, std::uint16_t y, std::vector<std::uint8_t> pending) {
  BridgeMarkerPeer peer;
  // The default coordinates suit a peer that stands on the ahead cell. Tests that place a peer
  // elsewhere fill them in.
  peer.at_coord = PeerAtCoord{};
  peer.pending = std::move(pending);
  peer.type_index = 3;
  // Below the requester's speed of 6, since mode 1 counts slower peers only.
  peer.speed = 4;
  // The replay starts from this cell. It is kept apart from the occupancy position, so a test can
  // move one without the other.
  peer.path_start_x = x;
  peer.path_start_y = y;
  peer.movable = true;
  peer.category = EntityCategory::Unit;
  return peer;
}

// A 12 x 12 open map; the requester stands at (5, 5) facing east, so the
// ahead cell is (6, 5).
struct Scene {
  Scene()
      : terrain(path_grid_support::grid_from_rows(std::vector<std::string_view>(12, "............"))),
        grid(sim::pathfinding::core::PathGrid::from_resolved_terrain_with_bridges(terrain, nullptr)) {
    // The requester needs a peer record of its own: without one the search marks nothing, even in
    // mode 2.
    BridgeMarkerPeer own = walker(5, 5, {});
    own.type_index = kRequesterType;
    own.speed = 6;
    peers.peers[kRequester] = own;
    requester.id = kRequester;
    requester.x = 5;
    requester.y = 5;
    // Directions step by two for the straight moves: 0 is up (y - 1), 2 is right (x + 1), 4 is
    // down and 6 is left.
    requester.facing = 2;
    requester.type_index = kRequesterType;
    requester.speed = 6;
  }

  // Registers the peer in both places the search reads: the record by id and the ground list of
  // the cell. A later arrival comes ahead of earlier ones in that list.
  void place(std::uint64_t id, BridgeMarkerPeer peer, std::uint16_t x, std::uint16_t y) {
    peers.peers[id] = std::move(peer);
    occupancy.add(x, y, id, MovementLayer::Ground, std::nullopt, false);
  }

  BridgeMarkerSearch build(std::uint8_t mode) const {
    // The world is put together on each call from pointers into this scene, so edits made after
    // construction take effect and a copied scene searches its own members.
    const BridgeMarkerWorld world{true, &peers, &occupancy, &raw, &grid, &terrain, bounds};
    return build_bridge_passability_search(world, requester, mode);
  }

  // Must stay declared before grid: members are initialised in declaration order and the grid is
  // built from this terrain.
  map::resolved_terrain::grid::ResolvedTerrainGrid terrain;
  sim::pathfinding::core::PathGrid grid;
  FakePeers peers;
  OccupancyGrid occupancy;
  RawCellOccupationGrid raw;
  // Wide enough to leave the path starts used here inside. PeerFilters narrows the last value to
  // test the limit.
  std::optional<PlayfieldBounds> bounds = PlayfieldBounds{0, -100, -1, 1000, 1000};
  BridgeMarkerRequester requester;
};

TEST(PathMarkers, TogglingKeepsTheSetSortedAndMarksOddCounts) {
  BridgeMarkerSearch markers;
  toggle_cell(markers, 3, 1);
  toggle_cell(markers, 1, 9);
  // Added after (3, 1) but listed before it, so the insertion has to find the sorted place.
  toggle_cell(markers, 3, 0);
  EXPECT_EQ(marked(markers), (Cells{{1, 9}, {3, 0}, {3, 1}}));
  // A second toggle of the same cell takes it out again.
  toggle_cell(markers, 3, 0);
  EXPECT_EQ(marked(markers), (Cells{{1, 9}, {3, 1}}));
  EXPECT_TRUE(is_marked(markers, 1, 9));
  EXPECT_FALSE(is_marked(markers, 3, 0));
}

// Each walk starts at (4, 4). The start itself is not marked, only the cells stepped onto, so {2,
// 2, 4} gives (5, 4), (6, 4) and (6, 5).
TEST(PathMarkers, ReplayWalksThePendingDirections) {
  struct Case {
    std::vector<std::uint8_t> pending;
    Cells expected;
  };
  const std::vector<Case> cases = {
      {{2, 2, 4}, {{5, 4}, {6, 4}, {6, 5}}},
      // Out and back crosses (5, 4) twice: it stays unmarked.
      {{2, 6, 2}, {{4, 4}}},
      // Values above 8 are skipped without moving.
      {{9, 200, 4}, {{4, 5}}},
      // A tube step without map cells lands on (0, 0).
      {{8, 4}, {{0, 0}, {0, 1}}},
      // Coordinates wrap at 16 bits.
      {{6, 6, 6, 6, 6}, {{0, 4}, {1, 4}, {2, 4}, {3, 4}, {65535, 4}}},
  };
  for (const auto& c : cases) {
    BridgeMarkerSearch markers;
    // The null argument stands for having no map cells, which the tube step case needs.
    replay_peer_path(markers, walker(4, 4, c.pending), nullptr);
    EXPECT_EQ(marked(markers), c.expected);
  }
}

TEST(PathMarkers, PeersOnTheAheadCellReplayTheirPaths) {
  // Three steps to the right from (6, 5) reach (7, 5), (8, 5) and (9, 5).
  Scene scene;
  scene.place(10, walker(6, 5, {2, 2, 2}), 6, 5);
  // The ahead cell is toggled last; the peer's path is replayed from it.
  EXPECT_EQ(marked(scene.build(1)), (Cells{{6, 5}, {7, 5}, {8, 5}, {9, 5}}));

  // A raw ground occupant on the replayed path unmarks it; one on the
  // requester's own cell is not looked at.
  scene.raw.write_occupant(RawCell::at(7, 5), MovementLayer::Ground, 0x20, std::nullopt, true);
  scene.raw.write_occupant(RawCell::at(5, 5), MovementLayer::Ground, 0x20, std::nullopt, true);
  scene.raw.write_occupant(RawCell::at(4, 4), MovementLayer::Ground, 0x20, std::nullopt, true);
  // The raw occupants toggle after the same replay: (7, 5) is hit twice and disappears, while (4,
  // 4) is hit once and appears.
  const auto markers = scene.build(1);
  EXPECT_EQ(marked(markers), (Cells{{4, 4}, {6, 5}, {8, 5}, {9, 5}}));
  EXPECT_EQ(markers.mode, 1);
}

// Mode 1 drops peers by type, speed, path length and path start. In mode 2 the type, speed and
// start rows pass, but structures and aircraft are still refused.
TEST(PathMarkers, PeerFilters) {
  struct Case {
    const char* name;
    void (*edit)(BridgeMarkerPeer&);
    std::uint8_t mode;
    bool counts;
  };
  const std::vector<Case> cases = {
      {"slower other type", [](BridgeMarkerPeer&) {}, 1, true},
      {"own type", [](BridgeMarkerPeer& p) { p.type_index = kRequesterType; }, 1, false},
      {"own type, mode 2", [](BridgeMarkerPeer& p) { p.type_index = kRequesterType; }, 2, true},
      {"as fast", [](BridgeMarkerPeer& p) { p.speed = 6; }, 1, false},
      {"faster, mode 2", [](BridgeMarkerPeer& p) { p.speed = 9; }, 2, true},
      {"structure", [](BridgeMarkerPeer& p) { p.movable = false; }, 2, false},
      {"aircraft", [](BridgeMarkerPeer& p) { p.category = EntityCategory::Aircraft; }, 2, false},
      {"one step", [](BridgeMarkerPeer& p) { p.pending = {2}; }, 1, false},
      {"infantry, two steps",
       [](BridgeMarkerPeer& p) {
         // Infantry needs a longer path than the other walkers here: two steps are too few and
         // three are enough, while a unit already counts with two.
         p.category = EntityCategory::Infantry;
         p.pending = {2, 2};
       },
       1, false},
      {"infantry, three steps",
       [](BridgeMarkerPeer& p) {
         p.category = EntityCategory::Infantry;
         p.pending = {2, 2, 2};
       },
       1, true},
      {"path start outside the playfield", [](BridgeMarkerPeer& p) { p.path_start_x = 9; }, 1, false},
      {"path start outside the playfield, mode 2", [](BridgeMarkerPeer& p) { p.path_start_x = 9; }, 2, true},
  };
  for (const auto& c : cases) {
    Scene scene;
    // The normal path start (6, 5) sums to 11 and is inside. A start at x = 9 sums to 14 and is
    // outside.
    scene.bounds = PlayfieldBounds{0, -100, -1, 1000, 6};  // cells with x + y up to 12
    BridgeMarkerPeer peer = walker(6, 5, {2, 2});
    c.edit(peer);
    scene.place(10, peer, 6, 5);
    const auto markers = scene.build(c.mode);
    // A peer that counts marks more than the ahead cell; mode 1 without one
    // answers an empty set in mode 0.
    if (c.counts) {
      EXPECT_GT(markers.cells.size(), 1u) << c.name;
      EXPECT_EQ(markers.mode, c.mode) << c.name;
    } else if (c.mode == 1) {
      EXPECT_TRUE(markers.cells.empty()) << c.name;
      EXPECT_EQ(markers.mode, 0) << c.name;
    } else {
      // In mode 2 the ahead cell is toggled even when no peer counts.
      EXPECT_EQ(marked(markers), (Cells{{6, 5}})) << c.name;
    }
  }
}

TEST(PathMarkers, ModeOneWithoutPeersIgnoresRawOccupants) {
  Scene scene;
  scene.raw.write_occupant(RawCell::at(7, 6), MovementLayer::Ground, 0x20, std::nullopt, true);
  const auto none = scene.build(1);
  EXPECT_TRUE(none.cells.empty());
  EXPECT_EQ(none.mode, 0);
  // Mode 2 keeps the raw occupants and the ahead cell.
  EXPECT_EQ(marked(scene.build(2)), (Cells{{6, 5}, {7, 6}}));
  // Mode 0, a disabled search and a requester without a peer record mark
  // nothing.
  EXPECT_TRUE(scene.build(0).cells.empty());
  // Mode 2 marked cells just above, so the empty answer can only come from the missing record.
  scene.peers.peers.erase(kRequester);
  EXPECT_TRUE(scene.build(2).cells.empty());
}

// The peer stands at (7, 7), next to the ahead cell, with two steps up. If it seeds, its path adds
// (7, 6) and (7, 5) to the ahead cell.
TEST(PathMarkers, ASeedAroundTheAheadCellMustHeadIntoIt) {
  struct Case {
    const char* name;
    PeerAtCoord at;
    bool seeds;
  };
  // Coordinates are 256 units to a cell, so 6 * 256 + 10 and 5 * 256 + 200 still lie in (6, 5).
  // The height limit is inclusive: 104 passes and 105 fails. A track point counts only when
  // flagged valid, and not for a drive-track mover.
  const std::vector<Case> cases = {
      {"head in the ahead cell", {false, 0, 0, 0, 6 * 256 + 10, 5 * 256 + 200, 0, false}, true},
      {"head one level up", {false, 0, 0, 0, 6 * 256 + 10, 5 * 256 + 200, 104, false}, true},
      {"head too high", {false, 0, 0, 0, 6 * 256 + 10, 5 * 256 + 200, 105, false}, false},
      {"track point in the ahead cell", {true, 6 * 256, 5 * 256, 0, 0, 0, 0, false}, true},
      {"invalid track point", {false, 6 * 256, 5 * 256, 0, 0, 0, 0, false}, false},
      {"drive-track mover with a zero head", {true, 6 * 256, 5 * 256, 0, 0, 0, 0, true}, false},
      {"head elsewhere", {false, 0, 0, 0, 8 * 256, 5 * 256, 0, false}, false},
  };
  for (const auto& c : cases) {
    Scene scene;
    BridgeMarkerPeer peer = walker(7, 7, {0, 0});
    peer.at_coord = c.at;
    scene.place(10, peer, 7, 7);
    const Cells expected = c.seeds ? Cells{{6, 5}, {7, 5}, {7, 6}} : Cells{{6, 5}};
    EXPECT_EQ(marked(scene.build(2)), expected) << c.name;
  }
}

TEST(PathMarkers, TheSeedStartsAtTheFirstPeerHeadingIn) {
  Scene scene;
  // Newest first in the cell's list: 11 comes before 12 and 10.
  BridgeMarkerPeer away = walker(7, 7, {4, 4});
  // Heads for cell (9, 9), so this peer cannot start the seed by itself.
  away.at_coord = PeerAtCoord{false, 0, 0, 0, 9 * 256, 9 * 256, 0, false};
  BridgeMarkerPeer in = walker(7, 7, {0, 0});
  in.at_coord = PeerAtCoord{false, 0, 0, 0, 6 * 256, 5 * 256, 0, false};
  scene.place(10, away, 7, 7);
  scene.place(12, in, 7, 7);
  scene.place(11, away, 7, 7);
  // The expected cells depend on this order. Peers 10 and 11 have the same path, so if both
  // replayed, (7, 8) and (7, 9) would cancel out and vanish.
  ASSERT_EQ(scene.occupancy.get(7, 7)->snapshot_layer(MovementLayer::Ground), (std::vector<std::uint64_t>{11, 12, 10}));
  // 11 is passed over; 12 seeds and 10 after it replays too.
  EXPECT_EQ(marked(scene.build(2)), (Cells{{6, 5}, {7, 5}, {7, 6}, {7, 8}, {7, 9}}));
}

// Puts one peer on the ahead cell, first on the ground and then on the bridge layer, and checks
// that it seeds only from the layer the search chooses.
TEST(PathMarkers, LayerOfTheAheadCell) {
  struct Case {
    const char* name;
    std::uint16_t x;
    std::uint16_t y;
    std::uint8_t facing;
    bool bridge_ahead;
    bool on_bridge;
    std::int64_t occupant_layer;  // where a peer on the ahead cell must stand to seed
  };
  // Ground levels are 0 everywhere, so the rise onto a bridge cell is 4.
  const std::vector<Case> cases = {
      {"plain ground", 5, 5, 2, false, true, 0},
      {"bridge, on the deck", 5, 5, 2, true, true, 1},
      {"bridge, under the deck", 5, 5, 2, true, false, 0},
      {"facing off the grid", 0, 0, 0, false, true, 0},
  };
  for (const auto& c : cases) {
    auto cells = path_grid_support::open_cells(12, 12);
    // Index 5 * 12 + 6 is the ahead cell (6, 5).
    if (c.bridge_ahead) cells[5 * 12 + 6].bridge_facts.raw_flags = 0x100;
    Scene scene;
    scene.terrain = map::resolved_terrain::grid::ResolvedTerrainGrid::from_cells(12, 12, cells);
    // Rebuilt together with the terrain, because the grid is a projection of it and would
    // otherwise keep the old cells.
    scene.grid = sim::pathfinding::core::PathGrid::from_resolved_terrain_with_bridges(scene.terrain, nullptr);
    scene.requester.x = c.x;
    scene.requester.y = c.y;
    scene.requester.facing = c.facing;
    scene.requester.on_bridge = c.on_bridge;
    const auto ax = static_cast<std::uint16_t>(c.x + (c.facing == 2 ? 1 : 0));
    // From y = 0, facing up wraps to 65535. The peer is stored under the wrapped cell, off the
    // grid, and is still found there.
    const auto ay = static_cast<std::uint16_t>(c.y - (c.facing == 0 ? 1 : 0));
    for (const std::int64_t layer : {0, 1}) {
      // A fresh copy for each layer keeps the peer from standing on both at once.
      Scene placed = scene;
      placed.peers.peers[10] = walker(ax, ay, {4, 4});
      placed.occupancy.add(ax, ay, 10, layer == 0 ? MovementLayer::Ground : MovementLayer::Bridge, std::nullopt, false);
      // The ahead cell alone gives one mark, so more than one means that the peer's path was
      // replayed.
      const bool seeded = placed.build(2).cells.size() > 1;
      EXPECT_EQ(seeded, layer == c.occupant_layer) << c.name << " layer " << layer;
    }
  }
}

// The first prepare runs the builder and stores the result. The second returns the stored markers,
// so the counter stays at 1, and prepared() is null until then.
TEST(PathMarkers, DeferredSearchBuildsOnce) {
  DeferredBridgeMarkerSearch deferred;
  EXPECT_EQ(deferred.prepared(), nullptr);
  int builds = 0;
  const auto build = [&] {
    ++builds;
    BridgeMarkerSearch markers;
    toggle_cell(markers, 1, 2);
    return markers;
  };
  EXPECT_EQ(marked(deferred.prepare(build)), (Cells{{1, 2}}));
  EXPECT_EQ(marked(deferred.prepare(build)), (Cells{{1, 2}}));
  EXPECT_EQ(builds, 1);
  ASSERT_NE(deferred.prepared(), nullptr);
}

}  // namespace

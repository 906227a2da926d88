/*
 * Checks which occupants of a cell are told to scatter and which neighbouring cell a foot object
 * picks as its way out. The occupant tests fill a FakeScatterHost, run the scan and read the
 * requests from its queue. The neighbour tests mark cells as refused, bridge or off the playfield,
 * then compare the chosen cell and, where order matters, the recorded entry checks. A neighbour
 * search can end in an error, in success with a cell, or in success with an empty optional when
 * nothing fits, so the outer result is tested before the inner value.
 */
#include "sim/movement/scatter_cell.h"

#include <gtest/gtest.h>

#include "scatter_fake_host.h"

namespace {

using namespace scatter_fake;
using sim::movement::scatter_cell::foot_scatter_neighbor;
using sim::movement::scatter_cell::scatter_cell_objects;
using sim::movement::scatter_cell::scatter_target_cell_from;
using sim::movement::scatter_cell::ScatterRules;
using sim::movement::scatter_cell::select_neighbor;

// Keeps the queue order, so comparing ids also catches requests made in the wrong order.
std::vector<std::uint64_t> ids_of(const std::vector<ScatterRequest>& requests) {
  std::vector<std::uint64_t> ids;
  for (const auto& r : requests) ids.push_back(r.id);
  return ids;
}

// Each case is scanned with an IQ level of 5: IQ 5 passes and IQ 4 does not. IQ and the scatter
// ability admit just their owner, while one elite or the no-kidding flag admits the whole cell.
// The player-scatter switch admits an occupant that has none of these.
TEST(ScatterCellObjects, AdmitsOccupantsByIqAbilityEliteAndSwitches) {
  struct Case {
    const char* name;
    std::vector<ScatterTechno> technos;  // ids 1, 2, ...
    bool no_kidding;
    bool player_scatter;
    std::vector<std::uint64_t> kept;
  };
  const std::vector<Case> cases = {
      {"iq below the level keeps nobody", {{4, false, false}, {2, false, false}}, false, false, {}},
      {"iq at the level", {{4, false, false}, {5, false, false}}, false, false, {2}},
      {"scatter ability", {{0, true, false}, {0, false, false}}, false, false, {1}},
      {"one elite scatters all", {{0, false, false}, {0, false, true}, {1, false, false}}, false, false, {1, 2, 3}},
      {"no-kidding", {{0, false, false}, {0, false, false}}, true, false, {1, 2}},
      {"player-scatter switch", {{0, false, false}}, false, true, {1}},
  };
  for (const Case& c : cases) {
    FakeScatterHost host;
    std::vector<std::uint64_t> ids;
    for (std::size_t i = 0; i < c.technos.size(); ++i) {
      // Ids start at 1 and follow the position in the case, which is how kept refers to them.
      host.technos[i + 1] = c.technos[i];
      ids.push_back(i + 1);
    }
    host.occupants[{3, 4}] = ids;
    scatter_cell_objects(host, {3, 4}, 0, {10, 20, 30}, false, c.no_kidding, {5, c.player_scatter});
    EXPECT_EQ(ids_of(host.queued), c.kept) << c.name;
  }
}

TEST(ScatterCellObjects, KeepsGridOrderSkipsMissingAndCarriesTheRequest) {
  FakeScatterHost host;
  // Id 7 stands in the cell but has no techno. It is dropped without ending the scan, and 9 still
  // comes before 8 because the cell's order counts, not the id.
  host.occupants[{3, 4}] = {9, 7, 8};
  host.technos[9] = {0, false, false};
  host.technos[8] = {0, false, false};
  scatter_cell_objects(host, {3, 4}, 0, {10, 20, 30}, true, true, {});
  ASSERT_EQ(ids_of(host.queued), (std::vector<std::uint64_t>{9, 8}));
  EXPECT_EQ(host.queued[1], (ScatterRequest{8, {10, 20, 30}, true, true}));
}

TEST(ScatterTargetCell, ScattersTheTargetCellForcedFromTheFirer) {
  FakeScatterHost host;
  host.occupants[{2, 3}] = {5};
  host.technos[5] = {0, false, false};
  // Level 0 admits the occupant with IQ 0, so an empty queue below cannot be blamed on admission.
  const ScatterRules rules{0, false};
  // No target at all, then a target whose negative x lies off the fake's map: both calls return
  // without queueing anything.
  scatter_target_cell_from(host, {1, 2, 3}, std::nullopt, rules);
  scatter_target_cell_from(host, {1, 2, 3}, ScatterSource{-300, 900, 0}, rules);
  EXPECT_TRUE(host.queued.empty());
  // 2 * 256 + 5 = 517 and 3 * 256 + 250 = 1018 fall in cell (2, 3). The request carries the
  // firer's coordinate, not the target's, and is forced but not no-kidding.
  scatter_target_cell_from(host, {1, 2, 3}, ScatterSource{2 * 256 + 5, 3 * 256 + 250, 0}, rules);
  ASSERT_EQ(host.queued.size(), 1u);
  EXPECT_EQ(host.queued[0], (ScatterRequest{5, {1, 2, 3}, true, false}));
}

TEST(ScatterNeighbour, SearchesFromTheStartDirectionAndWraps) {
  FakeScatterHost host;
  // Every neighbour of (10, 10) refused but west (direction 6).
  for (int d = 0; d < 8; ++d) {
    host.refused.insert(
        {10 + sim::movement::scatter_cell::kNeighbourDx[d], 10 + sim::movement::scatter_cell::kNeighbourDy[d]});
  }
  host.refused.erase({9, 10});
  // West comes just before the start direction 7, so the search must wrap past 0 and make eight
  // checks before it reaches the open cell.
  auto cell = select_neighbor(host, 1, {10, 10}, 7);
  ASSERT_TRUE(cell);
  EXPECT_EQ(*cell, (CellXy{9, 10}));
  EXPECT_EQ(host.entry_directions, (std::vector<std::int32_t>{7, 0, 1, 2, 3, 4, 5, 6}));
}

// From (10, 10) direction 0 is (10, 9), and the order goes clockwise through (11, 9) to (9, 9). A
// bridge cell or one that projects elsewhere is kept as a fallback while the search goes on for a
// better cell.
TEST(ScatterNeighbour, PrefersASurfaceElseTheFirstCandidate) {
  struct Case {
    const char* name;
    std::set<std::pair<int, int>> bridges, away, off, refused;
    std::optional<CellXy> expected;
  };
  const std::vector<Case> cases = {
      {"first candidate is preferred", {}, {}, {}, {}, CellXy{10, 9}},
      {"a bridge candidate loses to a later preferred one", {{10, 9}}, {}, {}, {}, CellXy{11, 9}},
      {"a projection elsewhere is not preferred", {}, {{10, 9}}, {}, {}, CellXy{11, 9}},
      {"no preferred: the first candidate",
       {{10, 9}, {11, 9}, {11, 10}, {11, 11}, {10, 11}, {9, 11}, {9, 10}, {9, 9}},
       {},
       {},
       {},
       CellXy{10, 9}},
      {"outside the playfield is skipped", {}, {}, {{10, 9}}, {}, CellXy{11, 9}},
      {"all refused: not found",
       {},
       {},
       {},
       {{10, 9}, {11, 9}, {11, 10}, {11, 11}, {10, 11}, {9, 11}, {9, 10}, {9, 9}},
       std::nullopt},
  };
  for (const Case& c : cases) {
    FakeScatterHost host;
    host.bridges = c.bridges;
    host.projected_away = c.away;
    host.off_playfield = c.off;
    host.refused = c.refused;
    auto cell = select_neighbor(host, 1, {10, 10}, 0);
    ASSERT_TRUE(cell) << c.name;
    EXPECT_EQ(*cell, c.expected) << c.name;
  }
}

// The first candidate is kept in a cell value whose (0, 0) means none: a
// candidate at (0, 0) that is no preferred surface is passed over for a later
// one, and the search without later candidates finds nothing.
TEST(ScatterNeighbour, ACandidateAtTheOriginCountsAsNone) {
  FakeScatterHost host;
  host.bridges = {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {1, 2}, {0, 2}, {0, 1}};
  // Open cells are (0, 0), (2, 2) and (0, 1), met in that order. (2, 2) becomes the kept fallback,
  // and (0, 1) comes too late to replace it.
  host.refused = {{1, 0}, {2, 0}, {2, 1}, {1, 2}, {0, 2}};
  auto cell = select_neighbor(host, 1, {1, 1}, 7);  // north-west first: (0, 0)
  ASSERT_TRUE(cell);
  EXPECT_EQ(*cell, (CellXy{2, 2}));

  host.refused.insert({2, 2});
  host.refused.insert({0, 1});
  cell = select_neighbor(host, 1, {1, 1}, 7);
  ASSERT_TRUE(cell);
  EXPECT_FALSE(*cell);

  host.bridges.erase({0, 0});  // a preferred (0, 0) is taken at once
  cell = select_neighbor(host, 1, {1, 1}, 7);
  ASSERT_TRUE(cell);
  EXPECT_EQ(*cell, (CellXy{0, 0}));
}

TEST(ScatterNeighbour, ErrorsAndMissingContext) {
  FakeScatterHost host;
  // (11, 9) is direction 1, the start of this search. The single recorded check shows that an
  // error ends the search instead of moving on to the next direction.
  host.entry_error_at = {11, 9};
  auto cell = select_neighbor(host, 1, {10, 10}, 1);
  ASSERT_FALSE(cell);
  EXPECT_EQ(cell.error().message(), "entry check failed");
  EXPECT_EQ(host.entry_asks.size(), 1u);

  FakeScatterHost from_nav;
  // An x of 10 * 256 + 255 is the last one inside column 10, so the object is in cell (10, 20) and
  // direction 0 leads to (10, 19).
  from_nav.nav[1] = {10 * 256 + 255, 20 * 256, 0};
  cell = foot_scatter_neighbor(from_nav, 1, 0);
  ASSERT_TRUE(cell);
  EXPECT_EQ(*cell, (CellXy{10, 19}));

  from_nav.nav_error = "no coordinate";
  cell = foot_scatter_neighbor(from_nav, 1, 0);
  ASSERT_FALSE(cell);
  EXPECT_EQ(cell.error().message(), "no coordinate");

  // nav_error is still set, so the empty success shows that a missing entry context ends the call
  // before the coordinate error can surface.
  from_nav.entry_context = false;
  cell = foot_scatter_neighbor(from_nav, 1, 0);
  ASSERT_TRUE(cell);
  EXPECT_FALSE(*cell);
}

}  // namespace

/*
 * Checks the finishing of a path that has already been found: zigzags are straightened, then
 * corners are cut within a limited window, and heights are followed from cell to cell. A path is a
 * list of facings, with 0 north and the numbers running clockwise to 7 north-west; east adds to x
 * and south adds to y. The fake context answers the questions asked about cells from sets and maps
 * filled by each test. Since finish_path edits the facings in place, most tests compare the edited
 * list with a hand-traced one.
 */
#include "sim/pathfinding/path_smooth.h"

#include <gtest/gtest.h>

#include <bit>
#include <map>
#include <set>
#include <vector>

namespace {

using namespace sim::pathfinding::path_smooth;
using Kind = PathSearchFailure::Kind;

// Open flat ground everywhere except the cells listed.
class FakeContext final : public PathFinishingContext {
 public:
  std::expected<std::uint8_t, PathSearchFailure> classify(CellXy cell, std::uint8_t,
                                                          std::int32_t height) const override {
    heights.push_back(height);
    // Tested before the blocked set, so a cell listed in both gives the error.
    if (failing && *failing == cell) return std::unexpected(PathSearchFailure::with_message("entry refused"));
    return blocked.contains(key(cell)) ? 1 : 0;
  }
  // The coefficient travels as the raw bits of a double, which lets a test hand over a NaN
  // unchanged.
  std::expected<std::uint64_t, PathSearchFailure> finishing_threat_coefficient() const override { return coefficient; }
  std::expected<std::int32_t, PathSearchFailure> finishing_house_threat(CellXy cell) const override {
    // Counted so that a test can prove threat was never asked for, not merely that it had no
    // effect.
    ++threat_lookups;
    const auto it = threats.find(key(cell));
    return it == threats.end() ? 0 : it->second;
  }
  std::uint32_t flags(CellXy cell) const override { return marked.contains(key(cell)) ? kMarkedCellFlag : 0; }
  std::int32_t level(CellXy cell) const override {
    const auto it = levels.find(key(cell));
    return it == levels.end() ? 0 : it->second;
  }
  std::optional<std::int32_t> corrected_deck_level(CellXy) const override { return std::nullopt; }
  std::optional<CellXy> tube_exit(CellXy) const override { return std::nullopt; }

  // Turns a cell into an ordered pair so that it can be looked up in the sets and maps.
  static std::pair<int, int> key(CellXy cell) { return {cell.x, cell.y}; }

  std::set<std::pair<int, int>> blocked;
  std::set<std::pair<int, int>> marked;
  std::map<std::pair<int, int>, std::int32_t> threats;
  std::map<std::pair<int, int>, std::int32_t> levels;
  std::optional<CellXy> failing;
  std::uint64_t coefficient = std::bit_cast<std::uint64_t>(1.0);
  mutable int threat_lookups = 0;
  mutable std::vector<std::int32_t> heights;
};

// A path of n facings passes through n + 1 cells counting the start, so four facings need five
// steps.
std::vector<LayeredPathStep> flat_steps(std::size_t count) { return std::vector<LayeredPathStep>(count + 1); }

// Takes its own copy of the facings, has it edited in place and returns it; the result can be
// shorter than the input when moves are removed.
std::vector<std::uint32_t> finished(std::vector<std::uint32_t> facings, const FakeContext& context) {
  const auto steps = flat_steps(facings.size());
  const auto done = finish_path(0, 0, facings, steps, context);
  EXPECT_TRUE(done.has_value());
  return facings;
}

TEST(PathSmooth, StaircasesBecomeStraightRuns) {
  struct Case {
    const char* name;
    std::vector<std::uint32_t> facings;
    std::set<std::pair<int, int>> blocked;
    std::vector<std::uint32_t> expected;
  };
  // From (0, 0), {1, 1, 3, 3} climbs to (2, -2) and comes down to (4, 0), which four steps east
  // also reach. With (2, 0) blocked the run shifts up a row instead, through (1, -1), (2, -1) and
  // (3, -1). When that row is blocked as well, the facings stay as they were.
  const Case cases[] = {
      {"open ground", {1, 1, 3, 3}, {}, {2, 2, 2, 2}},
      {"one straight cell blocked", {1, 1, 3, 3}, {{2, 0}}, {1, 2, 2, 3}},
      {"both straight rows blocked", {1, 1, 3, 3}, {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {2, -1}, {3, -1}}, {1, 1, 3, 3}},
      {"north-west then north-east", {7, 1}, {}, {0, 0}},
      {"south-west then south-east", {5, 5, 5, 3}, {}, {5, 5, 4, 4}},
      {"crossing straight runs are left to the window", {2, 4, 4, 4}, {{1, 1}, {2, 2}}, {2, 4, 4, 4}},
      // Pinned: the facing where the scan restarts forms a run whatever its
      // parity, so the straight east and south after a rewritten staircase
      // become two south-east steps.
      {"a straight facing at the restart forms a run", {1, 1, 3, 3, 2, 4}, {}, {2, 2, 2, 2, 3, 3}},
  };
  for (const Case& test : cases) {
    FakeContext context;
    context.blocked = test.blocked;
    EXPECT_EQ(finished(test.facings, context), test.expected) << test.name;
  }
}

TEST(PathSmooth, MarkedAndThreatenedCellsBlockTheStaircaseRewrite) {
  FakeContext marked;
  marked.marked = {{2, 0}};
  // A marked cell has the same effect as a blocked one: the run moves to the row above.
  EXPECT_EQ(finished({1, 1, 3, 3}, marked), (std::vector<std::uint32_t>{1, 2, 2, 3}));
  // Threat times coefficient reaching 1.0 blocks; below it passes.
  FakeContext threatened;
  threatened.threats = {{{2, 0}, 2}};
  threatened.coefficient = std::bit_cast<std::uint64_t>(0.5);
  EXPECT_EQ(finished({1, 1, 3, 3}, threatened), (std::vector<std::uint32_t>{1, 2, 2, 3}));
  // 2 * 0.5 is exactly 1.0 and blocks; 2 * 0.49 = 0.98 does not, so the bottom row is used again.
  threatened.coefficient = std::bit_cast<std::uint64_t>(0.49);
  EXPECT_EQ(finished({1, 1, 3, 3}, threatened), (std::vector<std::uint32_t>{2, 2, 2, 2}));
}

// A displacement of (3, -1) takes three moves, one diagonal and two straight, so the fourth place
// in the span is filled with kDeletedFacing. Two orders are tried, and the first that passes is
// written.
TEST(PathSmooth, RerouteTakesTheFirstRouteThatPasses) {
  struct Case {
    const char* name;
    std::map<std::pair<int, int>, std::int32_t> threats;
    bool lenient;
    std::vector<std::uint32_t> expected;
  };
  // From (0, 0) by (3, -1): north-east then east, else east then north-east.
  const Case cases[] = {
      {"unthreatened", {}, false, {1, 2, 2, kDeletedFacing}},
      {"strict, first route threatened", {{{1, -1}, 1}}, false, {2, 2, 1, kDeletedFacing}},
      {"lenient accepts a threat", {{{1, -1}, 1}}, true, {1, 2, 2, kDeletedFacing}},
      {"lenient accepts three",
       {{{1, -1}, 1}, {{2, -1}, 1}, {{3, -1}, 1}, {{3, 0}, 1}},
       true,
       {1, 2, 2, kDeletedFacing}},
      {"both routes threatened", {{{1, -1}, 1}, {{1, 0}, 1}}, false, {6, 6, 6, 6}},
  };
  for (const Case& test : cases) {
    FakeContext context;
    context.threats = test.threats;
    // One unit of threat now weighs only 0.01, far below the 1.0 that stops a staircase rewrite,
    // yet the strict mode still refuses it. Lenient mode puts up with three such cells, here (1,
    // -1), (2, -1) and (3, -1).
    context.coefficient = std::bit_cast<std::uint64_t>(0.01);
    // West appears in neither eastward route, so leftover sixes show that the span was not
    // written.
    std::vector<std::uint32_t> span = {6, 6, 6, 6};
    // Finding no acceptable route is still a success; only the span tells whether a rewrite took
    // place.
    ASSERT_TRUE(reroute_straight(span, {0, 0}, 3, -1, 0, test.lenient, context).has_value());
    EXPECT_EQ(span, test.expected) << test.name;
  }
  // Four threatened cells are too many even for a lenient rewrite.
  FakeContext crowded;
  crowded.coefficient = std::bit_cast<std::uint64_t>(0.01);
  for (const int x : {1, 2, 3, 4}) crowded.threats[{x, 0}] = 1;
  std::vector<std::uint32_t> span = {6, 6, 6, 6};
  ASSERT_TRUE(reroute_straight(span, {0, 0}, 4, 0, 0, true, crowded).has_value());
  EXPECT_EQ(span, (std::vector<std::uint32_t>{6, 6, 6, 6}));
  // A coefficient of 0.00001 or less asks for no threat at all.
  FakeContext calm;
  calm.coefficient = std::bit_cast<std::uint64_t>(0.00001);
  calm.threats = {{{1, -1}, 1000000}};
  span = {6, 6, 6, 6};
  ASSERT_TRUE(reroute_straight(span, {0, 0}, 3, -1, 0, false, calm).has_value());
  // One million times 0.00001 would be 10, so the route passes only because the threat is never
  // looked up.
  EXPECT_EQ(calm.threat_lookups, 0);
  EXPECT_EQ(span, (std::vector<std::uint32_t>{1, 2, 2, kDeletedFacing}));
}

TEST(PathSmooth, WindowPassCutsCorners) {
  struct Case {
    const char* name;
    std::vector<std::uint32_t> facings;
    std::set<std::pair<int, int>> blocked;
    std::vector<std::uint32_t> expected;
  };
  // {2, 2, 2, 4, 4} ends at (3, 2), and so does {2, 3, 3} by way of (1, 0) and (2, 1), with two
  // moves fewer. With (2, 1) and (3, 1) blocked the corner has to stay.
  const Case cases[] = {
      // East three and south two: the spare steps go.
      {"open corner", {2, 2, 2, 4, 4}, {}, {2, 3, 3}},
      {"diagonal cells blocked", {2, 2, 2, 4, 4}, {{2, 1}, {3, 1}}, {2, 2, 2, 4, 4}},
      // A bump that keeps drifting away from its last turn stays.
      {"bump", {2, 1, 2, 3, 2}, {}, {2, 1, 2, 3, 2}},
  };
  for (const Case& test : cases) {
    FakeContext context;
    context.blocked = test.blocked;
    EXPECT_EQ(finished(test.facings, context), test.expected) << test.name;
  }
}

TEST(PathSmooth, WindowPassStopsAtTwentyFacings) {
  // A corner at indices 18 and 19 is cut twice; one at 19 and 20 only
  // once, since index 20 is never looked at.
  std::vector<std::uint32_t> early(18, 2);
  early.insert(early.end(), {4, 4});
  std::vector<std::uint32_t> expected(16, 2);
  expected.insert(expected.end(), {3, 3});
  FakeContext context;
  // Two cuts turn two easts and two souths into two south-easts: 20 facings become 18, still
  // ending 18 east and 2 south.
  EXPECT_EQ(finished(early, context), expected);
  std::vector<std::uint32_t> late(19, 2);
  late.insert(late.end(), {4, 4});
  expected.assign(18, 2);
  expected.insert(expected.end(), {3, 4});
  // One east and one south merge into a single south-east and the last south remains, so 21
  // facings become 20.
  EXPECT_EQ(finished(late, context), expected);
}

TEST(PathSmooth, EntryFailuresEndTheFinish) {
  FakeContext context;
  // This cell is not on the original path, which starts through (1, -1). It is entered only when
  // the straight replacement is tried, and the error must come back to the caller instead of
  // counting as a blocked cell.
  context.failing = CellXy{1, 0};
  std::vector<std::uint32_t> facings = {1, 1, 3, 3};
  const auto steps = flat_steps(facings.size());
  EXPECT_EQ(finish_path(0, 0, facings, steps, context),
            std::unexpected(PathSearchFailure::with_message("entry refused")));
  // A coefficient the x87 unit cannot load is a message failure.
  FakeContext broken;
  broken.coefficient = 0x7FF8000000000000;  // NaN
  // Set again because the failed call may already have edited the list.
  facings = {1, 1, 3, 3};
  const auto done = finish_path(0, 0, facings, steps, broken);
  ASSERT_FALSE(done.has_value());
  EXPECT_EQ(done.error().kind, Kind::Message);
}

// The height after a step is the cell's ground level, unless the mover was at deck height over a
// cell that has a deck.
TEST(PathSmooth, HeightFollowsTheCells) {
  FakeContext context;
  context.levels = {{{5, 5}, 2}};
  struct Case {
    std::int32_t height;
    std::int32_t after;
  };
  // Height 6 is four above the level of 2, but the cell has no deck, so it drops to 2 like the
  // others.
  for (const Case c : {Case{6, 2}, Case{2, 2}, Case{0, 2}}) {
    EXPECT_EQ(height_after_step(context, {5, 5}, c.height), c.after) << c.height;
  }
  // Four above the ground stays on a bridge deck only over a deck cell.
  class DeckContext final : public PathFinishingContext {
   public:
    std::expected<std::uint8_t, PathSearchFailure> classify(CellXy, std::uint8_t, std::int32_t) const override {
      return 0;
    }
    std::expected<std::uint64_t, PathSearchFailure> finishing_threat_coefficient() const override { return 0; }
    std::expected<std::int32_t, PathSearchFailure> finishing_house_threat(CellXy) const override { return 0; }
    std::uint32_t flags(CellXy cell) const override { return cell.x == 1 ? kBridgeDeckFlag : 0; }
    std::int32_t level(CellXy) const override { return 1; }
    std::optional<std::int32_t> corrected_deck_level(CellXy cell) const override {
      return cell.x == 2 ? std::optional<std::int32_t>(7) : std::nullopt;
    }
    std::optional<CellXy> tube_exit(CellXy) const override { return std::nullopt; }
  } decks;
  struct DeckCase {
    std::int16_t x;
    std::int32_t height;
    std::int32_t after;
  };
  // The ground level is 1 throughout, so an ordinary deck lies at 5. Column 1 carries the deck
  // flag and keeps 5, while column 0 has no deck and falls to 1. Column 2 has a corrected deck at
  // 7, so 7 is kept but 5 falls to 1.
  for (const DeckCase c : {DeckCase{1, 5, 5}, DeckCase{0, 5, 1}, DeckCase{2, 7, 7}, DeckCase{2, 5, 1}}) {
    EXPECT_EQ(height_after_step(decks, {c.x, 0}, c.height), c.after) << c.x << " " << c.height;
  }
}

}  // namespace

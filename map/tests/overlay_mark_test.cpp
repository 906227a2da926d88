/*
 * Runs mark_overlay against a fake world and checks which calls it makes and in what order.
 * Fixture turns an overlay number and a cell into a request, FakeHost answers from its cell map
 * and its preset fields, and the tests compare its log and the cells left behind. The overlay and
 * its flags choose the path: refusal, bare recalculation, bridge, railroad, wall, low bridge span
 * or ordinary placement. A scenario_init of 0 adds a passability check to ordinary placement, so
 * many tests set it to 1 to leave that out.
 */
#include "map/overlay_mark.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "overlay_types_test_support.h"
#include "rules/overlay_types.h"

namespace {

namespace om = map::overlay_mark;
using om::CellXY;
using om::MarkOutcome;
using rules::tiberium_type::TiberiumTypeId;

// The defaults describe an empty cell, with -1 for no overlay. FakeHost looks cells up with
// operator[], so a cell no test has set up comes into being with these values when it is first
// read.
struct FakeCell {
  std::int32_t identity = -1;
  std::uint8_t data = 0;
  std::uint8_t slope = 0;
};

// Cells on a 64 x 64 playable area; every call that changes something or
// asks the world is logged.
struct FakeHost {
  using Cell = CellXY;
  using Error = std::string;
  using Anim = int;

  std::map<CellXY, FakeCell> cells;
  std::vector<std::string> log;
  std::uint32_t init = 0;
  bool admits_grade = false;
  bool wall_clear = true;
  std::map<std::pair<std::uint8_t, bool>, bool> passable_answers;  // default true
  // Handed out in order and started again after the last, so {0} makes every draw 0. It must hold
  // at least one value before a draw, because its size is the divisor.
  std::vector<std::uint32_t> raws;
  // Counts draws and does not wrap, which lets a test check how many were made.
  std::size_t next_raw = 0;
  std::optional<std::string> fail_on;  // a log line that fails instead

  template <class... Args>
  std::expected<void, Error> note(fmt::format_string<Args...> format, Args&&... args) {
    // Logged before the failure check, so the failing call itself still appears in the log.
    log.push_back(fmt::format(format, std::forward<Args>(args)...));
    if (fail_on == log.back()) return std::unexpected("failed: " + log.back());
    return {};
  }

  Cell cell(std::uint16_t x, std::uint16_t y) { return {x, y}; }
  CellXY coord(Cell c) { return c; }
  // Coordinates are unsigned, so one step below 0 arrives here as 65535 and is out of bounds.
  bool in_bounds(std::uint16_t x, std::uint16_t y) { return x < 64 && y < 64; }
  std::uint8_t slope(Cell c) { return cells[c].slope; }
  std::int32_t identity(Cell c) { return cells[c].identity; }
  std::uint8_t data(Cell c) { return cells[c].data; }
  std::expected<void, Error> write_identity(Cell c, std::int32_t v) {
    // The cell changes before note can report a failure, so even a failing write leaves its value
    // behind.
    cells[c].identity = v;
    return note("id {},{}={}", c.first, c.second, v);
  }
  std::expected<void, Error> write_data(Cell c, std::uint8_t v) {
    cells[c].data = v;
    return note("data {},{}={}", c.first, c.second, v);
  }
  std::expected<void, Error> recalc(Cell c) { return note("recalc {},{}", c.first, c.second); }
  std::expected<void, Error> recalc_ordinary(Cell c) { return note("ordinary {},{}", c.first, c.second); }
  std::uint32_t scenario_init() { return init; }
  bool admits_authored_bridge_grade(Cell) { return admits_grade; }
  std::expected<void, Error> set_bridge_direction(Cell c, map::bridge_facts::BridgeStampFamily f, std::uint8_t d) {
    return note("bridge {},{} family {} dir {}", c.first, c.second, static_cast<int>(f), d);
  }
  std::expected<bool, Error> wall_clear_to_build(Cell) { return wall_clear; }
  std::expected<void, Error> wall_cleanup(Cell c) { return note("cleanup {},{}", c.first, c.second); }
  std::expected<void, Error> merge_wall_zones(Cell c) { return note("merge {},{}", c.first, c.second); }
  std::expected<void, Error> increment_wall_neighbor_count(Cell c) {
    return note("neighbour {},{}", c.first, c.second);
  }
  std::expected<bool, Error> passable(Cell, std::uint8_t speed, bool flag) {
    // Logged directly and not through note, so fail_on has no effect on this query.
    log.push_back(fmt::format("passable {} {}", speed, flag));
    const auto it = passable_answers.find({speed, flag});
    return it == passable_answers.end() || it->second;
  }
  std::expected<Anim, Error> spawn_cell_anim(Cell c, std::string_view name, om::MarkCoord at, om::MarkCoord coord) {
    log.push_back(fmt::format("anim {},{} {} at {},{},{} from {},{}", c.first, c.second, name, at.x, at.y, at.z,
                              coord.x, coord.y));
    // A fixed handle that reappears in the tint line, showing that the animation tinted is the one
    // just spawned.
    return 7;
  }
  void tint_cell_anim(Anim anim, TiberiumTypeId type) { log.push_back(fmt::format("tint {} {}", anim, type.value)); }
  Error tiberium_error(const rules::tiberium_type::TiberiumImageError& e) { return "tiberium: " + e.message(); }
  std::uint32_t next_scenario_raw() { return raws[next_raw++ % raws.size()]; }
};

// Overlays: 2 and 3 ore of type 0 (12 levels, from base 2), 5 a wall, 6 a
// railroad, 7 a crate, 8 overrides, 9 a plain overlay, 10 the crate image
// "BOX", 11 the water crate image.
struct Fixture {
  // Must come before registry, whose initializer uses it.
  rules::terrain_rules::TerrainRules terrain;
  rules::overlay_types::OverlayTypeRegistry registry = overlay_types_test::registry(
      240,
      "[OV2]\nTiberium=yes\n[OV3]\nTiberium=yes\n[OV5]\nWall=yes\n[OV6]\nLand=Railroad\n[OV7]\nCrate=yes\n"
      "[OV8]\nOverrides=yes\n",
      terrain);
  map::tiberium_cell::TiberiumTypes types{{{{TiberiumTypeId{0}, {2, 12, 2, 0}, true}, 25}}};
  FakeHost host;

  // Given flags replace the registry's for this one mark, so a test can add an animation to an
  // existing overlay. The request's coord stays {100, 200, 30} whatever the cell, and overlay must
  // have an entry in the registry when no flags are passed.
  std::expected<MarkOutcome, std::string> mark(std::uint8_t overlay, CellXY at = {20, 20},
                                               const rules::overlay_types::OverlayTypeFlags* flags = nullptr) {
    const om::MarkRequest request{
        .tiberium_types = &types,
        .flags = flags != nullptr ? *flags : *registry.flags(overlay),
        .registry = registry,
        .rx = at.first,
        .ry = at.second,
        .coord = {100, 200, 30},
        .overlay_id = overlay,
        .water_crate_image = 11,
        .crate_image = 10,
        .wood_crate_image = std::nullopt,
    };
    return om::mark_overlay(host, request);
  }
};

// Overlay 9 takes slope 4 but not 5, while 178 is accepted even on 7. A refusal comes before any
// logged call, so the cell is left as it was.
TEST(OverlayMark, SlopeTest) {
  EXPECT_TRUE(om::overlay_mark_accepts_slope(178, 7));
  EXPECT_TRUE(om::overlay_mark_accepts_slope(9, 4));
  EXPECT_FALSE(om::overlay_mark_accepts_slope(9, 5));
  Fixture f;
  f.host.init = 1;
  f.host.cells[{20, 20}].slope = 7;
  EXPECT_EQ(f.mark(9), MarkOutcome::SlopeRefused);
  EXPECT_TRUE(f.host.log.empty());
  EXPECT_EQ(f.mark(178), MarkOutcome::Marked);
  EXPECT_EQ(f.host.log, (std::vector<std::string>{"id 20,20=178", "data 20,20=0", "ordinary 20,20"}));
}

// Slope 9 refuses overlay 25 until the host admits the grade. The bridge direction is then set
// before the identity is written.
TEST(OverlayMark, HighBridgeOnAGrade) {
  Fixture f;
  f.host.cells[{20, 20}].slope = 9;
  EXPECT_EQ(f.mark(25), MarkOutcome::SlopeRefused);
  EXPECT_TRUE(f.host.log.empty());
  f.host.admits_grade = true;
  EXPECT_EQ(f.mark(25), MarkOutcome::Marked);
  // No placement check, no 0 data, and the full recalculation.
  EXPECT_EQ(f.host.log, (std::vector<std::string>{"bridge 20,20 family 1 dir 6", "id 20,20=25", "recalc 20,20"}));
  f.host.log.clear();
  // Overlay 237 asks for family 2 and direction 0, where 25 gave family 1 and direction 6.
  EXPECT_EQ(f.mark(237), MarkOutcome::Marked);
  EXPECT_EQ(f.host.log[0], "bridge 20,20 family 2 dir 0");
}

// Overlay 167 recalculates and writes nothing whatever init is. Overlay 126 does the same while
// init is 0, but with init 1 it is written like a plain overlay.
TEST(OverlayMark, RecalcOnlyOverlays) {
  struct Case {
    std::uint8_t overlay;
    std::uint32_t init;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {167, 0, {"recalc 20,20"}},
      {167, 1, {"recalc 20,20"}},
      {126, 0, {"recalc 20,20"}},
      {126, 1, {"id 20,20=126", "data 20,20=0", "ordinary 20,20"}},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.host.init = c.init;
    EXPECT_EQ(f.mark(c.overlay), MarkOutcome::Marked);
    EXPECT_EQ(f.host.log, c.expected) << int{c.overlay} << " init " << c.init;
  }
}

TEST(OverlayMark, RailroadAndWalls) {
  Fixture f;
  EXPECT_EQ(f.mark(6), MarkOutcome::Marked);
  // A railroad writes its data before its identity, the reverse of a plain overlay, and ends in
  // the full recalculation. With init at 0 it still makes no passability query.
  EXPECT_EQ(f.host.log, (std::vector<std::string>{"data 20,20=0", "id 20,20=6", "recalc 20,20"}));

  f.host.log.clear();
  // A wall that is not clear to build has its own outcome and returns before anything is written.
  f.host.wall_clear = false;
  EXPECT_EQ(f.mark(5), MarkOutcome::WallRefused);
  EXPECT_TRUE(f.host.log.empty());

  f.host.wall_clear = true;
  f.host.init = 1;
  // The neighbours go clockwise from north. At x = 0 the western ones wrap to 65535, and they are
  // still passed to the host without a bounds check.
  EXPECT_EQ(f.mark(5, {0, 20}), MarkOutcome::Marked);
  EXPECT_EQ(f.host.log,
            (std::vector<std::string>{"data 0,20=0", "id 0,20=5", "cleanup 0,20", "neighbour 0,19", "neighbour 1,19",
                                      "neighbour 1,20", "neighbour 1,21", "neighbour 0,21", "neighbour 65535,21",
                                      "neighbour 65535,20", "neighbour 65535,19", "recalc 0,20"}));
  f.host.log.clear();
  f.host.init = 0;
  EXPECT_EQ(f.mark(5), MarkOutcome::Marked);
  // With init at 0 the wall zones are merged as the fourth call, which does not happen in the init
  // 1 run above.
  EXPECT_EQ(f.host.log[3], "merge 20,20");
}

// Marking 122 lays an end piece of three cells across the marked one, looks west along its row for
// an anchor, and fills the gap between them with body columns.
TEST(OverlayMark, LowBridgeSpanFromATrigger) {
  Fixture f;
  f.host.raws = {5, 2, 7, 0, 1, 3, 6, 4, 9, 10, 11, 12};
  // The nearest anchor ends the scan, so the one at 30 plays no part. The body runs from 35 + 1 =
  // 36 up to 39, and the anchor itself is not rewritten.
  f.host.cells[{35, 40}] = {94, 1, 0};
  f.host.cells[{30, 40}] = {94, 1, 0};
  f.host.cells[{37, 40}] = {94, 0, 0};  // data 0: no anchor
  EXPECT_EQ(f.mark(122, {40, 40}), MarkOutcome::Marked);
  for (std::uint16_t i = 0; i < 3; ++i) {
    EXPECT_EQ(f.host.cells[(CellXY{40, 39 + i})].identity, 92);
    EXPECT_EQ(f.host.cells[(CellXY{40, 39 + i})].data, i);
  }
  // Four columns from x = 36, each north, centre, south with its own draw.
  std::size_t draw = 0;
  for (std::uint16_t x = 36; x < 40; ++x) {
    for (std::uint16_t j = 0; j < 3; ++j) {
      const FakeCell& c = f.host.cells[(CellXY{x, 39 + j})];
      EXPECT_EQ(c.identity, 74 + static_cast<std::int32_t>(f.host.raws[draw++] % 4)) << x << "," << j;
      EXPECT_EQ(c.data, j);
    }
  }
  // Four columns of three cells take one draw each, 4 * 3 = 12. The end piece uses none.
  EXPECT_EQ(f.host.next_raw, 12u);
  EXPECT_EQ(f.host.log.front(), "id 40,39=92");
  // The three end piece cells log three lines each, so index 9 is the first line of the body.
  EXPECT_EQ(f.host.log[9], "id 36,39=75");  // 74 + 5 mod 4
  EXPECT_EQ(f.host.log.back(), "recalc 40,40");
  EXPECT_EQ(f.host.cells[(CellXY{35, 40})].identity, 94);

  // The second table's trigger 236 (k 3): end piece along x, scan north.
  Fixture g;
  g.host.raws = {0};
  // Same span turned by a quarter: the anchor at y = 37 leaves rows 38 and 39, and two rows of
  // three cells take the six draws checked below.
  g.host.cells[{40, 37}] = {227, 1, 0};
  EXPECT_EQ(g.mark(236, {40, 40}), MarkOutcome::Marked);
  for (std::uint16_t x = 39; x < 42; ++x) EXPECT_EQ(g.host.cells[(CellXY{x, 40})].identity, 229);
  for (std::uint16_t y = 38; y < 40; ++y) {
    for (std::uint16_t x = 39; x < 42; ++x) EXPECT_EQ(g.host.cells[(CellXY{x, y})].identity, 214) << x << "," << y;
  }
  EXPECT_EQ(g.host.next_raw, 6u);
}

TEST(OverlayMark, LowBridgeSpanStops) {
  struct Case {
    const char* name;
    std::vector<std::pair<CellXY, FakeCell>> cells;
    std::vector<std::string> expected;
  };
  // Each cell is finished, with identity, data and recalculation, before the next one is touched.
  const std::vector<std::string> end_piece = {"id 40,39=92", "data 40,39=0", "recalc 40,39",
                                              "id 40,40=92", "data 40,40=1", "recalc 40,40",
                                              "id 40,41=92", "data 40,41=2", "recalc 40,41"};
  auto with_end = [&](std::vector<std::string> tail) {
    std::vector<std::string> out = end_piece;
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
  };
  // An occupied end cell stops the span before any write, and a missing anchor stops it after the
  // end piece. Both still recalculate the marked cell and count as Marked.
  const std::vector<Case> cases = {
      {"end piece occupied", {{{40, 41}, {3, 0, 0}}}, {"recalc 40,40"}},
      {"no far anchor on the map", {}, with_end({"recalc 40,40"})},
      // The distance is taken from the end piece's first cell, one row off:
      // a body column then lies over the end piece.
      {"anchor next to the marked cell",
       {{{39, 40}, {94, 1, 0}}},
       with_end({"id 40,39=74", "data 40,39=0", "recalc 40,39", "id 40,40=74", "data 40,40=1", "recalc 40,40",
                 "id 40,41=74", "data 40,41=2", "recalc 40,41", "recalc 40,40"})},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.host.raws = {0};
    for (const auto& [at, cell] : c.cells) f.host.cells[at] = cell;
    EXPECT_EQ(f.mark(122, {40, 40}), MarkOutcome::Marked) << c.name;
    EXPECT_EQ(f.host.log, c.expected) << c.name;
  }
  // A host error ends the span; the writes before it stay.
  Fixture f;
  f.host.raws = {0};
  // This is the fifth line: three for 40,39, then the identity and data of 40,40. The error also
  // cuts off the closing recalculation of the marked cell, and the cells already written are not
  // rolled back.
  f.host.fail_on = "data 40,40=1";
  EXPECT_EQ(f.mark(122, {40, 40}), std::unexpected(std::string("failed: data 40,40=1")));
  EXPECT_EQ(f.host.cells[(CellXY{40, 39})].identity, 92);
  EXPECT_EQ(f.host.log.size(), 5u);
}

// With init at 0 the passability answer decides whether identity and data are written. A refusal
// skips those writes but not the closing recalculation, and the outcome is still Marked.
TEST(OverlayMark, PlacementCheckOutsideScenarioInit) {
  struct Case {
    const char* name;
    std::uint8_t overlay;
    std::int32_t present;
    std::map<std::pair<std::uint8_t, bool>, bool> passable;
    std::vector<std::string> expected;
  };
  // The crate image 10 asks with the flag false, so an answer stored for true does not stop it,
  // yet on overlay 8 it is kept out although the query says yes, because 8 overrides. The water
  // crate image asks with speed 5 instead of 1. A crate first gets the usual data 0 and then 255.
  const std::vector<Case> cases = {
      {"plain", 9, -1, {}, {"passable 1 true", "id 20,20=9", "data 20,20=0", "ordinary 20,20"}},
      {"refused", 9, -1, {{{1, true}, false}}, {"passable 1 true", "ordinary 20,20"}},
      {"on an overriding overlay", 10, 8, {}, {"passable 1 false", "ordinary 20,20"}},
      {"crate image",
       10,
       -1,
       {{{1, true}, false}},
       {"passable 1 false", "id 20,20=10", "data 20,20=0", "ordinary 20,20"}},
      {"water crate image", 11, 9, {{{5, false}, false}}, {"passable 5 false", "ordinary 20,20"}},
      {"ore on refused ground", 2, -1, {{{1, true}, false}}, {"passable 1 true", "ordinary 20,20"}},
      {"crate", 7, 9, {}, {"passable 1 true", "id 20,20=7", "data 20,20=0", "data 20,20=255", "ordinary 20,20"}},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.host.cells[{20, 20}].identity = c.present;
    f.host.passable_answers = c.passable;
    EXPECT_EQ(f.mark(c.overlay), MarkOutcome::Marked) << c.name;
    EXPECT_EQ(f.host.log, c.expected) << c.name;
  }
  // Overlay 102 needs a simple slope even where the cell is passable.
  Fixture f;
  f.host.cells[{20, 20}].slope = 4;
  EXPECT_EQ(f.mark(102), MarkOutcome::Marked);
  EXPECT_EQ(f.host.cells[(CellXY{20, 20})].identity, 102);
}

// Ore has its data written up to three times: 0 as for a plain overlay, then 1, then a density
// taken from the surrounding cells. Here two neighbours carry ore, overlays 3 and 2, while 9 is a
// plain overlay, and the final value is 3.
TEST(OverlayMark, OreGerminatesFromItsNeighbours) {
  Fixture f;
  f.host.init = 1;
  f.host.cells[{21, 20}].identity = 3;
  f.host.cells[{19, 19}].identity = 2;
  f.host.cells[{19, 21}].identity = 9;
  EXPECT_EQ(f.mark(2), MarkOutcome::Marked);
  EXPECT_EQ(f.host.log,
            (std::vector<std::string>{"id 20,20=2", "data 20,20=0", "data 20,20=1", "data 20,20=3", "ordinary 20,20"}));

  // Without tiberium types no density is set; a lookup failure is the host's error.
  f.host.log.clear();
  // With tiberium_types left out the data stops at 1, the value written before the density step.
  const om::MarkRequest plain{.flags = *f.registry.flags(2), .registry = f.registry, .rx = 5, .ry = 5, .overlay_id = 2};
  EXPECT_EQ(om::mark_overlay(f.host, plain), MarkOutcome::Marked);
  EXPECT_EQ(f.host.log, (std::vector<std::string>{"id 5,5=2", "data 5,5=0", "data 5,5=1", "ordinary 5,5"}));
  // Identity 250 lies beyond the 240 the registry was built with, so examining this neighbour
  // fails. The failure passes through tiberium_error, which adds the prefix expected below.
  f.host.cells[{6, 5}].identity = 250;
  EXPECT_EQ(om::mark_overlay(f.host, om::MarkRequest{.tiberium_types = &f.types,
                                                     .flags = *f.registry.flags(2),
                                                     .registry = f.registry,
                                                     .rx = 5,
                                                     .ry = 5,
                                                     .overlay_id = 2}),
            std::unexpected(std::string("tiberium: Tiberium image refers to absent Overlay slot 250")));
}

TEST(OverlayMark, CellAnimationTintedByTheCellsOre) {
  Fixture f;
  f.host.init = 1;
  // A copy, so the animation is added for this mark and the registry's own entry stays as it is.
  rules::overlay_types::OverlayTypeFlags flags = *f.registry.flags(3);
  flags.cell_anim = "SPARK";
  EXPECT_EQ(f.mark(3, {20, 20}, &flags), MarkOutcome::Marked);
  // The animation appears 384 beyond the request's coord on both axes, 100 + 384 = 484 and 200 +
  // 384 = 584, at the same height of 30. The tint follows with the spawned handle 7 and ore type
  // 0. With no ore around, the density comes out as 0.
  EXPECT_EQ(f.host.log,
            (std::vector<std::string>{"id 20,20=3", "data 20,20=0", "data 20,20=1", "data 20,20=0",
                                      "anim 20,20 SPARK at 484,584,30 from 100,200", "tint 7 0", "recalc 20,20"}));
  // Skipped writes still spawn the animation; a cell without ore is not tinted.
  Fixture g;
  g.host.passable_answers[{1, true}] = false;
  flags = *g.registry.flags(9);
  flags.cell_anim = "FIRE";
  // The animation also changes the closing call: overlay 9 otherwise ends in the ordinary
  // recalculation, but here in the full one, even though nothing was written to the cell.
  EXPECT_EQ(g.mark(9, {20, 20}, &flags), MarkOutcome::Marked);
  EXPECT_EQ(g.host.log, (std::vector<std::string>{"passable 1 true", "anim 20,20 FIRE at 484,584,30 from 100,200",
                                                  "recalc 20,20"}));
}

TEST(OverlayMark, TablesAndCrateImages) {
  struct Case {
    std::uint8_t overlay;
    std::optional<std::uint8_t> first_trigger;
    std::uint8_t k;
  };
  // The rows test both ends of each trigger range and the overlay just outside. The second value
  // is the distance from the table's first trigger, 125 - 122 = 3.
  const Case cases[] = {{121, std::nullopt, 0}, {122, 122, 0}, {125, 122, 3}, {126, std::nullopt, 0},
                        {232, std::nullopt, 0}, {233, 233, 0}, {236, 233, 3}, {237, std::nullopt, 0}};
  for (const Case& c : cases) {
    const auto found = om::LowBridgeTables::for_trigger(c.overlay);
    ASSERT_EQ(found.has_value(), c.first_trigger.has_value()) << int{c.overlay};
    if (found) {
      EXPECT_EQ(found->first->first_trigger, *c.first_trigger);
      EXPECT_EQ(found->second, c.k);
    }
  }
  // A direction above 7 still gives a step: 15 leads north-west, and from 0 both coordinates wrap
  // to 65535.
  EXPECT_EQ(om::step({0, 0}, 15), (CellXY{65'535, 65'535}));
  // Sums wrap at 16 bits: 65535 + 2 gives 1, and 3 - 4 gives 65535.
  EXPECT_EQ(om::offset({65'535, 3}, 2, -4), (CellXY{1, 65'535}));

  const Fixture f;
  // Case does not matter, so ov7 finds slot 7. A name left out and a name the registry does not
  // know both resolve to no image, without an error.
  const om::MarkCrateImages images{"ov7", std::nullopt, "NOPE"};
  EXPECT_EQ(images.resolve(f.registry), (om::MarkCrateImages::Resolved{7, std::nullopt, std::nullopt}));
}

}  // namespace

/*
 * Runs the overlay finalizer over a small terrain grid with a fake host and checks both what it
 * returns and what it asked the host to do. A test places overlay identities in the fixture's
 * 512-wide pack, and run() wraps them in a receipt and hands it to the finalizer together with the
 * grid, the recalculation state and the host. The host writes its calls down as text in the order
 * they arrive, so a comparison with the log also pins the order of the steps. The returned payload
 * is then read per cell. The grid is changed in place, so some tests look at its cells after the
 * run.
 */
#include "map/authored_overlay.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "map/map_header.h"
#include "overlay_types_test_support.h"
#include "rules/overlay_types.h"
#include "terrain_grid_test_support.h"

namespace {

namespace ao = map::authored_overlay;
using map::packed_overlay::OverlayDataPack;
using map::packed_overlay::OverlayIdentityPack;
using map::resolved_terrain::recalc::FinalizedOverlayCell;

// kWall, kCrate and kPlain are in the drawable set that run() builds. kArtless and kAnimated are
// not, and of those two the registry gives a cell animation to kAnimated.
constexpr std::uint8_t kWall = 5, kCrate = 7, kArtless = 9, kAnimated = 10, kPlain = 11;

// Logs every call that reaches the world.
struct FakeHost final : ao::AuthoredOverlayLoadHost {
  std::vector<std::string> log;
  // Cells whose construction succeeds but yields no token, which is a different outcome from a
  // host error.
  std::set<std::pair<std::uint16_t, std::uint16_t>> declined;
  std::vector<std::pair<std::int16_t, std::int16_t>> changed;  // published with kind 2
  // The exact log line at which the host reports an error. While it is unset the comparison in
  // note() is false for each line, so nothing fails.
  std::optional<std::string> fail_on;
  // Incremented before use, so the first token is 1. A declined or failed construction uses up no
  // number.
  std::uint64_t tokens = 0;

  // The line is stored before it is compared, so the call that fails is still the last entry of
  // the log.
  util::Result<void> note(std::string line) {
    log.push_back(std::move(line));
    if (fail_on == log.back()) return std::unexpected(util::Error("world refused " + log.back()));
    return {};
  }
  // Has three outcomes: an error when note() refuses the line, an empty optional for a declined
  // cell, or a fresh token. The attempt is logged in each case.
  util::Result<std::optional<ao::OverlayToken>> try_construct_overlay(std::uint8_t overlay, std::uint16_t x,
                                                                      std::uint16_t y) override {
    if (auto done = note(fmt::format("construct {} at {},{}", overlay, x, y)); !done) {
      return std::unexpected(std::move(done).error());
    }
    if (declined.contains({x, y})) return std::optional<ao::OverlayToken>{};
    return std::optional<ao::OverlayToken>{ao::OverlayToken{++tokens}};
  }
  util::Result<void> begin_mark(ao::OverlayToken t) override { return note(fmt::format("begin {}", t.value)); }
  // Kind 2 goes to the changed list and kind 0 to the log. Other kinds succeed without a trace, so
  // the expected logs need no entries for them.
  util::Result<void> publish_dirty(std::uint8_t kind, const ao::LiveCellRef& c) override {
    if (kind == 2) changed.emplace_back(c.x, c.y);
    if (kind != 0) return {};
    return note(fmt::format("publish {},{}", c.x, c.y));
  }
  util::Result<void> finish_common(ao::OverlayToken t) override { return note(fmt::format("finish {}", t.value)); }
  util::Result<void> finish_slope_survivor(ao::OverlayToken t) override {
    return note(fmt::format("survivor {}", t.value));
  }
  util::Result<void> drain_deferred() override { return note("drain"); }
  // The handle reuses the token's number, so an animation can be matched to the overlay that asked
  // for it.
  util::Result<ao::CellAnimHandle> spawn_cell_anim(ao::OverlayToken t, const ao::CellAnimRequest& r,
                                                   const ao::ResolvedTerrainGrid&) override {
    if (auto done = note(fmt::format("anim {} {} at {},{}", t.value, r.name, r.at.x, r.at.y)); !done) {
      return std::unexpected(std::move(done).error());
    }
    return ao::CellAnimHandle{t.value};
  }
  void tint_cell_anim(ao::CellAnimHandle, rules::tiberium_type::TiberiumTypeId) override {}
  // A constant, so that whatever draws on it gives the same result in each run.
  std::uint32_t next_scenario_raw() override { return 0; }
  util::Result<void> observe_blocker_count_increment(const ao::LiveCellRef&) override { return {}; }
  util::Result<void> merge_wall_zone(const ao::LiveCellRef& c) override {
    return note(fmt::format("merge {},{}", c.x, c.y));
  }
  util::Result<std::pair<std::int32_t, bool>> allocate_automatic_tube(std::uint16_t, std::uint16_t,
                                                                      std::uint8_t) override {
    return std::pair<std::int32_t, bool>{0, false};
  }
  util::Result<void> construct_terrain_attached_anim(const ao::TerrainTileAnimation&) override { return {}; }
};

// A map shape of 4 x 3 over a 12 x 12 untiled terrain grid.
struct Fixture {
  rules::terrain_rules::TerrainRules terrain_rules;
  // Its initializer reads terrain_rules, and members are initialized in declaration order, so
  // terrain_rules has to stay declared above it.
  rules::overlay_types::OverlayTypeRegistry registry = overlay_types_test::registry(
      30, "[OV5]\nWall=yes\nLand=Wall\n[OV7]\nCrate=yes\n", terrain_rules, {{kAnimated, "spark"}});
  map::theater::TheaterData theater;
  ao::ResolvedTerrainGrid grid = terrain_test::row_major_grid(12, 12);
  ao::LoadCellRecalcState state;
  FakeHost host;
  // Twelve rows of 512 cells, one row for each row of the grid. Cells left at 255 construct
  // nothing.
  std::vector<std::uint8_t> identities = std::vector<std::uint8_t>(512 * 12, 255);
  // When this is unset, run() passes a default data pack, and walls then keep the bits they worked
  // out by joining.
  std::optional<OverlayDataPack> data;
  std::int32_t format = 2;
  bool crates_by_rule = false;
  ao::NativeOverlayMapShape shape{4, 3};

  // The header repeats the 4 x 3 of the shape member. A test that changes shape afterwards leaves
  // this state as it was built here.
  Fixture() {
    map::map_header::MapHeader header;
    header.width = 4;
    header.height = 3;
    header.local_size = {0, 0, 4, 3};
    state = map::resolved_terrain::recalc::for_authored_load(header, theater, nullptr, &terrain_rules, &registry, false,
                                                             0, grid.cells.len(), {});
    state.playfield.reset();  // every cell inside
  }
  // The index uses the pack's row length of 512, not the grid's 12: cell (3,4) is entry 4 * 512 +
  // 3 = 2051. A y of 12 or more would write past the vector.
  void put(std::uint16_t x, std::uint16_t y, std::uint8_t overlay) { identities[y * 512 + x] = overlay; }

  // Builds a new pack and receipt for each call, because the finalizer takes the receipt by move.
  // The grid, the state and the host's log carry over from one call to the next, so a test that
  // needs a clean start makes another Fixture.
  ao::FinalizeResult<ao::FinalizedOverlayPayload> run() {
    std::bitset<256> drawable;
    // Type 25 is the bridge overlay of the high bridge test.
    for (const std::uint8_t o : {kWall, kCrate, kPlain, std::uint8_t{25}}) drawable.set(o);
    OverlayIdentityPack pack{identities, false};
    map::map_file::AuthoredOverlayPackReceipt receipt(
        map::packed_overlay::AuthoredOverlayPacks{std::move(pack), data.value_or(OverlayDataPack{})});
    return ao::AuthoredOverlayFinalizer{
        grid, state, registry, nullptr, drawable, host, shape, format, crates_by_rule,
    }
        .run(std::move(receipt));
  }
  // The payload is indexed by its own width, unlike the identity pack with its rows of 512.
  FinalizedOverlayCell at(const ao::FinalizedOverlayPayload& p, std::uint16_t x, std::uint16_t y) const {
    return p.cells[std::size_t{y} * p.width + x];
  }
};

TEST(AuthoredOverlayShape, AdmitsTheDiamondAndListsItsCells) {
  const ao::NativeOverlayMapShape shape{3, 2};
  using Cells = std::vector<std::pair<std::uint16_t, std::uint16_t>>;
  // For 3 x 2 the sums x + y run from 4 to 7, and cells of one sum are listed with x rising. Rows
  // of three and two cells alternate, which gives 2 * (3 + 2) = 10 cells.
  EXPECT_EQ(shape.recalc_cells(),
            (Cells{{1, 3}, {2, 2}, {3, 1}, {2, 3}, {3, 2}, {2, 4}, {3, 3}, {4, 2}, {3, 4}, {4, 3}}));
  for (const auto& [x, y] : shape.recalc_cells()) EXPECT_TRUE(shape.admits(x, y));
  EXPECT_FALSE(shape.admits(0, 3));  // x + y = width
  EXPECT_FALSE(shape.admits(4, 4));  // past width + 2 * height
  EXPECT_FALSE(shape.admits(4, 1));  // x - y = width
  // The sum 4 would be in range, but x - y = -6 lies beyond the width on the other side.
  EXPECT_FALSE(shape.admits(-1, 5));
  const ao::NativeOverlayMapShape wide{100, 40};
  // Each unit of height adds one row of 100 and one of 99 cells, hence 199.
  EXPECT_EQ(wide.recalc_cells().size(), 40u * 199);
  // A zero width, or one of 1025, gives an empty list rather than an error.
  EXPECT_TRUE((ao::NativeOverlayMapShape{0, 5}.recalc_cells().empty()));
  EXPECT_TRUE((ao::NativeOverlayMapShape{1025, 5}.recalc_cells().empty()));
}

TEST(AuthoredOverlayFinalizer, RefusesAnInvalidShapeAndAnUnknownType) {
  Fixture f;
  f.shape = {1025, 10};
  EXPECT_EQ(f.run().error().message(), "invalid authored overlay map shape 1025x10");
  EXPECT_EQ(f.run().error().kind(), ao::AuthoredOverlayFinalizeError::Kind::InvalidMapShape);
  Fixture g;
  // The registry has no type 40. The run ends before the first host call, so the log stays empty.
  g.put(3, 3, 40);
  EXPECT_EQ(g.run().error().message(), "authored overlay type 40 is unresolved");
  EXPECT_TRUE(g.host.log.empty());
}

TEST(AuthoredOverlayFinalizer, LeavesOutWhatTheLoaderDrops) {
  Fixture f;
  f.crates_by_rule = true;
  f.put(3, 3, kArtless);   // no art, no cell animation
  f.put(4, 3, kCrate);     // crates come by rule
  f.put(1, 1, kPlain);     // inside the rectangle, outside the diamond
  f.put(3, 4, kAnimated);  // no art, but a cell animation
  f.put(4, 4, kPlain);
  // The host is still asked about this cell, but there is no begin, publish or finish for it, and
  // the cell ends up as an empty one.
  f.host.declined = {{4, 4}};
  const auto payload = f.run();
  ASSERT_TRUE(payload) << payload.error().message();
  // Token 1 goes through begin, publish, animation and finish before the next construction starts.
  // The declined cell adds its construct line alone, and the drain comes once at the end. The
  // animation registered as "spark" arrives in upper case.
  EXPECT_EQ(f.host.log,
            (std::vector<std::string>{"construct 10 at 3,4", "begin 1", "publish 3,4", "anim 1 SPARK at 1280,1536",
                                      "finish 1", "construct 11 at 4,4", "drain"}));
  EXPECT_EQ(f.at(*payload, 3, 4), (FinalizedOverlayCell{kAnimated, 0}));
  EXPECT_EQ(f.at(*payload, 4, 4), FinalizedOverlayCell{});
  EXPECT_EQ(f.at(*payload, 4, 3), FinalizedOverlayCell{});
}

TEST(AuthoredOverlayFinalizer, WallsJoinAndAuthoredDataReplacesTheirBits) {
  for (const bool with_data : {false, true}) {
    Fixture f;
    f.put(3, 3, kWall);
    f.put(4, 3, kWall);
    // The data names one of the two walls, yet it decides the state of both.
    if (with_data) f.data = OverlayDataPack::from_cells({{3, 3, 0x35}});
    const auto payload = f.run();
    ASSERT_TRUE(payload) << payload.error().message();
    // Each joined side sets one bit: the wall at (3,3) has a neighbour at x + 1 and gets 2, the
    // wall at (4,3) has one at x - 1 and gets 8. With authored data, (3,3) takes 0x35 and (4,3),
    // which has no entry, takes 0.
    EXPECT_EQ(f.at(*payload, 3, 3), (FinalizedOverlayCell{kWall, std::uint8_t(with_data ? 0x35 : 2)}));
    EXPECT_EQ(f.at(*payload, 4, 3), (FinalizedOverlayCell{kWall, std::uint8_t(with_data ? 0 : 8)}));
    // The first wall's cleanup publishes its four sides and itself; each wall
    // that now blocks merges its zone.
    using Cells = std::vector<std::pair<std::int16_t, std::int16_t>>;
    EXPECT_EQ(Cells(f.host.changed.begin(), f.host.changed.begin() + 5),
              (Cells{{3, 2}, {4, 3}, {3, 4}, {2, 3}, {3, 3}}));
    EXPECT_EQ(std::count(f.host.log.begin(), f.host.log.end(), "merge 3,3"), 1);
    EXPECT_EQ(std::count(f.host.log.begin(), f.host.log.end(), "merge 4,3"), 1);
    const auto count = [&](std::uint16_t x, std::uint16_t y) { return payload->wall_counts[y * 12u + x]; };
    // A wall counts for the cells around it, not for its own. (3,3) sees the wall at (4,3); (4,2)
    // touches (4,3) by a side and (3,3) by a corner, so it has 2; (2,3) reaches (3,3) but not
    // (4,3).
    EXPECT_EQ(count(3, 3), 1);
    EXPECT_EQ(count(4, 2), 2);
    EXPECT_EQ(count(2, 3), 1);
    // The recalculation saw the walls.
    EXPECT_TRUE(f.grid.cells[*f.grid.index(3, 3)].overlay_blocks);
    EXPECT_EQ(f.grid.cells[*f.grid.index(3, 3)].zone_type, 2);
  }
}

TEST(AuthoredOverlayFinalizer, HighBridgesStampTheGridAndKeepTheirCell) {
  Fixture f;
  constexpr std::uint8_t kBridgeNs = 25;  // direction 6
  f.put(3, 3, kBridgeNs);
  f.put(3, 4, kBridgeNs);
  const auto payload = f.run();
  ASSERT_TRUE(payload) << payload.error().message();
  // Each bridge cell is carried from construct to finish before the next one begins.
  EXPECT_EQ(f.host.log,
            (std::vector<std::string>{"construct 25 at 3,3", "begin 1", "publish 3,3", "finish 1",
                                      "construct 25 at 3,4", "begin 2", "publish 3,4", "finish 2", "drain"}));
  // The deck of the run: its lower end's level plus 4.
  const auto& anchor = f.grid.cells[*f.grid.index(3, 3)];
  EXPECT_EQ(anchor.bridge_facts.fixed_deck_level, std::optional<std::int16_t>(4));
  EXPECT_TRUE(anchor.bridge_facts.has_structural_bridge());
  // Each anchor keeps its identity and the state it held before its mark;
  // the other stamped cells take the setter state.
  const auto slots = map::bridge_facts::BridgeFlagStamp::make(3, 4, 6, true).slots();
  // Both the slot list and a single slot can be empty, so they are checked before they are
  // dereferenced.
  ASSERT_TRUE(slots && (*slots)[1]);
  const auto [fx, fy] = *(*slots)[1];
  EXPECT_EQ(f.at(*payload, 3, 4), (FinalizedOverlayCell{kBridgeNs, 0}));
  EXPECT_EQ(f.at(*payload, static_cast<std::uint16_t>(fx), static_cast<std::uint16_t>(fy)),
            (FinalizedOverlayCell{-1, 9}));
}

TEST(AuthoredOverlayFinalizer, OldFormatsPlaceNothingButRecalculateTheDiamond) {
  Fixture f;
  f.format = 1;
  f.put(3, 3, kPlain);
  // In this format the data is ignored as well: the cell stays empty although the pack has a 7 for
  // it.
  f.data = OverlayDataPack::from_cells({{3, 3, 7}});
  const auto payload = f.run();
  ASSERT_TRUE(payload);
  EXPECT_EQ(f.host.log, (std::vector<std::string>{"drain"}));
  EXPECT_EQ(f.at(*payload, 3, 3), FinalizedOverlayCell{});
  // Untiled cells of the diamond take the missing tile; the rest are not visited.
  EXPECT_EQ(f.grid.cells[*f.grid.index(3, 3)].final_tile_index, 65535);
  EXPECT_EQ(f.grid.cells[*f.grid.index(0, 0)].final_tile_index, 0);
}

TEST(AuthoredOverlayFinalizer, HostErrorsAndUnallocatedAnchors) {
  Fixture f;
  f.put(3, 3, kPlain);
  // Fails the run in the middle of a mark. The host's message must come through unchanged, with
  // the kind telling where it came from.
  f.host.fail_on = "publish 3,3";
  const auto failed = f.run();
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind(), ao::AuthoredOverlayFinalizeError::Kind::Host);
  EXPECT_EQ(failed.error().message(), "world refused publish 3,3");

  Fixture g;
  std::vector<bool> mask(g.grid.cells.len(), true);
  // Clears the entry of cell (3,3), which is 39 in rows of 12.
  mask[3 * 12 + 3] = false;
  g.grid.native_allocated.emplace(std::move(mask));
  g.put(3, 3, kPlain);
  EXPECT_EQ(g.run().error().message(), "authored overlay 11 constructed at unallocated cell (3,3)");

  // The recalculation's errors in the finalizer's words; the detached cell
  // is not recalculated.
  Fixture h;
  auto live = ao::LiveOverlayCells::empty_for_terrain(h.grid);
  struct Case {
    std::int32_t identity;
    std::string_view message;
  };
  // Identity 40 fits a byte but has no registered type, while 300 does not fit a byte at all, so
  // the two are reported differently.
  for (const Case& c : {Case{40, "authored Recalc cannot resolve overlay type 40"},
                        Case{300, "authored Recalc observed malformed overlay identity 300"}}) {
    live.write(live.target(3, 3), {c.identity, 0});
    EXPECT_EQ(ao::recalc_target(h.grid, h.state, live, h.host, live.target(3, 3)).error().message(), c.message);
  }
  // Success with the value false means that nothing was recalculated, as opposed to an error.
  const auto detached = ao::recalc_target(h.grid, h.state, live, h.host, live.target(-1, -1));
  ASSERT_TRUE(detached);
  EXPECT_FALSE(*detached);
}

TEST(LiveOverlayCells, DetachedCellsActOnTheDummy) {
  auto grid = terrain_test::row_major_grid(4, 4);
  auto live = ao::LiveOverlayCells::empty_for_terrain(grid);
  const auto real = live.target(2, 1);
  ASSERT_EQ(real.index, std::optional<std::size_t>(6));
  EXPECT_EQ(live.coord_of(real), (std::pair<std::int16_t, std::int16_t>{2, 1}));
  const auto outside = live.target(-3, 2);
  EXPECT_TRUE(outside.detached());
  // Asking for a cell outside the grid stores the requested coordinate in the grid's dummy.
  EXPECT_EQ(grid.dummy_cell_requested_coord(), (std::pair<std::int32_t, std::int32_t>{-3, 2}));
  EXPECT_EQ(live.coord_of(outside), (std::pair<std::int16_t, std::int16_t>{-3, 2}));
  live.write(outside, {17, 3});
  EXPECT_EQ(live.read(outside), (FinalizedOverlayCell{17, 3}));
  // The write through the live cells is seen in the grid's own dummy, so the two share it and a
  // later write to another outside cell would land in the same place.
  EXPECT_EQ(grid.shared_cell_dummy.overlay_identity_state(), (std::pair<std::int32_t, std::uint8_t>{17, 3}));
  // The count is a byte that wraps: 257 increments leave 257 - 256 = 1.
  for (int i = 0; i < 257; ++i) live.increment_authored_wall_count(real);
  EXPECT_EQ(live.authored_wall_count(real), 1);
  // Replaces the state and leaves the identity alone, so the cell is still -1 in the payload.
  live.write_state(real, 4);
  // Consumes the live cells, so reads through them have to come before this line.
  auto payload = std::move(live).finish();
  EXPECT_EQ(payload.cells[6], (FinalizedOverlayCell{-1, 4}));
  EXPECT_EQ(payload.wall_counts[6], 1);
}

}  // namespace

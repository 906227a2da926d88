/*
 * Checks how a burrowing unit's order is turned into a destination: taken as it is, replaced by a
 * stop at the unit's own cell, or split into legs. A fake host holds the unit, map and search
 * answers as plain fields and logs what it is asked. Tests change a few fields, call the setter,
 * the planner or the route check, and compare the answer with the log and the queue. The planner
 * returns the first leg and leaves later legs in the queue, so both have to be read to see a whole
 * route.
 */
#include "sim/movement/burrowing.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <fmt/format.h>

namespace {

using namespace sim::movement::burrowing;

constexpr std::uint64_t kUnit = 4;

// Turns a target into text so that logs, queues and expected legs compare as strings.
std::string show(const NavTargetRef& t) {
  if (const auto* c = std::get_if<NavTargetRef::Cell>(&t.value)) return fmt::format("cell {} {}", c->rx, c->ry);
  return fmt::format("object {}", std::get<NavTargetRef::Object>(t.value).id);
}

// A map of cells with a few bridges and undiggable cells; the zone id of a
// cell is x * 100 + y (+ 10000 in the Subterranean class, + 20000 on a
// bridge). Navigation writes and searches are logged.
struct FakeBurrowingHost final : BurrowingHost {
  // The defaults describe an idle tunnelling unit on the surface at cell 10,10, off any bridge,
  // with all map data present. From there an order to a far diggable cell succeeds, so a case sets
  // just the fields that make it differ.
  bool present = true;
  std::optional<MovementZone> zone = MovementZone::Subterranean;
  std::optional<LocomotorKind> kind = LocomotorKind::Tunnel;
  bool moving = false;
  bool bridge_flag = false;
  bool should_bridge = false;
  std::optional<DriveCoord> at = DriveCoord{10 * 256 + 128, 10 * 256 + 128, 0};
  std::int32_t depth = 0;
  bool terrain = true;
  bool zones = true;
  bool bounds = true;
  bool map_size = true;
  std::set<std::pair<int, int>> bridges;
  std::set<std::pair<int, int>> no_dig;
  std::map<std::pair<int, int>, HighBridge> records;
  std::map<std::pair<int, int>, Cell> endpoints;
  // Scripted answer of can_reach_normal: 0 is not reachable, 1 is reachable, and the tests use 2
  // for an answer that the planner turns into an error.
  std::uint8_t reach = 1;
  std::int32_t cost = 10;
  // Searches by kind: in a zone for burrowing, without a zone, and in a
  // zone without burrowing.
  std::map<std::pair<int, int>, Cell> near;
  std::map<std::pair<int, int>, Cell> near_any;
  std::map<std::pair<int, int>, Cell> near_low;
  std::deque<NavTargetRef> queue;
  std::vector<std::string> log;

  bool unit_present(std::uint64_t) override { return present; }
  std::optional<MovementZone> type_movement_zone(std::uint64_t) override { return zone; }
  std::optional<LocomotorKind> locomotor_kind(std::uint64_t) override { return kind; }
  bool is_moving(std::uint64_t) override { return moving; }
  bool on_bridge(std::uint64_t) override { return bridge_flag; }
  bool foot_should_be_on_bridge(std::uint64_t) override { return should_bridge; }
  std::optional<DriveCoord> navigation_coordinate(std::uint64_t) override { return at; }
  std::int32_t height(std::uint64_t) override { return depth; }
  std::optional<DriveCoord> target_coords(const NavTargetRef& t) override {
    const auto* c = std::get_if<NavTargetRef::Cell>(&t.value);
    // Object targets have no coordinate here, which is how a destination object that disappeared
    // is played.
    if (c == nullptr) return std::nullopt;
    return DriveCoord::cell(c->rx, c->ry, 0);
  }
  bool has_terrain() override { return terrain; }
  Cell navigation_cell(std::uint64_t) override {
    // Reads at without a check, so when at is empty the code under test has to stop at
    // navigation_coordinate before it asks for the cell. By default 2688 / 256 gives 10 on both
    // axes.
    return {static_cast<std::int16_t>(at->x / 256), static_cast<std::int16_t>(at->y / 256)};
  }
  // 0x100 is the flag of a bridge cell; other cells get a different bit, so their flags are not
  // zero.
  std::uint16_t cell_flags(Cell c) override { return bridges.contains({c.x, c.y}) ? 0x100 : 0x1; }
  bool cell_allows_burrowing(Cell c) override { return !no_dig.contains({c.x, c.y}); }
  Cell canonical_cell(Cell c) override { return c; }
  bool has_zone_grid() override { return zones; }
  std::optional<HighBridge> high_bridge_record(Cell c) override {
    const auto it = records.find({c.x, c.y});
    if (it == records.end()) return std::nullopt;
    return it->second;
  }
  util::Result<Cell> bridge_endpoint(Cell from, Cell to) override {
    log.push_back(fmt::format("endpoint {} {} to {} {}", from.x, from.y, to.x, to.y));
    // The start cell alone selects the answer, and the other cell is just logged. A start without
    // an entry fails, and one of the error cases expects this text to come through unchanged.
    const auto it = endpoints.find({from.x, from.y});
    if (it == endpoints.end()) return std::unexpected(util::Error(std::string("no bridge route")));
    return it->second;
  }
  std::optional<std::uint32_t> zone_id(Cell c, MovementZone zone_class, bool on) override {
    // Column 99 plays cells that have no zone id.
    if (c.x == 99) return std::nullopt;
    // Cell 10,10 gives 1010, or 11010 in the Subterranean class, or 31010 if it is also on a
    // bridge. The number in a logged search therefore tells which cell, class and layer it was
    // made for.
    return static_cast<std::uint32_t>(c.x * 100 + c.y + (zone_class == MovementZone::Subterranean ? 10000 : 0) +
                                      (on ? 20000 : 0));
  }
  bool has_playfield_bounds() override { return bounds; }
  bool has_map_size() override { return map_size; }
  std::uint8_t can_reach_normal(Cell, Cell, bool s, bool t) override {
    log.push_back(fmt::format("reach {} {}", s, t));
    return reach;
  }
  bool cell_in_playfield(Cell) override { return true; }
  util::Result<std::int32_t> estimate_zone_cost(Cell, Cell) override { return cost; }
  std::optional<Cell> nearby_passable_cell(Cell around, const NearbyRequest& r) override {
    log.push_back(fmt::format("near {} {} zone {} bridge {} class {} switch {} burrow {}", around.x, around.y,
                              r.zone ? std::to_string(*r.zone) : "none", r.on_bridge, static_cast<int>(r.zone_class),
                              r.switches[1], r.burrow));
    // Separate tables let one kind of search succeed and another fail around the same cell, which
    // is what steers the planner through its fallbacks.
    const auto& table = !r.zone ? near_any : r.burrow ? near : near_low;
    const auto it = table.find({around.x, around.y});
    if (it == table.end()) return std::nullopt;
    return it->second;
  }
  void set_change_mark(std::uint64_t) override { log.push_back("mark"); }
  // The prepended target is logged and does not enter queue, while appended legs enter queue and
  // are not logged. Tests therefore check the first through log and the second through queued().
  void prepend_nav_list(std::uint64_t, const NavTargetRef& t) override { log.push_back("prepend " + show(t)); }
  void clear_nav_queue(std::uint64_t) override {
    queue.clear();
    log.push_back("clear");
  }
  void ensure_nav_overflow(std::uint64_t) override {}
  void append_nav_queue(std::uint64_t, const NavTargetRef& t) override { queue.push_back(t); }
  std::optional<NavTargetRef> pop_nav_queue_front(std::uint64_t) override {
    if (queue.empty()) return std::nullopt;
    NavTargetRef front = queue.front();
    queue.pop_front();
    return front;
  }

  std::vector<std::string> queued() const {
    std::vector<std::string> out;
    for (const auto& t : queue) out.push_back(show(t));
    return out;
  }
};

// Twenty cells east of the unit, far enough that distance alone calls for a burrowing route.
const NavTargetRef kFar = NavTargetRef::cell(30, 10);

// Without a target, without the Subterranean zone, or with burrow already false, the setter hands
// both arguments back. The empty log shows that it neither searched nor wrote to the navigation
// state.
TEST(Burrowing, PassesThroughWithoutTargetOrSubterraneanZone) {
  FakeBurrowingHost host;
  EXPECT_EQ(*burrowing_setter_destination(host, kUnit, std::nullopt, true), (SetterAnswer{std::nullopt, true}));
  host.zone = MovementZone::Normal;
  EXPECT_EQ(*burrowing_setter_destination(host, kUnit, kFar, true), (SetterAnswer{kFar, true}));
  host.zone = MovementZone::Subterranean;
  EXPECT_EQ(*burrowing_setter_destination(host, kUnit, kFar, false), (SetterAnswer{kFar, false}));
  EXPECT_TRUE(host.log.empty());
}

TEST(Burrowing, ErrorTexts) {
  struct Case {
    const char* text;
    // A plain function pointer is enough because the setups capture nothing and work on the host
    // they are given.
    void (*setup)(FakeBurrowingHost&);
    NavTargetRef target;
  };
  // Each row breaks one requirement and sets whatever else is needed to reach the check for it.
  // The route rows, for example, make 30,10 undiggable, because between two diggable cells the
  // setter would answer before it needs bounds, Map Size or zones. A missing terrain gives two
  // texts: the setter's own for the tunnelling unit, and the retask one for a unit that is
  // driving.
  for (const Case& c : {
           Case{"retired burrowing Unit", [](FakeBurrowingHost& h) { h.present = false; }, kFar},
           Case{"retired burrowing Unit", [](FakeBurrowingHost& h) { h.at.reset(); }, kFar},
           Case{"burrowing Unit type disappeared", [](FakeBurrowingHost& h) { h.zone.reset(); }, kFar},
           Case{"burrowing Unit has no locomotor", [](FakeBurrowingHost& h) { h.kind.reset(); }, kFar},
           Case{"burrowing destination object disappeared", [](FakeBurrowingHost&) {}, NavTargetRef::object(9)},
           Case{"burrowing setter requires map cells", [](FakeBurrowingHost& h) { h.terrain = false; }, kFar},
           Case{"burrowing retask requires map cells",
                [](FakeBurrowingHost& h) {
                  h.terrain = false;
                  h.kind = LocomotorKind::Drive;
                  h.moving = true;
                },
                kFar},
           Case{"burrowing setter requires bridge records",
                [](FakeBurrowingHost& h) {
                  h.zones = false;
                  h.bridge_flag = true;
                  h.bridges.insert({30, 10});
                },
                kFar},
           Case{"burrowing route requires bridge records",
                [](FakeBurrowingHost& h) {
                  h.zones = false;
                  h.should_bridge = true;
                  h.bridge_flag = true;
                },
                kFar},
           Case{"burrowing route requires playfield bounds",
                [](FakeBurrowingHost& h) {
                  h.bounds = false;
                  h.no_dig.insert({30, 10});
                },
                kFar},
           Case{"burrowing route requires Map Size",
                [](FakeBurrowingHost& h) {
                  h.map_size = false;
                  h.no_dig.insert({30, 10});
                },
                kFar},
           Case{"burrowing route requires zone topology",
                [](FakeBurrowingHost& h) {
                  h.zones = false;
                  h.no_dig.insert({30, 10});
                },
                kFar},
           Case{"burrowing route requires the native movement row",
                [](FakeBurrowingHost& h) {
                  h.reach = 2;
                  h.no_dig.insert({30, 10});
                },
                kFar},
           Case{"burrowing route requires the native movement row",
                [](FakeBurrowingHost& h) {
                  h.no_dig.insert({99, 10});
                },
                NavTargetRef::cell(99, 10)},
           Case{"no bridge route",
                [](FakeBurrowingHost& h) {
                  h.bridges.insert({30, 10});
                },
                kFar},
       }) {
    FakeBurrowingHost host;
    c.setup(host);
    const auto answer = burrowing_setter_destination(host, kUnit, c.target, true);
    // Stops the test here on a success, since error() may not be read from a result that holds a
    // value.
    ASSERT_FALSE(answer.has_value()) << c.text;
    EXPECT_EQ(answer.error().message(), c.text);
  }
}

// A unit that is moving with the Drive locomotor cannot dig at once. It is told to stop at its own
// cell without burrowing, and the real target is kept at the front of the navigation list.
TEST(Burrowing, DrivingUnitIsRetaskedToStopAtItsCell) {
  FakeBurrowingHost host;
  host.kind = LocomotorKind::Drive;
  host.moving = true;
  host.queue.push_back(NavTargetRef::cell(1, 1));
  EXPECT_EQ(*burrowing_setter_destination(host, kUnit, kFar, true), (SetterAnswer{NavTargetRef::cell(10, 10), false}));
  // The order matters to the expected log: mark the change, prepend the target, then clear the old
  // queue.
  EXPECT_EQ(host.log, (std::vector<std::string>{"mark", "prepend cell 30 10", "clear"}));
  EXPECT_TRUE(host.queue.empty());

  // Under a bridge it is not on, it stops at the retask search's cell.
  host.log.clear();
  host.bridges.insert({10, 10});
  // The retask search names a zone but does not burrow, so its answer comes from near_low.
  host.near_low[{10, 10}] = {11, 12};
  EXPECT_EQ(*burrowing_setter_destination(host, kUnit, kFar, true), (SetterAnswer{NavTargetRef::cell(11, 12), false}));
  // Zone 11010 is cell 10,10 in the Subterranean class without the 20000 of a bridge, so the
  // search is for the ground under the bridge.
  EXPECT_EQ(host.log.back(), "near 10 10 zone 11010 bridge false class 6 switch false burrow false");
  // A found cell of 0,0 counts as no cell, and the unit stops where it is.
  host.near_low[{10, 10}] = {0, 0};
  EXPECT_EQ(burrowing_setter_destination(host, kUnit, kFar, true)->target, NavTargetRef::cell(10, 10));
}

TEST(Burrowing, BurrowsUnchangedBetweenDiggableCellsAndOnOneBridge) {
  FakeBurrowingHost host;
  EXPECT_EQ(*burrowing_setter_destination(host, kUnit, kFar, true), (SetterAnswer{kFar, true}));
  // From underground, an undiggable source still counts as diggable.
  host.no_dig.insert({10, 10});
  // One level of depth is enough for the source cell's own digging rule to stop mattering; the
  // answer stays unchanged and no search is logged.
  host.depth = -256;
  EXPECT_EQ(*burrowing_setter_destination(host, kUnit, kFar, true), (SetterAnswer{kFar, true}));
  EXPECT_TRUE(host.log.empty());

  // On one high bridge: its flag, or endpoints 2 or less apart.
  for (const auto& [flag, far_end, burrow] :
       {std::tuple{true, Cell{40, 40}, true}, std::tuple{false, Cell{9, 12}, true},
        std::tuple{false, Cell{9, 13}, false}}) {
    FakeBurrowingHost bridge;
    bridge.bridge_flag = true;
    bridge.should_bridge = true;
    bridge.bridges = {{10, 10}, {30, 10}};
    // Both cells have a record with the same first value, 3, which makes them one bridge. The flag
    // and the endpoints then decide.
    bridge.records[{10, 10}] = {3, flag};
    bridge.records[{30, 10}] = {3, flag};
    // With the flag false, ends 9,10 and 9,12 are 2 apart and the unit burrows; 9,10 and 9,13 are
    // 3 apart and it does not. With the flag true the end at 40,40 makes no difference.
    bridge.endpoints[{10, 10}] = {9, 10};
    bridge.endpoints[{30, 10}] = far_end;
    const auto answer = burrowing_setter_destination(bridge, kUnit, kFar, true);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->burrow, burrow) << far_end.x << " " << far_end.y;
  }
}

TEST(Burrowing, RouteOfTwoEndsLeavesTheTargetSecond) {
  // Row 1, no burrowing route needed: E1, E2, then the target.
  FakeBurrowingHost host;
  host.should_bridge = true;
  host.bridges = {{30, 10}};
  // The ends 12,10 and 13,10 are neighbours, so the stretch between them needs no burrowing and no
  // search replaces either end.
  host.endpoints[{10, 10}] = {12, 10};
  host.endpoints[{30, 10}] = {13, 10};
  const auto leg = burrowing_plan_destination(host, kUnit, kFar);
  ASSERT_TRUE(leg.has_value());
  // The returned leg is not in the queue; the unit goes there first and takes the rest from the
  // queue.
  EXPECT_EQ(*leg, NavTargetRef::cell(12, 10));
  EXPECT_EQ(host.queued(), (std::vector<std::string>{"cell 13 10", "cell 30 10"}));

  // An end equal to the unit's cell at the head is left out.
  FakeBurrowingHost same = host;
  // The first end is now the unit's own cell 10,10. A leg to it would go nowhere, so 13,10 becomes
  // the first leg.
  same.endpoints[{10, 10}] = {10, 10};
  // The copied host brings the legs of the first plan along, so they are removed before the
  // second.
  same.queue.clear();
  EXPECT_EQ(*burrowing_plan_destination(same, kUnit, kFar), NavTargetRef::cell(13, 10));
  EXPECT_EQ(same.queued(), std::vector<std::string>{"cell 30 10"});
}

TEST(Burrowing, NeededRoutesSearchFallBackOrGiveNoDestination) {
  struct Case {
    const char* name;
    void (*setup)(FakeBurrowingHost&);
    std::optional<std::string> leg;
    std::vector<std::string> queued;
    // Compared in full and in order, so an extra search or one made too early fails the case as
    // well.
    std::vector<std::string> searches;
  };
  // Keeps the reach and near lines and drops the bridge endpoint lines, which the expected lists
  // do not name.
  const auto searches_of = [](const FakeBurrowingHost& h) {
    std::vector<std::string> out;
    for (const auto& line : h.log)
      if (line.starts_with("near") || line.starts_with("reach")) out.push_back(line);
    return out;
  };
  // The rows follow the planner's fallbacks. It first looks for a digging cell near each end that
  // needs one. If the search near the target fails, it asks whether the target can be reached, and
  // goes straight there if so. Otherwise it looks for a replacement in any zone. In the second row
  // 9 case that gives 30,9, the same as the first cell, so a last search in zone 1010 without
  // burrowing gives 30,8 as the whole route. Where the replacement differs, 31,10 after 11,10,
  // both legs stay.
  for (const Case& c : {
           Case{"row 1: the dig-out cell near E2 is looked for in E1's zone",
                [](FakeBurrowingHost& h) {
                  h.should_bridge = true;
                  h.bridges = {{30, 10}};
                  h.endpoints[{10, 10}] = {12, 10};
                  h.endpoints[{30, 10}] = {25, 10};
                  h.near[{12, 10}] = {12, 11};
                  h.near[{25, 10}] = {25, 11};
                },
                "cell 12 11",
                {"cell 25 11", "cell 30 10"},
                {"reach false false", "near 12 10 zone 1210 bridge false class 0 switch true burrow true",
                 "near 25 10 zone 1210 bridge false class 0 switch true burrow true"}},
           Case{"row 9: searches fail, reachable: straight on",
                [](FakeBurrowingHost& h) {
                  h.no_dig = {{10, 10}, {30, 10}};
                },
                "cell 30 10",
                {},
                {"reach false false", "near 10 10 zone 1010 bridge false class 0 switch true burrow true",
                 "reach true true"}},
           Case{"row 9: a replacement equal to the first cell falls back",
                [](FakeBurrowingHost& h) {
                  h.no_dig = {{10, 10}, {30, 10}};
                  h.near[{10, 10}] = {30, 9};
                  h.near_any[{30, 10}] = {30, 9};
                  h.near_low[{30, 10}] = {30, 8};
                  h.reach = 0;
                },
                "cell 30 8",
                {},
                {"reach false false", "near 10 10 zone 1010 bridge false class 0 switch true burrow true",
                 "near 30 10 zone 3010 bridge false class 0 switch true burrow true", "reach true true",
                 "near 30 10 zone none bridge false class 0 switch false burrow true",
                 "near 30 10 zone 1010 bridge false class 0 switch false burrow false"}},
           Case{"row 9: a different replacement follows the first cell",
                [](FakeBurrowingHost& h) {
                  h.no_dig = {{10, 10}, {30, 10}};
                  h.near[{10, 10}] = {11, 10};
                  h.near_any[{30, 10}] = {31, 10};
                  h.reach = 0;
                },
                "cell 11 10",
                {"cell 31 10"},
                {"reach false false", "near 10 10 zone 1010 bridge false class 0 switch true burrow true",
                 "near 30 10 zone 3010 bridge false class 0 switch true burrow true", "reach true true",
                 "near 30 10 zone none bridge false class 0 switch false burrow true"}},
           Case{"row 6: below the surface no fallback cell, no destination",
                [](FakeBurrowingHost& h) {
                  h.no_dig = {{30, 10}};
                  h.depth = -256;
                  h.reach = 0;
                },
                std::nullopt,
                {},
                {"near 30 10 zone 3010 bridge false class 0 switch true burrow true", "reach true true",
                 "near 30 10 zone none bridge false class 0 switch false burrow true"}},
       }) {
    FakeBurrowingHost host;
    c.setup(host);
    const auto leg = burrowing_plan_destination(host, kUnit, kFar);
    ASSERT_TRUE(leg.has_value()) << c.name << ": " << leg.error().message();
    // leg holds a result around an optional: the assertion above rules out an error, and an empty
    // optional means that there is no destination.
    EXPECT_EQ(leg->has_value() ? std::optional<std::string>(show(**leg)) : std::nullopt, c.leg) << c.name;
    EXPECT_EQ(host.queued(), c.queued) << c.name;
    EXPECT_EQ(searches_of(host), c.searches) << c.name;
  }
}

// Depth below 0 or an unreachable target needs a route even to the next cell. Otherwise distance
// decides, and then cost for cells that are not adjacent.
TEST(Burrowing, NeedsRouteByHeightReachDistanceAndCost) {
  struct Case {
    std::int32_t depth;
    std::uint8_t reach;
    Cell target;
    std::int32_t cost;
    bool needed;
  };
  // From 10,10 the diagonal neighbour 11,11 needs no route even at cost 99. At 12 cells a route is
  // needed at cost 0, while 11 cells at cost 15 need none. Two cells away, cost 16 is already too
  // much, so the cost limit lies between 15 and 16.
  for (const Case c :
       {Case{-1, 1, {11, 10}, 0, true}, Case{0, 0, {11, 10}, 0, true}, Case{0, 1, {11, 11}, 99, false},
        Case{0, 1, {22, 10}, 0, true}, Case{0, 1, {21, 10}, 15, false}, Case{0, 1, {12, 10}, 16, true}}) {
    FakeBurrowingHost host;
    host.depth = c.depth;
    host.reach = c.reach;
    host.cost = c.cost;
    EXPECT_EQ(*needs_burrowing_route(host, {10, 10}, c.target, kUnit), c.needed) << c.target.x << " " << c.cost;
  }
}

}  // namespace

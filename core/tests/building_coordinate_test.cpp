/*
 * Checks how a building's centre, dock point and navigation point are worked out, first from plain
 * values and then by object id through an entity store. A small helper wraps varying dock facts
 * around one fixed position and centre, so a wrong base point shows up as a numeric mismatch.
 * Results come back as a coordinate or as an error with a message, and the tests compare both. The
 * last test has a fake host turn stored objects into buildings and follows the dock point on to
 * its map cell.
 */
#include "sim/movement/building_coordinate.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "entity_store_test_support.h"
#include "sim/entity_store/entity_store.h"
#include "sim/game_entity/game_entity.h"

namespace {

using sim::movement::building_coordinate::Building;
using sim::movement::building_coordinate::DockFacts;
using sim::movement::building_coordinate::DriveCoord;
using sim::movement::building_coordinate::Requester;
using Offsets = std::vector<std::array<std::int32_t, 3>>;
using Contacts = std::vector<std::optional<std::uint64_t>>;

// kC is the centre of a 2 by 3 foundation at kP, 1000 + 1 * 128 and 1000 + 2 * 128, but with z
// raised by 8. An expected z of 40 therefore means the result was built from kP, and 48 that it
// was built from kC.
constexpr DriveCoord kP{1000, 1000, 40};
constexpr DriveCoord kC{1128, 1256, 48};

Building building(const DockFacts& type, const Contacts& contacts = {}) {
  return Building{.coord = kP, .center = kC, .type = type, .radio_contacts = contacts};
}

TEST(BuildingCoordinate, FoundationCentre) {
  EXPECT_EQ(sim::movement::building_coordinate::foundation_center(kP, 2, 3), (DriveCoord{1128, 1256, 40}));
  EXPECT_EQ(sim::movement::building_coordinate::foundation_center(kP, 1, 1), kP);
}

TEST(BuildingCoordinate, DockByKind) {
  const Offsets pads = {{10, 20, 30}, {-5, -6, -7}, {1, 1, 1}};
  // The index in this list is the dock slot: 42 holds slot 1 and 43 holds slot 2, and the empty
  // entry still counts as slot 0. Requester 42 therefore gets pads[1], and 1128 - 5, 1256 - 6, 48
  // - 7 gives {1123, 1250, 41}.
  const Contacts contacts = {std::nullopt, 42, 43};
  const Requester asker{42, DriveCoord{0, 0, 0}};
  struct Case {
    const char* name;
    DockFacts type;
    std::optional<Requester> requester;
    DriveCoord expected;
  };
  // kP lies in cell (3, 3), as 1000 / 256 is 3, so the weeder's point is the centre of cell (5,
  // 4): 5 * 256 + 128 = 1408 and 4 * 256 + 128 = 1152. With several docks a slot must be below
  // both the dock count and the number of offsets; otherwise the centre is the answer, not an
  // error.
  const std::vector<Case> cases = {
      {"weeder docks two cells right, one down, at P's z", {.weeder = true}, std::nullopt, {1408, 1152, 40}},
      {"weeder before refinery", {.weeder = true, .refinery = true}, std::nullopt, {1408, 1152, 40}},
      {"refinery: centre plus 128 in x", {.refinery = true}, std::nullopt, {1256, 1256, 48}},
      {"plain building: centre", {}, asker, kC},
      {"helipad with one dock and no offsets: centre", {.helipad = true, .number_of_docks = 1}, asker, kC},
      {"one dock: the first offset",
       {.helipad = true, .number_of_docks = 1, .docking_offsets = pads},
       std::nullopt,
       {1138, 1276, 78}},
      {"no docks: centre", {.unit_repair = true, .number_of_docks = 0, .docking_offsets = pads}, asker, kC},
      {"negative docks: centre", {.unit_repair = true, .number_of_docks = -2, .docking_offsets = pads}, asker, kC},
      {"several docks: the requester's slot",
       {.helipad = true, .number_of_docks = 3, .docking_offsets = pads},
       asker,
       {1123, 1250, 41}},
      {"slot at or past the docks: centre",
       {.helipad = true, .number_of_docks = 2, .docking_offsets = pads},
       Requester{43, DriveCoord{}},
       {1128, 1256, 48}},
      {"slot past the offsets: centre",
       {.helipad = true, .number_of_docks = 3, .docking_offsets = {pads.data(), 2}},
       Requester{43, DriveCoord{}},
       kC},
      {"no slot: centre", {.helipad = true, .number_of_docks = 3, .docking_offsets = pads}, Requester{9, kP}, kC},
      {"no requester: centre", {.helipad = true, .number_of_docks = 3, .docking_offsets = pads}, std::nullopt, kC},
  };
  for (const Case& c : cases) {
    const auto got = sim::movement::building_coordinate::dock_coordinate(building(c.type, contacts), c.requester);
    ASSERT_TRUE(got) << c.name << ": " << got.error().message();
    EXPECT_EQ(*got, c.expected) << c.name;
  }
}

// The dock is the centre moved by 128 on both axes. With directions as a byte, 0 north and 64
// east, a requester due north gives 0, so x goes right to 1256; 0 - 64 wraps to 192, whose bit 7
// is set, so y goes up to 1128.
TEST(BuildingCoordinate, BunkerCornerFacesTheRequester) {
  struct Case {
    DriveCoord requester;
    DriveCoord expected;
  };
  // The eight directions from the centre: bit 7 of the direction moves x
  // left, bit 7 of the direction minus 64 moves y up.
  const std::vector<Case> cases = {
      {{1128, 256, 0}, {1256, 1128, 48}},   // north
      {{2128, 256, 0}, {1256, 1128, 48}},   // north-east
      {{2128, 1256, 0}, {1256, 1384, 48}},  // east
      {{2128, 2256, 0}, {1256, 1384, 48}},  // south-east
      {{1128, 2256, 0}, {1000, 1384, 48}},  // south
      {{128, 2256, 0}, {1000, 1384, 48}},   // south-west
      {{128, 1256, 0}, {1000, 1128, 48}},   // west
      {{128, 256, 0}, {1000, 1128, 48}},    // north-west
  };
  for (const Case& c : cases) {
    const Requester r{5, c.requester};
    const auto dock = sim::movement::building_coordinate::dock_coordinate(building({.bunker = true}), r);
    ASSERT_TRUE(dock);
    EXPECT_EQ(*dock, c.expected) << c.requester.x << "," << c.requester.y;
    // A bunker has no separate navigation point: the same requester must give the same corner
    // through both calls.
    EXPECT_EQ(sim::movement::building_coordinate::navigation_coordinate(building({.bunker = true}), r), dock);
  }
}

// The dock and navigation calls word a vanished requester differently, so the id and the prefix
// tell which call failed.
TEST(BuildingCoordinate, Errors) {
  const Building bunker = building({.bunker = true});
  const auto text = [](const auto& r) { return r ? std::string("ok") : r.error().message(); };
  EXPECT_EQ(text(sim::movement::building_coordinate::dock_coordinate(bunker, std::nullopt)),
            "Bunker dock coordinate needs a requester");
  EXPECT_EQ(text(sim::movement::building_coordinate::dock_coordinate(bunker, Requester{77, std::nullopt})),
            "Dock requester 77 disappeared");
  EXPECT_EQ(text(sim::movement::building_coordinate::navigation_coordinate(bunker, Requester{78, std::nullopt})),
            "Navigation requester 78 disappeared");
  EXPECT_EQ(text(sim::movement::building_coordinate::identity_navigation_coordinate(bunker)),
            "a null requester has no coordinate");
  // Passing no requester here breaks a precondition and ends the process, while the identity call
  // above returns an error for the same bunker. EXPECT_DEATH runs the call in a child process and
  // matches the text against its stderr.
  EXPECT_DEATH((void)sim::movement::building_coordinate::navigation_coordinate(bunker, std::nullopt),
               "Bunker only reads a non-null requester");
}

TEST(BuildingCoordinate, NavigationIsTheCentreExceptForDocks) {
  const Offsets pads = {{10, 20, 30}};
  // A refinery or a weeder heads for its centre; a pad decides as its dock.
  EXPECT_EQ(sim::movement::building_coordinate::navigation_coordinate(building({.refinery = true}), std::nullopt), kC);
  EXPECT_EQ(sim::movement::building_coordinate::identity_navigation_coordinate(building({.weeder = true})), kC);
  const DockFacts pad{.helipad = true, .number_of_docks = 1, .docking_offsets = pads};
  EXPECT_EQ(sim::movement::building_coordinate::identity_navigation_coordinate(building(pad)),
            (DriveCoord{1138, 1276, 78}));
}

// The cell is the coordinate divided by 256, cut toward zero, so -255 to -1 still land in cell 0
// where a right shift would give -1. From -256 down the cell is negative and there is none;
// upwards the limit is 65535, the largest 16-bit cell number.
TEST(BuildingCoordinate, DockCell) {
  using Cell = std::optional<std::pair<std::uint16_t, std::uint16_t>>;
  struct Case {
    DriveCoord coord;
    Cell expected;
  };
  const std::vector<Case> cases = {
      {{-100, 300, 0}, Cell{{0, 1}}},
      {{-255, -255, 0}, Cell{{0, 0}}},
      {{-300, 0, 0}, std::nullopt},
      {{0, -256, 0}, std::nullopt},
      {{65535 * 256 + 255, 0, 0}, Cell{{65535, 0}}},
      {{65536 * 256, 0, 0}, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(sim::movement::building_coordinate::dock_cell(c.coord), c.expected) << c.coord.x;
}

// Type 1 is a bunker, type 2 a refinery, anything else unresolved; every
// object's centre is its cell's centre.
class FakeDocks : public sim::movement::building_coordinate::DockHost {
 public:
  std::optional<Building> building(const sim::game_entity::GameEntity& object) override {
    if (object.type_ref.value == 1) return Building{.coord = kP, .center = kC, .type = {.bunker = true}};
    if (object.type_ref.value == 2) {
      // The refinery dock adds 128 to the centre's x, and -400 + 128 = -272, which is just past
      // the last x that still counts as cell 0.
      return Building{.coord = {-600, 0, 0}, .center = {-400, 0, 0}, .type = {.refinery = true}};
    }
    return std::nullopt;
  }
  DriveCoord center(const sim::game_entity::GameEntity& object) override {
    return DriveCoord::cell(object.position.rx, object.position.ry, 0);
  }
};

TEST(BuildingCoordinate, DockById) {
  sim::entity_store::EntityStore store;
  const auto put = [&store](std::uint64_t id, std::uint32_t type, std::uint16_t rx, std::uint16_t ry) {
    auto e = store_test::entity(id);
    e.type_ref = sim::intern::InternedId{type};
    e.position.rx = rx;
    e.position.ry = ry;
    store.insert_with_hot(std::move(e), store_test::HotRow{});
  };
  put(1, 1, 0, 0);
  put(2, 2, 0, 0);
  put(3, 9, 0, 0);
  put(10, 0, 20, 4);  // east of the bunker
  FakeDocks host;
  namespace bc = sim::movement::building_coordinate;
  EXPECT_EQ(bc::building_dock_coordinate(store, host, 1, 10), (DriveCoord{1256, 1384, 48}));
  // The cell follows from the dock point above: 1256 / 256 = 4 and 1384 / 256 = 5.
  EXPECT_EQ(bc::building_dock_cell(store, host, 1, 10),
            (std::optional<std::pair<std::uint16_t, std::uint16_t>>{{4, 5}}));
  // Errors and misses give nothing.
  EXPECT_FALSE(bc::building_dock_coordinate(store, host, 1, std::nullopt));
  // Four different misses end the same way: a bunker without a requester, a requester id not in
  // the store, a building whose type the host does not resolve, and a building id not in the
  // store.
  EXPECT_FALSE(bc::building_dock_coordinate(store, host, 1, 77));
  EXPECT_FALSE(bc::building_dock_coordinate(store, host, 3, 10));
  EXPECT_FALSE(bc::building_dock_coordinate(store, host, 99, 10));
  // A refinery docking left of the map: x = -272 has no cell.
  EXPECT_EQ(bc::building_dock_coordinate(store, host, 2, std::nullopt), (DriveCoord{-272, 0, 0}));
  EXPECT_FALSE(bc::building_dock_cell(store, host, 2, std::nullopt));
}

}  // namespace

/*
 * Checks how a house's foot objects are chrono shifted around a target cell, how a trigger
 * selector finds a house, and how self-heal totals shrink. The shift runs against a small real
 * world and a fake host, which answers entry checks from a set of blocked cells, adds the cell of
 * each warp to that set and logs the warp as text. The log therefore shows both the order of the
 * objects and the cells they got. The remaining tests need no world: they call the placement
 * table, the selector lookup and the subtraction directly.
 */
#include "sim/object_pass/house_ownership.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "sim/world/simulation.h"

namespace {

using sim::entity_store::EntityCategory;
using sim::entity_store::GameEntity;
using sim::entity_store::HotRow;
using sim::intern::InternedId;
using sim::world::Simulation;
namespace ho = sim::world::house_ownership;

constexpr InternedId kHouse{4};

struct FakeWarps : ho::ChronoShiftHost {
  std::set<std::pair<std::uint16_t, std::uint16_t>> blocked;
  std::optional<std::uint64_t> fail_for;
  std::vector<std::string> warps;

  std::expected<bool, util::Error> mover_can_enter(Simulation&, std::uint64_t id, std::uint16_t x,
                                                   std::uint16_t y) override {
    // An empty fail_for equals no id, so a host left at its defaults never fails.
    if (fail_for == id) return std::unexpected(util::Error("entry check failed"));
    return !blocked.contains({x, y});
  }
  std::expected<ho::WarpCoord, util::Error> chrono_warp_coord(Simulation&, std::uint64_t, std::uint16_t x,
                                                              std::uint16_t y, bool) override {
    // Cells are 256 units wide and 128 is the middle: cell 10 becomes 2688, and the division by
    // 256 in the warp log gives 10 again.
    return ho::WarpCoord{x * 256 + 128, y * 256 + 128, 0};
  }
  std::expected<bool, util::Error> foot_chrono_warp_to(Simulation&, std::uint64_t id, const ho::WarpCoord& c) override {
    warps.push_back(std::to_string(id) + " " + std::to_string(c.x / 256) + " " + std::to_string(c.y / 256));
    // A warped object occupies its cell, so the entry check refuses that cell to the objects after
    // it.
    blocked.insert({static_cast<std::uint16_t>(c.x / 256), static_cast<std::uint16_t>(c.y / 256)});
    return true;
  }
};

void add(Simulation& world, std::uint64_t id, EntityCategory category, InternedId owner = kHouse,
         bool passenger = false) {
  GameEntity e;
  e.stable_id = id;
  e.category = category;
  e.owner = owner;
  if (passenger) e.passenger_role.write().transporter = 99;
  world.substrate.store.insert_with_hot(std::move(e), HotRow{});
}

// For house 4 just 1, 2 and 3 may shift: 4 rides in a transporter, 5 has another owner, 6 is a
// structure and 7 an aircraft.
Simulation world_of_a_house() {
  Simulation world = Simulation::construct({.seed = 9});
  add(world, 1, EntityCategory::Infantry);
  add(world, 2, EntityCategory::Unit);
  add(world, 3, EntityCategory::Infantry);
  add(world, 4, EntityCategory::Infantry, kHouse, true);
  add(world, 5, EntityCategory::Unit, InternedId{8});
  add(world, 6, EntityCategory::Structure);
  add(world, 7, EntityCategory::Aircraft);
  return world;
}

// Objects go from the highest id down, and a refused cell passes the object on to the next table
// entry. With (11, 19) blocked, object 2 takes (10, 19) and object 1 moves on to (9, 19).
TEST(HouseOwnership, ChronoShiftPlacesTheHousesFootObjectsOnSuccessiveEntries) {
  struct Case {
    const char* name;
    std::set<std::pair<std::uint16_t, std::uint16_t>> blocked;
    std::vector<std::string> warps;
  };
  const std::vector<Case> cases{
      {"free cells", {}, {"3 10 20", "2 11 19", "1 10 19"}},
      {"second entry blocked", {{11, 19}}, {"3 10 20", "2 10 19", "1 9 19"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Simulation world = world_of_a_house();
    FakeWarps host;
    host.blocked = c.blocked;
    ASSERT_TRUE(ho::chronoshift_house_to(world, kHouse, 10, 20, host));
    EXPECT_EQ(host.warps, c.warps);
  }
}

// Object 3 has already warped when the check for 2 fails. Its warp is not undone, and object 1 is
// not tried.
TEST(HouseOwnership, ChronoShiftStopsAtTheFirstErrorOrDoesNothingForCellZero) {
  Simulation world = world_of_a_house();
  FakeWarps host;
  host.fail_for = 2;
  const auto ran = ho::chronoshift_house_to(world, kHouse, 10, 20, host);
  ASSERT_FALSE(ran);
  EXPECT_EQ(ran.error().message(), "entry check failed");
  EXPECT_EQ(host.warps, (std::vector<std::string>{"3 10 20"}));

  FakeWarps none;
  EXPECT_TRUE(ho::chronoshift_house_to(world, kHouse, 0, 0, none));
  EXPECT_TRUE(none.warps.empty());
}

TEST(HouseOwnership, PlacementTableKeepsItsRetailQuirk) {
  EXPECT_EQ(ho::chrono_placement(0), (ho::CellOffset{0, 0}));
  EXPECT_EQ(ho::chrono_placement(319), (ho::CellOffset{-3, 11}));
  EXPECT_EQ(ho::chrono_placement(322), (ho::CellOffset{-3, 11}));
  EXPECT_EQ(ho::chrono_placement(350), (ho::CellOffset{9, -5}));
  // The offset (-3, 11) stands at both 319 and 322, while its mirror (3, -11) is in no entry.
  // Changing either would move objects to other cells.
  for (std::size_t k = 0; k < ho::kChronoPlacementEntries; ++k) {
    EXPECT_NE(ho::chrono_placement(k), (ho::CellOffset{3, -11})) << k;
  }
}

struct FakeCountries : ho::HouseLookupHost {
  std::optional<std::string> country_name(std::uint32_t index) const override {
    if (index == 2) return "Northland";
    if (index == 70000 % 65536) return "Northland";
    return std::nullopt;
  }
  std::optional<std::int32_t> country_index(std::string_view name) const override {
    return name == "Northland" ? std::optional<std::int32_t>(2) : std::nullopt;
  }
  // Selector 2 must give house 3: a house without a country is passed over, the name matches
  // whatever its case, and the first match in array order wins over house 5.
  std::vector<std::pair<InternedId, std::optional<std::string>>> houses_in_array_order() const override {
    return {{InternedId{1}, std::nullopt}, {InternedId{3}, "NORTHLAND"}, {InternedId{5}, "Northland"}};
  }
};

// Start slots begin at selector 4475, so 4594 is slot 119. An empty slot such as 4476, or an
// unknown country, gives no house.
TEST(HouseOwnership, TriggerSelectorsNameStartSlotsOrCountries) {
  const std::map<std::int32_t, InternedId> slots{{0, InternedId{10}}, {119, InternedId{11}}};
  const FakeCountries countries;
  struct Case {
    std::uint32_t selector;
    std::optional<InternedId> house;
  };
  const std::vector<Case> cases{
      {4475, InternedId{10}}, {4594, InternedId{11}}, {4476, std::nullopt},  {4595, std::nullopt},
      {2, InternedId{3}},     {7, std::nullopt},      {65536, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ho::house_by_trigger_selector(c.selector, slots, countries), c.house) << c.selector;
  }
}

// Taking 2 from 1 gives 0 rather than -1, and a building that was not placed takes nothing away.
TEST(HouseOwnership, SelfHealTotalsNeverGoBelowZero) {
  struct Case {
    ho::SelfHealTotals totals;
    std::int32_t infantry;
    std::int32_t units;
    bool placed;
    ho::SelfHealTotals expected;
  };
  const std::vector<Case> cases{
      {{3, 2}, 1, 1, true, {2, 1}},
      {{1, 0}, 2, 1, true, {0, 0}},
      {{3, 2}, 1, 1, false, {3, 2}},
      {{3, 2}, 0, 0, true, {3, 2}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ho::remove_self_heal(c.totals, c.infantry, c.units, c.placed), c.expected);
  }
}

}  // namespace

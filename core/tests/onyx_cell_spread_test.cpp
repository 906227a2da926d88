// The Onyx cell-spread search on the tank field: who a spread reaches, in
// native unique id order, each once, airborne objects included.

#include "sim/combat/onyx_cell_spread.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

#include "sim/occupancy/occupancy_grid.h"
#include "tank_field_support.h"

namespace {

namespace spread = sim::combat::onyx_cell_spread;

using tank_field::centre;

class OnyxCellSpreadTest : public tank_field::TankFieldTest {
 protected:
  void place(std::uint64_t id, tank_field::Cell at, std::int32_t native_id) {
    tank(id, at, "Alpha").seldom->native_unique_id = native_id;
  }

  std::vector<std::uint64_t> search(double s) {
    return spread::onyx_cell_spread_items(match_->world(), match_->rules(), {centre(10), centre(10), 0},
                                          tank_field::real(s));
  }
};

TEST_F(OnyxCellSpreadTest, ReachOrderAndDuplicates) {
  build({});
  auto& world = match_->world();
  place(5, {10, 10}, 40);
  place(6, {11, 10}, 30);
  place(7, {12, 10}, 10);
  place(9, {16, 10}, 5);
  // Also listed in a second cell of ring 1, as a wide occupant is.
  world.substrate.occupancy.add(10, 11, 6, sim::movement::locomotor::MovementLayer::Ground, std::nullopt, false);
  // Flying over (11, 11) and in no cell's list: only the airborne pass meets it.
  place(8, {11, 11}, 20);
  auto& flier = *world.substrate.store.get_mut(8);
  flier.position.exact_z_leptons = 300;
  world.substrate.occupancy.remove_on_layer(11, 11, 8, sim::movement::locomotor::MovementLayer::Ground);

  struct Case {
    double spread;
    std::vector<std::uint64_t> ids;
  };
  const std::vector<Case> cases{
      {0.0, {5}},           // the centre cell, at distance 0
      {0.01, {5}},          // still the centre cell only
      {1.0, {6, 5}},        // 256 leptons reach the next cell; 6 once
      {2.0, {7, 8, 6, 5}},  // the flier at about 470 leptons
      {1.5, {6, 5}},        // 384 leptons: not the flier, nor 512 away
      {-1.0, {}},           // a negative spread reaches nothing
      {std::bit_cast<double>(0x7FF8000000000000ull), {}},
  };
  for (const Case& c : cases) EXPECT_EQ(search(c.spread), c.ids) << c.spread;
}

// Cells off the map hold nothing and do not stop the walk.
TEST_F(OnyxCellSpreadTest, CornerOfTheMap) {
  build({});
  place(5, {0, 0}, 1);
  place(6, {1, 1}, 2);
  EXPECT_EQ(spread::onyx_cell_spread_items(match_->world(), match_->rules(), {centre(0), centre(0), 0},
                                           tank_field::real(2.0)),
            (std::vector<std::uint64_t>{5, 6}));
}

}  // namespace

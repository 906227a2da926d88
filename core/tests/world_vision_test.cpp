#include "sim/match/world_vision.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "sim/house/house_state.h"
#include "sim/house/houses.h"
#include "sim/world/map_stores.h"

namespace {

namespace world_vision = sim::match::world_vision;
using sim::game_entity::GameEntity;
using sim::intern::InternedId;
using sim::world::Simulation;

struct World {
  Simulation world = Simulation::construct({});
  InternedId red = world.interner.intern("Red");
  InternedId blue = world.interner.intern("Blue");

  World() {
    sim::world::map_stores::size_to_map(*world.map_stores, 30, 30, 30, 30);
    for (const InternedId house : {red, blue}) {
      EXPECT_TRUE(world.houses.register_house(sim::house::HouseState::fresh(house, 0, std::nullopt, false, 0, 10)));
    }
  }
  void add(std::uint64_t id, InternedId owner, std::uint16_t x, std::uint16_t y, std::int32_t sight) {
    GameEntity e;
    e.stable_id = id;
    e.owner = owner;
    e.lifecycle.object_alive = true;
    e.lifecycle.in_limbo = false;
    e.position.put_world_xy({x * 256 + 128, y * 256 + 128});
    e.seldom->sight.range = sight;
    world.substrate.store.insert_with_hot(std::move(e), sim::entity_store::HotRow{});
  }
  void move(std::uint64_t id, std::uint16_t x, std::uint16_t y) {
    world.substrate.store.get_mut(id)->position.put_world_xy({x * 256 + 128, y * 256 + 128});
    world_vision::refresh_object_sight(world, id);
  }
  void fog_step() {
    world_vision::WorldFog fog(world);
    fog.begin_sight_frame();
    fog.mark_untracked_sight();
    fog.mark_cleared_cells();
  }
  const sim::vision::FogState& fog() const { return world.map_stores->fog; }
};

TEST(WorldVision, ObjectsRevealForTheirHouseAndLeaveFogBehind) {
  World w;
  w.add(1, w.red, 5, 5, 2);
  w.add(2, w.blue, 20, 20, 0);
  world_vision::update_object_sight(w.world, 1);
  world_vision::update_object_sight(w.world, 2);
  w.fog_step();
  EXPECT_TRUE(w.fog().is_cell_visible(w.red, 5, 5));
  EXPECT_TRUE(w.fog().is_cell_visible(w.red, 7, 5));
  EXPECT_FALSE(w.fog().is_cell_revealed(w.red, 8, 5));
  EXPECT_FALSE(w.fog().is_cell_revealed(w.blue, 5, 5));
  // An object without sight reveals nothing.
  EXPECT_FALSE(w.fog().is_cell_revealed(w.blue, 20, 20));
  const std::uint64_t seen = w.world.state_hash();

  w.move(1, 12, 5);
  w.fog_step();
  EXPECT_TRUE(w.fog().is_cell_revealed(w.red, 5, 5));
  EXPECT_FALSE(w.fog().is_cell_visible(w.red, 5, 5));
  EXPECT_TRUE(w.fog().is_cell_visible(w.red, 12, 5));
  EXPECT_NE(w.world.state_hash(), seen);

  // A released object leaves only fog; the counts reach the log's host.
  world_vision::release_object_sight(w.world, 1);
  w.fog_step();
  EXPECT_FALSE(w.fog().is_cell_visible(w.red, 12, 5));
  EXPECT_TRUE(w.fog().is_cell_revealed(w.red, 12, 5));
  const auto counts = world_vision::WorldFog(w.world).owner_counts();
  ASSERT_EQ(counts.size(), 1u);  // Blue was given no sight
  EXPECT_EQ(counts[0].owner, "Red");
  EXPECT_EQ(counts[0].visible, 0u);
  EXPECT_EQ(counts[0].revealed, 42u);  // two discs of 21 cells
  EXPECT_EQ(counts[0].total, 900u);
}

TEST(WorldVision, TheSameMovesGiveTheSameHashAndSurviveACopy) {
  auto run = [] {
    World w;
    w.add(1, w.red, 3, 3, 4);
    w.add(2, w.blue, 25, 25, 3);
    for (std::uint16_t step = 0; step < 10; ++step) {
      w.move(1, 3 + step, 3);
      w.move(2, 25 - step, 25);
      w.fog_step();
    }
    return w.world.state_hash();
  };
  EXPECT_EQ(run(), run());
  World w;
  w.add(1, w.red, 3, 3, 4);
  world_vision::update_object_sight(w.world, 1);
  w.fog_step();
  const Simulation copy = w.world.clone();
  EXPECT_EQ(copy.state_hash(), w.world.state_hash());
  EXPECT_TRUE(copy.map_stores->fog == w.fog());
}

}  // namespace

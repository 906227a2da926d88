// The cells a bounce contact walks, answered from the world's grid, terrain
// object lists, ground occupant lists, rules and voxel damage overrides.
#include "sim/match/world_bounce_cells.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fly_world_support.h"
#include "sim/terrain/terrain_object.h"
#include "sim/world/map_stores.h"

namespace {

using namespace fly_world_support;
using sim::match::world_bounce_cells::WorldBounceCells;
using sim::world::sim_combat_commit::CellRef;
namespace to = sim::terrain_object;

struct BounceWorld : FlyWorld {
  BounceWorld() {
    add_type(ObjectCategory::Building, "HALL").projected.foundation = std::uint8_t{3};  // 2x2
    add_type(ObjectCategory::Vehicle, "TANK");
  }

  // Plants a terrain object at the head of the cell's list.
  void plant(std::uint64_t id, std::uint16_t x, std::uint16_t y, to::TerrainObjectLifecycle lifecycle) {
    auto& store = world.map_stores->terrain_objects;
    to::TerrainObjectState object;
    object.stable_id = id;
    object.location = to::CenteredLocation{to::Cell{x, y}, 0};
    object.lifecycle = lifecycle;
    auto& heads = store.cells.write();
    if (const auto head = heads.find({x, y}); head != heads.end()) object.next_in_cell = head->second;
    heads[{x, y}] = id;
    store.objects.write()[id] = object;
  }

  // The ids a walk of the cell meets, first to last.
  std::vector<std::uint64_t> walk(const WorldBounceCells& cells, CellRef cell) {
    std::vector<std::uint64_t> out;
    for (auto at = cells.first_cell_object(world, cell); at && out.size() < 8;
         at = cells.next_cell_object(world, *at)) {
      out.push_back(*at);
    }
    return out;
  }
};

TEST(WorldBounceCells, CellsListsAndFoundationsComeFromTheWorld) {
  BounceWorld g;
  const WorldBounceCells cells(g.rules);

  const struct {
    std::int32_t x, y;
    std::optional<CellRef> cell;
  } coords[] = {
      {centre(4), centre(5), CellRef{4, 5}}, {0, 0, CellRef{0, 0}}, {-1, 300, std::nullopt}, {300, -1, std::nullopt},
      {kMapSide * 256, 0, std::nullopt},
  };
  for (const auto& c : coords) EXPECT_EQ(cells.map_coord_cell(g.world, c.x, c.y), c.cell) << c.x << "," << c.y;
  const FlyWorld off_map(false);
  EXPECT_EQ(cells.map_coord_cell(off_map.world, centre(1), centre(1)), std::nullopt) << "no terrain grid";

  // Newest first; a felled object stays listed but is not hit.
  g.plant(50, 2, 2, to::TerrainObjectLifecycle::Live);
  g.plant(51, 2, 2, to::TerrainObjectLifecycle::Destroyed);
  g.plant(52, 2, 2, to::TerrainObjectLifecycle::Live);
  EXPECT_EQ(cells.terrain_objects_at(g.world, {2, 2}), (std::vector<std::uint64_t>{52, 50}));
  EXPECT_EQ(cells.terrain_objects_at(g.world, {3, 3}), std::vector<std::uint64_t>{});

  // A 2x2 hall listed in (6, 6) and (7, 6), with a different tank in each
  // and a later building in (7, 6) only.
  g.add(10, EntityCategory::Structure, 6, 6, "HALL");
  g.world.substrate.occupancy.add(7, 6, 10, sim::movement::locomotor::MovementLayer::Ground, std::nullopt, true);
  g.add(11, EntityCategory::Unit, 6, 6, "TANK");
  g.add(12, EntityCategory::Unit, 7, 6, "TANK");
  g.add(14, EntityCategory::Structure, 7, 6, "HALL");
  EXPECT_EQ(g.walk(cells, {6, 6}), (std::vector<std::uint64_t>{11, 10}));
  // The object after the hall is the one of the cell walked, not of its
  // own cell.
  EXPECT_EQ(g.walk(cells, {7, 6}), (std::vector<std::uint64_t>{12, 10, 14}));
  EXPECT_EQ(g.walk(cells, {9, 9}), std::vector<std::uint64_t>{});

  // An object that left the walked cell (its damage removed it) ends the
  // walk; so does a walk never begun.
  ASSERT_EQ(cells.first_cell_object(g.world, {6, 6}), 11u);
  g.world.substrate.occupancy.remove_on_layer(6, 6, 11, sim::movement::locomotor::MovementLayer::Ground);
  EXPECT_EQ(cells.next_cell_object(g.world, 11), std::nullopt);
  EXPECT_EQ(WorldBounceCells(g.rules).next_cell_object(g.world, 10), std::nullopt);

  const struct {
    std::uint64_t id;
    std::pair<std::int32_t, std::int32_t> foundation;
  } foundations[] = {{10, {2, 2}}, {12, {1, 1}}, {99, {1, 1}}};
  for (const auto& c : foundations) EXPECT_EQ(cells.foundation(g.world, c.id), c.foundation) << c.id;
  g.add(13, EntityCategory::Structure, 9, 9, "GONE");
  EXPECT_EQ(cells.foundation(g.world, 13), (std::pair{1, 1})) << "a type the rules lack";

  g.world.voxel_type_damage.entries[3] = {"CHUNK", 77};
  EXPECT_EQ(cells.voxel_anim_damage_override(g.world, 3), 77);
  EXPECT_EQ(cells.voxel_anim_damage_override(g.world, 4), std::nullopt);
}

}  // namespace

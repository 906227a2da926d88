/*
 * Checks the pass over a cell's ground occupants that starts uncloaking those with a cloak. The
 * tests fill a small world, hand a view of it to the function together with a recording host, and
 * compare what the host was asked to do. The host's maps and sets decide which objects have a
 * type, which report a change and so get a sound, and which lose their type midway.
 */
#include "sim/movement/cell_contact.h"

#include <gtest/gtest.h>

#include <map>

#include "map/resolved_terrain/grid.h"
#include "path_grid_support.h"
#include "sim/entity_store/entity_store.h"
#include "sim/game_entity/game_entity.h"
#include "sim/occupancy/occupancy_grid.h"

namespace {

namespace contact = sim::movement::cell_contact;
using map::entities::EntityCategory;
using map::resolved_terrain::grid::ResolvedTerrainGrid;
using sim::game_entity::GameEntity;
using sim::movement::locomotor::MovementLayer;

// Records requests and sounds in call order, while its other members script the answers. An object
// missing from types has no cloak type, which the pass reports as an error.
class Cloaks : public contact::CellContactHost {
 public:
  std::map<std::uint64_t, contact::CloakType> types;
  std::set<std::uint64_t> changes;
  std::set<std::uint64_t> forgets_type;
  std::vector<std::pair<std::uint64_t, contact::UncloakRequest>> started;
  std::vector<std::pair<std::uint64_t, bool>> sounds;

  std::optional<contact::CloakType> cloak_type(std::uint64_t object) const override {
    const auto it = types.find(object);
    return it == types.end() ? std::nullopt : std::optional(it->second);
  }
  contact::CloakUpdate start_uncloaking(std::uint64_t object, const contact::UncloakRequest& request) override {
    started.push_back({object, request});
    // Dropped before the caller emits the sound, so a sound without a type proves that the type is
    // looked up again after the start.
    if (forgets_type.contains(object)) types.erase(object);
    return {object, changes.contains(object)};
  }
  void emit_configured_cloak_sound(std::uint64_t object, const std::optional<contact::CloakType>& type) override {
    sounds.push_back({object, type.has_value()});
  }
};

struct World {
  sim::entity_store::EntityStore store;
  sim::occupancy::OccupancyGrid occupancy;
  ResolvedTerrainGrid terrain = ResolvedTerrainGrid::from_cells(4, 4, path_grid_support::open_cells(4, 4));
  Cloaks cloaks;

  // Without a cloak the object still takes its place in the cell's list, which lets a test show
  // that the pass steps over it.
  void put(std::uint64_t id, bool cloak, std::uint16_t x = 2, std::uint16_t y = 1) {
    GameEntity e = GameEntity::new_at_frame_from_constructor_word(id, 1, x, y, 0, 0, {}, 100, {}, EntityCategory::Unit,
                                                                  0, 5, false, 0, 0);
    if (cloak)
      e.cloak = sim::game_entity::Boxed<sim::cloak_disguise::CloakRuntime>(sim::cloak_disguise::CloakRuntime{});
    store.insert_with_hot(std::move(e), sim::entity_store::HotRow{});
    occupancy.add(x, y, id, MovementLayer::Ground, std::nullopt, false);
  }
  contact::CellContactWorld view(bool with_terrain = true) {
    // The 9 is the fallback for a type whose own second value is empty: type {11, nullopt} gives
    // the request {200, 11, 9}, while {7, 4} keeps its 4.
    return {store, occupancy, with_terrain ? &terrain : nullptr, cloaks, 9};
  }
};

TEST(CellContact, StartsEveryCloakedObjectInListOrder) {
  World w;
  w.put(5, true);
  w.put(3, true);
  // Object 4 has no cloak and no type entry. The pass succeeds all the same, so the cloak is
  // checked before the type is asked for.
  w.put(4, false);
  w.put(6, true, 3, 3);
  w.cloaks.types = {{5, {7, 4}}, {3, {11, std::nullopt}}, {6, {1, 1}}};
  w.cloaks.changes = {3};
  ASSERT_TRUE(contact::uncloak_contacts_at_cell(w.view(), 200, 2, 1));
  // The grid lists a newcomer first: 4, 3, 5.
  const std::vector<std::pair<std::uint64_t, contact::UncloakRequest>> expected = {{3, {200, 11, 9}}, {5, {200, 7, 4}}};
  EXPECT_EQ(w.cloaks.started, expected);
  // Both 3 and 5 were started, but only 3 reported a change, so it alone gets a sound.
  EXPECT_EQ(w.cloaks.sounds, (std::vector<std::pair<std::uint64_t, bool>>{{3, true}}));
  // The sound goes without a type when it no longer resolves.
  w.cloaks.started.clear();
  w.cloaks.sounds.clear();
  w.cloaks.forgets_type = {3};
  ASSERT_TRUE(contact::uncloak_contacts_at_cell(w.view(), 201, 2, 1));
  EXPECT_EQ(w.cloaks.sounds, (std::vector<std::pair<std::uint64_t, bool>>{{3, false}}));
}

TEST(CellContact, EmptyCellsChangeNothing) {
  World w;
  w.put(5, true);
  ASSERT_TRUE(contact::uncloak_contacts_at_cell(w.view(), 200, 0, 0));
  // The same check through the cell's identity instead of its coordinates.
  ASSERT_TRUE(contact::uncloak_cell_contacts(w.view(), 200, w.terrain.native_cell_identity(1, 1)));
  EXPECT_TRUE(w.cloaks.started.empty());
}

TEST(CellContact, Errors) {
  World w;
  EXPECT_EQ(contact::uncloak_contacts_at_cell(w.view(false), 200, 2, 1).error().message(),
            "cell contact requires map cells");
  EXPECT_EQ(contact::uncloak_cell_contacts(w.view(false), 200, w.terrain.native_cell_identity(2, 1)).error().message(),
            "cell contact requires map cells");
  // Added first, so it is listed after 5. The pass starts 5, then fails on 6, which has a cloak
  // but no type.
  w.put(6, true);
  w.put(5, true);
  w.cloaks.types = {{5, {7, 4}}};
  EXPECT_EQ(contact::uncloak_contacts_at_cell(w.view(), 200, 2, 1).error().message(), "cell contact lacks TechnoType");
  // The first object stays uncloaking.
  EXPECT_EQ(w.cloaks.started.size(), 1u);
  // Listed in the grid but never stored, so the id leads to no object, and the pass reports that
  // instead of skipping it.
  w.occupancy.add(1, 1, 99, MovementLayer::Ground, std::nullopt, false);
  EXPECT_EQ(contact::uncloak_contacts_at_cell(w.view(), 200, 1, 1).error().message(),
            "cell contact has retired receiver");
}

}  // namespace

#pragma once

// A small world for the aircraft landing and fire-location tests: a 32 x 32
// open map whose playfield ends where x + y passes 42, types added by name,
// and objects placed at cell centres and marked in the occupancy.
// Map rows: '.' open ground that tracks cross at cost 1, '#' rock, 'b' an
// open cell under a high-bridge deck whose level is not set, 'B' one under
// a deck of level 6.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "map/playfield.h"
#include "path_grid_support.h"
#include "rules/object_type.h"
#include "rules/ruleset/rule_set.h"
#include "sim/entity_store/entity_store.h"
#include "sim/game_entity/game_entity.h"
#include "sim/game_entity/motion/locomotor.h"
#include "sim/locomotion/runtime_payload.h"
#include "sim/world/simulation.h"

namespace fly_world_support {

using map::entities::EntityCategory;
using rules::object_type::ObjectCategory;
using sim::game_entity::GameEntity;
using sim::world::Simulation;

inline constexpr std::int32_t kMapSide = 32;
// Cells with x + y above 42 lie outside; x - y stays well inside.
inline constexpr map::playfield::PlayfieldBounds kBounds{0, -50, -10, 100, 30};

inline std::int32_t centre(std::int32_t cell) { return cell * 256 + 128; }

inline map::resolved_terrain::grid::ResolvedTerrainGrid grid_of(const std::vector<std::string_view>& rows) {
  constexpr auto kTrackCost = util::native_x87::NativeF32Bits::from_bits(0x3F800000);  // 1.0
  const auto height = static_cast<std::uint16_t>(rows.size());
  const auto width = static_cast<std::uint16_t>(rows[0].size());
  auto cells = path_grid_support::open_cells(width, height);
  for (std::uint16_t y = 0; y < height; ++y) {
    for (std::uint16_t x = 0; x < width; ++x) {
      auto& cell = cells[std::size_t{y} * width + x];
      const char c = rows[y][x];
      if (c == '#') {
        cell.land_type = 3;
        continue;
      }
      cell.speed_costs.track = kTrackCost;
      if (c == 'b' || c == 'B') cell.bridge_facts.raw_flags = 0x100;
      if (c == 'B') {
        cell.bridge_facts.raw_flags |= 0x80;
        cell.bridge_facts.fixed_deck_level = 6;
      }
    }
  }
  return map::resolved_terrain::grid::ResolvedTerrainGrid::from_cells(width, height, std::move(cells));
}

struct FlyWorld {
  Simulation world = Simulation::construct({.seed = 7});
  rules::ruleset::RuleSet rules;

  // `rows` replaces the open map; no rows and `map` false leave the world
  // without terrain.
  explicit FlyWorld(bool map = true, bool bounds = true, std::vector<std::string_view> rows = {}) {
    if (rows.empty()) rows.assign(kMapSide, std::string_view("................................"));
    if (map) world.install_resolved_terrain_for_new_map(grid_of(rows));
    if (bounds) world.playfield_bounds = kBounds;
  }

  rules::object_type::ObjectType& add_type(ObjectCategory category, const std::string& name) {
    rules::object_type::ObjectType type;
    type.category = category;
    type.id = name;
    type.name = name;
    const auto index = static_cast<std::uint32_t>(rules.objects.size());
    rules.objects.push_back(std::move(type));
    rules.category_index.insert(static_cast<std::uint32_t>(category), name,
                                rules.issue<rules::ruleset::TypeHandle>(index));
    return rules.objects.back();
  }

  // A live object at the centre of the cell, out of limbo and marked in
  // the cell's ground occupancy.
  GameEntity& add(std::uint64_t id, EntityCategory category, std::int32_t x, std::int32_t y,
                  std::string_view type = {}) {
    GameEntity e;
    e.stable_id = id;
    e.category = category;
    e.lifecycle.object_alive = true;
    e.lifecycle.in_limbo = false;
    e.lifecycle.cell_marked = true;
    e.position.put_location({centre(x), centre(y), 0});
    if (!type.empty()) e.type_ref = world.interner.intern(type);
    if (category == EntityCategory::Unit) e.locomotor = sim::movement::locomotor::LocomotorState{};
    if (category == EntityCategory::Aircraft) {
      e.mission_leaf = sim::mission::leaf::AircraftMissionLeaf{};
      e.locomotor = sim::movement::locomotor::LocomotorState{
          .kind = rules::locomotor_type::LocomotorKind::Fly,
          .runtime_payload = sim::locomotion::runtime_payload::LocomotorRuntimePayload::for_kind(
              rules::locomotor_type::LocomotorKind::Fly, 0),
          .layer = sim::movement::locomotor::MovementLayer::Air};
    }
    world.substrate.store.insert_with_hot(std::move(e), sim::entity_store::HotRow{});
    if (x >= 0 && y >= 0) {
      world.substrate.occupancy.add(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y), id,
                                    sim::movement::locomotor::MovementLayer::Ground, std::nullopt,
                                    category == EntityCategory::Structure);
    }
    return entity(id);
  }

  GameEntity& entity(std::uint64_t id) { return *world.substrate.store.get_mut(id); }

  void head_for(std::uint64_t id, sim::components::NavTargetRef target) { entity(id).navigation.nav_com = target; }
};

}  // namespace fly_world_support

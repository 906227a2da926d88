/*
 * Picks a replacement aim for projectiles whose target object has expired and applies it to the
 * projectile store. The object must still be in the entity store when the answer is worked out,
 * because its position and flight state come from there; an id not found there gives no new aim.
 * The tests run in order, and the first that holds decides.
 */
#include "sim/lifecycle/projectile_expiry.h"

#include <optional>

#include "map/resolved_terrain/grid.h"
#include "map/resolved_terrain/native_cell_query.h"
#include "sim/lifecycle/uninit_context.h"
#include "sim/locomotion/air_movement.h"
#include "sim/world/simulation.h"

namespace sim::world::lifecycle {

namespace {

// The lepton point of an entity: its cell and the offset inside it.
std::pair<std::int32_t, std::int32_t> entity_leptons(const game_entity::GameEntity& entity) {
  const auto& at = entity.position;
  return {static_cast<std::int32_t>(at.rx) * 256 + at.sub_x.whole(),
          static_cast<std::int32_t>(at.ry) * 256 + at.sub_y.whole()};
}

}  // namespace

projectile::ProjectileTarget projectile_lost_target(const Simulation& world, std::uint64_t expired,
                                                    const UninitContext& context) {
  const game_entity::GameEntity* entity = world.substrate.store.get(expired);
  // Only entities are located so far; anything else gets no new aim.
  if (entity == nullptr) return projectile::NoTarget{};
  const auto [x, y] = entity_leptons(*entity);
  // A stored cell of 10 with an offset of 128 gives 10 * 256 + 128 = 2688 leptons, and 2688 / 256
  // is cell 10 again.
  const std::int32_t cell_x = x / 256;
  const std::int32_t cell_y = y / 256;
  if (world.scenario_init_depth != 0) return projectile::NoTarget{};
  const auto* terrain = context.terrain_override != nullptr ? context.terrain_override : world.resolved_terrain_grid();
  std::optional<map::resolved_terrain::native_cell::NativeCellQuery> query;
  if (terrain != nullptr) query = map::resolved_terrain::native_cell::NativeCellQuery::canonical(*terrain);
  if (locomotion::air_movement::is_high_flying(*entity, query ? &*query : nullptr, context.rules, world.interner)) {
    return projectile::NoTarget{};
  }
  if (cell_x == 0 && cell_y == 0) return projectile::NoTarget{};
  const auto target = projectile::CellTarget{static_cast<std::int16_t>(cell_x), static_cast<std::int16_t>(cell_y)};
  // Without terrain the map bounds can't be tested, so the cell is taken as it stands.
  if (terrain == nullptr) return target;
  const bool on_map = cell_x >= 0 && cell_y >= 0 && cell_x <= 0xFFFF && cell_y <= 0xFFFF &&
                      terrain->cell(static_cast<std::uint16_t>(cell_x), static_cast<std::uint16_t>(cell_y)) != nullptr;
  if (!on_map) return projectile::DummyCellTarget{};
  return target;
}

void lose_projectile_targets(Simulation& world, std::uint64_t target, const UninitContext& context) {
  auto& store = world.substrate.projectiles;
  for (const auto& [id, shot] : store.iter()) {
    if (projectile::object_target_id(shot.target) != target) continue;
    // One call retargets all projectiles aimed at this id, so the first match is enough; returning
    // at once also means the loop never goes on over a store that was just changed.
    store.lose_targets(target, projectile_lost_target(world, target, context));
    return;
  }
}

}  // namespace sim::world::lifecycle

/*
 * Keeps the fog and light records of the world's map stores in step with its objects. The fog
 * frame gathers the occupied cells, lets the fog size itself, and holds the set that the fog
 * returns until the untracked pass uses it. Object sight goes through release and update, both
 * under a rule that a viewer gains only from its own objects. Radiation and structure lights meet
 * in the same lighting store, the first as pending events and the second as sources keyed by
 * object id.
 */
#include "sim/match/world_vision.h"

#include <algorithm>
#include <optional>
#include <string>

#include "rules/foundation.h"
#include "sim/game_entity/motion/entity_pose.h"
#include "sim/vision/object_sight.h"
#include "sim/world/map_stores.h"
#include "sim/world/world_reads.h"

namespace sim::match::world_vision {

namespace {

namespace vision = sim::vision;

// Handed to the sight release and update as their viewer test, so two different houses never share
// sight through these calls.
bool owner_only(vision::InternedId viewer, vision::InternedId owner) { return viewer == owner; }

// Sorted by id and stripped of duplicates, so the list doesn't depend on the order in which the
// world keeps its houses.
std::vector<intern::InternedId> fog_viewers(const world::Simulation& world) {
  const auto order = world.houses.order();
  std::vector<intern::InternedId> viewers(order.begin(), order.end());
  std::sort(viewers.begin(), viewers.end());
  viewers.erase(std::unique(viewers.begin(), viewers.end()), viewers.end());
  return viewers;
}

}  // namespace

// Objects in limbo give no cell, as they stand nowhere on the map. Without a resolved terrain the
// size stays empty and the fog has only the cells to go by.
void WorldFog::begin_sight_frame() {
  std::vector<vision::Cell> cells;
  for (const game_entity::GameEntity& object : world_.substrate.store.values()) {
    if (!object.in_limbo()) cells.emplace_back(object.position.rx, object.position.ry);
  }
  std::optional<std::pair<std::uint16_t, std::uint16_t>> terrain;
  if (const auto* grid = world_.resolved_terrain_grid()) terrain.emplace(grid->width, grid->height);
  rebuilt_ = world_.map_stores->fog.begin_sight_frame(cells, terrain);
}

// Works on the set stored by begin_sight_frame, so that call must come first in the frame; before
// any such call the set is empty.
void WorldFog::mark_untracked_sight() { world_.map_stores->fog.mark_untracked_sight(rebuilt_); }

std::pair<std::uint16_t, std::uint16_t> WorldFog::grid_size() const {
  const vision::FogState& fog = world_.map_stores->fog;
  return {fog.width, fog.height};
}

// Each flag test adds 0 or 1. The two flags are counted apart, so a cell with both raises both
// counts: bytes with visible, both and neither give 2 visible, 1 revealed, total 3.
std::vector<world::sim_frame_upkeep::FogOwnerCounts> WorldFog::owner_counts() const {
  std::vector<world::sim_frame_upkeep::FogOwnerCounts> counts;
  world_.map_stores->fog.by_owner.for_each([&](intern::InternedId house, const vision::OwnerVisibility& plane) {
    world::sim_frame_upkeep::FogOwnerCounts each;
    // An id the interner never issued is reported with an empty name instead of being looked up.
    each.owner = world_.interner.issued(house) ? std::string(world_.interner.name(house)) : std::string();
    each.total = plane.cells.size();
    for (const std::uint8_t byte : plane.cells) {
      each.visible += (byte & vision::kVisible) != 0;
      each.revealed += (byte & vision::kRevealed) != 0;
    }
    counts.push_back(std::move(each));
  });
  return counts;
}

// The viewers come from the fog's own sources and not from the object, which is why the release
// still works once the object has left the store.
void release_object_sight(world::Simulation& world, std::uint64_t id) {
  vision::FogState& fog = world.map_stores->fog;
  const std::vector<intern::InternedId> viewers = fog.source_sight_viewers(id);
  if (viewers.empty()) return;
  vision::object_sight::release_sight_event(fog, id, viewers, owner_only, std::nullopt);
}

void update_object_sight(world::Simulation& world, std::uint64_t id) {
  const game_entity::GameEntity* object = world.substrate.store.get(id);
  if (object == nullptr || object->in_limbo() || object->seldom->sight.range <= 0) return;
  vision::FogState& fog = world.map_stores->fog;
  // A fog without width or height has no cells to mark yet.
  if (fog.width == 0 || fog.height == 0) return;
  const std::int32_t z = movement::ground_pose::object_world_z_leptons(movement::entity_pose::pose_facts(*object),
                                                                       world.resolved_terrain_grid());
  const vision::SightGeometry geometry{
      {object->position.rx, object->position.ry, z}, object->owner, object->seldom->sight.range};
  vision::object_sight::update_sight_for_viewers(fog, id, geometry, fog_viewers(world), owner_only, std::nullopt);
}

// The release comes first so that houses holding a source under an earlier owner or position lose
// it before the new one is given.
void refresh_object_sight(world::Simulation& world, std::uint64_t id) {
  release_object_sight(world, id);
  update_object_sight(world, id);
}

void radiation_step(world::Simulation& world, const rules::ruleset::RuleSet& rules) {
  std::vector<vision::radiation::RadSiteLight> lights;
  world.map_stores->radiation.tick_decay(world::world_reads::frame_of(world), rules, world.resolved_terrain_grid(),
                                         lights);
  auto& pending = world.map_stores->lighting.pending;
  pending.insert(pending.end(), lights.begin(), lights.end());
}

// An id that already has a source is only passed on with no new light, and its type isn't read
// again. Otherwise the id must name a structure whose type the rules know, or nothing is lit.
void light_building(world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t id) {
  light_sources::LightingSources& sources = world.map_stores->lighting;
  if (sources.buildings.contains(id)) {
    sources.light(id, std::nullopt);
    return;
  }
  const game_entity::GameEntity* object = world.substrate.store.get(id);
  if (object == nullptr || object->category != entity_store::EntityCategory::Structure) return;
  const rules::object_type::ObjectType* type = world::world_reads::type_named(world, rules, *object);
  if (type == nullptr) return;
  const auto& light = type->projected.light;
  const auto [width, height] = rules::foundation::dimensions(type->projected.foundation);
  const movement::ground_pose::WorldXy at = movement::ground_pose::position_world_xy(object->position);
  // Moves from the structure's own position to the middle of its foundation, at 256 leptons a
  // cell: a 3 by 2 foundation adds 256 to x and 128 to y, and a 1 by 1 adds nothing.
  const std::pair<std::int32_t, std::int32_t> centre{at.x + width * 128 - 128, at.y + height * 128 - 128};
  sources.light(id, map::lighting::point_light_from_object(centre, light.visibility_leptons, light.intensity_units,
                                                           light.tint_units));
}

}  // namespace sim::match::world_vision

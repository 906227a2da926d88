#include "sim/projectile/world_flight.h"

#include "rules/ruleset/rule_set.h"
#include "sim/projectile/flight.h"
#include "sim/projectile/terrain_view.h"
#include "sim/projectile/world_collision.h"
#include "sim/roles/projectile_impacts.h"
#include "sim/roles/sounds_and_animations.h"
#include "sim/world/frame_inputs.h"
#include "sim/world/lifecycle/logic_objects.h"
#include "sim/world/simulation.h"

namespace sim::projectile {

namespace {

class WorldNuke final : public NukeHost {
 public:
  WorldNuke(const world::Simulation& world, const rules::ruleset::RuleSet& rules) : world_(world), rules_(rules) {}
  std::string_view warhead_name(InternedId warhead) const override {
    return world_.interner.issued(warhead) ? world_.interner.name(warhead) : std::string_view{};
  }
  std::optional<NukeAnswer> extension_nuke(InternedId, std::optional<InternedId>) const override {
    return std::nullopt;
  }
  bool has_extension_nuke_query() const override { return false; }
  bool nuke_ball_exists() const override { return rules_.has_anim_type("NUKEBALL"); }

 private:
  const world::Simulation& world_;
  const rules::ruleset::RuleSet& rules_;
};

}  // namespace

std::uint64_t admit_projectile(world::Simulation& world, std::uint64_t id, const ProjectileSpawn& spawn,
                               const ProjectileCoord& at) {
  // A projectile starts above the ground under it.
  ProjectileCoord start = at;
  const std::int32_t ground = TerrainView(world.resolved_terrain_grid()).ground_z(at);
  if (start.z <= ground) start.z = ground + 1;
  world.substrate.projectiles.spawn_at(id, static_cast<std::int32_t>(world.session.binary_frame), spawn, start);
  world::lifecycle::logic_objects::register_projectile(world, id, false);
  return id;
}

void retire_projectile(world::Simulation& world, std::uint64_t id) {
  world.substrate.projectiles.remove(id);
  world.logic.leave(id);
}

roles::StepResult<bool> visit_projectile(world::Simulation& world, world::frame_inputs::FrameInputs& inputs,
                                         std::uint64_t id, roles::Animations& animations,
                                         roles::ProjectileImpacts& impacts) {
  ProjectileStore& store = world.substrate.projectiles;
  const std::optional<ProjectileVisitHead> head = store.begin_ai_visit(id);
  if (!head) return false;
  const std::int32_t frame = static_cast<std::int32_t>(world.session.binary_frame);
  const rules::projectile_type::ProjectileType* type = nullptr;
  if (const auto& named = store.get(id)->payload.projectile_type; named && world.interner.issued(*named)) {
    type = inputs.rules.projectile(world.interner.name(*named));
  }
  if (const std::optional<TrailerAnswer> trailer = store.trailer(*head, type, frame)) {
    animations.spawn_anim(world, inputs, trailer->name, {trailer->at.x, trailer->at.y, trailer->at.z});
  }
  const TerrainView terrain(world.resolved_terrain_grid());
  const WorldCollision collision(world, inputs.rules);
  const WorldNuke nuke(world, inputs.rules);
  FlightInputs in;
  in.frame = frame;
  in.world = &collision;
  in.terrain = &terrain;
  in.gravity = inputs.rules.general.gravity;
  in.homing_height_limit = inputs.rules.general.missile_safety_altitude;
  in.homing_direct = false;
  if (const auto target = object_target_id(store.get(id)->target)) {
    const game_entity::GameEntity* e = world.entities().get(*target);
    in.homing_direct = e != nullptr && e->category == map::entities::EntityCategory::Structure;
  }
  in.degenerates = type != nullptr && type->degenerates;
  in.nuke = &nuke;
  const std::optional<ProjectileAdvanceResult> result = advance_after_head(store, *head, in);
  if (!result) return false;
  for (const ProjectileNukeImpact& impact : result->nuke_impacts) impacts.nuke_impact(world, inputs, impact);
  for (const ProjectileDetonation& detonation : result->detonations) {
    impacts.detonate(world, inputs, store.current_detonation(detonation));
  }
  return !result->detonations.empty() || !result->removals.empty();
}

}  // namespace sim::projectile

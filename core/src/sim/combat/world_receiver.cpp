/*
 * Turns blast damage into changes of the map itself: hits on terrain objects, and craters and
 * scorch marks on the smudge grid. A terrain hit is first applied to the object store, and the
 * outcome then decides whether the object burns, explodes or leaves the store. Such an explosion
 * goes back into area damage under the same receiver run, so its consequences gather with those of
 * the blast that caused it. Smudge requests are placed afterwards through a separate entry point,
 * which draws on the world's random generator and id counters, so their order matters.
 */
#include "sim/combat/world_receiver.h"

#include <optional>
#include <utility>

#include "rules/ruleset/rule_set.h"
#include "rules/warhead_type.h"
#include "sim/combat/damage_area.h"
#include "sim/combat/detonation_anim.h"
#include "sim/combat/receiver_run.h"
#include "sim/combat/smudge_dispatch.h"
#include "sim/lifecycle/pointer_expiry.h"
#include "sim/lifecycle/uninit_context.h"
#include "sim/terrain/smudge_place.h"
#include "sim/terrain/terrain_damage.h"
#include "sim/world/map_stores.h"
#include "sim/world/simulation.h"
#include "util/ascii.h"
#include "util/panic.h"

namespace sim::combat::world_receiver {

namespace {

using terrain_object::TerrainDamageKind;

// Used twice: to select the explosion animation and as the strength of the area damage.
inline constexpr std::int32_t kExplosionDamage = 100;

// Reduces no tiberium and drops the follow-ups.
class NoSmudgeNeighbours final : public smudge_dispatch::SmudgeNeighbours {
 public:
  // Stands in when the caller offers no smudge neighbours, so that dispatch still has an object to
  // call.
  std::optional<std::int32_t> reduce_tiberium(std::uint16_t, std::uint16_t, std::int32_t) override {
    return std::nullopt;
  }
  void queue_follow_up(std::int32_t) override {}
};

// The centre of the object's cell at its stored height; the origin for an
// object without a location.
detonation_anim::Point centre_of(const terrain_object::TerrainObjectState& object) {
  // A cell is 256 leptons wide and 128 reaches its middle: cell (10, 3) gives x 2688 and y 896.
  if (const auto* at = std::get_if<terrain_object::CenteredLocation>(&object.location)) {
    return {at->cell.first * 256 + 128, at->cell.second * 256 + 128, at->z_leptons};
  }
  return {};
}

// A destroyed tiberium spawner explodes: its explosion animation and area
// damage of the C4 warhead around its cell centre.
void explode(world::Simulation& world, receiver_run::ReceiverRun& run, const rules::ruleset::RuleSet& rules,
             const detonation_anim::Point& at, damage_area::AreaDamageNeighbours& neighbours,
             death_effects::DeathEffects& death) {
  const auto* name = rules.type_references.pointer("C4Warhead");
  // Without a usable C4Warhead the explosion is skipped, but the caller still removes the object.
  if (name == nullptr || !*name) return;
  const auto* warhead = rules.warhead(**name);
  if (warhead == nullptr) return;
  const intern::InternedId c4 = world.interner.intern(util::ascii::uppercase(**name));
  const auto* grid = world.resolved_terrain_grid();
  detonation_anim::SelectContext context{world.interner, world.scenario_rng, grid, world.shared_cell_dummy, rules};
  const std::int32_t land = detonation_anim::land_at(grid, world.shared_cell_dummy, at);
  // The animation comes before the area damage. Its selection is handed the scenario's random
  // generator, so swapping the two could change the order of draws.
  if (const auto effect = detonation_anim::explosion_effect(context, *warhead, kExplosionDamage, land, at)) {
    if (auto* effects = neighbours.explosion_effects()) effects->spawn(world, *effect);
  }
  // The blast is credited to no house and to attacker 0, and its deaths collect in the caller's
  // death effects.
  damage_area::apply_area_damage_in_run(world, run, rules, {at.x, at.y, at.z}, kExplosionDamage, *warhead,
                                        {.house = std::nullopt, .attacker = 0, .warhead = c4}, std::nullopt, neighbours,
                                        death);
}

}  // namespace

TerrainCommit commit_terrain(world::Simulation& world, receiver_run::ReceiverRun& run, const TerrainDamage& receiver,
                             const rules::ruleset::RuleSet& rules, damage_area::AreaDamageNeighbours& neighbours) {
  TerrainCommit result{.damage = receiver.damage};
  const auto* warhead = rules.warhead(world.interner.name(receiver.warhead));
  if (warhead == nullptr) return result;
  auto& store = world.map_stores->terrain_objects;
  // A working copy that receive_damage may rewrite; the value after the call is what gets reported
  // and what the fire test reads.
  std::int32_t damage = receiver.damage;
  const auto outcome = terrain_object::receive_damage(store, run.terrain_destroyed, receiver.terrain_object, damage,
                                                      receiver.distance, *warhead, rules, world.interner, false, false);
  result.damage = damage;
  const bool fire = rules.onyx_plays && outcome.kind != TerrainDamageKind::Unaffected && damage >= 1 && warhead->sparky;
  // Kept as a lambda because the moment differs: a surviving object catches fire at once, a
  // destroyed one after its expiry notice.
  const auto catch_fire = [&] {
    if (fire)
      terrain_object::terrain_catch_fire(store, rules, world.interner, world.scenario_rng, receiver.terrain_object);
  };
  if (outcome.kind != TerrainDamageKind::Destroyed) {
    catch_fire();
    return result;
  }
  // A destroyed object burns after the expiry and before its explosion.
  world::lifecycle::UninitContext context{.rules = &rules, .effects = &run.effects};
  // References to the object are told of its end while its entry is still in the store; removal
  // comes last.
  world::lifecycle::notify_pointer_expired(world, outcome.id, context);
  catch_fire();
  if (outcome.spawns_tiberium) {
    const auto found = store.objects->find(outcome.id);
    // The explosion needs the stored location, so the entry must have outlived the expiry and the
    // fire. A missing one is a broken invariant, not a case to skip.
    if (found == store.objects->end()) util::invariant_failed("no entry found for key");
    explode(world, run, rules, centre_of(found->second), neighbours, result.death);
  }
  terrain_object::remove_object(world.map_stores->terrain_objects, outcome.id);
  return result;
}

void commit_smudges(world::Simulation& world, const rules::ruleset::RuleSet& rules,
                    std::vector<smudge_request::SmudgeRequest> requests,
                    damage_area::AreaDamageNeighbours& neighbours) {
  auto& stores = *world.map_stores;
  const auto* grid = world.resolved_terrain_grid();
  if (requests.empty() || !stores.smudge_grid || grid == nullptr || !stores.overlay_grid) return;
  NoSmudgeNeighbours none;
  smudge_dispatch::SmudgeNeighbours* asked = neighbours.smudge_neighbours();
  smudge_dispatch::SmudgeNeighbours& services = asked != nullptr ? *asked : none;
  // One placement serves the whole batch and refers to the live random generator and id counters,
  // so each request sees what earlier ones consumed.
  smudge_grid::Placement placement{.types = rules.smudges,
                                   .terrain = *grid,
                                   .overlays = &*stores.overlay_grid,
                                   .occupancy = world.substrate.occupancy,
                                   .rng = world.scenario_rng,
                                   .next_stable_id = world.substrate.next_stable_object_id,
                                   .native_ids = world.native_unique_ids};
  for (const auto& request : requests) {
    if (const auto follow_up =
            smudge_dispatch::dispatch_smudge_request(request, *stores.smudge_grid, placement, services)) {
      services.queue_follow_up(*follow_up);
    }
  }
}

}  // namespace sim::combat::world_receiver

/*
 * Carries damage and fire through one common sequence: open a ReceiverRun, let a kernel or the
 * fire host work on it, gather the results into DamageConsequences and hand those to the
 * consequence host. The run must be finished before the commit, because finishing it yields the
 * terrain change that the commit receives. Entry points without a hit either flush what is pending
 * or return at once. The bounce contact sits on top and sends each object it reaches through its
 * own complete commit, so the world can change between two hits.
 */
#include "sim/strikes/sim_combat_commit.h"

#include <cstdlib>
#include <utility>

#include "rules/overlay_types.h"
#include "rules/ruleset/rule_set.h"
#include "sim/diagnostics/frame_profile.h"
#include "sim/game_entity/motion/ground_pose.h"
#include "sim/world/simulation.h"
#include "util/ascii.h"
#include "util/native_x87/sqrt_approx.h"

namespace sim::world::sim_combat_commit {

namespace {

using combat::receiver_run::CellRef;
using combat::receiver_run::DamageFields;
using combat::receiver_run::EntityReceiver;
using combat::receiver_run::kDamagedByVoxelAnimType;
using combat::receiver_run::TerrainObjectRef;
using entity_store::EntityCategory;

// Avoids an empty commit: with neither overlay changes nor debris waiting, default flags go back.
// Otherwise consequences without any hits are committed so that the waiting work is still handled.
CommitFlags commit_pending(Simulation& world, const RuleSet& rules, const FrameEffects& effects,
                           ConsequenceHost& host) {
  if (!host.overlay_changes_pending(world) && !host.debris_admissions_pending(world)) return {};
  DamageConsequences consequences;
  consequences.visit = VisitEffects{};
  return host.commit(std::move(consequences), world, rules, effects);
}

// Steps 3 to 5 of every receiver commit, around one kernel call.
template <class Kernel>
CommitFlags commit_receivers(Simulation& world, const RuleSet& rules, const FrameEffects& effects,
                             ConsequenceHost& host, Kernel&& kernel) {
  ReceiverRun run = ReceiverRun::open(effects);
  UnderAttackList under_attack;
  // The kernel reports in two ways, returning the deaths and filling the list it is given, so it
  // must run before the consequences are assembled.
  DeathEffects death = kernel(run, under_attack);
  DamageConsequences consequences;
  consequences.death = death;
  consequences.under_attack = std::move(under_attack);
  // Finishing consumes the run; nothing may read it afterwards.
  consequences.terrain_changed = std::move(run).finish();
  return host.commit(std::move(consequences), world, rules, effects.reborrow());
}

}  // namespace

CommitFlags commit_no_fire(Simulation& world, const RuleSet& rules, const FrameEffects& effects, CombatHosts hosts) {
  return commit_pending(world, rules, effects, hosts.consequences);
}

CommitFlags commit_fire_visit(Simulation& world, const FireRequest& request, const RuleSet& rules,
                              const OverlayTypeRegistry& overlays, const FrameEffects& effects, CombatHosts hosts) {
  // Switched back on every return.
  const auto area = frame_profile::area(kCombatCommitArea);
  // When the host handles the visit as one without a target, no run is opened and only pending
  // work is committed.
  if (hosts.fire.visit_without_target(world, request)) return commit_pending(world, rules, effects, hosts.consequences);
  ReceiverRun run = ReceiverRun::open(effects);
  VisitEffects visit;
  UnderAttackList under_attack;
  hosts.fire.visit_fire(world, run, request, rules, overlays, visit, under_attack);
  DamageConsequences consequences;
  // Deaths are read from the run itself here, since visit_fire returns none, and this must happen
  // before finish consumes the run.
  consequences.death = run.death;
  consequences.visit = visit;
  consequences.under_attack = std::move(under_attack);
  consequences.terrain_changed = std::move(run).finish();
  return hosts.consequences.commit(std::move(consequences), world, rules, effects.reborrow());
}

CommitFlags commit_direct_damage_receiver(Simulation& world, const RuleSet& rules, const OverlayTypeRegistry& overlays,
                                          const DamageReceiver& receiver, const FrameEffects& effects,
                                          CombatHosts hosts) {
  return commit_receivers(world, rules, effects, hosts.consequences, [&](ReceiverRun& run, UnderAttackList& list) {
    // A single receiver is passed as a span of length one over the caller's object, so nothing is
    // copied and the reference need only last for this call.
    return hosts.kernel.commit_entities(world, run, std::span(&receiver, 1), 1, false, rules, overlays, list);
  });
}

CommitFlags commit_noncombat_aoe_receivers(Simulation& world, const RuleSet& rules, const OverlayTypeRegistry& overlays,
                                           const DamageReceiver& receiver, const FrameEffects& effects,
                                           CombatHosts hosts) {
  return commit_receivers(world, rules, effects, hosts.consequences, [&](ReceiverRun& run, UnderAttackList& list) {
    // Differs from the direct path in its kernel entry, which commits an area with dispatch even
    // though one receiver is passed.
    return hosts.kernel.commit_area_with_dispatch(world, run, std::span(&receiver, 1), 1, rules, overlays, list);
  });
}

CommitFlags commit_direct_terrain_damage_receiver(Simulation& world, const RuleSet& rules,
                                                  const OverlayTypeRegistry& overlays, const TerrainReceiver& receiver,
                                                  std::int32_t count, const FrameEffects& effects, CombatHosts hosts) {
  return commit_receivers(world, rules, effects, hosts.consequences, [&](ReceiverRun& run, UnderAttackList& list) {
    return hosts.kernel.commit_terrain(world, run, receiver, count, rules, overlays, list);
  });
}

bool commit_logic_projectile_detonations(Simulation& world, const RuleSet& rules, const OverlayTypeRegistry& overlays,
                                         std::span<const ProjectileDetonation> detonations, const FrameEffects& effects,
                                         CombatHosts hosts) {
  // An empty batch returns before any commit, so pending overlay changes and debris are not
  // flushed here, unlike in commit_no_fire.
  if (detonations.empty()) return false;
  // All detonations share one run and one commit. Only the bridge flag is passed on; the other
  // commit flags are dropped.
  return commit_receivers(world, rules, effects, hosts.consequences,
                          [&](ReceiverRun& run, UnderAttackList& list) {
                            return hosts.kernel.commit_projectiles(world, run, detonations, detonations.size(), rules,
                                                                   overlays, list);
                          })
      .bridge_state_changed;
}

// Hits terrain objects first and then walks the cell's objects, and answers whether any of those
// commits changed a bridge. A contact that maps to no cell does nothing.
bool apply_bounce_contact_damage(Simulation& world, const BounceContact& contact, const RuleSet& rules,
                                 const FrameEffects& effects, CombatHosts hosts, const BounceWorldHost& bounce) {
  const auto cell = bounce.map_coord_cell(world, contact.x, contact.y);
  if (!cell) return false;
  // Dereferenced unchecked, so the rules must have their overlay registry set before a contact is
  // applied.
  const OverlayTypeRegistry& overlays = *rules.overlays;
  const bool voxel_type = contact.mode == BounceMode::VoxelAnimType;

  // The hit fields of a receiver at a Manhattan distance; the voxel type's
  // damage is looked up only when something is hit.
  auto fields_at = [&](std::int32_t distance) {
    DamageFields hit;
    hit.warhead = contact.warhead ? *contact.warhead : world.interner.intern("");
    hit.distance = util::native_x87::adjust_for_z_standard(distance);
    if (voxel_type) {
      // In voxel mode the shared field is a type index, not an amount. The host's override wins
      // over the damage in the rules.
      const auto type = static_cast<std::uint32_t>(contact.damage_or_type);
      const auto override_damage = bounce.voxel_anim_damage_override(world, type);
      hit.damage = override_damage ? *override_damage : rules.voxel_anim_type(type).damage;
      hit.flags |= kDamagedByVoxelAnimType;
    } else {
      hit.damage = contact.damage_or_type;
    }
    return hit;
  };
  auto within = [&](std::int32_t px, std::int32_t py) -> std::optional<std::int32_t> {
    // Widened to 64 bits so that far-apart coordinates cannot overflow. The radius is inclusive:
    // with 256, offsets of 100 and 156 hit, 100 and 157 miss. A distance that passes is no greater
    // than the radius, so the cast back fits.
    const std::int64_t distance = std::llabs(std::int64_t{contact.x} - px) + std::llabs(std::int64_t{contact.y} - py);
    if (std::int64_t{contact.radius} < distance) return std::nullopt;
    return static_cast<std::int32_t>(distance);
  };

  bool hit_bridge = false;
  for (const std::uint64_t terrain : bounce.terrain_objects_at(world, *cell)) {
    const auto distance = within(cell->x * 256 + 128, cell->y * 256 + 128);
    if (!distance) continue;
    TerrainReceiver receiver{TerrainObjectRef{terrain}, *cell, fields_at(*distance)};
    // The commit runs for each object in reach, even after a bridge has changed; a
    // short-circuiting || would skip the later damage.
    hit_bridge |=
        commit_direct_terrain_damage_receiver(world, rules, overlays, receiver, 1, effects, hosts).bridge_state_changed;
  }

  // Decides when the successor is read. In this mode it is taken before the damage; in the others
  // it is asked for after the commit, and so reflects what the hit did to the cell's objects.
  const bool fetch_first = contact.mode == BounceMode::OnyxVoxelAnim;
  std::optional<std::uint64_t> current = bounce.first_cell_object(world, *cell);
  while (current) {
    const std::uint64_t id = *current;
    std::optional<std::uint64_t> next;
    if (fetch_first) next = bounce.next_cell_object(world, id);
    // An id no longer in the store takes no damage, but the walk goes on to its successor.
    if (const auto* entity = world.entities().get(id)) {
      auto [px, py] = movement::ground_pose::position_world_xy(entity->position);
      // Moves the measuring point by half the foundation less half a cell: a 3 by 2 structure
      // shifts by 256 and 128. Other modes measure structures from their unshifted position.
      if (contact.mode == BounceMode::Animation && entity->category == EntityCategory::Structure) {
        const auto [width, height] = bounce.foundation(world, id);
        px += width * 128 - 128;
        py += height * 128 - 128;
      }
      if (const auto distance = within(px, py)) {
        const DamageReceiver receiver = EntityReceiver{id, fields_at(*distance)};
        hit_bridge |=
            commit_direct_damage_receiver(world, rules, overlays, receiver, effects, hosts).bridge_state_changed;
      }
    }
    current = fetch_first ? next : bounce.next_cell_object(world, id);
  }
  return hit_bridge;
}

// Queues damage equal to the entity's current health instead of applying it. The amount is fixed
// now, so a health change before the queue is worked off does not alter it. A missing entity
// queues nothing.
void receive_own_health_c4(const entity_store::EntityStore& store, FollowUpQueue& follow_ups,
                           intern::StringInterner& interner, std::uint64_t id, const RuleSet& rules) {
  const auto* entity = store.get(id);
  if (!entity) return;
  const std::int32_t health = entity->health.current;
  const auto* name = rules.type_references.pointer("C4Warhead");
  // Both the lookup and the pointer it holds are checked, as either can be empty. The name is
  // uppercased before it is interned.
  const InternedId warhead = interner.intern(name && *name ? util::ascii::uppercase(**name) : std::string());
  follow_ups.append(kDamageCallFollowUp, DamageCall{id, std::nullopt, health, warhead});
}

}  // namespace sim::world::sim_combat_commit

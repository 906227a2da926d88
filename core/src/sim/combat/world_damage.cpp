/*
 * Lets area damage reach the rest of the world and commits the receivers of a combat run.
 * WorldAreaDamage answers the calls of the damage code by forwarding them to its services and
 * roles. Several of those answers depend on inputs_, which a Bound guard sets for the length of a
 * run: with it the full services act, without it the call does nothing, answers false or takes a
 * simpler way. WorldDamageKernel filters and converts receiver records, passes them on with its
 * neighbours and hands back the death effects.
 */
#include "sim/combat/world_damage.h"

#include <algorithm>
#include <vector>

#include "rules/ruleset/rule_set.h"
#include "sim/combat/death_ends.h"
#include "sim/combat/parasite/hold.h"
#include "sim/combat/world_receiver.h"
#include "sim/game_entity/game_entity.h"
#include "sim/house/alliances.h"
#include "sim/roles/frame_roles.h"
#include "sim/roles/object_lifecycle.h"
#include "sim/roles/radio.h"
#include "sim/world/frame_inputs.h"
#include "sim/world/simulation.h"
#include "sim/world_movers/movement_wiring.h"
#include "util/panic.h"

namespace sim::combat::world_damage {

bool WorldAreaDamage::allied(const world::Simulation& world, intern::InternedId a, intern::InternedId b) {
  return world.house_alliances.is_allied(world.interner, a, b);
}

// An object is uninited at once only when three things hold: its ticket is 0, a run is bound and
// the store still knows the id. An unbound run, another ticket or an id already gone goes to the
// lifecycle's queue instead, so roles_.lifecycle must be set by then.
void WorldAreaDamage::queue_deletion(world::Simulation& world, std::uint8_t ticket, std::uint64_t id) {
  constexpr std::uint8_t kObjectTicket = 0;
  if (ticket == kObjectTicket && inputs_ != nullptr && world.substrate.store.get(id) != nullptr) {
    services_.removal.uninit(world, *inputs_, id);
    return;
  }
  roles_.lifecycle->queue_deletion(world, ticket, id);
}

void WorldAreaDamage::stun_dying(world::Simulation& world, std::uint64_t id) {
  if (inputs_ != nullptr) services_.ends.stun(world, *inputs_, id);
}

// Outside a bound run the answer is false without asking the death ends, so the caller sees no
// crash begun.
bool WorldAreaDamage::crash_dying(world::Simulation& world, std::uint64_t id, std::optional<std::uint64_t> killer) {
  return inputs_ != nullptr && services_.ends.foot_crash(world, *inputs_, id, killer);
}

// The order of the ids turns round here: the caller names the receiver first, transmit takes the
// sender first. Without a radio role the message is dropped.
void WorldAreaDamage::receive_radio(world::Simulation& world, std::uint64_t receiver, std::uint64_t from,
                                    std::uint32_t message) {
  if (roles_.radio != nullptr) roles_.radio->transmit(world, from, receiver, message);
}

void WorldAreaDamage::spawn_vehicle_crew(world::Simulation& world, std::uint64_t id, bool no_crew) {
  if (inputs_ != nullptr) services_.ends.spawn_vehicle_crew(world, *inputs_, id, no_crew);
}

// This needs no bound run, since the rules come with the call and the frame inputs are not used.
void WorldAreaDamage::building_hit_response(world::Simulation& world, const rules::ruleset::RuleSet& rules,
                                            std::uint64_t building, std::uint64_t attacker, std::uint16_t flags) {
  services_.building_hits.building_hit_response(world, rules, building, attacker, flags);
}

// The step runs within the services' context when a run is bound, because that context needs the
// frame inputs; otherwise the base class supplies one from the rules.
void WorldAreaDamage::with_parasite_steps(world::Simulation& world, const rules::ruleset::RuleSet& rules,
                                          const std::function<void(parasite::HoldSteps&)>& step) {
  if (inputs_ != nullptr) {
    services_.parasite_steps.with_steps(world, *inputs_, step);
    return;
  }
  AreaDamageNeighbours::with_parasite_steps(world, rules, step);
}

// Looks up the warhead, works out who is to be credited, binds the inputs and runs the blast with
// this object as its neighbours. The return value tells of a change reported by the blast, so
// false does not mean that nobody was hurt.
bool WorldAreaDamage::apply(world::Simulation& world, roles::FrameInputs& inputs, const roles::Coord& at,
                            std::int32_t damage, intern::InternedId warhead, std::optional<std::uint64_t> attacker) {
  const auto* type = inputs.rules.warhead(world.interner.name(warhead));
  if (type == nullptr) return false;
  // The source starts as nobody: no house and attacker 0. House and id are filled in together
  // below, so an attacker missing from the store leaves neither behind.
  damage_area::DamageSource source{.house = std::nullopt, .attacker = 0, .warhead = warhead};
  if (attacker) {
    if (const entity_store::GameEntity* e = world.substrate.store.get(*attacker)) {
      source.house = e->owner;
      source.attacker = *attacker;
    }
  }
  // The guard must live until the blast returns, because the blast calls back into this object and
  // those calls read inputs_. When it goes it puts back the former pointer, so an apply started
  // inside another run leaves the outer run bound.
  const Bound bound(*this, inputs);
  const auto result =
      damage_area::apply_area_damage(world, inputs.rules, {at[0], at[1], at[2]}, damage, *type, source, *this);
  return result.changed;
}

// Without an attacker the source house is empty and the firer is 0. Forced and crew are 0 for
// every receiver made here.
combat_aoe::ObjectReceiver object_receiver(const receiver_run::EntityReceiver& receiver) {
  const auto& hit = receiver.hit;
  return combat_aoe::ObjectReceiver{.source_house = hit.attacker ? std::optional(hit.attacker->house) : std::nullopt,
                                    .target = receiver.entity,
                                    .firer = hit.attacker ? hit.attacker->id : 0,
                                    .damage = hit.damage,
                                    .warhead = hit.warhead,
                                    .distance = hit.distance,
                                    .forced = 0,
                                    .crew = 0};
}

namespace {

// Keeps the entity receivers among the first count records, in their order. The count is taken
// before the filter: with count 3 over entity, terrain, entity, entity the result holds two
// receivers, not three. A count larger than the span stops at its end.
std::vector<damage_area::AreaDamageReceiver> object_receivers(std::span<const receiver_run::DamageReceiver> receivers,
                                                              std::size_t count) {
  std::vector<damage_area::AreaDamageReceiver> out;
  for (std::size_t i = 0; i < std::min(count, receivers.size()); ++i) {
    if (const auto* entity = std::get_if<receiver_run::EntityReceiver>(&receivers[i])) {
      out.emplace_back(object_receiver(*entity));
    }
  }
  return out;
}

}  // namespace

// The death effects start empty and are filled through the reference during the commit. Terrain
// records in the span are passed over here; they have their own commit below.
receiver_run::DeathEffects WorldDamageKernel::commit_entities(world::Simulation& world, receiver_run::ReceiverRun& run,
                                                              std::span<const receiver_run::DamageReceiver> receivers,
                                                              std::size_t count, bool,
                                                              const rules::ruleset::RuleSet& rules,
                                                              const rules::overlay_types::OverlayTypeRegistry&,
                                                              UnderAttackList&) {
  receiver_run::DeathEffects death;
  damage_area::commit_entities(world, run, object_receivers(receivers, count), rules, neighbours_, death);
  return death;
}

// Takes the same filtered receivers as commit_entities but hands them to the commit with dispatch.
receiver_run::DeathEffects WorldDamageKernel::commit_area_with_dispatch(
    world::Simulation& world, receiver_run::ReceiverRun& run, std::span<const receiver_run::DamageReceiver> receivers,
    std::size_t count, const rules::ruleset::RuleSet& rules, const rules::overlay_types::OverlayTypeRegistry&,
    UnderAttackList&) {
  receiver_run::DeathEffects death;
  damage_area::commit_area_with_dispatch(world, run, object_receivers(receivers, count), rules, neighbours_, death);
  return death;
}

// Commits exactly one receiver, whatever count the caller passes, and keeps only the death part of
// the terrain commit's result.
receiver_run::DeathEffects WorldDamageKernel::commit_terrain(world::Simulation& world, receiver_run::ReceiverRun& run,
                                                             const receiver_run::TerrainReceiver& receiver,
                                                             std::int32_t, const rules::ruleset::RuleSet& rules,
                                                             const rules::overlay_types::OverlayTypeRegistry&,
                                                             UnderAttackList&) {
  // A bare cell holds no terrain object to damage.
  const auto* object = std::get_if<receiver_run::TerrainObjectRef>(&receiver.what);
  if (object == nullptr) return {};
  return world_receiver::commit_terrain(world, run,
                                        {.terrain_object = object->id,
                                         .damage = receiver.hit.damage,
                                         .distance = receiver.hit.distance,
                                         .warhead = receiver.hit.warhead,
                                         .cell_x = receiver.cell.x,
                                         .cell_y = receiver.cell.y},
                                        rules, neighbours_)
      .death;
}

receiver_run::DeathEffects WorldDamageKernel::commit_projectiles(world::Simulation&, receiver_run::ReceiverRun&,
                                                                 std::span<const receiver_run::ProjectileDetonation>,
                                                                 std::size_t, const rules::ruleset::RuleSet&,
                                                                 const rules::overlay_types::OverlayTypeRegistry&,
                                                                 UnderAttackList&) {
  util::invariant_failed("commit_projectiles of the receiver run is not built yet");
}

}  // namespace sim::combat::world_damage

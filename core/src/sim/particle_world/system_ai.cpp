#include "sim/particle_world/system_ai.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "rules/particle_system_type.h"
#include "rules/ruleset/rule_set.h"
#include "sim/lifecycle/logic_objects.h"
#include "sim/particle_world/spawn.h"
#include "sim/world/simulation.h"

namespace sim::particle_world::system_ai {

namespace {

using particles::records::is_presented_particle_id;
using particles::records::Particle;
using particles::records::ParticleSystem;

// The link holds while the owner exists and its fire system names this one.
void apply_fire_link_release(ParticleSystem& system, const world::Simulation& world) {
  if (!system.owner_fire_link) return;
  bool holds = false;
  if (system.owner_entity) {
    if (const game_entity::GameEntity* owner = world.substrate.store.get(*system.owner_entity)) {
      holds = owner->seldom->fire_particle_system.get().id == system.stable_id;
    }
  }
  if (holds) return;
  system.done_spawning = true;
  system.owner_fire_link = false;
}

// The particle pass: every particle ticked, then the marked ones removed
// from the back, a logic one detached.
void particle_pass(world::Simulation& world, const rules::ruleset::RuleSet& rules, ParticleSystem& system) {
  for (Particle& p : system.particles) tick_particle(world, rules, p);
  for (std::size_t i = system.particles.size(); i-- > 0;) {
    if (!system.particles[i].marked_for_deletion) continue;
    const std::uint64_t pid = system.particles[i].stable_id;
    const auto first = std::ranges::find(system.particles, pid, &Particle::stable_id);
    Particle removed = std::move(*first);
    system.particles.erase(first);
    if (!is_presented_particle_id(pid)) world.substrate.particle_systems.detach(std::move(removed));
  }
}

}  // namespace

void tick_particle(world::Simulation&, const rules::ruleset::RuleSet&, Particle& p) {
  // The kinds' motion (smoke, gas, fire, spark, railgun, web) is their
  // modules'; every kind here ages alike.
  const std::int16_t before = p.lifetime_remaining;
  p.lifetime_remaining = static_cast<std::int16_t>(static_cast<std::uint16_t>(before) - 1u);
  if (before == 1) p.marked_for_deletion = true;
}

void retire_particle_system(world::Simulation& world, std::uint64_t id) {
  auto& store = world.substrate.particle_systems;
  if (is_presented_particle_id(id)) {
    store.retire_presented(id);
    return;
  }
  // As a destroyed animation: the system leaves the logic list and its store
  // at the deletion's drain after the object pass, so the pass that retired
  // it passes over no entry behind it.
  const world::lifecycle::DeferredDeleteTicket ticket{world::lifecycle::DeferredDeleteKind::Object, id};
  if (store.get(id) == nullptr || world.substrate.pending_delete.holds(ticket)) return;
  world.substrate.pending_delete.append(ticket);
}

void delete_particle_system(world::Simulation& world, std::uint64_t id) {
  auto& store = world.substrate.particle_systems;
  world::lifecycle::logic_objects::leave_logic(world, id);
  store.remove(id);
  if (store.gas_cloud_system() == id) store.gas_cloud_system().reset();
}

void finish_system_visit(world::Simulation& world, std::uint64_t id) {
  auto& store = world.substrate.particle_systems;
  ParticleSystem* system = store.get_mut(id);
  if (system == nullptr) return;
  apply_fire_link_release(*system, world);
  const std::int32_t before = system->lifetime;
  system->lifetime = static_cast<std::int32_t>(static_cast<std::uint32_t>(before) - 1u);
  if (before == 1) {
    system->done_spawning = true;
  } else if (!system->done_spawning) {
    return;
  }
  if (!system->particles.empty()) return;
  retire_particle_system(world, id);
}

bool tick_particle_system(world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t id) {
  auto& store = world.substrate.particle_systems;
  if (ParticleSystem* system = store.get_mut(id)) {
    apply_fire_link_release(*system, world);
  } else {
    return false;
  }
  // Every kind's particle pass; the kinds' spawning (sparks' bursts, smoke
  // and gas emission, fire streams, railgun spirals) is their modules'.
  std::optional<ParticleSystem> taken = store.take_for_tick(id);
  particle_pass(world, rules, *taken);
  store.put(std::move(*taken));
  finish_system_visit(world, id);
  return true;
}

void advance_presented_particle_systems(world::Simulation& world, const rules::ruleset::RuleSet& rules) {
  auto& store = world.substrate.particle_systems;
  std::vector<std::uint64_t> walk = store.take_presented_walk();
  if (!walk.empty()) {
    const spawn::PresentingScope presenting(world);
    for (const std::uint64_t id : walk) tick_particle_system(world, rules, id);
  }
  store.put_back_walk(std::move(walk));
}

}  // namespace sim::particle_world::system_ai

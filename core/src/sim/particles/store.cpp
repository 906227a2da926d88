/*
 * Keeps logic and presented particle systems in separate maps and picks the map from the id alone.
 * Mutable access, storing and taking record a logic id in the touch log, while presented ids leave
 * no trace there. A tick may take a system out and put it back; in between, lookups by its id find
 * nothing. When an object expires, its id is cleared from the systems that name it, and a logic
 * system's particle moves to the detached map.
 */
#include "sim/particles/store.h"

#include <algorithm>
#include <string>

#include "util/panic.h"

namespace sim::particles::store {

namespace {

using records::is_presented_particle_id;

}  // namespace

const ParticleSystem* ParticleSystemStore::get(std::uint64_t id) const {
  const SystemMap& map = is_presented_particle_id(id) ? presented_.presented_systems : systems_;
  const auto it = map.find(id);
  return it == map.end() ? nullptr : &it->second;
}

// The note is made on lookup, whether or not the caller then changes anything; use get for plain
// reading.
ParticleSystem* ParticleSystemStore::get_mut(std::uint64_t id) {
  SystemMap& map = is_presented_particle_id(id) ? presented_.presented_systems : systems_;
  const auto it = map.find(id);
  if (it == map.end()) return nullptr;
  if (!is_presented_particle_id(id)) note(id);
  return &it->second;
}

std::uint64_t ParticleSystemStore::put(ParticleSystem system) {
  const std::uint64_t id = system.stable_id;
  if (is_presented_particle_id(id)) {
    presented_.presented_systems.insert_or_assign(id, std::move(system));
  } else {
    // Noted before the insert, so the log receives the count of systems as it was without a new
    // one.
    note(id);
    systems_.insert_or_assign(id, std::move(system));
  }
  return id;
}

// The caller owns the result and must put it back to keep it. Until then commit_particle_tick and
// pointer_expired do nothing for this id, and earlier pointers to the system are invalid.
std::optional<ParticleSystem> ParticleSystemStore::take_for_tick(std::uint64_t id) {
  SystemMap& map = is_presented_particle_id(id) ? presented_.presented_systems : systems_;
  const auto it = map.find(id);
  if (it == map.end()) return std::nullopt;
  if (!is_presented_particle_id(id)) note(id);
  auto node = map.extract(it);
  return std::optional<ParticleSystem>(std::move(node.mapped()));
}

std::optional<ParticleSystem> ParticleSystemStore::remove(std::uint64_t id) { return take_for_tick(id); }

void ParticleSystemStore::commit_particle_tick(std::uint64_t system, std::size_t index, const Particle& particle) {
  ParticleSystem* s = get_mut(system);
  if (s == nullptr) return;
  // The list may have shifted since the index was taken. If 7, 8, 9 loses 7 while 9 is ticked at
  // index 2, that index is out of range and the search below finds 9 at index 1. A particle no
  // longer listed is not brought back.
  if (index < s->particles.size() && s->particles[index].stable_id == particle.stable_id) {
    s->particles[index] = particle;
    return;
  }
  const auto it = std::ranges::find(s->particles, particle.stable_id, &Particle::stable_id);
  if (it != s->particles.end()) *it = particle;
}

void ParticleSystemStore::link_to_owner_fire_slot(std::uint64_t id) {
  if (ParticleSystem* s = get_mut(id)) s->owner_fire_link = true;
}

void ParticleSystemStore::detach(Particle particle) {
  const std::uint64_t id = particle.stable_id;
  const auto [it, fresh] = detached_particles_.try_emplace(id, DetachedParticle{std::move(particle), true, false});
  if (!fresh) util::invariant_failed("particle " + std::to_string(id) + " detached twice");
}

// One id is checked against all three roles, particle, target and owner, with no early exit
// between them.
bool ParticleSystemStore::pointer_expired(std::uint64_t system, std::uint64_t expired) {
  ParticleSystem* s = get_mut(system);
  if (s == nullptr) return false;
  bool changed = false;
  std::optional<Particle> removed;
  const auto it = std::ranges::find(s->particles, expired, &Particle::stable_id);
  if (it != s->particles.end()) {
    removed = std::move(*it);
    s->particles.erase(it);
    changed = true;
  }
  if (s->target_ref) {
    const auto* entity = std::get_if<combat::attack_target::EntityTarget>(&*s->target_ref);
    if (entity != nullptr && entity->id == expired) {
      s->target_ref.reset();
      changed = true;
    }
  }
  if (s->owner_entity == expired) {
    s->owner_entity.reset();
    // Without an owner the system spawns no more, but it lives on until its remaining particles
    // are gone.
    s->done_spawning = true;
    changed = true;
  }
  // A presented system's particle is dropped, never detached.
  if (removed && !is_presented_particle_id(system)) detach(std::move(*removed));
  return changed;
}

void ParticleSystemStore::presented_pointer_expired(std::uint64_t expired) {
  auto& refs = presented_.references;
  while (true) {
    // Pairs sort by object first, so this finds the first system that names the expired id. The
    // pair is erased before the call and the search starts afresh, so the loop ends even if the
    // system is already gone.
    const auto it = refs.lower_bound({expired, 0});
    if (it == refs.end() || it->first != expired) return;
    const std::uint64_t system = it->second;
    refs.erase(it);
    pointer_expired(system, expired);
  }
}

void ParticleSystemStore::retire_presented(std::uint64_t id) {
  const auto it = presented_.presented_systems.find(id);
  if (it == presented_.presented_systems.end()) return;
  const ParticleSystem& s = it->second;
  // The references and smoke links are found through the system's own fields and id, so they are
  // cleared before the system itself is erased.
  if (s.owner_entity) presented_.references.erase({*s.owner_entity, id});
  if (s.target_ref) {
    if (const auto* entity = std::get_if<combat::attack_target::EntityTarget>(&*s.target_ref)) {
      presented_.references.erase({entity->id, id});
    }
  }
  // The two smoke maps mirror each other and are cleared together; the owner's key is read from
  // the reverse entry before that entry goes.
  if (const auto owner = presented_.damage_smoke_owner.find(id); owner != presented_.damage_smoke_owner.end()) {
    presented_.damage_smoke_by_owner.erase(owner->second);
    presented_.damage_smoke_owner.erase(owner);
  }
  presented_.presented_systems.erase(it);
}

void ParticleSystemStore::link_presented_damage_smoke(std::uint64_t owner, std::uint64_t system) {
  presented_.damage_smoke_by_owner[owner] = system;
  presented_.damage_smoke_owner[system] = owner;
}

const DetachedParticle* ParticleSystemStore::detached_particle(std::uint64_t id) const {
  const auto it = detached_particles_.find(id);
  return it == detached_particles_.end() ? nullptr : &it->second;
}

// Scans the logic systems in id order, so the cost grows with the number of live particles.
// Presented particles are not searched, and an unknown id gives null.
const Particle* ParticleSystemStore::particle(std::uint64_t id) const {
  if (const DetachedParticle* detached = detached_particle(id)) return &detached->body;
  for (const auto& [system_id, system] : systems_) {
    const auto it = std::ranges::find(system.particles, id, &Particle::stable_id);
    if (it != system.particles.end()) return &*it;
  }
  return nullptr;
}

// Copies the ids in ascending order, so systems can be retired during the walk without breaking
// the iteration. One added meanwhile is not in this list.
std::vector<std::uint64_t> ParticleSystemStore::take_presented_walk() {
  std::vector<std::uint64_t> walk = std::move(presented_.walk);
  for (const auto& [id, system] : presented_.presented_systems) walk.push_back(id);
  return walk;
}

void ParticleSystemStore::put_back_walk(std::vector<std::uint64_t> walk) {
  // Clearing keeps the vector's capacity for the next walk, and take_presented_walk relies on
  // getting it empty because it only appends.
  walk.clear();
  presented_.walk = std::move(walk);
}

// The optional parts write nothing when absent, and their tags keep them apart from the data
// around them. Both maps iterate in id order, so the order of insertion does not affect the hash.
void ParticleSystemStore::hash_state(util::state_hasher::StateHasher& hasher) const {
  hasher.write_u64(systems_.size());
  if (gas_cloud_system_) {
    util::state_hasher::write_tag(hasher, "global-gas-cloud-system-v405");
    hasher.write_u64(*gas_cloud_system_);
  }
  for (const auto& [id, system] : systems_) system.hash(hasher);
  if (!detached_particles_.empty()) {
    util::state_hasher::write_tag(hasher, "detached-particles-v397");
    hasher.write_u64(detached_particles_.size());
    for (const auto& [id, detached] : detached_particles_) {
      hasher.write_u64(id);
      hasher.write_u8(detached.object_alive ? 1 : 0);
      hasher.write_u8(detached.in_limbo ? 1 : 0);
      detached.body.hash(hasher);
    }
  }
}

}  // namespace sim::particles::store

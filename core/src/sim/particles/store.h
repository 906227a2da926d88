#pragma once

// The world's particle systems in two id spaces: the logic systems (saved,
// hashed, visited by the object pass, drawing from the world's generator)
// and the presented ones (for the picture only: their own ids, generator
// and references, never saved or hashed); the detached particles and the
// global gas cloud system.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "sim/entity_store/touch_log.h"
#include "sim/particles/records.h"
#include "sim/rng/sim_rng.h"
#include "util/save_codec/forms.h"

namespace sim::particles::store {

using records::DetachedParticle;
using records::Particle;
using records::ParticleSystem;

// The presented systems' generator seed.
inline constexpr std::uint32_t kPresentedSeed = 24301;

struct PresentedSystems {
  rng::SimRng presented_rng{kPresentedSeed};
  std::vector<std::uint64_t> walk;
  std::map<std::uint64_t, ParticleSystem> presented_systems;
  std::uint64_t next_stable_id = records::kPresentedIdBase;
  std::map<std::uint64_t, std::uint64_t> damage_smoke_by_owner;
  std::map<std::uint64_t, std::uint64_t> damage_smoke_owner;
  // (referenced object, presented system).
  std::set<std::pair<std::uint64_t, std::uint64_t>> references;
  std::uint32_t next_native_id = 1;
  bool presenting = false;
};

class ParticleSystemStore {
 public:
  using SystemMap = std::map<std::uint64_t, ParticleSystem>;
  using DetachedMap = std::map<std::uint64_t, DetachedParticle>;

  const ParticleSystem* get(std::uint64_t id) const;
  // Touch-notes a found logic id.
  ParticleSystem* get_mut(std::uint64_t id);
  const SystemMap& iter() const { return systems_; }
  const SystemMap& presented_systems() const { return presented_.presented_systems; }
  // Stores under the system's id, replacing in place; touch-notes a logic id.
  std::uint64_t put(ParticleSystem system);
  // Removes and returns the system; touch-notes a found logic id.
  std::optional<ParticleSystem> take_for_tick(std::uint64_t id);
  // The generator a tick draws from: the presented one while presenting.
  rng::SimRng& rng_for(rng::SimRng& world_rng) { return presented_.presenting ? presented_.presented_rng : world_rng; }
  // Writes a ticked particle back at the index when the id matches there,
  // else at the first match; nothing when the system is gone.
  void commit_particle_tick(std::uint64_t system, std::size_t index, const Particle& particle);
  void link_to_owner_fire_slot(std::uint64_t id);
  // Drops the system's references to the expired id; true when anything
  // changed. A particle of that id is detached.
  bool pointer_expired(std::uint64_t system, std::uint64_t expired);
  void presented_pointer_expired(std::uint64_t expired);
  void retire_presented(std::uint64_t id);
  // Removes a logic system for good.
  std::optional<ParticleSystem> remove(std::uint64_t id);
  void link_presented_damage_smoke(std::uint64_t owner, std::uint64_t system);
  const DetachedParticle* detached_particle(std::uint64_t id) const;
  // A detached particle; one already there is a broken invariant.
  void detach(Particle particle);
  // A detached body first, else the first match among the logic systems.
  const Particle* particle(std::uint64_t id) const;
  std::vector<std::uint64_t> take_presented_walk();
  void put_back_walk(std::vector<std::uint64_t> walk);
  std::uint64_t take_presented_id() { return presented_.next_stable_id++; }
  std::uint32_t take_presented_native_id() { return presented_.next_native_id++; }
  void set_presenting(bool presenting) { presented_.presenting = presenting; }
  bool presenting() const { return presented_.presenting; }
  rng::SimRng& presented_rng() { return presented_.presented_rng; }
  const PresentedSystems& presented() const { return presented_; }
  PresentedSystems& presented_mut() { return presented_; }

  std::optional<std::uint64_t>& gas_cloud_system() { return gas_cloud_system_; }
  const DetachedMap& detached_particles() const { return detached_particles_; }
  touch_log::TouchLog& touch_log() { return touch_log_; }

  // The count of logic systems; the gas cloud under its tag when set; every
  // logic system in id order; the detached particles under their tag when
  // any. Presented systems never fold.
  void hash_state(util::state_hasher::StateHasher& hasher) const;

  // Equal in every saved part.
  friend bool operator==(const ParticleSystemStore& a, const ParticleSystemStore& b) {
    return a.systems_ == b.systems_ && a.gas_cloud_system_ == b.gas_cloud_system_ &&
           a.detached_particles_ == b.detached_particles_;
  }

  static constexpr std::string_view kSavedName = "ParticleSystemStore";
  template <class V>
  void fields(V& v) {
    v.field("systems", systems_);
    v.field("gas_cloud_system", gas_cloud_system_);
    v.field("detached_particles", detached_particles_);
  }

 private:
  void note(std::uint64_t id) { touch_log_.note(id, false, systems_.size()); }

  std::optional<std::uint64_t> gas_cloud_system_;
  PresentedSystems presented_;
  touch_log::TouchLog touch_log_;
  SystemMap systems_;
  DetachedMap detached_particles_;
};

}  // namespace sim::particles::store

#pragma once

// The world's area damage for the frame roles: one run over the frame's
// rules, with the houses' alliances; the dead leave through the object
// removal in use (uninit, pointer expiry, the deferred delete), other
// tickets through the lifecycle's deferred deletion.

#include <cstdint>
#include <optional>

#include "sim/combat/damage_area.h"
#include "sim/roles/forward.h"
#include "sim/strikes/sim_combat_commit.h"

namespace sim::roles {
struct FrameRoles;
class ObjectLifecycle;
}  // namespace sim::roles

namespace sim::combat::death_ends {
class DeathEnds;
}
namespace sim::combat::parasite {
class HoldStepsSource;
}

namespace sim::combat::world_damage {

// The collaborators of the world's area damage, every one required. They
// must outlive the area damage.
struct AreaDamageServices {
  // Uninits the dead of a bound run; outside one they are only queued.
  roles::ObjectLifecycle& removal;
  // The ends of the dying bodies within a bound run; outside one the area
  // damage's own neutral answers stand.
  death_ends::DeathEnds& ends;
  // The extension modules' say on incoming hits.
  damage_incoming::IncomingDamageDecisions& decisions;
  // The buildings' answer to their hits.
  damage_area::BuildingHits& building_hits;
  // The lifecycle steps of parasites' holds within a bound run; outside one
  // a hold goes through a context of the rules alone.
  parasite::HoldStepsSource& parasite_steps;
  // The terrain objects shrapnel reads.
  const shrapnel::TerrainObjects& terrain_objects;
  onyx_warhead_effects::PermanentMindControl& permanent_mind_control;
  onyx_warhead_effects::Abductions& abductions;
  onyx_warhead_effects::IronCurtainWorld& iron_curtain;
  // What EMP warheads ask of other subsystems.
  onyx_emp::EmpNeighbours& emp;
  onyx_attach_effects::OnyxAttachEffects& attach_effects;
  // The occupants of garrisoned buildings.
  garrison_damage::GarrisonOccupants& garrison_occupants;
  // Where placed explosions' animations go.
  detonation_anim::ExplosionEffects& explosion_effects;
  // What smudge placement asks of the map.
  smudge_dispatch::SmudgeNeighbours& smudges;
  // The zone and path repair after a wall cell changes.
  world::overlay_mark_host::LiveMarkServices& wall_services;
};

class WorldAreaDamage final : public damage_area::AreaDamageNeighbours {
 public:
  // The roles and the services must outlive this; the roles are read at
  // every call.
  WorldAreaDamage(const roles::FrameRoles& roles, const AreaDamageServices& services)
      : roles_(roles), services_(services) {}

  // Binds the inputs of a run to its calls until the guard goes.
  class Bound {
   public:
    Bound(WorldAreaDamage& owner, roles::FrameInputs& inputs) : owner_(owner), outer_(owner.inputs_) {
      owner_.inputs_ = &inputs;
    }
    ~Bound() { owner_.inputs_ = outer_; }
    Bound(const Bound&) = delete;
    Bound& operator=(const Bound&) = delete;

   private:
    WorldAreaDamage& owner_;
    roles::FrameInputs* outer_;
  };
  [[nodiscard]] Bound bind(roles::FrameInputs& inputs) { return Bound(*this, inputs); }

  bool allied(const world::Simulation& world, intern::InternedId a, intern::InternedId b) override;
  void queue_deletion(world::Simulation& world, std::uint8_t ticket, std::uint64_t id) override;
  void stun_dying(world::Simulation& world, std::uint64_t id) override;
  bool crash_dying(world::Simulation& world, std::uint64_t id, std::optional<std::uint64_t> killer) override;
  void spawn_vehicle_crew(world::Simulation& world, std::uint64_t id, bool no_crew) override;
  void receive_radio(world::Simulation& world, std::uint64_t receiver, std::uint64_t from,
                     std::uint32_t message) override;
  damage_incoming::IncomingDamageDecisions* incoming_decisions() override { return &services_.decisions; }
  void with_parasite_steps(world::Simulation& world, const rules::ruleset::RuleSet& rules,
                           const std::function<void(parasite::HoldSteps&)>& step) override;
  void building_hit_response(world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t building,
                             std::uint64_t attacker, std::uint16_t flags) override;
  const shrapnel::TerrainObjects* terrain_objects() override { return &services_.terrain_objects; }
  onyx_warhead_effects::PermanentMindControl* permanent_mind_control() override {
    return &services_.permanent_mind_control;
  }
  onyx_warhead_effects::Abductions* abductions() override { return &services_.abductions; }
  onyx_warhead_effects::IronCurtainWorld* iron_curtain() override { return &services_.iron_curtain; }
  onyx_emp::EmpNeighbours* onyx_emp() override { return &services_.emp; }
  onyx_attach_effects::OnyxAttachEffects* attach_effects() override { return &services_.attach_effects; }
  garrison_damage::GarrisonOccupants* garrison_occupants() override { return &services_.garrison_occupants; }
  detonation_anim::ExplosionEffects* explosion_effects() override { return &services_.explosion_effects; }
  smudge_dispatch::SmudgeNeighbours* smudge_neighbours() override { return &services_.smudges; }
  world::overlay_mark_host::LiveMarkServices* wall_services() override { return &services_.wall_services; }

  // The blast of the named warhead at the point. A warhead the rules do not
  // hold deals nothing; an attacker that no longer exists counts as no
  // attacker. True when a bridge changed.
  bool apply(world::Simulation& world, roles::FrameInputs& inputs, const roles::Coord& at, std::int32_t damage,
             intern::InternedId warhead, std::optional<std::uint64_t> attacker);

 private:
  const roles::FrameRoles& roles_;
  AreaDamageServices services_;
  // The inputs of the run in progress.
  roles::FrameInputs* inputs_ = nullptr;
};

// The damage kernel of the combat commits: entity receivers committed one
// by one through the entity commit, inside the caller's run, with the
// neighbours' alliances, and terrain receivers through the terrain commit.
// The run's projectile records wait on the projectile store's record.
class WorldDamageKernel final : public world::sim_combat_commit::DamageKernelHost {
 public:
  // The neighbours must outlive this.
  explicit WorldDamageKernel(damage_area::AreaDamageNeighbours& neighbours) : neighbours_(neighbours) {}

  using UnderAttackList = world::sim_combat_commit::UnderAttackList;
  // The first `count` receivers. `isolation` is not read yet: an armed
  // isolation commits every receiver.
  receiver_run::DeathEffects commit_entities(world::Simulation& world, receiver_run::ReceiverRun& run,
                                             std::span<const receiver_run::DamageReceiver> receivers, std::size_t count,
                                             bool isolation, const rules::ruleset::RuleSet& rules,
                                             const rules::overlay_types::OverlayTypeRegistry& overlays,
                                             UnderAttackList& under_attack) override;
  receiver_run::DeathEffects commit_area_with_dispatch(world::Simulation& world, receiver_run::ReceiverRun& run,
                                                       std::span<const receiver_run::DamageReceiver> receivers,
                                                       std::size_t count, const rules::ruleset::RuleSet& rules,
                                                       const rules::overlay_types::OverlayTypeRegistry& overlays,
                                                       UnderAttackList& under_attack) override;
  receiver_run::DeathEffects commit_terrain(world::Simulation& world, receiver_run::ReceiverRun& run,
                                            const receiver_run::TerrainReceiver& receiver, std::int32_t count,
                                            const rules::ruleset::RuleSet& rules,
                                            const rules::overlay_types::OverlayTypeRegistry& overlays,
                                            UnderAttackList& under_attack) override;
  receiver_run::DeathEffects commit_projectiles(world::Simulation& world, receiver_run::ReceiverRun& run,
                                                std::span<const receiver_run::ProjectileDetonation> detonations,
                                                std::size_t count, const rules::ruleset::RuleSet& rules,
                                                const rules::overlay_types::OverlayTypeRegistry& overlays,
                                                UnderAttackList& under_attack) override;

 private:
  damage_area::AreaDamageNeighbours& neighbours_;
};

// The object receiver of an entity receiver; an attacker is credited with
// its house.
combat_aoe::ObjectReceiver object_receiver(const receiver_run::EntityReceiver& receiver);

}  // namespace sim::combat::world_damage

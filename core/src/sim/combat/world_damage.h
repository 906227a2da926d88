#pragma once

// The world's area damage for the frame roles: one run over the frame's
// rules, with the houses' alliances; the dead leave through the object
// removal in use (uninit, pointer expiry, the deferred delete), other
// tickets through the lifecycle's deferred deletion.

#include <cstdint>
#include <optional>

#include "sim/combat/damage_area.h"
#include "sim/roles/forward.h"
#include "sim/world/sim_combat_commit.h"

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

class WorldAreaDamage final : public damage_area::AreaDamageNeighbours {
 public:
  // The roles must outlive this; they are read at every call.
  explicit WorldAreaDamage(const roles::FrameRoles& roles) : roles_(roles) {}

  // The removal that uninits the dead; without one, or outside a bound
  // run, they are only queued.
  void set_removal(roles::ObjectLifecycle* removal) { removal_ = removal; }
  // The world's ends of the dying bodies; without them, or outside a bound
  // run, the area damage's own neutral answers stand.
  void set_death_ends(death_ends::DeathEnds* ends) { ends_ = ends; }
  // The extension modules' say on incoming hits; without it none is asked.
  void set_decisions(damage_incoming::IncomingDamageDecisions* decisions) { decisions_ = decisions; }
  // The buildings' answer to their hits; without one a hit building does
  // not answer.
  void set_building_hits(damage_area::BuildingHits* hits) { hits_ = hits; }
  // The lifecycle steps of parasites' holds; without them, or outside a
  // bound run, a hold goes through a context of the rules alone.
  void set_parasite_steps(parasite::HoldStepsSource* steps) { parasite_steps_ = steps; }
  // The terrain objects shrapnel reads; without them none stands anywhere.
  void set_terrain_objects(const shrapnel::TerrainObjects* terrain) { terrain_ = terrain; }
  // The permanent mind control of Onyx warheads; without it nothing is
  // taken over.
  void set_permanent_mind_control(onyx_warhead_effects::PermanentMindControl* control) { mind_control_ = control; }
  // The abductions of Onyx abductor weapons; without them none is taken.
  void set_abductions(onyx_warhead_effects::Abductions* abductions) { abductions_ = abductions; }
  // What Onyx iron-curtain warheads need; without it they curtain nothing.
  void set_iron_curtain(onyx_warhead_effects::IronCurtainWorld* curtain) { curtain_ = curtain; }
  // What Onyx EMP warheads ask of other subsystems; without it they switch
  // nothing off.
  void set_onyx_emp(onyx_emp::EmpNeighbours* emp) { emp_ = emp; }
  // The attached effects of Onyx warheads; without them none attaches.
  void set_attach_effects(onyx_attach_effects::OnyxAttachEffects* effects) { attach_effects_ = effects; }
  // The occupants of garrisoned buildings; without them no occupant is
  // hit.
  void set_garrison_occupants(garrison_damage::GarrisonOccupants* occupants) { occupants_ = occupants; }
  // The animations placed explosions go to; without them none is shown.
  void set_explosion_effects(detonation_anim::ExplosionEffects* effects) { explosion_effects_ = effects; }
  // What smudge placement asks of the map; without it no tiberium is
  // reduced and no follow-up queued.
  void set_smudge_neighbours(smudge_dispatch::SmudgeNeighbours* smudges) { smudges_ = smudges; }
  // The zone and path repair after a wall cell changes; without it none.
  void set_wall_services(world::overlay_mark_host::LiveMarkServices* services) { wall_services_ = services; }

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
  damage_incoming::IncomingDamageDecisions* incoming_decisions() override { return decisions_; }
  void with_parasite_steps(world::Simulation& world, const rules::ruleset::RuleSet& rules,
                           const std::function<void(parasite::HoldSteps&)>& step) override;
  void building_hit_response(world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t building,
                             std::uint64_t attacker, std::uint16_t flags) override;
  const shrapnel::TerrainObjects* terrain_objects() override { return terrain_; }
  onyx_warhead_effects::PermanentMindControl* permanent_mind_control() override { return mind_control_; }
  onyx_warhead_effects::Abductions* abductions() override { return abductions_; }
  onyx_warhead_effects::IronCurtainWorld* iron_curtain() override { return curtain_; }
  onyx_emp::EmpNeighbours* onyx_emp() override { return emp_; }
  onyx_attach_effects::OnyxAttachEffects* attach_effects() override { return attach_effects_; }
  garrison_damage::GarrisonOccupants* garrison_occupants() override { return occupants_; }
  detonation_anim::ExplosionEffects* explosion_effects() override { return explosion_effects_; }
  smudge_dispatch::SmudgeNeighbours* smudge_neighbours() override { return smudges_; }
  world::overlay_mark_host::LiveMarkServices* wall_services() override { return wall_services_; }

  // The blast of the named warhead at the point. A warhead the rules do not
  // hold deals nothing; an attacker that no longer exists counts as no
  // attacker. True when a bridge changed.
  bool apply(world::Simulation& world, roles::FrameInputs& inputs, const roles::Coord& at, std::int32_t damage,
             intern::InternedId warhead, std::optional<std::uint64_t> attacker);

 private:
  const roles::FrameRoles& roles_;
  roles::ObjectLifecycle* removal_ = nullptr;
  death_ends::DeathEnds* ends_ = nullptr;
  damage_incoming::IncomingDamageDecisions* decisions_ = nullptr;
  damage_area::BuildingHits* hits_ = nullptr;
  parasite::HoldStepsSource* parasite_steps_ = nullptr;
  const shrapnel::TerrainObjects* terrain_ = nullptr;
  onyx_warhead_effects::PermanentMindControl* mind_control_ = nullptr;
  onyx_warhead_effects::Abductions* abductions_ = nullptr;
  onyx_warhead_effects::IronCurtainWorld* curtain_ = nullptr;
  onyx_emp::EmpNeighbours* emp_ = nullptr;
  onyx_attach_effects::OnyxAttachEffects* attach_effects_ = nullptr;
  garrison_damage::GarrisonOccupants* occupants_ = nullptr;
  detonation_anim::ExplosionEffects* explosion_effects_ = nullptr;
  smudge_dispatch::SmudgeNeighbours* smudges_ = nullptr;
  world::overlay_mark_host::LiveMarkServices* wall_services_ = nullptr;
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

#pragma once

// The area damage run: one blast of a warhead at a point. It collects the
// receivers around the point, commits each through the receipt and the
// health commit in the collector's order, hands the killed to the death
// handling and returns what must be carried out afterwards.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "sim/combat/combat_aoe.h"
#include "sim/combat/damage_receive.h"
#include "sim/combat/death_effects.h"
#include "sim/intern/intern.h"

namespace rules::ruleset {
class RuleSet;
}
namespace rules::object_type {
struct ObjectType;
}
namespace sim::game_entity {
struct GameEntity;
}
namespace rules::warhead_type {
struct WarheadType;
}
namespace sim::world {
class Simulation;
}
namespace sim::combat::receiver_run {
struct ReceiverRun;
}
namespace sim::combat::parasite {
class HoldSteps;
}
namespace sim::combat::shrapnel {
class TerrainObjects;
}
namespace sim::combat::onyx_warhead_effects {
class PermanentMindControl;
class IronCurtainWorld;
class Abductions;
}  // namespace sim::combat::onyx_warhead_effects
namespace sim::combat::onyx_emp {
class EmpNeighbours;
}
namespace sim::combat::garrison_damage {
class GarrisonOccupants;
}
namespace sim::combat::onyx_attach_effects {
class OnyxAttachEffects;
}
namespace sim::combat::detonation_anim {
class ExplosionEffects;
}
namespace sim::combat::smudge_dispatch {
class SmudgeNeighbours;
}
namespace sim::combat::damage_incoming {
class IncomingDamageDecisions;
}
namespace sim::world::overlay_mark_host {
class LiveMarkServices;
}

namespace sim::combat::damage_area {

using combat_aoe::AreaDamageReceiver;
using combat_aoe::DetonationPoint;
using death_effects::DeathEffects;
using intern::InternedId;

// Who caused a blast: the credited house, the attacker (0 for none) and the
// name under which the warhead was looked up.
struct DamageSource {
  std::optional<InternedId> house{};
  std::uint64_t attacker = 0;
  InternedId warhead{};
};

// Dispatch outcomes.
inline constexpr std::uint8_t kCommitted = 0;
inline constexpr std::uint8_t kNoneCommitted = 1;
inline constexpr std::uint8_t kIsolationArmed = 2;

// The deferred-deletion ticket of a removed object.
inline constexpr std::uint8_t kObjectTicket = 0;

// How a building answers a hit (the building AI's hit response).
class BuildingHits {
 public:
  virtual ~BuildingHits() = default;
  virtual void building_hit_response(world::Simulation& world, const rules::ruleset::RuleSet& rules,
                                     std::uint64_t building, std::uint64_t attacker, std::uint16_t flags) = 0;
};

// What the run asks of the world's neighbours.
class AreaDamageNeighbours {
 public:
  virtual ~AreaDamageNeighbours() = default;
  // Whether the two houses are allied.
  virtual bool allied(const world::Simulation& world, InternedId a, InternedId b) = 0;
  // Queues the removed object for the deferred deletion at the end of the
  // frame.
  virtual void queue_deletion(world::Simulation& world, std::uint8_t ticket, std::uint64_t id) = 0;
  // The ends of a dying body outside the run. Without them a sinking hulk
  // is not stunned, nothing crashes (the body is removed) and no crew
  // leaves.
  virtual void stun_dying(world::Simulation&, std::uint64_t) {}
  // Starts the crash of a dying airborne object; true when it crashes.
  virtual bool crash_dying(world::Simulation&, std::uint64_t, std::optional<std::uint64_t>) { return false; }
  // The crew of a dying vehicle leaves it, unless `no_crew`.
  virtual void spawn_vehicle_crew(world::Simulation&, std::uint64_t, bool /*no_crew*/) {}
  // The receiver takes the radio message from the sender; neighbours
  // without radio deliver nothing.
  virtual void receive_radio(world::Simulation&, std::uint64_t /*receiver*/, std::uint64_t /*from*/,
                             std::uint32_t /*message*/) {}
  // The extension modules' say on an incoming hit; none asks nothing.
  virtual damage_incoming::IncomingDamageDecisions* incoming_decisions() { return nullptr; }
  // Runs a parasite's step with the lifecycle steps in use (the foot marks
  // and effects of the run); by default a limbo, reveal or removal goes
  // through a context of the rules alone.
  virtual void with_parasite_steps(world::Simulation& world, const rules::ruleset::RuleSet& rules,
                                   const std::function<void(parasite::HoldSteps&)>& step);
  // The terrain objects shrapnel reads; none: no terrain object anywhere.
  virtual const shrapnel::TerrainObjects* terrain_objects() { return nullptr; }
  // The permanent mind control of Onyx warheads; none takes nothing over.
  virtual onyx_warhead_effects::PermanentMindControl* permanent_mind_control() { return nullptr; }
  // The abductions of Onyx abductor weapons; none takes nothing.
  virtual onyx_warhead_effects::Abductions* abductions() { return nullptr; }
  // The search and invulnerability records of Onyx iron-curtain warheads;
  // none curtains nothing.
  virtual onyx_warhead_effects::IronCurtainWorld* iron_curtain() { return nullptr; }
  // What Onyx EMP warheads ask of other subsystems; none switches nothing
  // off.
  virtual onyx_emp::EmpNeighbours* onyx_emp() { return nullptr; }
  // The attached effects of Onyx warheads; none attaches nothing.
  virtual onyx_attach_effects::OnyxAttachEffects* attach_effects() { return nullptr; }
  // The occupants of garrisoned buildings; none: no building holds any.
  virtual garrison_damage::GarrisonOccupants* garrison_occupants() { return nullptr; }
  // The world's animations for placed explosions; none shows nothing.
  virtual detonation_anim::ExplosionEffects* explosion_effects() { return nullptr; }
  // What smudge placement asks of the map; none reduces no tiberium and
  // queues no follow-up.
  virtual smudge_dispatch::SmudgeNeighbours* smudge_neighbours() { return nullptr; }
  // The world's zone and path repair after a blast changes a wall cell;
  // none repairs nothing.
  virtual world::overlay_mark_host::LiveMarkServices* wall_services() { return nullptr; }
  // A building hit by a malicious warhead of a named attacker answers it:
  // the low byte of the flags says the hit allows a response, the high byte
  // is set for a malicious warhead. Neighbours without buildings to answer
  // for leave it.
  virtual void building_hit_response(world::Simulation& world, const rules::ruleset::RuleSet& rules,
                                     std::uint64_t building, std::uint64_t attacker, std::uint16_t flags) {
    (void)world, (void)rules, (void)building, (void)attacker, (void)flags;
  }
};

struct Collection {
  std::vector<AreaDamageReceiver> receivers{};
  bool proceeds = false;
};

struct AreaResult {
  // The consequences reported the second change flag.
  bool changed = false;
  std::uint8_t dispatch = kNoneCommitted;
};

// The receiver's defence divisors: its owner's country armour for its
// type (1.0 for an unregistered house) and the VeteranArmor rule when its
// rank grants armour. The crate, attached-effect and module factors stay
// 1.0.
damage_receive::DefenceDivisors receiver_divisors(const world::Simulation& world, const rules::ruleset::RuleSet& rules,
                                                  const game_entity::GameEntity& receiver,
                                                  const rules::object_type::ObjectType* type);

// The receivers of the blast, in commit order. The walls of the cells it
// reaches are damaged on the way, their navigation repaired through the
// neighbours' wall services when given.
Collection collect_area_at(world::Simulation& world, const rules::ruleset::RuleSet& rules, const DetonationPoint& point,
                           std::int32_t damage, const rules::warhead_type::WarheadType& warhead,
                           const DamageSource& source, AreaDamageNeighbours* neighbours = nullptr);

// Commits the receivers that still stand: 2 when an isolation was armed,
// else 0 when one was committed, else 1.
std::uint8_t commit_area_with_dispatch(world::Simulation& world, receiver_run::ReceiverRun& run,
                                       std::span<const AreaDamageReceiver> receivers,
                                       const rules::ruleset::RuleSet& rules, AreaDamageNeighbours& neighbours,
                                       DeathEffects& death);

// Commits the object receivers without the dispatch's liveness checks
// (the entity commit makes its own).
void commit_entities(world::Simulation& world, receiver_run::ReceiverRun& run,
                     std::span<const AreaDamageReceiver> receivers, const rules::ruleset::RuleSet& rules,
                     AreaDamageNeighbours& neighbours, DeathEffects& death);

// The entity commit of one object receiver; the damage as the commit left
// it.
std::int32_t commit_entity(world::Simulation& world, receiver_run::ReceiverRun& run,
                           const combat_aoe::ObjectReceiver& receiver, const rules::ruleset::RuleSet& rules,
                           AreaDamageNeighbours& neighbours, DeathEffects& death);

// The entity commit of an occupant held inside a building: as
// `commit_entity`, but a victim in limbo still takes the hit.
std::int32_t commit_occupant(world::Simulation& world, receiver_run::ReceiverRun& run,
                             const combat_aoe::ObjectReceiver& receiver, const rules::ruleset::RuleSet& rules,
                             AreaDamageNeighbours& neighbours, DeathEffects& death);

// The blast's work on the cell after its receivers: nothing when an
// isolation was armed or the blast does not proceed; else the rocking.
void continue_area_damage(world::Simulation& world, const rules::ruleset::RuleSet& rules, const DetonationPoint& point,
                          std::int32_t damage, const rules::warhead_type::WarheadType& warhead,
                          const DamageSource& source, bool proceeds, std::uint8_t dispatch);

// The blast inside an open run; an injected object the collector missed
// becomes the first receiver.
std::uint8_t apply_area_damage_in_run(world::Simulation& world, receiver_run::ReceiverRun& run,
                                      const rules::ruleset::RuleSet& rules, const DetonationPoint& point,
                                      std::int32_t damage, const rules::warhead_type::WarheadType& warhead,
                                      const DamageSource& source, std::optional<std::uint64_t> inject,
                                      AreaDamageNeighbours& neighbours, DeathEffects& death);

// Carries out a run's death effects: each removed body leaves through the
// deferred deletion, in order.
void commit_death_effects(world::Simulation& world, DeathEffects death, AreaDamageNeighbours& neighbours);

// A whole run, consequences included.
AreaResult apply_area_damage(world::Simulation& world, const rules::ruleset::RuleSet& rules,
                             const DetonationPoint& point, std::int32_t damage,
                             const rules::warhead_type::WarheadType& warhead, const DamageSource& source,
                             AreaDamageNeighbours& neighbours);

}  // namespace sim::combat::damage_area

#pragma once

// Onyx warhead effects of a detonation: whom a permanent mind control takes
// and for which house, and how an iron-curtain warhead settles the curtain
// time of each object its spread reaches.

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "map/entities.h"
#include "sim/combat/combat_aoe.h"
#include "sim/intern/intern.h"
#include "util/native_x87.h"

namespace rules::ruleset {
class RuleSet;
}
namespace rules::warhead_type {
struct WarheadType;
}
namespace rules::weapon_type {
struct WeaponType;
}
namespace sim::entity_store {
class EntityStore;
}
namespace sim::game_entity {
struct GameEntity;
}
namespace sim::world {
class Simulation;
}
namespace sim::combat::receiver_run {
struct ReceiverRun;
}
namespace sim::combat::damage_area {
class AreaDamageNeighbours;
}
namespace sim::combat::death_effects {
struct DeathEffects;
}

namespace sim::combat::onyx_warhead_effects {

// Takes a detonation's victim over for good for the new owner; true when
// it did.
class PermanentMindControl {
 public:
  virtual ~PermanentMindControl() = default;
  virtual bool apply(world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t victim,
                     intern::InternedId house) = 0;
};

// Takes a detonation's target whole into the firer's hold with an abductor
// weapon; true when it did. A weapon that abducts nothing, or a target it
// may not take, changes nothing.
class Abductions {
 public:
  virtual ~Abductions() = default;
  virtual bool conduct(world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t firer,
                       std::uint64_t target, const rules::weapon_type::WeaponType& weapon) = 0;
};

// The victim and its new owner: none unless the warhead takes objects over
// for good (Onyx `MindControl.Permanent`), the target is a stored object
// and the firer has a house.
std::optional<std::pair<std::uint64_t, intern::InternedId>> onyx_perma_mc_detonation_target(
    const entity_store::EntityStore& store, bool target_is_entity, std::uint64_t target,
    std::optional<intern::InternedId> firer_house, const rules::warhead_type::WarheadType& warhead);

// The curtain frames a warhead of duration D gives an object whose type has
// the curtain modifier: D x modifier truncated (x87) for D above 0, D
// itself otherwise.
std::int32_t curtain_duration(std::int32_t duration, std::uint64_t modifier_bits);

// The remaining curtain time M: 0 without a running timer (start -1) or
// once it has run out, else start + duration - now (wrapping).
std::int32_t remaining_curtain_time(std::int32_t start, std::int32_t duration, std::int32_t now);

// The new curtain time P from the remaining time M, the duration v and the
// cap C: v <= 0 lowers (not above a non-negative cap); a positive v with a
// negative cap keeps the longer of v and M, with cap 0 adds up without
// limit, with a positive cap adds up to the cap but never shortens.
// Computed without signed overflow: sums saturate at the 32-bit bounds.
std::int32_t settled_curtain_time(std::int32_t remaining, std::int32_t duration, std::int32_t cap);

// What the curtain warhead does to one object.
enum class CurtainStep : std::uint8_t {
  // No running curtain and P <= 0.
  Nothing,
  // No running curtain: hit first (when the weapon has damage), then
  // curtained for P frames.
  Curtain,
  // A running curtain restarts at the current frame for P frames.
  Retime,
  // A running curtain with P <= 0 is over.
  End,
};
CurtainStep curtain_step(std::int32_t remaining, std::int32_t settled);

// Whether the curtain warhead affects the object: alive, out of limbo,
// with strength left, of a house the warhead may affect (every house
// without a firer house), of a type that resolves and whose armour the
// warhead's verses reach (magnitude at least 0.001).
bool curtain_affects(const world::Simulation& world, const rules::ruleset::RuleSet& rules,
                     const game_entity::GameEntity& object, std::optional<intern::InternedId> firer_house,
                     const rules::warhead_type::WarheadType& warhead);

// An invulnerability countdown: start frame (-1 when stopped) and duration.
struct CurtainTimer {
  std::int32_t start = -1;
  std::int32_t duration = 0;
  friend bool operator==(const CurtainTimer&, const CurtainTimer&) = default;
};

// What the iron-curtain warhead needs of the world's search and of the
// objects' invulnerability.
class IronCurtainWorld {
 public:
  virtual ~IronCurtainWorld() = default;
  // The ids of the objects the cell spread reaches around the point, in
  // the search's order.
  virtual std::vector<std::uint64_t> cell_spread_items(const world::Simulation& world,
                                                       const rules::ruleset::RuleSet& rules,
                                                       const combat_aoe::DetonationPoint& point,
                                                       util::native_x87::NativeF64Bits spread) = 0;
  // The object's invulnerability countdown; none without a record.
  virtual std::optional<CurtainTimer> timer(const world::Simulation& world, std::uint64_t id) = 0;
  // Sets the countdown of the object's record; a missing record is made
  // first (an iron curtain, tint stopped, stage 0). With a tint stage the
  // record's stage becomes it.
  virtual void write_timer(world::Simulation& world, std::uint64_t id, CurtainTimer timer,
                           std::optional<std::uint8_t> tint) = 0;
  // Curtains the object as the superweapon does; infantry and organic
  // units die instead, their hits committed inside the detonation's run
  // with its neighbours, the deaths going to `death`.
  virtual void curtain_object(world::Simulation& world, receiver_run::ReceiverRun& run,
                              const rules::ruleset::RuleSet& rules, std::uint64_t id,
                              map::entities::EntityCategory category, std::optional<intern::InternedId> firer_house,
                              std::int32_t duration, damage_area::AreaDamageNeighbours& neighbours,
                              death_effects::DeathEffects& death) = 0;
};

// A detonation of an iron-curtain warhead: the impact point, the firer's
// house (none without a live firer) and the weapon's damage (0 without a
// weapon).
struct CurtainDetonation {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t z = 0;
  std::optional<intern::InternedId> firer_house;
  std::int32_t damage = 0;
};

// Puts, renews, shortens or ends the curtain on every object the warhead's
// spread reaches. An object without a running curtain is hit first by the
// weapon's damage through the entity commit, its death effects going to
// `death` and its receiver to `receivers`; one with a running curtain only
// has its timer restarted or stopped. Nothing without an Onyx
// `IronCurtain.Duration`.
void apply_onyx_iron_curtain_detonation(world::Simulation& world, receiver_run::ReceiverRun& run,
                                        const rules::ruleset::RuleSet& rules, const CurtainDetonation& detonation,
                                        const rules::warhead_type::WarheadType& warhead,
                                        damage_area::AreaDamageNeighbours& neighbours,
                                        death_effects::DeathEffects& death,
                                        std::vector<combat_aoe::AreaDamageReceiver>& receivers,
                                        IronCurtainWorld& curtain);

}  // namespace sim::combat::onyx_warhead_effects

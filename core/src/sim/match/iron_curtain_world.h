#pragma once

// The iron-curtain warhead's invulnerability records and curtain, read and
// written on the world's objects. The cell-spread search is left to the
// answer that derives from this.

#include <cstdint>
#include <optional>

#include "sim/combat/onyx_warhead_effects.h"

namespace sim::match::iron_curtain_world {

// Whether the stored object is invulnerable at the frame (at the world's
// frame); false for an id that names no object.
bool invulnerable_at(const world::Simulation& world, std::uint64_t id, std::int32_t frame);
bool invulnerable_now(const world::Simulation& world, std::uint64_t id);

class WorldIronCurtain : public combat::onyx_warhead_effects::IronCurtainWorld {
 public:
  std::optional<combat::onyx_warhead_effects::CurtainTimer> timer(const world::Simulation& world,
                                                                  std::uint64_t id) override;
  void write_timer(world::Simulation& world, std::uint64_t id, combat::onyx_warhead_effects::CurtainTimer timer,
                   std::optional<std::uint8_t> tint) override;
  void curtain_object(world::Simulation& world, combat::receiver_run::ReceiverRun& run,
                      const rules::ruleset::RuleSet& rules, std::uint64_t id, map::entities::EntityCategory category,
                      std::optional<intern::InternedId> firer_house, std::int32_t duration,
                      combat::damage_area::AreaDamageNeighbours& neighbours,
                      combat::death_effects::DeathEffects& death) override;
};

}  // namespace sim::match::iron_curtain_world

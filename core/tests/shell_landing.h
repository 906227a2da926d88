#pragma once

// The detonation tests' common first step: a shell stored on its way to an
// object, and its detonation committed at the ground point where it lands.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "sim/combat/detonation.h"
#include "sim/combat/receiver_run.h"
#include "sim/projectile/store.h"
#include "sim/world/simulation.h"

namespace shell_landing {

struct Shell {
  std::uint64_t id = 0;
  std::uint64_t source = 0;
  std::uint64_t target = 0;
  // Where it lands, in leptons, on the ground.
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::string_view warhead = "AP";
  std::optional<std::string_view> weapon = std::nullopt;
  // The payload's damage; the detonation record's stays 0.
  std::int32_t payload_damage = 0;
};

// Stores the shell and commits its detonation; answers the shell as it was
// stored.
inline sim::projectile::Projectile land(sim::world::Simulation& world, const rules::ruleset::RuleSet& rules,
                                        const Shell& shell,
                                        sim::combat::damage_area::AreaDamageNeighbours& neighbours) {
  sim::projectile::Projectile p;
  p.id = shell.id;
  p.source_id = shell.source;
  p.target = sim::projectile::EntityTarget{shell.target};
  p.position = {shell.x, shell.y, 0};
  p.payload.warhead = world.interner.intern(shell.warhead);
  if (shell.weapon) p.payload.installed_weapon = world.interner.intern(*shell.weapon);
  p.payload.base_damage = shell.payload_damage;
  world.substrate.projectiles.insert(p);
  const sim::combat::detonation::DetonationFacts facts{.projectile = shell.id,
                                                       .source = shell.source,
                                                       .warhead = p.payload.warhead,
                                                       .x = shell.x,
                                                       .y = shell.y,
                                                       .target = shell.target,
                                                       .aimed = p.target};
  sim::combat::receiver_run::ReceiverRun run;
  sim::combat::detonation::commit_projectiles(world, run, std::span(&facts, 1), rules, neighbours);
  return p;
}

}  // namespace shell_landing

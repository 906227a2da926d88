#pragma once

// The open answers of a command's effects and the extension modules.

#include <optional>

#include "sim/combat/damage_incoming.h"
#include "sim/command/command_effects.h"
#include "sim/roles/extension_modules.h"
#include "sim/roles/houses.h"
#include "sim/roles/weapons_and_damage.h"
#include "sim/world/simulation.h"

namespace sim::match::open_questions {

using world::Simulation;

// --- deploys, production, super weapons, transports, special abilities,
// archive events, building power, control groups, extension modules,
// animations and lifecycle outputs (command effects) ---
// A command whose change one of them makes is refused and changes nothing.
class OpenCommandEffects final : public command::command_effects::PendingEffects {
 public:
  command::command_effects::Outcome apply(Simulation&, std::uint32_t, const command::Command&,
                                          command::command_effects::EffectOwner) override {
    return std::unexpected(command::command_effects::kRefused);
  }
};

// --- extension modules ---
// No module is loaded.
class OpenExtensionModules : public roles::ExtensionModules {
 public:
  bool modules_steer_projectiles(const Simulation& world) const override;
  bool modules_hold_movers(const Simulation& world) const override;
  bool modules_block_route_peek(const Simulation& world) const override;
  bool module_triggers_listen(const Simulation& world, std::uint32_t event) const override;
  bool listed_in_array_order(const Simulation& world, intern::InternedId house) const override;
  void raise_owner_change_event(Simulation& world, std::uint64_t id, bool old_owner_listed, bool mind_control) override;
};

// No module registers a decision: an incoming hit is never put to one.
class OpenIncomingDamageDecisions final : public combat::damage_incoming::IncomingDamageDecisions {
 public:
  bool decision_registered(const Simulation&, std::uint32_t) const override { return false; }
  std::optional<std::int64_t> decide(Simulation&, const combat::damage_incoming::IncomingQuestion&) override {
    return std::nullopt;
  }
};

}  // namespace sim::match::open_questions

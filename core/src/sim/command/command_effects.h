#pragma once

// What each command kind changes once its checks pass, for every kind but
// the unit orders and the record kinds that the due-command host applies
// itself. A kind whose owning subsystem is built is applied here; the
// others run their checks and hand the change to that subsystem's pending
// effects. A refusal is a one-byte code and leaves the world as the checks
// found it.

#include <cstdint>
#include <expected>
#include <optional>
#include <variant>

#include "sim/command/command.h"

namespace sim::world {
class Simulation;
namespace frame_inputs {
struct FrameInputs;
}
namespace movement_wiring {
class MovementNeighbours;
}
}  // namespace sim::world

namespace sim::command::control_groups {
class ControlGroups;
}

namespace sim::command::command_effects {

// Refusal codes.
inline constexpr std::uint8_t kRefused = 0;
inline constexpr std::uint8_t kActorRefused = 1;
inline constexpr std::uint8_t kNamedObjectRefused = 3;
inline constexpr std::uint8_t kNotAvailable = 4;
inline constexpr std::uint8_t kNotReady = 8;
inline constexpr std::uint8_t kModulesRefused = 9;

// The sound event of a changed running game speed.
inline constexpr std::uint8_t kGameSpeedSound = 53;

using Outcome = std::expected<void, std::uint8_t>;

// The subsystem that makes the change of a kind not made here.
enum class EffectOwner : std::uint8_t {
  Deploy,            // deploying and undeploying objects
  Production,        // factories, queues, placing, selling, repair
  SuperWeapons,      // launching and paid two-stage super weapons
  Transports,        // unloading transports and bunkers
  SpecialAbilities,  // infantry deploy and C4
  ArchiveEvents,     // rally cells and archived targets
  BuildingPower,     // switching a building on or off line
  ControlGroups,     // control groups
  ExtensionModules,  // module messages
  Animations,        // the move-confirmation flash
  Lifecycle,         // the lifecycle outputs (options, latency fudge)
};

// The change of a kind whose owner is not built yet; the kind's own checks
// have passed. The answer is the kind's outcome.
class PendingEffects {
 public:
  virtual ~PendingEffects() = default;
  virtual Outcome apply(world::Simulation& world, std::uint32_t owner, const Command& command, EffectOwner by) = 0;
  // The same inside a frame, with its inputs; an owner whose change needs
  // them overrides this.
  virtual Outcome apply_in_frame(world::Simulation& world, world::frame_inputs::FrameInputs&, std::uint32_t owner,
                                 const Command& command, EffectOwner by) {
    return apply(world, owner, command, by);
  }
};

struct EffectContext {
  world::Simulation& world;
  world::frame_inputs::FrameInputs& inputs;
  world::movement_wiring::MovementNeighbours& neighbours;
  // None refuses every kind whose owner is not built.
  PendingEffects* pending = nullptr;
  // The local view's control groups; none hands the kind to the pending
  // effects.
  control_groups::ControlGroups* groups = nullptr;
};

// A kind this file checks and that ends as a mega-mission order, which the
// host applies as it applies its own.
struct MegaMissionOrder {
  CommandEnvelope order;
};

// The outcome of the command's branch, or the mega-mission it becomes;
// none for the kinds the host applies itself.
std::optional<std::variant<Outcome, MegaMissionOrder>> apply_effect(EffectContext& context,
                                                                    const CommandEnvelope& envelope);

}  // namespace sim::command::command_effects

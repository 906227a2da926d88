#pragma once

// The one road by which a superweapon fires, over the world: the
// admission of the click, the launch of the kind, the charge bookkeeping of
// the fired instance; and the command effects that reach it. The classic
// form is held: with the rules in Onyx form, or for a paid selection, a
// fire is refused. Of the kinds the iron curtain launches; every other kind
// reports no launch (logged once per kind) and leaves its instance as a
// classic launch of that kind would find it.

#include <cstdint>
#include <optional>
#include <set>

#include "sim/command/command_effects.h"
#include "sim/intern/intern.h"

namespace rules::ruleset {
class RuleSet;
}
namespace rules::superweapon_type {
struct SuperWeaponType;
enum class SuperWeaponKind : std::uint8_t;
}  // namespace rules::superweapon_type
namespace sim::combat::world_damage {
class WorldAreaDamage;
}
namespace sim::world {
class Simulation;
namespace frame_inputs {
struct FrameInputs;
}
}  // namespace sim::world

namespace sim::match::world_super_weapons {

using intern::InternedId;

// Sound-channel kinds a launch pushes.
inline constexpr std::uint8_t kSuperLaunchedEvent = 56;
inline constexpr std::uint8_t kRadarEvent = 58;
// The radar event type of the iron curtain, carried in `offset_x`.
inline constexpr std::int32_t kIronCurtainRadarEvent = 13;

enum class LaunchOutcome : std::uint8_t { ClassicLaunched = 0, OnyxLaunched = 1, NotLaunched = 2 };

// 0 an order, trigger or module; 1 the computer player; 2 the automatic
// fire of an extension superweapon.
enum class FireMode : std::uint8_t { Order = 0, ComputerPlayer = 1, Automatic = 2 };

class SuperWeaponFire {
 public:
  // The kills of a launch go through the area damage's neighbours; both
  // must outlive this.
  SuperWeaponFire(const rules::ruleset::RuleSet& rules, combat::world_damage::WorldAreaDamage& kills)
      : rules_(rules), kills_(kills) {}

  // Fires the house's superweapon at the cell; whether the click fire went
  // through. The call follow-ups the kills of a launch leave wait for the
  // frame's next application of them.
  bool fire_super_weapon_selected(world::Simulation& world, world::frame_inputs::FrameInputs& inputs, InternedId house,
                                  InternedId super_weapon, std::uint16_t x, std::uint16_t y, FireMode mode);

 private:
  bool click_fire(world::Simulation& world, world::frame_inputs::FrameInputs& inputs, InternedId house,
                  InternedId super_weapon, const rules::superweapon_type::SuperWeaponType& type, std::uint16_t x,
                  std::uint16_t y);
  LaunchOutcome launch(world::Simulation& world, world::frame_inputs::FrameInputs& inputs, InternedId house,
                       InternedId super_weapon, const rules::superweapon_type::SuperWeaponType& type, std::uint16_t x,
                       std::uint16_t y);
  bool launch_iron_curtain(world::Simulation& world, world::frame_inputs::FrameInputs& inputs, InternedId house,
                           InternedId super_weapon, std::uint16_t x, std::uint16_t y);

  const rules::ruleset::RuleSet& rules_;
  combat::world_damage::WorldAreaDamage& kills_;
  // The kinds already logged as not launching.
  std::set<rules::superweapon_type::SuperWeaponKind> unlaunched_logged_;
};

// The command effects of the superweapon commands: a launch order fires
// through the road above (refused with kNotReady when the click fire does
// not go through); the paid two-stage commands are refused. An id the
// world's interner never issued is refused as well. Every other owner's
// change goes to `others`.
class SuperWeaponCommands final : public command::command_effects::PendingEffects {
 public:
  SuperWeaponCommands(SuperWeaponFire& fire, command::command_effects::PendingEffects& others)
      : fire_(fire), others_(others) {}
  command::command_effects::Outcome apply(world::Simulation& world, std::uint32_t owner,
                                          const command::Command& command,
                                          command::command_effects::EffectOwner by) override;
  command::command_effects::Outcome apply_in_frame(world::Simulation& world, world::frame_inputs::FrameInputs& inputs,
                                                   std::uint32_t owner, const command::Command& command,
                                                   command::command_effects::EffectOwner by) override;

 private:
  SuperWeaponFire& fire_;
  command::command_effects::PendingEffects& others_;
};

}  // namespace sim::match::world_super_weapons

#pragma once

// A firer that launches itself with its shot (a `LimboLaunch` weapon whose
// warhead is a parasite's): it leaves the map into limbo and its shot's
// bullet carries it to the target, where the detonation attaches it to its
// victim or puts it back on the map.

#include <cstdint>
#include <optional>

#include "sim/roles/forward.h"

namespace rules::ruleset {
class RuleSet;
}
namespace rules::weapon_type {
struct WeaponType;
}
namespace rules::object_type {
struct ObjectType;
}
namespace sim::world {
class Simulation;
}
namespace sim::game_entity {
struct GameEntity;
}
namespace sim::combat::parasite {
class HoldStepsSource;
}

namespace sim::combat::limbo_launch {

// The launch mode the fire tail passes to `finish_limbo_launch`: 1, the
// launched object goes out as its shot's bullet. (Mode 0 only locks it, and
// would leave a firer in limbo that nothing brings back.)
inline constexpr std::uint8_t kFireTailLaunchMode = 1;

// The frames after a launch during which the launched object is locked.
inline constexpr std::uint32_t kLaunchLockFrames = 20;

// What a launch asks of the particle and drawing subsystems.
class LaunchVisuals {
 public:
  virtual ~LaunchVisuals() = default;
  // Conceals the particle system the launched object carries; false stops
  // the launch before its bullet is recorded.
  virtual bool conceal_particle_system(world::Simulation& world, std::uint64_t launched) = 0;
  // Puts the bullet's alpha shape (shape kind 6) into the world.
  virtual void unlimbo_alpha_shape(world::Simulation& world, std::uint64_t projectile) = 0;
};

// What the fire tail launches through: the lifecycle steps that take the
// firer into limbo (with the frame's inputs) and the visuals.
struct LaunchServices {
  parasite::HoldStepsSource& steps;
  roles::FrameInputs& inputs;
  LaunchVisuals& visuals;
};

// The facts a prepared launch carries to its finish: the shot's target and
// the bullet the shot put into the projectile store.
struct LaunchFacts {
  bool target_present = false;
  std::uint64_t target_id = 0;
  std::uint64_t bullet = 0;
  friend bool operator==(const LaunchFacts&, const LaunchFacts&) = default;
};

// None when the parasite is not stored or has no object type. A target is
// looked up only to tell whether it is infantry, which the reselection and
// team-return marks need; the world keeps neither a local view nor the team
// scripts' map of parasites waiting to rejoin, so neither mark is made.
std::optional<LaunchFacts> prepare_limbo_launch(const world::Simulation& world, const rules::ruleset::RuleSet& rules,
                                                std::uint64_t parasite, std::optional<std::uint64_t> target,
                                                std::uint64_t bullet);

// Nothing unless the weapon's warhead is a parasite's. A stored launched
// object that is not a building is locked for 20 frames from `frame`. In
// mode 1 it then goes out as the bullet: its particle system is concealed
// (a refusal ends the launch), the bullet records it as its source, the
// bullet's construction scheme runs, the bullet joins the logic list and
// its alpha shape is put into the world.
void finish_limbo_launch(world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t launched,
                         const rules::weapon_type::WeaponType& weapon, const LaunchFacts& facts, std::uint8_t mode,
                         std::uint32_t frame, LaunchVisuals& visuals);

// The fire tail's launch: with a parasite warhead and an admitted bullet,
// the firer goes into limbo and its bullet carries it. A weapon whose
// warhead is not a parasite's, or a shot whose bullet was not admitted,
// launches nothing: the firer would stay in limbo with nothing to bring it
// back. True when the firer went into limbo.
bool launch_firer(world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t firer,
                  std::optional<std::uint64_t> target, const rules::weapon_type::WeaponType& weapon,
                  std::optional<std::uint64_t> bullet, std::uint32_t frame, LaunchServices& services);

// Whether a weapon of the object's type, plain or elite, can launch its
// firer: a LimboLaunch weapon with a parasite's warhead. False for an object
// without a type. Reads only.
bool may_launch_itself(const world::Simulation& world, const rules::ruleset::RuleSet& rules,
                       const game_entity::GameEntity& entity);
// The same for an object of the type.
bool type_may_launch_itself(const rules::ruleset::RuleSet& rules, const rules::object_type::ObjectType& type);

}  // namespace sim::combat::limbo_launch

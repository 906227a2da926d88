#pragma once

// The roles the object pass, the logic steps and the strike steps reach,
// one per owner, with the module services the turn hands on. The
// composition root fills every pointer; a test takes the root's set and
// replaces the roles it watches. Holds nothing itself.

namespace sim::world::turn_helpers {
class TurnHelpersHost;
}
namespace sim::world::infantry_turn {
class InfantryTurnServices;
}

namespace sim::roles {

class Animations;
class Commands;
class ExtensionModules;
class FrameEvents;
class Houses;
class Lifecycle;
class MapSubstrate;
class Missions;
class MovementBatch;
class Onyx;
class Production;
class ProjectileImpacts;
class Radio;
class SpecialAbilities;
class Superweapons;
class Triggers;
class Vision;
class WeaponsDamage;

struct FrameRoles {
  Missions* missions = nullptr;
  WeaponsDamage* weapons = nullptr;
  Animations* animations = nullptr;
  Vision* vision = nullptr;
  Triggers* triggers = nullptr;
  ExtensionModules* modules = nullptr;
  MapSubstrate* substrate = nullptr;
  Lifecycle* lifecycle = nullptr;
  Radio* radio = nullptr;
  SpecialAbilities* abilities = nullptr;
  Onyx* onyx = nullptr;
  Commands* commands = nullptr;
  Production* production = nullptr;
  Superweapons* superweapons = nullptr;
  Houses* houses = nullptr;
  FrameEvents* events = nullptr;
  MovementBatch* movement = nullptr;
  // The services of the turn helpers (edge sounds, idle infantry on
  // buildings) and of the infantry action turn, bound to the world.
  world::turn_helpers::TurnHelpersHost* turn_helpers = nullptr;
  world::infantry_turn::InfantryTurnServices* infantry_turn = nullptr;
  // Where ended flights go (the detonation commit and the superweapons).
  ProjectileImpacts* impacts = nullptr;
};

}  // namespace sim::roles

#pragma once

// The roles of the frame with the open questions' answers (awake, not
// steady, nothing fired, nothing spawned); a test derives from an answer,
// overrides what it watches and puts its fake in the set with `with`.

#include <optional>
#include <type_traits>

#include "neutral_houses.h"
#include "quiet_weapons.h"
#include "sim/match/open_questions/command_effects.h"
#include "sim/match/open_questions/map_substrate.h"
#include "sim/match/open_questions/missions_and_unit_ai.h"
#include "sim/match/open_questions/movement_services.h"
#include "sim/match/open_questions/projectiles_and_animations.h"
#include "sim/match/open_questions/vision_and_triggers.h"
#include "sim/match/open_questions/world_roles.h"
#include "sim/match/world_vision.h"
#include "sim/object_pass/infantry_turn.h"
#include "sim/object_pass/turn_helpers.h"
#include "sim/roles/commands.h"
#include "sim/roles/frame_roles.h"

namespace neutral_roles {

namespace oq = sim::match::open_questions;
namespace roles = sim::roles;

// The special abilities with no parasite turn, for tests that hold no
// parasites.
class QuietAbilities : public oq::OpenSpecialAbilities {
 public:
  void foot_pending_entry_and_parasite(sim::world::Simulation&, sim::world::frame_inputs::FrameInputs&, std::uint64_t,
                                       bool) override {}
};

// The commands role that applies and admits nothing, for tests whose frames
// carry no commands.
class QuietCommands : public roles::Commands {
 public:
  roles::StepResult<> session_commands(roles::Simulation&, roles::FrameInputs&, const roles::SessionCommandArgs&,
                                       roles::FrameCompletion&) override {
    return {};
  }
  roles::StepResult<> admit_commands(roles::Simulation&, roles::FrameInputs&, const roles::SessionCommandArgs&,
                                     roles::FrameCompletion&) override {
    return {};
  }
  void clear_planning_token(roles::Simulation&, std::uint64_t) override {}
};

// The missions role whose AI visit, stage step, post-movement promotion,
// mission authority and idle entry change nothing, for tests of modules that run without
// the unit AI or the authority.
class QuietMissions : public oq::OpenMissions {
 public:
  roles::StepResult<sim::world::object_turn::ChangeFlags> ai_visit(roles::Simulation&, roles::FrameInputs&,
                                                                   std::uint64_t) override {
    return {};
  }
  void stage_step(roles::Simulation&, std::uint64_t) override {}
  void object_ai_post_movement_promote(roles::Simulation&, std::uint64_t) override {}
  // The mission authority's answers change nothing.
  void clear_target_through_authority(roles::Simulation&, std::uint64_t) override {}
  void assign_null_destination(roles::Simulation&, std::uint64_t) override {}
  void mark_target_changed(roles::Simulation&, std::uint64_t) override {}
  void mission_queue_exact(roles::Simulation&, std::uint64_t, std::uint32_t, std::uint32_t) override {}
  void mission_assign_exact(roles::Simulation&, std::uint64_t, std::uint32_t) override {}
  void enter_idle_mode(roles::Simulation&, std::uint64_t) override {}
};

// The animations of the open questions, with detonation animations that
// show nothing.
class QuietAnimations : public oq::OpenAnimations {
 public:
  util::Result<void> spawn_detonation_anim(roles::Simulation&, roles::FrameInputs&, sim::intern::InternedId,
                                           std::int32_t, const roles::Coord&) override {
    return {};
  }
};

// The vision of the open questions, whose fog host is the world's fog.
class QuietVision : public oq::OpenVision {
 public:
  sim::world::sim_frame_upkeep::FogHost& fog_host(roles::Simulation& world, roles::FrameInputs&) override {
    fog_.emplace(world);
    return *fog_;
  }

 private:
  std::optional<sim::match::world_vision::WorldFog> fog_;
};

// The map substrate of the open questions, where every point is clear land
// and the terrain navigation step publishes nothing.
class QuietSubstrate : public oq::OpenMapSubstrate {
 public:
  std::int32_t land_at(const roles::Simulation&, const roles::Coord&) const override { return 0; }
  roles::StepResult<> terrain_navigation(roles::Simulation&, roles::FrameInputs&) override { return {}; }
};

// The open questions' answers for every role of the frame, as the root
// gives them, for tests that run a module without a match.
struct NeutralRoles {
  QuietMissions missions;
  quiet_weapons::QuietWeapons weapons;
  QuietAnimations animations;
  QuietVision vision;
  oq::OpenTriggers triggers;
  oq::OpenExtensionModules modules;
  QuietSubstrate substrate;
  oq::LifecycleAnswers lifecycle;
  oq::OpenRadio radio;
  QuietAbilities abilities;
  oq::OpenOnyx onyx;
  QuietCommands commands;
  oq::OpenProduction production;
  oq::OpenSuperweapons superweapons;
  neutral_houses::NeutralHouses houses;
  oq::OpenFrameEvents events;
  oq::OpenMovementBatch movement;
  oq::OpenTurnHelpers helpers;
  oq::OpenInfantryTurn infantry;

  roles::FrameRoles roles() {
    return {&missions,  &weapons, &animations, &vision,  &triggers, &modules,    &substrate,
            &lifecycle, &radio,   &abilities,  &onyx,    &commands, &production, &superweapons,
            &houses,    &events,  &movement,   &helpers, &infantry};
  }
};

// The roles with each one the fake implements replaced by the fake.
template <class Fake>
roles::FrameRoles with(roles::FrameRoles set, Fake& fake) {
  if constexpr (std::is_base_of_v<roles::Missions, Fake>) set.missions = &fake;
  if constexpr (std::is_base_of_v<roles::WeaponsDamage, Fake>) set.weapons = &fake;
  if constexpr (std::is_base_of_v<roles::Animations, Fake>) set.animations = &fake;
  if constexpr (std::is_base_of_v<roles::Vision, Fake>) set.vision = &fake;
  if constexpr (std::is_base_of_v<roles::Triggers, Fake>) set.triggers = &fake;
  if constexpr (std::is_base_of_v<roles::ExtensionModules, Fake>) set.modules = &fake;
  if constexpr (std::is_base_of_v<roles::MapSubstrate, Fake>) set.substrate = &fake;
  if constexpr (std::is_base_of_v<roles::Lifecycle, Fake>) set.lifecycle = &fake;
  if constexpr (std::is_base_of_v<roles::Radio, Fake>) set.radio = &fake;
  if constexpr (std::is_base_of_v<roles::SpecialAbilities, Fake>) set.abilities = &fake;
  if constexpr (std::is_base_of_v<roles::Onyx, Fake>) set.onyx = &fake;
  if constexpr (std::is_base_of_v<roles::Commands, Fake>) set.commands = &fake;
  if constexpr (std::is_base_of_v<roles::Production, Fake>) set.production = &fake;
  if constexpr (std::is_base_of_v<roles::Superweapons, Fake>) set.superweapons = &fake;
  if constexpr (std::is_base_of_v<roles::Houses, Fake>) set.houses = &fake;
  if constexpr (std::is_base_of_v<roles::FrameEvents, Fake>) set.events = &fake;
  if constexpr (std::is_base_of_v<roles::MovementBatch, Fake>) set.movement = &fake;
  if constexpr (std::is_base_of_v<sim::world::turn_helpers::TurnHelpersHost, Fake>) set.turn_helpers = &fake;
  if constexpr (std::is_base_of_v<sim::world::infantry_turn::InfantryTurnServices, Fake>) set.infantry_turn = &fake;
  return set;
}

}  // namespace neutral_roles

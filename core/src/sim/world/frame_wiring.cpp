/*
 * Routes each logic step of a frame to the code that advances it. Most cases forward to a role,
 * while the disk lasers, ion blasts, wakes and fog call free functions and the live object pass
 * runs through a private method. A step answers with success or an error, and what the rest of the
 * frame must know is gathered in the FrameCompletion passed through by reference. A running count
 * of applied movement plans is the one piece of state that changes here between calls.
 */
#include "sim/world/frame_wiring.h"

#include <utility>

#include "sim/object_pass/object_pass.h"
#include "sim/object_pass/object_pass_wiring.h"
#include "sim/roles/commands.h"
#include "sim/roles/crates_and_overlays.h"
#include "sim/roles/object_lifecycle.h"
#include "sim/roles/production.h"
#include "sim/roles/sight_and_discovery.h"
#include "sim/roles/sounds_and_animations.h"
#include "sim/roles/special_abilities.h"
#include "sim/roles/superweapons.h"
#include "sim/roles/triggers.h"
#include "sim/strikes/disk_laser_step.h"
#include "sim/strikes/ion_blast_step.h"
#include "sim/world/sim_frame_upkeep.h"
#include "sim/world/simulation.h"
#include "util/panic.h"

namespace sim::world::frame_wiring {

using frame_step::FrameStep;

// Runs the pass over a temporary host built from the movement neighbours and the roles. On an
// error it returns before the completion is touched and before the spawn latch is taken.
StepResult<> WorldLogicSteps::object_pass(Simulation& world, FrameInputs& inputs, FrameCompletion& completion) {
  object_pass_wiring::WorldObjectPass pass(movement_, roles_);
  auto outcome = object_pass::advance_live_object_pass(world, inputs, pass);
  // Added before the error check, so plans applied by a pass that then fails still count.
  applied_movement_plans_ += pass.applied_movement_plans();
  if (!outcome) return std::unexpected(std::move(outcome.error()));
  inputs.frame_entities = std::move(outcome->frame_entities);
  // Or-ed rather than assigned: other steps of the frame write to the same completion, and a flag
  // raised earlier must survive a pass that reports false.
  completion.destroyed_structure = completion.destroyed_structure || outcome->destroyed_structure;
  completion.bridge_state_changed = completion.bridge_state_changed || outcome->bridge_state_changed;
  completion.ownership_changed = completion.ownership_changed || outcome->ownership_changed;
  // Taken whether or not it is already set, so the latch is cleared.
  const bool spawned = roles_.lifecycle->take_spawned_during_pass(world);
  completion.spawned_entities = completion.spawned_entities || spawned;
  return {};
}

// The role pointers are dereferenced without a test, so the role behind a step must be set before
// that step runs.
StepResult<> WorldLogicSteps::run_logic_step(Simulation& world, FrameStep step, FrameInputs& inputs,
                                             const SessionCommandArgs& session, FrameCompletion& completion) {
  switch (step) {
    case FrameStep::SessionCommands:
      return roles_.commands->session_commands(world, inputs, session, completion);
    case FrameStep::AdmitCommands:
      return roles_.commands->admit_commands(world, inputs, session, completion);
    case FrameStep::Triggers:
      return roles_.triggers->trigger_poll(world, inputs);
    case FrameStep::Shroud:
      return roles_.vision->shroud(world, inputs);
    case FrameStep::Lighting:
      return roles_.substrate->lighting(world, inputs);
    case FrameStep::IceGrowth:
      return roles_.substrate->ice_growth(world, inputs);
    case FrameStep::OreGrowth:
      return roles_.vision->ore_growth(world, inputs);
    case FrameStep::IceSolidify:
      return roles_.substrate->ice_solidify(world, inputs);
    case FrameStep::BombList:
      return roles_.abilities->bomb_list(world, inputs);
    case FrameStep::Kamikaze:
      return roles_.abilities->kamikaze(world, inputs);
    case FrameStep::TeamScript:
      return roles_.triggers->team_pass(world, inputs);
    case FrameStep::DiskLasers:
      disk_laser_step::advance_disk_lasers(world, inputs, completion, roles_);
      return {};
    case FrameStep::LightningStorm:
      return roles_.superweapons->lightning_storm(world, inputs, completion);
    case FrameStep::Radiation:
      return roles_.vision->radiation(world, inputs);
    case FrameStep::LogicVector:
      return object_pass(world, inputs, completion);
    case FrameStep::Wakes:
      // Wakes are timed by the binary frame, while the fog refresh below takes the session tick;
      // the two counters are not interchangeable.
      sim_frame_upkeep::spawn_wakes_for_frame(world.session.binary_frame, world.substrate.store,
                                              world.resolved_terrain_grid(),
                                              roles_.animations->wake_host(world, inputs));
      return {};
    case FrameStep::Vision:
      sim_frame_upkeep::refresh_fog(roles_.vision->fog_host(world, inputs), world.substrate.store, world.interner,
                                    world.session.tick);
      return {};
    case FrameStep::TerrainNavigation:
      return roles_.substrate->terrain_navigation(world, inputs);
    case FrameStep::LocalAnims:
      return roles_.animations->local_anims(world, inputs);
    case FrameStep::IonBlasts:
      ion_blast_step::advance_ion_blasts(world, inputs, completion, roles_);
      return {};
    case FrameStep::CrateRegen:
      return roles_.substrate->crate_regen(world, inputs, completion);
    case FrameStep::Factories:
      return roles_.production->factories(world, inputs);
    // These three belong to the late stages, so they fall out of the switch into the invariant
    // failure. They are listed instead of covered by a default label, which lets the compiler warn
    // when a new step has no case.
    case FrameStep::Houses:
    case FrameStep::FrameCommit:
    case FrameStep::PendingDelete:
      break;
  }
  util::invariant_failed("the world's logic steps run only the 22 logic steps");
}

}  // namespace sim::world::frame_wiring

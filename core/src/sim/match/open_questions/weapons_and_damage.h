#pragma once

// The open answers of weapon fire and delivery, damage, death and targeting.

#include <optional>
#include <vector>

#include "sim/combat/detonation_anim.h"
#include "sim/combat/emp_recovery.h"
#include "sim/combat/emp_undeploy.h"
#include "sim/combat/fire_reach.h"
#include "sim/combat/garrison_damage.h"
#include "sim/combat/limbo_launch.h"
#include "sim/combat/onyx_cell_spread.h"
#include "sim/combat/onyx_emp.h"
#include "sim/combat/onyx_warhead_effects.h"
#include "sim/command/stop_neighbours.h"
#include "sim/components/components.h"
#include "sim/game_entity/sinking.h"
#include "sim/house/world_houses.h"
#include "sim/lifecycle/fatal_lifecycle_stage.h"
#include "sim/lifecycle/lifecycle_roles.h"
#include "sim/match/path_answers.h"
#include "sim/match/world_aircraft_attack.h"
#include "sim/match/world_attach_effects.h"
#include "sim/match/world_crush.h"
#include "sim/match/world_overlays.h"
#include "sim/match/world_trigger_explosion.h"
#include "sim/object_pass/infantry_turn.h"
#include "sim/object_pass/object_turn.h"
#include "sim/roles/crates_and_overlays.h"
#include "sim/roles/forward.h"
#include "sim/roles/houses.h"
#include "sim/roles/sight_and_discovery.h"
#include "sim/roles/sounds_and_animations.h"
#include "sim/roles/tiberium_and_ice.h"
#include "sim/roles/transports_and_docks.h"
#include "sim/roles/triggers.h"
#include "sim/roles/weapons_and_damage.h"
#include "sim/strikes/sim_combat_commit.h"
#include "sim/strikes/voxel_anim_visit.h"
#include "sim/world/frame_hosts.h"
#include "sim/world/frame_inputs.h"
#include "sim/world/simulation.h"
#include "sim/world/world_spawn/vehicle_deploy.h"
#include "sim/world/world_spawn/wall_unlimbo.h"
#include "sim/world_movers/cliff_collapse.h"
#include "sim/world_movers/object_falling.h"
#include "sim/world_movers/track_marks.h"

namespace sim::match::open_questions {

using components::DriveCoord;
using roles::Coord;
using world::Simulation;
using world::frame_hosts::StepResult;
using world::frame_inputs::FrameInputs;
namespace object_turn = world::object_turn;
namespace sim_combat_commit = world::sim_combat_commit;

// --- weapon fire and delivery, damage, death and targeting ---
// Nothing reloads or sinks, and no target is anywhere. The fire visit is
// weapon fire's own (sim::combat::world_fire), area damage the damage
// module's and the end of targeting a removed target the lifecycle's, all
// wired in match.cpp.
class OpenWeaponsDamage : public roles::WeaponsDamage {
 public:
  world::object_turn::CommitFlags commit_no_fire(Simulation& world, FrameInputs& inputs) override;
  void reload_techno_ammo(Simulation& world, std::uint64_t id) override;
  StepResult<> reload_unit_ammo(Simulation& world, FrameInputs& inputs, std::uint64_t id) override;
  bool second_sinking_flag(const Simulation& world, std::uint64_t id) const override;
  StepResult<> sink_to_death(Simulation& world, FrameInputs& inputs, std::uint64_t id) override;
  std::optional<Coord> target_coords(const Simulation& world, const FrameInputs& inputs,
                                     const combat::attack_target::TargetKind& target) override;
  std::optional<Coord> effect_target_coordinate(const Simulation& world, const FrameInputs& inputs,
                                                const combat::attack_target::TargetKind& target) override;
  Coord fire_coordinate(const Simulation& world, const FrameInputs& inputs, std::uint64_t source) override;
  std::optional<rules::sound_ini::SoundReference> per_shot_report(const Simulation& world, const FrameInputs& inputs,
                                                                  std::uint64_t source) override;
  std::vector<std::uint64_t> objects_targeting_in_logic_order(const Simulation& world, std::uint64_t id) const override;
  void assign_no_target(Simulation& world, std::uint64_t id) override;
  void record_loss(Simulation& world, std::uint64_t id) override;
  std::optional<std::uint32_t> spatial_threat_before_owner_change(Simulation& world, std::uint64_t id,
                                                                  intern::InternedId old_owner) override;
  void add_spatial_threat_at(Simulation& world, std::uint64_t id, intern::InternedId new_owner,
                             std::uint32_t cell) override;
};

// The combat commit's fire host: weapon fire runs through its own visit
// (world_fire, with its shot sink and emit lists), not through a receiver
// run, so the commit's fire visit finds no target and fires nothing.
// Answered by weapon fire once its visit commits through the receiver run.
class OpenWeaponFire final : public sim_combat_commit::WeaponFireHost {
 public:
  bool visit_without_target(const Simulation&, const sim_combat_commit::FireRequest&) const override { return true; }
  void visit_fire(Simulation&, combat::receiver_run::ReceiverRun&, sim_combat_commit::FireRequest,
                  const rules::ruleset::RuleSet&, const rules::overlay_types::OverlayTypeRegistry&,
                  sim_combat_commit::VisitEffects&, sim_combat_commit::UnderAttackList&) override {}
};

// The aircraft attack mission's attack-target queries are not built: no
// attack target is present, so the mission never asks for its distance or
// its coordinate, and those answer that it has no place. The rest is the
// world's (world_aircraft_attack). Answered by the attack-target queries.
class OpenAircraftAttack final : public world_aircraft_attack::WorldAircraftAttackAnswers {
 public:
  using WorldAircraftAttackAnswers::WorldAircraftAttackAnswers;
  bool target_present(const Simulation&, const combat::attack_target::TargetKind&) override { return false; }
  std::optional<std::int32_t> object_distance_to(const Simulation&, std::uint64_t,
                                                 const combat::attack_target::TargetKind&) override {
    return std::nullopt;
  }
  std::optional<DriveCoord> resolve_target_coords(const Simulation&,
                                                  const combat::attack_target::TargetKind&) override {
    return std::nullopt;
  }
};

}  // namespace sim::match::open_questions

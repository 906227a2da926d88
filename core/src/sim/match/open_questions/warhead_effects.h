#pragma once

// The open answers of the warheads' and weapons' effects beyond damage.

#include <optional>
#include <string>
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
#include "sim/combat/smudge_dispatch.h"
#include "sim/command/stop_neighbours.h"
#include "sim/game_entity/type_conversion.h"
#include "sim/house/world_houses.h"
#include "sim/lifecycle/fatal_lifecycle_stage.h"
#include "sim/lifecycle/lifecycle_roles.h"
#include "sim/locomotion/foot_speed.h"
#include "sim/match/iron_curtain_world.h"
#include "sim/match/path_answers.h"
#include "sim/match/world_aircraft_attack.h"
#include "sim/match/world_attach_effects.h"
#include "sim/match/world_crush.h"
#include "sim/match/world_overlays.h"
#include "sim/match/world_trigger_explosion.h"
#include "sim/movement/factory_exit.h"
#include "sim/movement/track_host.h"
#include "sim/movement/track_speed.h"
#include "sim/movement/turret.h"
#include "sim/roles/crates_and_overlays.h"
#include "sim/roles/houses.h"
#include "sim/roles/sight_and_discovery.h"
#include "sim/roles/tiberium_and_ice.h"
#include "sim/roles/transports_and_docks.h"
#include "sim/roles/triggers.h"
#include "sim/roles/weapons_and_damage.h"
#include "sim/slave_manager/manager_ops.h"
#include "sim/strikes/sim_combat_commit.h"
#include "sim/strikes/voxel_anim_visit.h"
#include "sim/world/frame_hosts.h"
#include "sim/world/simulation.h"
#include "sim/world/world_spawn/vehicle_deploy.h"
#include "sim/world/world_spawn/wall_unlimbo.h"
#include "sim/world_movers/cliff_collapse.h"
#include "sim/world_movers/object_falling.h"
#include "sim/world_movers/track_marks.h"

namespace sim::match::open_questions {

using world::Simulation;

// The missions' mind control does not take objects over for good yet: a
// permanent mind-control warhead takes nothing and its area damage runs.
// Answered by the mind control of the missions and controller managers.
class OpenPermanentMindControl final : public combat::onyx_warhead_effects::PermanentMindControl {
 public:
  bool apply(Simulation&, const rules::ruleset::RuleSet&, std::uint64_t, intern::InternedId) override { return false; }
};

// An abductor weapon takes no target yet: its shot deals its damage and its
// other effects as any shot does. Answered by the Onyx features' abduction,
// once the target's departure (its orders, team, captures, warp, spawns and
// slaves, plans, owner and limbo) and the transports' hold it enters are
// kept; `abduction::onyx_abduction_admits` already says whom it may take.
class OpenAbductions final : public combat::onyx_warhead_effects::Abductions {
 public:
  bool conduct(Simulation&, const rules::ruleset::RuleSet&, std::uint64_t, std::uint64_t,
               const rules::weapon_type::WeaponType&) override {
    return false;
  }
};

// A limbo launch's visuals: the particle systems are not kept, so a launched
// object has none to conceal and its launch goes on; the alpha light shapes
// belong to drawing, which places none. Neither draws from the generators.
class OpenLaunchVisuals final : public combat::limbo_launch::LaunchVisuals {
 public:
  bool conceal_particle_system(Simulation&, std::uint64_t) override { return true; }
  void unlimbo_alpha_shape(Simulation&, std::uint64_t) override {}
};

// No building holds occupants yet: nothing fills a building's occupant list
// before the garrisons of transports and docks enter occupants, and the
// occupants' leaving (module events, removal without exit, spatial threat,
// raid status) is theirs too. So no shot reaches an occupant.
class OpenGarrisonOccupants final : public combat::garrison_damage::GarrisonOccupants {
 public:
  std::vector<std::uint64_t> ids(const Simulation&, std::uint64_t) const override { return {}; }
  std::int32_t fire_index(const Simulation&, std::uint64_t) const override { return 0; }
  void set_fire_index(Simulation&, std::uint64_t, std::int32_t) override {}
  void remove_expired(Simulation&, std::uint64_t, std::uint64_t) override {}
  void garrison_left(Simulation&, std::uint64_t, std::uint64_t) override {}
  void remove_without_exit(Simulation&, std::uint64_t) override {}
  void refresh_spatial_threat(Simulation&, std::uint64_t) override {}
  void eval_raid_status(Simulation&, std::uint64_t) override {}
};

// The curtain's records and its search, both from the world: the objects'
// invulnerability records and the Onyx cell spread.
class OpenIronCurtainWorld final : public iron_curtain_world::WorldIronCurtain {
 public:
  std::vector<std::uint64_t> cell_spread_items(const Simulation& world, const rules::ruleset::RuleSet& rules,
                                               const combat::combat_aoe::DetonationPoint& point,
                                               util::native_x87::NativeF64Bits spread) override {
    return combat::onyx_cell_spread::onyx_cell_spread_items(world, rules, point, spread);
  }
};

// What the EMP warhead asks beyond the entity store, the rules and the
// houses. Each answer names the subsystem that will give it:
// - docking: no object sits in a tank bunker;
// - extension modules: no immunity override;
// - production: no vehicle touches its weapons factory;
// - triggers: no event is raised;
// - Onyx features (techno destroy, deactivation, reactivation, spawn
//   managers): nothing is destroyed, deactivated or reactivated (a
//   reactivation queues nothing), no spawn manager is updated;
// - animations: no sparkle is spawned or released;
// - vision and power: every building is operational (state 1), a house's
//   power is not invalidated and its radar not marked;
// - building art: a building's special functions stay as they are;
// - special abilities: no temporal warp is released;
// - locomotion: no lifted target is released;
// - teams: no object leaves a team;
// - unit systems: no captures freed; the match's answer holds and resumes
//   a slave master's turn timer;
// - houses' under-attack warnings: none is given;
// - missions: no mission is queued;
// - the follow-up queue: nothing is run now (pending follow-ups wait for
//   the frame's next application; the EMP's own three are queued on the
//   world's list by the base).
// The neutral answers above over any base, which still has the follow-up
// queue to give; no object is invulnerable there.
template <class Base>
class NeutralEmp : public Base {
 public:
  using Base::Base;
  bool in_tank_bunker(const Simulation&, std::uint64_t) override { return false; }
  bool invulnerable(const Simulation&, std::uint64_t) override { return false; }
  std::optional<std::int32_t> module_immunity(const Simulation&, std::uint64_t) override { return std::nullopt; }
  bool war_factory_contact(const Simulation&, std::uint64_t) override { return false; }
  void raise_event(Simulation&, std::uint64_t, std::int32_t, std::optional<std::uint64_t>) override {}
  void destroy(Simulation&, const rules::ruleset::RuleSet&, std::uint64_t) override {}
  std::optional<std::uint64_t> spawn_sparkle(Simulation&, std::uint64_t, intern::InternedId,
                                             combat::onyx_emp::SparklePlace) override {
    return std::nullopt;
  }
  void release_sparkle(Simulation&, std::uint64_t) override {}
  std::int32_t building_operational_state(const Simulation&, std::uint64_t) override { return 1; }
  void run_follow_ups(Simulation&) override {}
  void invalidate_house_power(Simulation&, intern::InternedId) override {}
  void mark_radar_dirty(Simulation&, intern::InternedId) override {}
  void set_building_stuff_enabled(Simulation&, std::uint64_t, bool) override {}
  void temporal_release_if_warping(Simulation&, std::uint64_t) override {}
  void release_lifted_target(Simulation&, std::uint64_t) override {}
  void leave_team(Simulation&, std::uint64_t) override {}
  void deactivate_with_reselection(Simulation&, std::uint64_t) override {}
  void techno_deactivate(Simulation&, std::uint64_t) override {}
  bool techno_reactivate(Simulation&, std::uint64_t) override { return false; }
  void free_all_captures(Simulation&, std::uint64_t) override {}
  void update_spawn_manager(Simulation&, std::uint64_t, std::optional<std::uint64_t>) override {}
  void suspend_slaves(Simulation&, std::uint64_t) override {}
  void resume_slaves(Simulation&, std::uint64_t) override {}
  void submit_under_attack_warning(Simulation&, intern::InternedId, std::uint16_t, std::uint16_t,
                                   std::int32_t) override {}
  void notify_house_under_attack(Simulation&, std::uint64_t, intern::InternedId, std::int32_t) override {}
  void mission_queue_exact(Simulation&, std::uint64_t, std::optional<std::int32_t>, bool) override {}
};

// The match queues the EMP's own follow-ups on the world's list and asks
// the curtain for invulnerability.
class OpenOnyxEmp final : public NeutralEmp<combat::emp_recovery::QueuedEmpFollowUps> {
 public:
  using NeutralEmp::NeutralEmp;
  bool invulnerable(const Simulation& world, std::uint64_t id) override {
    return iron_curtain_world::invulnerable_now(world, id);
  }
  // A slave master's turn timer holds while it is disabled.
  void suspend_slaves(Simulation& world, std::uint64_t id) override {
    slave_manager::manager_ops::update_slave_manager(world.substrate.store, id,
                                                     slave_manager::manager_ops::suspend_work);
  }
  void resume_slaves(Simulation& world, std::uint64_t id) override {
    const auto frame = static_cast<std::int32_t>(world.session.binary_frame);
    slave_manager::manager_ops::update_slave_manager(
        world.substrate.store, id,
        [frame](slave_manager::SlaveManager& m) { slave_manager::manager_ops::resume_after_emp(m, frame); });
  }
};

// --- animations (the sparkle an undeployed unit takes over) ---
// No animation store is kept, so no held sparkle has a type: the unit gets
// no sparkle name from the building.
class OpenSparkleTypes final : public combat::emp_undeploy::SparkleTypes {
 public:
  std::optional<std::string> type_name(const Simulation&, std::uint64_t) const override { return std::nullopt; }
};

// --- special abilities, base planning, houses' notices, extension modules,
// cloaking, production, the AI's repairs, slaves, Onyx features (vehicle
// deploys) ---
// What a deploy and an undeploy ask beyond the world's modules, as
// match::world_deploy forwards it. Each answer names its owner:
// - special abilities: every vehicle may deploy now;
// - map substrate (the cell facts of a building placement): the site check
//   reads the open cells of OpenBuildSite; nothing is flushed off a site;
// - base planning: no computer house keeps a base plan, so none is empty,
//   none can be recalculated and a deployed base is not recorded;
// - houses' notices: the refused-deploy notice is not given;
// - extension modules: no module vetoes a deploy or hears the conversion;
// - slaves, sounds and Onyx features: no slave manager, voice, bomb,
//   factory country or pulse state passes to the new object;
// - cloaking: a placed object's cloak is not set up;
// - production: the grand opening is not flagged, a sale refunds nothing
//   and no undeploy sale starts;
// - the AI's repairs: no building is marked;
// - buildings: no building carries the no-redeploy mark.
class OpenDeploy final {
 public:
  static bool can_deploy(const Simulation&, std::uint64_t) { return true; }
  static void flush_for_placement(Simulation&, const rules::object_type::ObjectType&, intern::InternedId,
                                  world::world_spawn::vehicle_deploy::Cell) {}
  static bool base_plan_empty(const Simulation&, intern::InternedId) { return false; }
  static bool preflight_recalc(const Simulation&, intern::InternedId) { return false; }
  static void base_deployed(Simulation&, intern::InternedId, world::world_spawn::vehicle_deploy::Cell, bool) {}
  static void refused_deploy_notice(Simulation&, intern::InternedId) {}
  static bool deploy_allowed(Simulation&, std::uint64_t) { return true; }
  static void raise_conversion_events(Simulation&, std::uint64_t, std::uint64_t) {}
  static void transfer_standing(Simulation&, std::uint64_t, std::uint64_t, bool) {}
  static void initialize_cloak(Simulation&, std::uint64_t) {}
  static void set_grand_opening(Simulation&) {}
  static void mark_ai_repairable(Simulation&, std::uint64_t) {}
  static std::int32_t techno_refund(const Simulation&, std::uint64_t) { return 0; }
  static bool leave_sell_back(Simulation&, std::uint64_t, std::uint8_t) { return false; }
  static bool no_redeploy(const Simulation&, std::uint64_t) { return false; }
};

// --- special abilities, the follow-up queue, Onyx features, harvesters,
// attach effects, lighting, locomotion (type conversions) ---
// What a live object's type change asks beyond the world's modules, as
// match::world_conversion forwards it. Each answer names its owner:
// - special abilities: no temporal link is cleared;
// - the follow-up queue: nothing is run now (pending follow-ups wait for
//   the frame's next application);
// - Onyx features: no auto-death list is kept to leave;
// - harvesters: the miner kind stays as it is;
// - attach effects: the self effect and the attached statistics stay;
// - lighting: no spotlight is kept to rebuild;
// - locomotion: a new jumpjet does not move to its own coordinate.
class OpenTypeConversion final {
 public:
  static void temporal_clear_linked_list(std::uint64_t) {}
  static void run_follow_ups() {}
  static void remove_from_auto_death(std::uint64_t) {}
  static void change_miner_type(std::uint64_t, const game_entity::type_conversion::ConversionTarget&) {}
  static void reset_attach_effects_for_type_change(std::uint64_t, intern::InternedId) {}
  static void rebuild_spotlight(std::uint64_t) {}
  static void jumpjet_move_to_own_coords(std::uint64_t) {}
};

// A crater reduces no tiberium (so it never asks for the follow-up that a
// reduction may ask for), and a follow-up would be recorded without fields.
// Answered by the tiberium placement and harvesting of the map substrate.
class OpenSmudgeNeighbours final : public combat::smudge_dispatch::SmudgeNeighbours {
 public:
  explicit OpenSmudgeNeighbours(world::follow_ups::CallFollowUps& follow_ups) : follow_ups_(follow_ups) {}
  std::optional<std::int32_t> reduce_tiberium(std::uint16_t, std::uint16_t, std::int32_t) override {
    return std::nullopt;
  }
  void queue_follow_up(std::int32_t) override {
    follow_ups_.push({world::follow_ups::CallFollowUpKind::CellChainReaction, world::follow_ups::payload::None{}});
  }

 private:
  world::follow_ups::CallFollowUps& follow_ups_;
};

}  // namespace sim::match::open_questions

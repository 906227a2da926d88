#include "sim/match/match.h"

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "assets/asset_manager/asset_store.h"
#include "map/map_error.h"
#include "map/map_file.h"
#include "map/playfield.h"
#include "map/preview.h"
#include "map/resolved_terrain/grid_build.h"
#include "rules/anim_binding.h"
#include "rules/ruleset/rule_set.h"
#include "sim/combat/detonation_anim.h"
#include "sim/combat/emp_recovery.h"
#include "sim/combat/infantry_fire.h"
#include "sim/combat/limbo_launch.h"
#include "sim/combat/parasite/hold.h"
#include "sim/combat/parasite/world_host.h"
#include "sim/combat/shot_sink.h"
#include "sim/combat/shrapnel.h"
#include "sim/combat/world_damage.h"
#include "sim/combat/world_fire.h"
#include "sim/command/due_commands.h"
#include "sim/entity_store/entity_store.h"
#include "sim/game_entity/game_entity.h"
#include "sim/game_entity/motion/infantry_action.h"
#include "sim/house/direct_kill.h"
#include "sim/house/house_pass.h"
#include "sim/house/score_completion.h"
#include "sim/house/world_houses.h"
#include "sim/intern/rule_set_types.h"
#include "sim/lifecycle/damage_consequences.h"
#include "sim/lifecycle/death_ends_world.h"
#include "sim/lifecycle/death_frames.h"
#include "sim/lifecycle/stun.h"
#include "sim/lifecycle/targeting.h"
#include "sim/lifecycle/uninit_context.h"
#include "sim/locomotion/track_fresh.h"
#include "sim/match/headless_client.h"
#include "sim/match/match_idle_mode.h"
#include "sim/match/open_questions.h"
#include "sim/match/world_airfield.h"
#include "sim/match/world_animations.h"
#include "sim/match/world_attach_effects.h"
#include "sim/match/world_docks.h"
#include "sim/match/world_harvest.h"
#include "sim/match/world_production.h"
#include "sim/match/world_radio.h"
#include "sim/match/world_super_weapons.h"
#include "sim/match/world_transport.h"
#include "sim/match/world_vision.h"
#include "sim/mission/ai_authority.h"
#include "sim/mission/retasking.h"
#include "sim/mission/world_missions.h"
#include "sim/movement/infantry_scatter.h"
#include "sim/object_pass/infantry_deploy.h"
#include "sim/object_pass/infantry_turn.h"
#include "sim/object_pass/techno_ai/passive_scan.h"
#include "sim/object_pass/techno_ai/scan_batch.h"
#include "sim/pathfinding/core.h"
#include "sim/pathfinding/zone_grid.h"
#include "sim/projectile/detonation_commit.h"
#include "sim/projectile/shot_admission.h"
#include "sim/radio/contact_reads.h"
#include "sim/runtime/authored_population.h"
#include "sim/runtime/population_steps.h"
#include "sim/runtime/population_support.h"
#include "sim/session/launch_houses.h"
#include "sim/session/map_scenario.h"
#include "sim/session/scenario_bootstrap.h"
#include "sim/spawn_manager/world_spawn.h"
#include "sim/strikes/follow_ups/world_follow_ups.h"
#include "sim/unit_ai/building_hit_response.h"
#include "sim/unit_ai/building_repair.h"
#include "sim/unit_ai/common_steps.h"
#include "sim/unit_ai/object_visit.h"
#include "sim/unit_ai/shell.h"
#include "sim/world/frame_hosts.h"
#include "sim/world/frame_wiring.h"
#include "sim/world/late_stages.h"
#include "sim/world/map_stores.h"
#include "sim/world/navigation_caches.h"
#include "sim/world/overlay_mark_host.h"
#include "sim/world/scenario_population.h"
#include "sim/world/simulation.h"
#include "sim/world/world_spawn/construction.h"
#include "sim/world_movers/fire_approach_world.h"
#include "sim/world_movers/foot_parasite.h"
#include "sim/world_movers/movement_wiring.h"
#include "sim/world_movers/world_null_destination.h"
#include "sim/world_movers/world_scatter.h"
#include "util/log.h"
#include "util/rect.h"

namespace sim::match {

namespace {

// The weapons role of a match: the fire visit is weapon fire's and area
// damage the damage module's, over the roles in use; ammunition, sinking and
// the owner change still answer from the open questions. Shots become
// projectiles through the shot sink in use. A limbo launch takes its firer
// off the map through the launch steps and shows it through the visuals.
class MatchWeapons final : public open_questions::OpenWeaponsDamage {
 public:
  MatchWeapons(const roles::FrameRoles& roles, combat::shot_sink::ShotSink* const& shots,
               const combat::world_damage::AreaDamageServices& area, combat::parasite::HoldStepsSource& launch_steps,
               combat::limbo_launch::LaunchVisuals& launch_visuals)
      : roles_(roles),
        shots_(shots),
        area_(roles, area),
        launch_steps_(launch_steps),
        launch_visuals_(launch_visuals) {}

  combat::world_damage::WorldAreaDamage& area() { return area_; }

  roles::StepResult<world::object_turn::CommitFlags> commit_fire_visit(world::Simulation& world,
                                                                       world::frame_inputs::FrameInputs& inputs,
                                                                       std::uint64_t id) override {
    combat::limbo_launch::LaunchServices launch{launch_steps_, inputs, launch_visuals_};
    const auto* object = world.substrate.store.get(id);
    if (object == nullptr || object->category != map::entities::EntityCategory::Infantry ||
        roles_.infantry_turn == nullptr) {
      combat::world_fire::commit_fire_visit(world, inputs.rules, id, {*shots_, nullptr, &launch});
      return world::object_turn::CommitFlags{};
    }
    // An infantry's firing sequence acts through its action host.
    world::infantry_turn::WorldInfantryActionHost host(world, inputs, *roles_.infantry_turn);
    combat::infantry_fire::WorldInfantryFireActions actions(world, inputs, host, roles_.infantry_turn);
    combat::world_fire::commit_fire_visit(world, inputs.rules, id, {*shots_, &actions, &launch});
    return world::object_turn::CommitFlags{};
  }

  bool apply_area_damage(world::Simulation& world, world::frame_inputs::FrameInputs& inputs, const roles::Coord& at,
                         std::int32_t damage, intern::InternedId warhead,
                         std::optional<std::uint64_t> attacker) override {
    return area_.apply(world, inputs, at, damage, warhead, attacker);
  }
  // Every object that targets the removed one lets go of it.
  void stop_all_targeting_target(world::Simulation& world, std::uint64_t id) override {
    world::lifecycle::stop_all_targeting_target(world, combat::attack_target::EntityTarget{id});
  }

 private:
  const roles::FrameRoles& roles_;
  combat::shot_sink::ShotSink* const& shots_;
  combat::world_damage::WorldAreaDamage area_;
  combat::parasite::HoldStepsSource& launch_steps_;
  combat::limbo_launch::LaunchVisuals& launch_visuals_;
};

// The infantry turn of a match: its fire commit is the weapons role's fire
// visit, its idle entry the movement's and a finished Deploy or Undeploy
// completes through the infantry's own deploy; the rest still answers from
// the open questions.
class MatchInfantryTurn final : public open_questions::OpenInfantryTurn {
 public:
  MatchInfantryTurn(const roles::FrameRoles& roles, const rules::ruleset::RuleSet& rules,
                    world::movement_wiring::MovementNeighbours* const& movement)
      : OpenInfantryTurn(rules), roles_(roles), movement_(movement) {}
  // An infantryman sent idle enters idle mode through the movement in use,
  // and one removed leaves through its removal, its foot marks taken off.
  void infantry_enter_idle_mode(world::Simulation& world, world::frame_inputs::FrameInputs& inputs,
                                std::uint64_t id) override {
    (void)movement_->enter_idle_mode(world, inputs, id);
  }
  void uninit(world::Simulation& world, world::frame_inputs::FrameInputs& inputs, std::uint64_t id) override {
    movement_->uninit(world, inputs, id);
  }
  util::Result<world::infantry_turn::CommitFlags> commit_fire_visit(world::Simulation& world,
                                                                    world::frame_inputs::FrameInputs& inputs,
                                                                    std::uint64_t id) override {
    auto committed = roles_.weapons->commit_fire_visit(world, inputs, id);
    if (!committed) return std::unexpected(util::Error(committed.error()));
    return *committed;
  }
  // The action that finished is the one the infantryman is still doing.
  util::Result<bool> infantry_deploy_completion(world::Simulation& world, world::frame_inputs::FrameInputs& inputs,
                                                std::uint64_t id) override {
    const auto* object = world.substrate.store.get(id);
    const auto* leaf =
        object != nullptr ? std::get_if<mission::leaf::InfantryMissionLeaf>(&object->mission_leaf) : nullptr;
    if (leaf == nullptr) return util::fail("deployment completion receiver retired");
    return world::infantry_deploy::deploy_completion(world, inputs, id, leaf->doing, *this);
  }

 private:
  const roles::FrameRoles& roles_;
  world::movement_wiring::MovementNeighbours* const& movement_;
};

// An ended flight's detonation goes to the detonation commit, with the
// area damage's neighbours over the roles in use.
class MatchImpacts final : public open_questions::OpenProjectileImpacts {
 public:
  MatchImpacts(const roles::FrameRoles& roles, const combat::world_damage::AreaDamageServices& area)
      : neighbours_(roles, area) {}
  void detonate(world::Simulation& world, world::frame_inputs::FrameInputs& inputs,
                const projectile::ProjectileDetonation& detonation) override {
    const auto bound = neighbours_.bind(inputs);
    projectile::commit_detonation(world, inputs, detonation, neighbours_);
  }

 private:
  combat::world_damage::WorldAreaDamage neighbours_;
};

// The land under a point is the detonation animations'; the terrain
// navigation step publishes the cells the overlay grid queued for
// recalculation (the smudge grid keeps no change list, so there is nothing
// of it to flush); the rest of the map substrate answers from the open
// questions.
class MatchSubstrate final : public open_questions::OpenMapSubstrate {
 public:
  std::int32_t land_at(const world::Simulation& world, const roles::Coord& at) const override {
    return combat::detonation_anim::land_at(world.resolved_terrain_grid(), world.shared_cell_dummy,
                                            {at[0], at[1], at[2]});
  }
  roles::StepResult<> terrain_navigation(world::Simulation& world, world::frame_inputs::FrameInputs& inputs) override {
    world::navigation_caches::finish_terrain_navigation_changes(world, inputs.rules, false, {},
                                                                &world.map_stores->changed_cells);
    return {};
  }
};

// The AI turn's neighbours: a foot mission's approach is the world's
// Approach_Target over the movement in use, its null destination the
// mission authority's, its idle entry the match's, an infantry's deploy
// request and a deployed infantryman's action go through the infantry
// actions in use, its walk's stop and its null destination are the
// movement's; the rest answer from the open questions.
class MatchUnitAiNeighbours final : public open_questions::OpenUnitAiNeighbours {
 public:
  MatchUnitAiNeighbours(world::movement_wiring::MovementNeighbours* const& movement,
                        mission::world_missions::MissionAuthorityAnswers& authority,
                        match_idle_mode::MatchIdleMode& idle, const roles::FrameRoles& roles)
      : movement_(movement), authority_(authority), idle_(idle), roles_(roles) {}
  // A War or Chrono harvester's Unload is the refinery unloading and an
  // airfield's Repair its reload; the other missions of other owners still
  // answer from the open questions.
  util::Result<std::optional<std::int32_t>> other_mission(world::Simulation& world,
                                                          world::frame_inputs::FrameInputs& inputs, std::uint64_t id,
                                                          std::int32_t mission) override {
    constexpr std::int32_t kUnload = 16;
    const auto* e = world.substrate.store.get(id);
    if (mission == kUnload && e != nullptr && e->category == map::entities::EntityCategory::Unit && e->miner &&
        (e->miner->kind == miner::MinerKind::War || e->miner->kind == miner::MinerKind::Chrono)) {
      return std::optional<std::int32_t>{world_harvest::mission_unload(world, inputs.rules, id)};
    }
    // An airfield's Repair rearms the aircraft docked at it; a construction
    // yard's and a service depot's Repair come first.
    constexpr std::int32_t kRepair = 20;
    if (mission == kRepair && e != nullptr && e->category == map::entities::EntityCategory::Structure) {
      const auto* type = world::world_spawn::construction::entity_object_type(world.interner, *e, inputs.rules);
      if (type != nullptr && type->behaviour.unit_reload && !type->building_services.construction_yard &&
          !type->behaviour.unit_repair) {
        const auto enter_idle = [&](std::uint64_t aircraft) { (void)idle_.enter(world, inputs, aircraft); };
        return std::optional<std::int32_t>{world_airfield::mission_reload(world, inputs.rules, id, enter_idle)};
      }
    }
    return OpenUnitAiNeighbours::other_mission(world, inputs, id, mission);
  }
  util::Result<void> infantry_request_deploy(world::Simulation& world, world::frame_inputs::FrameInputs& inputs,
                                             std::uint64_t id) override {
    if (roles_.infantry_turn == nullptr) return util::fail("no infantry actions");
    auto started = world::infantry_turn::infantry_do_action(world, inputs, id, *roles_.infantry_turn);
    if (!started) return std::unexpected(std::move(started.error()));
    return {};
  }
  util::Result<void> infantry_do_action(world::Simulation& world, world::frame_inputs::FrameInputs& inputs,
                                        std::uint64_t id, std::int32_t action) override {
    if (roles_.infantry_turn == nullptr) return util::fail("no infantry actions");
    world::infantry_turn::WorldInfantryActionHost host(world, inputs, *roles_.infantry_turn);
    auto played = movement::infantry_action::infantry_do_action_from(host, id, action, false, false);
    if (auto applied = world::frame_hosts::apply_pending_follow_ups(world, inputs); !applied && played) {
      return std::unexpected(util::Error(applied.error().message()));
    }
    if (!played) return std::unexpected(std::move(played.error()));
    return {};
  }
  void infantry_null_destination(world::Simulation& world, world::frame_inputs::FrameInputs& inputs,
                                 std::uint64_t id) override {
    movement_->set_infantry_null_destination(id);
    // A failed follow-up is logged; the dispatch goes on.
    if (auto applied = world::frame_hosts::apply_pending_follow_ups(world, inputs); !applied) {
      util::log::warn("match", "{} infantry null destination: {}", id, applied.error().cause);
    }
  }
  util::Result<void> walk_stop_moving(world::Simulation& world, world::frame_inputs::FrameInputs& inputs,
                                      std::uint64_t id) override {
    world::movement_wiring::WorldModuleServices services(world, inputs, *movement_);
    auto stopped = services.walk_stop(id);
    if (auto applied = world::frame_hosts::apply_pending_follow_ups(world, inputs); !applied && stopped) {
      return std::unexpected(util::Error(applied.error().message()));
    }
    return stopped;
  }
  void approach_target(world::Simulation& world, world::frame_inputs::FrameInputs& inputs, std::uint64_t id) override {
    world::fire_approach_world::approach_target(world, inputs, *movement_, id);
  }
  bool enter_idle_mode(world::Simulation& world, world::frame_inputs::FrameInputs& inputs, std::uint64_t id,
                       bool infantry) override {
    return idle_.enter_foot(world, inputs, id, infantry);
  }
  void idle_navigation_list(world::Simulation& world, world::frame_inputs::FrameInputs& inputs,
                            std::uint64_t id) override {
    idle_.idle_navigation_list(world, inputs, id);
  }
  std::optional<std::int32_t> idle_mission_decision(world::Simulation& world, world::frame_inputs::FrameInputs& inputs,
                                                    std::uint64_t id, std::int32_t choice) override {
    return idle_.idle_mission_decision(world, inputs, id, choice);
  }
  bool owns_foot_approach(const world::Simulation& world, const world::frame_inputs::FrameInputs& inputs,
                          std::uint64_t id) const override {
    return world::fire_approach_world::owns_foot_approach(world, inputs.rules, *movement_, id);
  }
  void assign_null_destination(world::Simulation& world, world::frame_inputs::FrameInputs& inputs,
                               std::uint64_t id) override {
    authority_.assign_null_destination(world, id);
    // A failed follow-up is logged; the approach goes on.
    if (auto applied = world::frame_hosts::apply_pending_follow_ups(world, inputs); !applied) {
      util::log::warn("match", "{} null destination: {}", id, applied.error().cause);
    }
  }
  std::int32_t deployment_site_level(const world::Simulation& world, const world::frame_inputs::FrameInputs& inputs,
                                     std::uint16_t x, std::uint16_t y, std::int32_t spread,
                                     std::optional<std::string_view> radiation_type) const override {
    return world.map_stores->radiation.deployment_site_level(x, y, spread, radiation_type, inputs.rules);
  }

 private:
  world::movement_wiring::MovementNeighbours* const& movement_;
  mission::world_missions::MissionAuthorityAnswers& authority_;
  match_idle_mode::MatchIdleMode& idle_;
  const roles::FrameRoles& roles_;
};

// The unit AI's passive scan is the target scan's own.
class MatchTargetScans final : public unit_ai::TargetScans {
 public:
  void passive_acquire_step(world::Simulation& world, world::frame_inputs::FrameInputs& inputs,
                            std::uint64_t id) override {
    world::techno_ai::passive_scan::passive_acquire_step(world, id, inputs.rules);
  }
};

// A vehicle's deferred death counts down in its AI turn; at its end the
// vehicle explodes through the weapons' answer and leaves through uninit,
// its cell marks taken off through the movement and its team left through
// the team scripts; an object it lets out enters idle mode.
class MatchUnitDeaths final : public unit_ai::UnitDeaths {
 public:
  MatchUnitDeaths(world::movement_wiring::MovementNeighbours* const& movement, const roles::FrameRoles& roles,
                  match_idle_mode::MatchIdleMode& idle)
      : movement_(movement), roles_(roles), idle_(idle) {}
  bool unit_death_count(world::Simulation& world, world::frame_inputs::FrameInputs& inputs, std::uint64_t id) override {
    // Most vehicles are not dying: they need none of the services.
    if (!world::death_frames::unit_death_running(world.substrate.store, id)) return false;
    world::movement_wiring::WorldModuleServices services(world, inputs, *movement_);
    world::lifecycle::UninitContext context{.rules = &inputs.rules,
                                            .effects = &inputs.effects,
                                            .marks = &services.foot_mark_host(),
                                            .teams = roles_.triggers,
                                            .idle = &idle_,
                                            .mode = 1};
    Explosion explosion(inputs, *movement_);
    return world::death_frames::unit_death_count(world, id, context, explosion);
  }

 private:
  class Explosion final : public world::death_frames::UnitDeathHost {
   public:
    Explosion(world::frame_inputs::FrameInputs& inputs, world::movement_wiring::MovementNeighbours& movement)
        : inputs_(inputs), movement_(movement) {}
    void unit_death_explosion(world::Simulation& world, std::uint64_t id) override {
      // A failed explosion is logged; the death still finishes.
      if (auto exploded = movement_.unit_death_explosion(world, inputs_, id); !exploded) {
        util::log::debug("death_frames", "{} unit death explosion: {}", id, exploded.error().cause);
      }
    }

   private:
    world::frame_inputs::FrameInputs& inputs_;
    world::movement_wiring::MovementNeighbours& movement_;
  };

  world::movement_wiring::MovementNeighbours* const& movement_;
  const roles::FrameRoles& roles_;
  match_idle_mode::MatchIdleMode& idle_;
};

// The building missions fire through weapon fire's own decision, the
// object's weapon of the index as a preset visit, and a forced shot as a
// forced visit, into the shot sink in use.
class MatchBuildingServices final : public open_questions::OpenBuildingServices {
 public:
  explicit MatchBuildingServices(combat::shot_sink::ShotSink* const& shots) : shots_(shots) {}

  bool fire_weapon(world::Simulation& world, world::frame_inputs::FrameInputs& inputs, std::uint64_t id,
                   std::int32_t weapon_index, const std::optional<combat::attack_target::TargetKind>& target) override {
    const auto* e = world.substrate.store.get(id);
    if (e == nullptr) return false;
    namespace fire = combat::world_fire;
    const fire::PresetFire visit{
        id, fire::WeaponChoice{fire::ChoiceMode::Index, 0, static_cast<std::uint32_t>(weapon_index)},
        target ? target : e->attack_target.target};
    fire::VisitEmit emit;
    fire::visit_fire(world, inputs.rules, visit, emit, {*shots_});
    return !emit.fired.empty();
  }
  bool force_fire(world::Simulation& world, world::frame_inputs::FrameInputs& inputs, std::uint64_t id,
                  std::int32_t weapon_index, const combat::attack_target::TargetKind& target) override {
    if (weapon_index < 0 || !world.substrate.store.contains(id)) return false;
    namespace fire = combat::world_fire;
    const fire::ForcedFire visit{id, static_cast<std::uint32_t>(weapon_index), target};
    fire::VisitEmit emit;
    fire::visit_fire(world, inputs.rules, visit, emit, {*shots_});
    return !emit.fired.empty();
  }

 private:
  combat::shot_sink::ShotSink* const& shots_;
};

// The missions role: the mission authority's answers to the object turn,
// and unit AI's visit, stage step and post-movement promotion, whose
// missions, targets and destinations go through the same authority; the
// other mission duties still answer from the open questions. The idle
// entry is the match's, with the AI turn's neighbours. The AI turns count
// down EMPs and attached effects through the ones given.
class MatchMissions final : public open_questions::OpenMissions, public unit_ai::SpawnTurns {
 public:
  MatchMissions(const rules::ruleset::RuleSet& rules, mission::world_missions::MissionAuthorityAnswers& authority,
                world::movement_wiring::MovementNeighbours* const& movement, unit_ai::UnitDeaths& deaths,
                match_idle_mode::MatchIdleMode& idle, const roles::FrameRoles& roles,
                combat::shot_sink::ShotSink* const& shots, combat::onyx_emp::EmpNeighbours& emp,
                combat::onyx_attach_effects::OnyxAttachEffects& attach_effects, roles::KamikazeTracker& kamikaze,
                const roles::MotionQueries& motion)
      : authority_(authority),
        ai_authority_(authority),
        open_(movement, authority, idle, roles),
        buildings(shots),
        rules_(rules),
        neighbours_{ai_authority_, scans_, open_, deaths, buildings, &emp, &attach_effects, this},
        idle_(idle),
        movement_(movement),
        roles_(roles),
        kamikaze_(kamikaze),
        motion_(motion) {
    idle_.set_ai_neighbours(&neighbours_);
  }
  // A spawn manager builds, launches and removes its children through the
  // lifecycle with the frame's effects, the foot marks of the movement in
  // use and the team scripts in use; their missions, targets and
  // destinations go through the AI turn's mission authority. Outside a
  // frame the effects of the removals are dropped.
  void spawn_manager_turn(world::Simulation& world, world::frame_inputs::FrameInputs& inputs,
                          std::uint64_t id) override {
    with_spawn_context(world, inputs, [&](const world::lifecycle::UninitContext& context) {
      spawn_manager::world_spawn::spawn_manager_turn(world, inputs.rules, id, context, spawn_neighbours());
    });
  }
  bool has_spawn_manager(const world::Simulation& world, std::uint64_t id) const override {
    return spawn_manager::world_spawn::has_spawn_manager(world, id);
  }
  void kill_all_spawns(world::Simulation& world, std::uint64_t id) override {
    world::frame_inputs::FrameInputs inputs{rules_, {}, 0, {}};
    with_spawn_context(world, inputs, [&](const world::lifecycle::UninitContext& context) {
      spawn_manager::world_spawn::kill_all_spawns(world, rules_, id, context, spawn_neighbours());
    });
  }
  void clear_all_spawn_targets(world::Simulation& world, std::uint64_t id) override {
    world::frame_inputs::FrameInputs inputs{rules_, {}, 0, {}};
    with_spawn_context(world, inputs, [&](const world::lifecycle::UninitContext& context) {
      spawn_manager::world_spawn::clear_all_spawn_targets(world, rules_, id, context, spawn_neighbours());
    });
  }
  void enter_idle_mode(world::Simulation& world, std::uint64_t id) override { (void)idle_.enter(world, id); }
  roles::StepResult<world::object_turn::ChangeFlags> ai_visit(world::Simulation& world,
                                                              world::frame_inputs::FrameInputs& inputs,
                                                              std::uint64_t id) override {
    return unit_ai::object_ai_visit(world, inputs, id, neighbours_);
  }
  void stage_step(world::Simulation& world, std::uint64_t id) override {
    unit_ai::stage_step(world, id, static_cast<std::int32_t>(world.session.binary_frame));
  }
  void object_ai_post_movement_promote(world::Simulation& world, std::uint64_t id) override {
    unit_ai::object_ai_post_movement_promote_one(world, id, static_cast<std::int32_t>(world.session.binary_frame),
                                                 neighbours_);
  }
  void clear_target_through_authority(world::Simulation& world, std::uint64_t id) override {
    authority_.clear_target_through_authority(world, id);
  }
  void assign_null_destination(world::Simulation& world, std::uint64_t id) override {
    authority_.assign_null_destination(world, id);
  }
  void mark_target_changed(world::Simulation& world, std::uint64_t id) override {
    authority_.mark_target_changed(world, id);
  }
  void mission_queue_exact(world::Simulation& world, std::uint64_t id, std::uint32_t mission,
                           std::uint32_t binary_frame) override {
    authority_.mission_queue_exact(world, id, static_cast<std::int32_t>(mission), binary_frame);
  }
  void mission_assign_exact(world::Simulation& world, std::uint64_t id, std::uint32_t mission) override {
    authority_.mission_assign_exact(world, id, static_cast<std::int32_t>(mission), world.session.binary_frame);
  }
  // The owner change reads and clears the object's mind-control link.
  std::optional<std::uint64_t> mind_controller(const world::Simulation& world, std::uint64_t id) const override {
    const game_entity::GameEntity* e = world.substrate.store.get(id);
    return e != nullptr ? e->seldom->mind_control.controller : std::nullopt;
  }
  void clear_original_owner(world::Simulation& world, std::uint64_t id) override {
    const game_entity::GameEntity* e = world.substrate.store.get(id);
    if (e != nullptr && e->seldom->mind_control.house_original_owner) {
      world.substrate.store.get_mut(id)->seldom->mind_control.house_original_owner.reset();
    }
  }
  void clear_house_controller(world::Simulation& world, std::uint64_t id) override {
    const game_entity::GameEntity* e = world.substrate.store.get(id);
    if (e != nullptr && e->seldom->mind_control.house_controller) {
      world.substrate.store.get_mut(id)->seldom->mind_control.house_controller.reset();
    }
  }

 private:
  mission::world_missions::MissionAuthorityAnswers& authority_;
  mission::world_missions::AiMissionAuthority ai_authority_;
  MatchTargetScans scans_;
  MatchUnitAiNeighbours open_;

 public:
  MatchBuildingServices buildings;

 private:
  spawn_manager::world_spawn::SpawnNeighbours spawn_neighbours() {
    return {.missions = ai_authority_, .kamikaze = kamikaze_, .motion = motion_};
  }
  template <class Step>
  void with_spawn_context(world::Simulation& world, world::frame_inputs::FrameInputs& inputs, const Step& step) {
    world::movement_wiring::WorldModuleServices services(world, inputs, *movement_);
    step(world::lifecycle::UninitContext{.rules = &inputs.rules,
                                         .effects = &inputs.effects,
                                         .marks = &services.foot_mark_host(),
                                         .teams = roles_.triggers,
                                         .idle = &idle_,
                                         .kamikaze = &kamikaze_});
  }

  const rules::ruleset::RuleSet& rules_;
  unit_ai::AiNeighbours neighbours_;
  match_idle_mode::MatchIdleMode& idle_;
  world::movement_wiring::MovementNeighbours* const& movement_;
  const roles::FrameRoles& roles_;
  roles::KamikazeTracker& kamikaze_;
  const roles::MotionQueries& motion_;

 public:
  // The hit buildings' retaliations wait here for the world's follow-ups.
  unit_ai::BuildingRetaliations retaliations{neighbours_};
};

// The infantry null destination's scatter services: the match's open
// scatter answers, with the foot null destination over the world.
class InfantryNullDestinationServices final : public open_questions::OpenScatterAnswers {
 public:
  InfantryNullDestinationServices(world::world_null_destination::WorldNullDestination& null_destination,
                                  const rules::ruleset::RuleSet& rules)
      : OpenScatterAnswers(rules), null_destination_(null_destination) {}
  bool foot_null_destination(world::Simulation&, world::frame_inputs::FrameInputs&, std::uint64_t id) override {
    null_destination_.foot_null_destination(id);
    return true;
  }

 private:
  world::world_null_destination::WorldNullDestination& null_destination_;
};

// A parasite's hold takes its parasite off and onto the map through the
// foot marks of the movement in use, with the frame's effects and the team
// scripts in use; an object it places enters idle mode.
class MatchParasiteSteps final : public combat::parasite::HoldStepsSource {
 public:
  MatchParasiteSteps(world::movement_wiring::MovementNeighbours* const& movement, const roles::FrameRoles& roles,
                     match_idle_mode::MatchIdleMode& idle)
      : movement_(movement), roles_(roles), idle_(idle) {}
  void with_steps(world::Simulation& world, world::frame_inputs::FrameInputs& inputs,
                  const std::function<void(combat::parasite::HoldSteps&)>& step) override {
    world::movement_wiring::WorldModuleServices services(world, inputs, *movement_);
    const world::lifecycle::UninitContext context{.rules = &inputs.rules,
                                                  .effects = &inputs.effects,
                                                  .marks = &services.foot_mark_host(),
                                                  .teams = roles_.triggers,
                                                  .idle = &idle_};
    combat::parasite::ContextSteps steps(context);
    step(steps);
  }

 private:
  world::movement_wiring::MovementNeighbours* const& movement_;
  const roles::FrameRoles& roles_;
  match_idle_mode::MatchIdleMode& idle_;
};

// The special abilities of a match: the parasite inside an object bites or
// grapples it in the object's turn, its hits committed through the area
// damage's entity commit. The other abilities answer from the open
// questions.
class MatchAbilities final : public open_questions::OpenSpecialAbilities {
 public:
  MatchAbilities(const roles::FrameRoles& roles, const combat::world_damage::AreaDamageServices& services,
                 combat::parasite::HoldStepsSource& steps)
      : area(roles, services), steps_(steps) {}

  combat::world_damage::WorldAreaDamage area;

  void foot_pending_entry_and_parasite(world::Simulation& world, world::frame_inputs::FrameInputs& inputs,
                                       std::uint64_t id, bool row_flag) override {
    const auto* object = world.substrate.store.get(id);
    // No pending entry is retried (docking is not kept), so only a victim
    // has anything to do.
    if (row_flag || object == nullptr || !object->parasite.eater) return;
    const auto bound = area.bind(inputs);
    steps_.with_steps(world, inputs, [&](combat::parasite::HoldSteps& steps) {
      combat::parasite::Hold hold{world, inputs.rules, steps};
      combat::parasite::WorldParasiteHost host(hold, inputs, area);
      world::foot_parasite::foot_pending_entry_and_parasite(host, id, false);
    });
  }

 private:
  combat::parasite::HoldStepsSource& steps_;
};

// Vision: the fog step and the objects' sight over the world's fog, and the
// radiation sites' decay, whose light changes join the world's lighting
// events; shroud growth, ore growth and sensors stay open.
class MatchVision final : public open_questions::OpenVision {
 public:
  roles::StepResult<> radiation(world::Simulation& world, world::frame_inputs::FrameInputs& inputs) override {
    world_vision::radiation_step(world, inputs.rules);
    return {};
  }
  world::sim_frame_upkeep::FogHost& fog_host(world::Simulation& world, world::frame_inputs::FrameInputs&) override {
    fog_.emplace(world);
    return *fog_;
  }
  void release_object_sight(world::Simulation& world, std::uint64_t id) override {
    world_vision::release_object_sight(world, id);
  }
  void update_object_sight(world::Simulation& world, std::uint64_t id) override {
    world_vision::update_object_sight(world, id);
  }

 private:
  std::optional<world_vision::WorldFog> fog_;
};

// The movement pass's neighbours with the mission authority's preflights,
// destination test and setter follow-ups, and the match's idle entry; the
// roles are those in use, the parasites' holds those of the match.
class MatchMovementAnswers final : public open_questions::OpenMovementAnswers {
 public:
  MatchMovementAnswers(world::Simulation& world, const rules::ruleset::RuleSet& rules,
                       mission::world_missions::MissionAuthorityAnswers& authority,
                       world::follow_ups::CallFollowUps& follow_ups, match_idle_mode::MatchIdleMode& idle,
                       const roles::FrameRoles& roles, combat::parasite::HoldStepsSource& parasites)
      : OpenMovementAnswers(world, rules, follow_ups),
        world_(world),
        rules_(rules),
        authority_(authority),
        idle_(idle),
        roles_(roles),
        parasites_(parasites) {}
  bool enter_idle_mode(world::Simulation& world, world::frame_inputs::FrameInputs& inputs, std::uint64_t id) override {
    return idle_.enter(world, inputs, id);
  }
  // The landing and tunnel dig animations are the world's.
  util::Result<void> spawn_landing_anim(world::Simulation& world, world::frame_inputs::FrameInputs& inputs,
                                        std::string_view name, const components::DriveCoord& at) override {
    return world_animations::spawn_landing_anim(world, inputs.rules, name, at);
  }
  util::Result<void> spawn_dig_anim(world::Simulation& world, intern::InternedId anim, std::int16_t cell_x,
                                    std::int16_t cell_y, std::int32_t fraction_x, std::int32_t fraction_y,
                                    std::uint8_t level) override {
    return world_animations::spawn_dig_anim(world, rules_, anim, cell_x, cell_y, fraction_x, fraction_y, level);
  }
  // An object that entered a new cell sees from there.
  roles::StepResult<> refresh_object_sight(world::Simulation& world, world::frame_inputs::FrameInputs&,
                                           std::uint64_t id) override {
    world_vision::refresh_object_sight(world, id);
    return {};
  }
  // A building's navigation coordinate from its type, art and contacts.
  util::Result<components::DriveCoord> structure_navigation_coordinate(
      const game_entity::GameEntity& building, std::optional<std::uint64_t> requester) override {
    return world_docks::structure_navigation_coordinate(world_, rules_, building, requester);
  }
  // The infantryman's null destination over the world's movement: a human
  // owner's deployed infantryman keeps its destination.
  void set_infantry_null_destination(std::uint64_t id) override {
    world::frame_inputs::FrameInputs inputs{rules_, {}, 0, {}};
    world::movement_wiring::WorldMovement movement(world_, inputs, *this);
    world::world_null_destination::WorldNullDestination null_destination(world_, rules_, movement.services);
    InfantryNullDestinationServices services(null_destination, rules_);
    world::world_scatter::WorldInfantryScatterHost host(world_, inputs, services);
    movement::infantry_scatter::set_infantry_null_destination(host, id);
  }
  void mission_override_movement_blocker(world::Simulation& world, std::uint64_t mover,
                                         const locomotion::track_fresh::MovementBlocker& blocker) override {
    mission::effects::Target target;
    if (const auto* object = std::get_if<locomotion::track_fresh::blocker::Object>(&blocker)) {
      target = combat::attack_target::EntityTarget{object->id};
    } else {
      const auto& cell = std::get<locomotion::track_fresh::blocker::Cell>(blocker);
      target =
          combat::attack_target::CellTarget{static_cast<std::uint16_t>(cell.x), static_cast<std::uint16_t>(cell.y)};
    }
    authority_.mission_override_movement_blocker(world, mover, target);
  }
  // A crashing object is stunned over the roles in use; an object the stun
  // lets out enters idle mode.
  void crash_stun(world::Simulation& world, world::frame_inputs::FrameInputs& inputs, std::uint64_t id) override {
    world::lifecycle::stun_in_frame(world, inputs, roles_, *this, id, &idle_);
  }
  // A walker that stops with a deploy pending deploys through the infantry
  // actions in use.
  util::Result<void> infantry_pending_deploy_stop_callback(world::Simulation& world,
                                                           world::frame_inputs::FrameInputs& inputs,
                                                           std::uint64_t id) override {
    if (roles_.infantry_turn == nullptr) return {};
    return world::infantry_deploy::pending_deploy_stop(world, inputs, id, *roles_.infantry_turn);
  }
  // The parasite inside a departing object leaves it.
  void parasite_exit_unit(world::Simulation& world, world::frame_inputs::FrameInputs& inputs,
                          std::uint64_t id) override {
    const auto* object = world.substrate.store.get(id);
    if (object == nullptr || !object->parasite.eater) return;
    const std::uint64_t eater = *object->parasite.eater;
    parasites_.with_steps(world, inputs, [&](combat::parasite::HoldSteps& steps) {
      combat::parasite::Hold hold{world, inputs.rules, steps};
      combat::parasite::exit_unit(hold, eater);
    });
  }
  void complete_unload_by_jumpjet_move(world::Simulation& world, world::frame_inputs::FrameInputs&,
                                       std::uint64_t id) override {
    authority_.complete_unload_by_jumpjet_move(world, id);
  }
  void mission_host_promote(world::Simulation& world, std::uint64_t id, std::uint32_t frame) override {
    authority_.mission_host_promote(world, id, frame);
  }
  void mission_assign_exact(std::uint64_t id, std::optional<rules::mission_data::MissionType> mission) override {
    authority_.mission_assign_exact(world_, id, mission ? static_cast<std::int32_t>(*mission) : -1,
                                    world_.session.binary_frame);
  }
  void mission_queue_exact(std::uint64_t id, rules::mission_data::MissionType mission) override {
    authority_.mission_queue_exact(world_, id, static_cast<std::int32_t>(mission), world_.session.binary_frame);
  }
  using OpenMovementAnswers::mission_queue_exact;
  std::expected<void, util::Error> queue_mission_deferred(std::uint64_t id, std::int32_t mission) override {
    auto queued = authority_.queue_mission_deferred(world_, id, mission);
    if (!queued) return std::unexpected(util::Error(queued.error()));
    return {};
  }
  void queue_aircraft_mission(std::uint64_t id, rules::mission_data::MissionType mission) override {
    (void)authority_.queue_mission_deferred(world_, id, static_cast<std::int32_t>(mission));
  }
  bool mission_ready_to_commence(const world::Simulation& world, std::uint64_t id) const override {
    return authority_.mission_ready_to_commence(world, id);
  }
  void mission_commence_exact(world::Simulation& world, world::frame_inputs::FrameInputs&, std::uint64_t id) override {
    authority_.mission_commence_exact(world, id, world.session.binary_frame);
  }
  bool class_setter_represents(const world::Simulation& world, std::uint64_t id) override {
    return authority_.class_setter_represents(world, id);
  }
  bool destination_available(const world::Simulation& world, std::uint64_t id,
                             const components::NavTargetRef& target) override {
    return authority_.destination_available(world, id, target);
  }
  bool preflight_move(world::Simulation& world, std::uint64_t id, const components::NavTargetRef& target) override {
    return authority_.preflight_move(world, id, target);
  }
  void deferred_destination_follow_up(world::Simulation& world, const components::NavTargetRef& target,
                                      std::uint64_t id) override {
    authority_.deferred_destination_follow_up(world, target, id);
  }
  bool preflight_clear_target(world::Simulation& world, std::uint64_t id) override {
    return authority_.preflight_clear_target(world, id);
  }
  void clear_target_follow_up(world::Simulation& world, std::uint64_t id) override {
    authority_.clear_target_follow_up(world, id);
  }

 protected:
  // A removed object leaves its team through the team scripts in use; an
  // object the removal reveals enters idle mode.
  roles::Triggers* removal_teams() override { return roles_.triggers; }
  world::lifecycle::RevealIdle& removal_idle() override { return idle_; }

 private:
  world::Simulation& world_;
  const rules::ruleset::RuleSet& rules_;
  mission::world_missions::MissionAuthorityAnswers& authority_;
  match_idle_mode::MatchIdleMode& idle_;
  const roles::FrameRoles& roles_;
  combat::parasite::HoldStepsSource& parasites_;
};

// The world's follow-ups: the mission layer's setter follow-ups first, then
// the buildings' retaliations (whose target changes queue setter follow-ups
// again), then the calls' follow-ups over the movement in use (and the setter
// follow-ups they queue), then the rest.
class MatchFollowUps final : public world::frame_hosts::FollowUpHost {
 public:
  MatchFollowUps(mission::world_missions::MissionAuthorityAnswers& authority,
                 unit_ai::BuildingRetaliations& retaliations, world::follow_ups::CallFollowUps& calls,
                 world::movement_wiring::MovementNeighbours* const& movement, combat::onyx_emp::EmpNeighbours& emp,
                 world::follow_ups::FollowUpKindOwners& owners, world::frame_hosts::FollowUpHost& rest)
      : authority_(authority),
        retaliations_(retaliations),
        calls_(calls),
        movement_(movement),
        emp_(emp),
        owners_(owners),
        rest_(rest) {}
  bool follow_ups_pending(const world::Simulation& world) const override {
    return authority_.follow_ups_pending() || retaliations_.pending() || !calls_.empty() ||
           rest_.follow_ups_pending(world);
  }
  roles::StepResult<> apply_world_follow_ups(world::Simulation& world,
                                             world::frame_inputs::FrameInputs& inputs) override {
    if (auto applied = authority_.apply_follow_ups(world, inputs); !applied) return applied;
    if (retaliations_.pending()) {
      retaliations_.apply(world, inputs.rules);
      if (auto applied = authority_.apply_follow_ups(world, inputs); !applied) return applied;
    }
    if (!calls_.empty()) {
      // The EMP's follow-ups are applied here; the other kinds act over the
      // movement and the lifecycle, or go to their owners. A kind's nested
      // application runs through the whole chain.
      world::follow_ups::WorldFollowUpEffects moves(world, inputs, *movement_, calls_, owners_);
      combat::emp_recovery::RecoveryFollowUps effects(world, inputs.rules, emp_, moves);
      moves.nest_through(effects);
      if (auto applied = world::follow_ups::apply_left_call_follow_ups(world.substrate.store, calls_, effects);
          !applied) {
        return applied;
      }
      if (auto applied = authority_.apply_follow_ups(world, inputs); !applied) return applied;
    }
    return rest_.apply_world_follow_ups(world, inputs);
  }

 private:
  mission::world_missions::MissionAuthorityAnswers& authority_;
  unit_ai::BuildingRetaliations& retaliations_;
  world::follow_ups::CallFollowUps& calls_;
  world::movement_wiring::MovementNeighbours* const& movement_;
  combat::onyx_emp::EmpNeighbours& emp_;
  world::follow_ups::FollowUpKindOwners& owners_;
  world::frame_hosts::FollowUpHost& rest_;
};

// A stopped object's spawn manager gives up its targets through the
// missions in use; the rest of a stop's questions stay open.
class MatchStopNeighbours final : public open_questions::OpenStopNeighbours {
 public:
  explicit MatchStopNeighbours(const roles::FrameRoles& roles) : roles_(roles) {}
  void clear_all_spawn_targets(world::Simulation& world, std::uint64_t id) override {
    roles_.missions->clear_all_spawn_targets(world, id);
  }

 private:
  const roles::FrameRoles& roles_;
};

// Orders retask through the movement's radio and the roles' teams.
class MatchRetasking final : public mission::retasking::RetaskingNeighbours {
 public:
  MatchRetasking(world::movement_wiring::MovementNeighbours* const& movement, const roles::FrameRoles& roles)
      : movement_(movement), roles_(roles) {}
  void transmit(world::Simulation&, std::uint64_t from, std::uint64_t to, std::uint8_t message) override {
    movement_->transmit(from, to, message);
  }
  bool in_team(const world::Simulation& world, std::uint64_t id) const override {
    return movement_->in_team(world, id);
  }
  void team_remove_member(world::Simulation& world, std::uint64_t id) override {
    roles_.triggers->team_remove_member(world, id);
  }

 private:
  world::movement_wiring::MovementNeighbours* const& movement_;
  const roles::FrameRoles& roles_;
};

// The frame's factory step is the world production's, a building that
// changes hands stops being a primary factory, a building's factory slot is
// the one its tracking facts carry and its grand opening lights it. The rest
// of production still answers from the open questions.
class MatchProduction final : public open_questions::OpenProduction {
 public:
  explicit MatchProduction(const rules::ruleset::RuleSet& rules) : rules_(rules) {}
  roles::StepResult<> factories(world::Simulation& world, world::frame_inputs::FrameInputs&) override {
    world_production::step_factories(world);
    return {};
  }
  void remove_primary_factory(world::Simulation& world, std::uint64_t id) override {
    world.map_stores->production.primary_factories.erase(id);
  }
  void grand_opening(world::Simulation& world, std::uint64_t id) override {
    world_vision::light_building(world, rules_, id);
  }
  std::optional<std::uint8_t> factory_slot(const world::Simulation& world, std::uint64_t id) const override {
    const auto* e = world.substrate.store.get(id);
    if (e == nullptr || !e->seldom->tracking_facts.factory) return std::nullopt;
    return static_cast<std::uint8_t>(*e->seldom->tracking_facts.factory);
  }

 private:
  const rules::ruleset::RuleSet& rules_;
};

// The radio's contact reads and transmissions are the world radio's; the
// carryall's cargo and leaving the map still answer from the open questions.
class MatchRadio final : public open_questions::OpenRadio {
 public:
  explicit MatchRadio(const rules::ruleset::RuleSet& rules) : rules_(rules) {}
  std::size_t radio_slots(const world::Simulation& world, std::uint64_t id) const override {
    return radio::contact_reads::contact_capacity(world.substrate.store, id);
  }
  std::optional<std::uint64_t> radio_contact(const world::Simulation& world, std::uint64_t id,
                                             std::size_t slot) const override {
    return radio::contact_reads::broadcast_slot(world.substrate.store, id, slot);
  }
  void transmit_to_first_contact(world::Simulation& world, std::uint64_t building, std::uint32_t message) override {
    (void)world_radio::transmit_to_contact(world, rules_, building, radio_message(message));
  }
  std::uint32_t transmit(world::Simulation& world, std::uint64_t from, std::uint64_t to,
                         std::uint32_t message) override {
    return static_cast<std::uint32_t>(world_radio::transmit(world, rules_, from, to, radio_message(message)));
  }
  void transmit_object_message(world::Simulation& world, std::uint64_t from, std::uint64_t to,
                               std::uint32_t message) override {
    (void)world_radio::transmit_object_message(world, rules_, from, to, radio_message(message));
  }
  bool has_tether_partner(const world::Simulation& world, std::uint64_t id) const override {
    return radio::contact_reads::tether_partner(world.substrate.store, id).has_value();
  }
  void link_tethers(world::Simulation& world, std::uint64_t a, std::uint64_t b) override {
    auto& store = world.substrate.store;
    if (store.get(a) == nullptr || store.get(b) == nullptr) return;
    store.get_mut(a)->seldom->tether.partner = b;
    store.get_mut(b)->seldom->tether.partner = a;
  }

 private:
  // A code above one byte names no message: it is answered as Static.
  static radio::RadioMessage radio_message(std::uint32_t code) {
    return code > 0xFF ? radio::RadioMessage::Static : static_cast<radio::RadioMessage>(code);
  }
  const rules::ruleset::RuleSet& rules_;
};

// The production commands' changes are the world production's: start,
// hold and cancel orders, the release of a finished unit and the repair
// switch; a transport's unload is the world transport's. Every other kind whose owner is not
// built is refused and changes nothing.
class MatchCommandEffects final : public command::command_effects::PendingEffects {
 public:
  MatchCommandEffects(const rules::ruleset::RuleSet& rules, world::movement_wiring::MovementNeighbours* const& movement,
                      match_idle_mode::MatchIdleMode& idle)
      : rules_(rules), movement_(movement), idle_(idle) {}
  command::command_effects::Outcome apply(world::Simulation& world, std::uint32_t owner,
                                          const command::Command& command,
                                          command::command_effects::EffectOwner by) override {
    using command::command_effects::EffectOwner;
    using command::command_effects::kRefused;
    const intern::InternedId house{owner};
    if (!world.houses.contains(house)) return std::unexpected(kRefused);
    if (by == EffectOwner::Transports) {
      // The sender's transport lets every passenger out, head first, while
      // cells are free.
      const auto* c = std::get_if<command::UnloadPassengers>(&command);
      const auto* transport = c == nullptr ? nullptr : world.substrate.store.get(c->transport_id);
      if (transport == nullptr || transport->owner != house) return std::unexpected(kRefused);
      world::frame_inputs::FrameInputs inputs{rules_, {}, 0, {}};
      world::movement_wiring::WorldModuleServices services(world, inputs, *movement_);
      const world::lifecycle::UninitContext context{
          .rules = &rules_, .marks = &services.foot_mark_host(), .idle = &idle_};
      if (world_transport::depart_cargo_head(world, context, c->transport_id) != world_transport::kDeparted) {
        return std::unexpected(kRefused);
      }
      while (world_transport::depart_cargo_head(world, context, c->transport_id) == world_transport::kDeparted) {
      }
      return {};
    }
    if (by != EffectOwner::Production) return std::unexpected(kRefused);
    const auto category = [](command::ProductionCategory c) {
      return static_cast<production::production_category::ProductionCategory>(c);
    };
    if (const auto* c = std::get_if<command::QueueProduction>(&command)) {
      const auto* type = type_named(world, c->type_id);
      const auto selection = type == nullptr
                                 ? std::nullopt
                                 : production::production_category::ProductionSelection::for_type(rules_, *type);
      if (!selection) return std::unexpected(kRefused);
      return world_production::enqueue_selected(world, rules_, house, *selection, false);
    }
    if (const auto* c = std::get_if<command::SuspendProduction>(&command)) {
      if (!world_production::suspend_production(world, house, category(c->category))) {
        return std::unexpected(kRefused);
      }
      return {};
    }
    if (const auto* c = std::get_if<command::CancelProductionByType>(&command)) {
      const auto* type = type_named(world, c->type_id);
      if (type == nullptr) return std::unexpected(kRefused);
      const auto line = production::production_category::category_for_object(*type);
      if (!world_production::cancel_production(world, rules_, house, line, intern::InternedId{c->type_id}, c->all)) {
        return std::unexpected(kRefused);
      }
      return {};
    }
    if (const auto* c = std::get_if<command::ToggleRepair>(&command)) {
      if (!unit_ai::building_repair::wrench_admits(world, rules_, c->entity_id, false)) {
        return std::unexpected(kRefused);
      }
      (void)unit_ai::building_repair::toggle_repair(world, c->entity_id, 0);
      return {};
    }
    if (const auto* c = std::get_if<command::PlaceProducedMobile>(&command)) {
      // The unit is placed with the movement's marks and enters idle mode.
      world::frame_inputs::FrameInputs inputs{rules_, {}, 0, {}};
      world::movement_wiring::WorldModuleServices services(world, inputs, *movement_);
      const world::lifecycle::UninitContext context{
          .rules = &rules_, .marks = &services.foot_mark_host(), .idle = &idle_};
      return world_production::place_produced_mobile(world, context, house, category(c->category));
    }
    return std::unexpected(kRefused);
  }

 private:
  // The type of an interned name; null for an id the interner does not
  // hold or a name that is no type.
  const rules::object_type::ObjectType* type_named(const world::Simulation& world, std::uint32_t id) const {
    if (!world.interner.issued(intern::InternedId{id})) return nullptr;
    return rules_.object(world.interner.name(intern::InternedId{id}));
  }
  const rules::ruleset::RuleSet& rules_;
  world::movement_wiring::MovementNeighbours* const& movement_;
  match_idle_mode::MatchIdleMode& idle_;
};

// The attached effects of detonations and objects' turns, over the world;
// their animations answer from the open questions.
class MatchAttachEffects final : public combat::onyx_attach_effects::OnyxAttachEffects {
 public:
  void detonate(world::Simulation& world, const rules::ruleset::RuleSet& rules,
                const rules::warhead_type::WarheadType& warhead, const combat::onyx_attach_effects::Impact& at,
                std::optional<intern::InternedId> firer_house) override {
    open_questions::OpenAttachEffectAnims effects(world, rules);
    world_attach_effects::detonate(world, rules, warhead, at, firer_house, effects);
  }
  void update(world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t id) override {
    open_questions::OpenAttachEffectAnims effects(world, rules);
    world_attach_effects::update(world, id, effects);
  }
};

// The frame end's overlays and navigation follow the live map; animations
// and the score answer from the open questions.
class MatchCompletion final : public open_questions::OpenCompletion {
 public:
  explicit MatchCompletion(const rules::ruleset::RuleSet& rules) : rules_(rules) {}
  void finalize_overlays_and_navigation(world::Simulation& world,
                                        world::frame_completion::FrameCompletion& completion) override {
    world::navigation_caches::finish_completed_frame(world, rules_, completion);
  }

 private:
  const rules::ruleset::RuleSet& rules_;
};

}  // namespace

// The match's answers, each built with the collaborators it asks, so that
// a missing one does not compile. The roles in use come first: every answer
// binds to them before they are filled, and the constructor fills them with
// the answers below once all stand. An override replaces what they point at.
struct Match::Parts {
  Parts(std::shared_ptr<const rules::ruleset::RuleSet> shared_rules, world::Simulation built)
      : rules(*shared_rules), runtime(std::move(built), std::move(shared_rules)) {
    frame = {&open_missions, &open_weapons,        &open_animations,   &open_vision,        &open_triggers,
             &open_modules,  &open_substrate,      &open_lifecycle,    &open_radio,         &open_abilities,
             &open_onyx,     &due_commands,        &open_production,   &open_superweapons,  &houses,
             &open_events,   &open_movement_batch, &open_turn_helpers, &open_infantry_turn, &open_impacts};
    shots = &world_shots;
    use_movement(open_movement);
    world::frame_hosts::FrameHosts& hosts = runtime.world().hosts;
    hosts.late = &late;
    hosts.triggers = &open_trigger_movie;
    hosts.modules = &open_module_phase;
    hosts.follow_ups = &follow_ups;
    hosts.completion = &completion;
  }

  // The movement the frames run over, with what follows it: the object
  // removal, the speeds that lead shots, the placement marks' display layers
  // and the logic steps (over a copy of the frame roles).
  void use_movement(world::movement_wiring::MovementNeighbours& used) {
    movement = &used;
    removal = &used;
    world_shots.set_speeds(&used.foot_speed_host());
    open_lifecycle.bind_marks(&rules, &used);
    logic = std::make_unique<world::frame_wiring::WorldLogicSteps>(used, frame);
    runtime.world().hosts.steps = logic.get();
  }

  const rules::ruleset::RuleSet& rules;
  runtime::SimRuntime runtime;
  // The roles in use.
  world::movement_wiring::MovementNeighbours* movement = nullptr;
  // The movement in use, as the removal of the dead.
  roles::ObjectLifecycle* removal = nullptr;
  // Where fired shots go.
  combat::shot_sink::ShotSink* shots = nullptr;
  roles::FrameRoles frame{};

  mission::world_missions::MissionAuthorityAnswers mission_authority{rules, movement};
  // What the world's calls leave for later.
  world::follow_ups::CallFollowUps call_follow_ups;
  // Entering idle mode, over the movement in use.
  match_idle_mode::MatchIdleMode idle{rules, mission_authority, movement};
  // What the area damage and the AI turns ask of their neighbours.
  world_animations::WorldExplosionEffects explosion_effects{rules};
  open_questions::OpenSmudgeNeighbours smudge_neighbours{call_follow_ups};
  open_questions::OpenIncomingDamageDecisions open_decisions;
  open_questions::OpenLaunchVisuals launch_visuals;
  combat::shrapnel::WorldTerrainObjects terrain_objects;
  open_questions::OpenPermanentMindControl permanent_mind_control;
  open_questions::OpenAbductions abductions;
  open_questions::OpenIronCurtainWorld iron_curtain;
  // The world's answers to the wall steps of a running match.
  open_questions::OpenWalls walls{rules, rules.retain_overlay_registry().get()};
  open_questions::OpenOnyxEmp onyx_emp{call_follow_ups};
  MatchAttachEffects attach_effects;
  open_questions::OpenGarrisonOccupants garrison_occupants;
  MatchParasiteSteps parasite_steps{movement, frame, idle};
  // Fired shots become projectiles in the world's store.
  projectile::WorldShots world_shots{rules};
  MatchMovementAnswers open_movement{runtime.world(), rules,         mission_authority, call_follow_ups, idle,
                                     frame,           parasite_steps};
  MatchUnitDeaths unit_deaths{movement, frame, idle};
  open_questions::OpenKamikazeTracker kamikaze;
  open_questions::OpenMotionQueries motion_queries;
  MatchMissions open_missions{rules, mission_authority, movement,       unit_deaths, idle,          frame,
                              shots, onyx_emp,          attach_effects, kamikaze,    motion_queries};
  // The area damage's dead go through their death steps, then the removal.
  world::damage_consequences::DeathRemoval deaths{frame, removal};
  // The ends of the dying bodies over the movement in use: crews, the
  // stun of a sinking hulk, crashes.
  world::death_ends_world::WorldDeathEnds death_ends{movement, idle};
  const combat::world_damage::AreaDamageServices area_services{.removal = deaths,
                                                               .ends = death_ends,
                                                               .decisions = open_decisions,
                                                               .building_hits = open_missions.retaliations,
                                                               .parasite_steps = parasite_steps,
                                                               .terrain_objects = terrain_objects,
                                                               .permanent_mind_control = permanent_mind_control,
                                                               .abductions = abductions,
                                                               .iron_curtain = iron_curtain,
                                                               .emp = onyx_emp,
                                                               .attach_effects = attach_effects,
                                                               .garrison_occupants = garrison_occupants,
                                                               .explosion_effects = explosion_effects,
                                                               .smudges = smudge_neighbours,
                                                               .wall_services = walls};
  MatchWeapons open_weapons{frame, shots, area_services, parasite_steps, launch_visuals};
  world_animations::WorldAnimations open_animations{explosion_effects, frame};
  MatchImpacts open_impacts{frame, area_services};
  MatchVision open_vision;
  open_questions::OpenTriggers open_triggers;
  open_questions::OpenExtensionModules open_modules;
  MatchSubstrate open_substrate;
  open_questions::LifecycleAnswers open_lifecycle;
  MatchRadio open_radio{rules};
  MatchAbilities open_abilities{frame, area_services, parasite_steps};
  open_questions::OpenOnyx open_onyx;
  MatchStopNeighbours open_stop{frame};
  open_questions::OpenOrderNeighbours open_orders;
  MatchRetasking retasking{movement, frame};
  MatchCommandEffects open_command_effects{rules, movement, idle};
  // Superweapons fire through the one road; their kills go through the
  // weapons' area damage.
  world_super_weapons::SuperWeaponFire super_weapon_fire{rules, open_weapons.area()};
  world_super_weapons::SuperWeaponCommands super_weapon_commands{super_weapon_fire, open_command_effects};
  command::due_commands::DueCommands due_commands{movement, open_stop, open_orders, retasking, super_weapon_commands};
  MatchProduction open_production{rules};
  open_questions::OpenSuperweapons open_superweapons;
  house::WorldHouses houses{rules};
  open_questions::OpenFrameEvents open_events;
  open_questions::OpenMovementBatch open_movement_batch;
  open_questions::OpenTurnHelpers open_turn_helpers;
  MatchInfantryTurn open_infantry_turn{frame, rules, movement};
  open_questions::OpenTriggerMovie open_trigger_movie;
  open_questions::OpenModulePhase open_module_phase;
  open_questions::OpenFollowUpHost open_follow_ups;
  open_questions::OpenFollowUpKinds open_follow_up_kinds;
  MatchFollowUps follow_ups{mission_authority, open_missions.retaliations, call_follow_ups, movement,
                            onyx_emp,          open_follow_up_kinds,       open_follow_ups};
  MatchCompletion open_completion{rules};
  // A blown-up house's objects die through the weapons' area damage
  // neighbours.
  house::DirectKill house_kill{open_weapons.area()};
  house::HousePass house_pass{rules, house_kill};
  // No module orders and no computer player thinks yet.
  open_questions::OpenComputerPlayers open_players;
  // An object a finished removal lets out enters idle mode.
  world::late_stages::LateStages late{{.houses = &house_pass, .players = &open_players, .idle = &idle}};
  // The launch record's houses as staged; the world's registry holds them too.
  session::LaunchHouses launch_houses;
  // The end-of-match score; overlays and animations go to the match's answers.
  house::score::ScoreCompletion completion{open_completion};
  // The world runs without an application.
  HeadlessClient client;
  // The logic steps the world's frames run, over the movement in use.
  std::unique_ptr<world::frame_wiring::WorldLogicSteps> logic;
};

Match::Match(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}
Match::~Match() = default;

runtime::SimRuntime& Match::runtime() { return parts_->runtime; }
world::Simulation& Match::world() { return parts_->runtime.world(); }
const world::Simulation& Match::world() const { return parts_->runtime.world(); }
const rules::ruleset::RuleSet& Match::rules() const { return parts_->rules; }
const pathfinding::core::PathGrid* Match::path_grid() const { return world().path_grid.get(); }
world::movement_wiring::MovementNeighbours& Match::movement() { return *parts_->movement; }
const roles::FrameRoles& Match::frame_roles() const { return parts_->frame; }
world::frame_wiring::WorldLogicSteps& Match::logic() { return *parts_->logic; }
world::lifecycle::RevealIdle& Match::reveal_idle() { return parts_->idle; }
const combat::world_damage::AreaDamageServices& Match::area_damage_services() const { return parts_->area_services; }
world::frame_effects::FrameClient& Match::client() { return parts_->client; }

const session::LaunchHouses& Match::launch_houses() const { return parts_->launch_houses; }
const house::score::TerminalScoreSnapshot* Match::terminal_score_snapshot() const {
  const auto& taken = parts_->completion.terminal_score_snapshot();
  return taken ? &*taken : nullptr;
}

std::uint64_t Match::state_hash() const { return world().state_hash(); }

void Match::override_roles(const RoleOverrides& overrides) {
  if (overrides.shots != nullptr) parts_->shots = overrides.shots;
  const roles::FrameRoles& given = overrides.frame;
  roles::FrameRoles& used = parts_->frame;
  const auto take = [](auto*& in_use, auto* override) {
    if (override != nullptr) in_use = override;
  };
  take(used.missions, given.missions);
  take(used.weapons, given.weapons);
  take(used.animations, given.animations);
  take(used.vision, given.vision);
  take(used.triggers, given.triggers);
  take(used.modules, given.modules);
  take(used.substrate, given.substrate);
  take(used.lifecycle, given.lifecycle);
  take(used.radio, given.radio);
  take(used.abilities, given.abilities);
  take(used.onyx, given.onyx);
  take(used.commands, given.commands);
  take(used.production, given.production);
  take(used.superweapons, given.superweapons);
  take(used.houses, given.houses);
  take(used.events, given.events);
  take(used.movement, given.movement);
  take(used.turn_helpers, given.turn_helpers);
  take(used.infantry_turn, given.infantry_turn);
  take(used.impacts, given.impacts);
  // The logic steps hold a copy of the frame roles: they are built again.
  parts_->use_movement(overrides.movement != nullptr ? *overrides.movement : *parts_->movement);
}

std::expected<world::SimFrameOutput, world::FrameAdvanceError> Match::advance(
    std::span<const world::EncodedCommand> commands, std::uint32_t tick_ms) {
  return parts_->runtime.advance_frame(commands, tick_ms, false, world::FrameEffects::for_client(&parts_->client));
}

namespace {

// The population steps log under the runtime that owns them.
inline constexpr std::string_view kLogTarget = "tilmark_core::sim::runtime";

using TerrainFinish =
    std::function<util::Result<void>(world::Simulation&, map::resolved_terrain::grid::ResolvedTerrainGrid&)>;

// The world with the rules bound and the terrain, its path grid, zones and
// bounds installed. The terrain is finished on the new world first.
// With a launch record, the launch houses are staged on the built match's
// world, so that their starting objects enter idle mode as they appear.
util::Result<std::unique_ptr<Match>> assemble(
    std::shared_ptr<const rules::ruleset::RuleSet> rules, map::resolved_terrain::grid::ResolvedTerrainGrid terrain,
    const map::playfield::PlayfieldBounds& bounds, scenario_session::ScenarioSession session,
    const pathfinding::zone_map::NativeSourceSize& native_size, const session::MatchLaunchDescriptor* record = nullptr,
    const session::LaunchMap& launch_map = {}, const TerrainFinish& finish_terrain = {}) {
  if (!rules) util::invariant_failed("a match is built with its rules");
  const auto seed = static_cast<std::uint32_t>(session.seed);
  // The stock policy of the mode: the launch admits no other yet.
  session.rule_policy = scenario_session::stock_rule_policy_for_bootstrap(
      session.game_mode, scenario_session::bootstrap_rule_profile(session.game_mode));
  world::Simulation built = world::Simulation::construct(std::move(session));
  // The generators start from the seed, as the staging of every match does.
  session::ScenarioBootstrapRng(seed).stage_into(built);
  // Native ids start from a fresh cursor at 0, building the prefix: the
  // prefix a network match agrees on is 0 too; an offline launch takes the
  // prefix its plan counts when its houses are staged.
  if (!built.native_unique_ids) built.native_unique_ids.emplace();
  built.intern_rule_type_ids(*rules);
  if (finish_terrain) {
    if (auto finished = finish_terrain(built, terrain); !finished) return std::unexpected(std::move(finished.error()));
  }
  const open_questions::OpenBridgeStates bridge_states;
  auto path = pathfinding::core::PathGrid::from_resolved_terrain_with_bridges(terrain, &bridge_states);
  auto zones = pathfinding::zone_map::ZoneGrid::build_with_native_map_context(path, terrain, {}, native_size, bounds);
  if (!zones) util::invariant_failed("the zones of a resolved terrain build");
  built.zone_grid = std::move(*zones);
  built.path_grid.replace(std::move(path));
  const std::uint16_t width = terrain.width;
  const std::uint16_t height = terrain.height;
  built.install_resolved_terrain_for_new_map(std::move(terrain));
  world::map_stores::size_to_map(*built.map_stores, width, height, built.session.map_width, built.session.map_height);
  built.playfield_bounds = bounds;
  // A loaded map's scans run batched on the worker pool.
  world::techno_ai::scan_batch::batch_target_scans(built);
  auto parts = std::make_unique<Match::Parts>(rules, std::move(built));
  Match::Parts& staged_parts = *parts;
  auto match = std::make_unique<Match>(std::move(parts));
  world::Simulation& world = match->world();
  if (record != nullptr) {
    auto staged = session::stage_launch_houses(world, *rules, *record, launch_map, &staged_parts.idle);
    if (!staged) return std::unexpected(std::move(staged.error()));
    session::install_launch_session_records(world.session, *staged, *record);
    staged_parts.launch_houses = std::move(*staged);
  }
  // Lookups by interned id answer from the type table from here on.
  world.interner.bind_types(intern::rule_set_types::RuleSetTypes(*rules));
  return match;
}

}  // namespace

std::unique_ptr<Match> build_match_on_terrain(std::shared_ptr<const rules::ruleset::RuleSet> rules,
                                              map::resolved_terrain::grid::ResolvedTerrainGrid terrain,
                                              const map::playfield::PlayfieldBounds& bounds,
                                              const LaunchDescription& launch) {
  if (launch.record) util::invariant_failed("a launch record is staged from its map by build_match");
  auto match =
      assemble(std::move(rules), std::move(terrain), bounds,
               scenario_session::ScenarioSession{.seed = launch.seed, .game_mode = launch.game_mode}, std::nullopt);
  if (!match) util::invariant_failed("a match without a launch record assembles");
  return std::move(*match);
}

util::Result<std::unique_ptr<Match>> build_match(std::shared_ptr<const rules::ruleset::RuleSet> rules,
                                                 assets::asset_manager::AssetStore& store, std::string_view map_name,
                                                 const LaunchDescription& launch) {
  if (auto named = session::check_map_name(map_name); !named)
    return std::unexpected(std::move(named.error()).context("cannot load the map " + std::string(map_name)));
  const auto bytes = store.get_ref(map_name);
  if (!bytes) {
    return std::unexpected(
        util::Error("no asset of that name").context("cannot load the map " + std::string(map_name)));
  }
  return build_match_from_bytes(std::move(rules), store, map_name, *bytes, launch);
}

util::Result<std::unique_ptr<Match>> build_match_from_bytes(std::shared_ptr<const rules::ruleset::RuleSet> rules,
                                                            assets::asset_manager::AssetStore& store,
                                                            std::string_view map_name,
                                                            std::span<const std::uint8_t> bytes,
                                                            const LaunchDescription& launch) {
  if (!rules) util::invariant_failed("a match is built with its rules");
  const std::string context = "cannot load the map " + std::string(map_name);
  if (auto named = session::check_map_name(map_name); !named)
    return std::unexpected(std::move(named.error()).context(context));
  auto ini = map::map_file::ini_from_file_bytes(bytes);
  if (!ini) return std::unexpected(map::map_error::to_error(ini.error()).context(context));
  auto map = map::map_file::MapFile::from_ini(std::move(*ini));
  if (!map) return std::unexpected(map::map_error::to_error(map.error()).context(context));
  // The session takes the map's waypoints with its home waypoint placed.
  map->initialize_authored_home_waypoint();
  map::resolved_terrain::grid_build::GridBuildInputs inputs;
  inputs.terrain_rules = &rules->land;
  inputs.overlay_types = rules->retain_overlay_registry().get();
  inputs.pending_authored = true;
  auto terrain = map::resolved_terrain::grid_build::load_match_terrain(store, *map, std::move(inputs));
  if (!terrain) return std::unexpected(std::move(terrain.error()).context(context));
  const auto& header = map->header;
  const util::rect::Rect local{header.local_size[0], header.local_size[1], header.local_size[2], header.local_size[3]};
  const auto bounds = map::playfield::PlayfieldBounds::from_raw_local_size(header.width, header.height, local);
  scenario_session::ScenarioSession session{.seed = launch.seed,
                                            .map_name = std::string(map_name),
                                            .game_mode = launch.game_mode,
                                            .map_width = static_cast<std::uint16_t>(header.width),
                                            .map_height = static_cast<std::uint16_t>(header.height)};
  session::apply_map_scenario(session, *map, launch.record && launch.record->session.options.game.harvester_truce);
  map::preview::ScenarioStartHeader start_header;
  start_header.read_ini(map->ini);
  const session::LaunchMap launch_map{.waypoints = &map->waypoints,
                                      .capacity = map::waypoints::skirmish_player_capacity(map->ini),
                                      .start_header = start_header,
                                      .width = header.width,
                                      .height = header.height};
  // The map's overlays are finished on the pending terrain before the
  // launch houses are staged, and recalculated again once the map's objects
  // stand.
  namespace authored = runtime::authored_population;
  namespace steps_ns = runtime::population_steps;
  namespace support = runtime::population_support;
  open_questions::OpenLoadAnimations load_anims;
  open_questions::OpenMapTriggers map_triggers;
  open_questions::OpenMapSubstrateSetup map_substrate;
  open_questions::OpenOreQueues ore_queues;
  open_questions::OpenFogOfWar fog;
  open_questions::OpenMapTubeBinding tubes;
  const steps_ns::PopulationRoles roles{
      .triggers = map_triggers, .substrate = map_substrate, .ore = ore_queues, .fog = fog, .tubes = tubes};
  std::optional<authored::AuthoredOverlayLoad> map_overlays;
  const rules::ruleset::RuleSet& rule_set = *rules;
  const TerrainFinish finish = [&](world::Simulation& world,
                                   map::resolved_terrain::grid::ResolvedTerrainGrid& pending) -> util::Result<void> {
    authored::FirstSweepInputs first{.theater = terrain->theater, .store = &store, .rules = rule_set, .drawable = {}};
    if (const auto registry = rule_set.retain_overlay_registry()) {
      const rules::anim_binding::AnimAssetContext art{
          .theater_extension = terrain->theater.extension,
          .theater = rules::object_image::ImageTheater::from_name(map->header.theater)};
      for (const std::uint8_t id : rule_set.resolved_overlay_shp_ids(*registry, store, art)) first.drawable.set(id);
    }
    if (auto bound = roles.tubes.bind_map_tubes(world, pending); !bound)
      return std::unexpected(std::move(bound.error()).context("cannot bind the map's tubes"));
    auto finished = authored::finalize_authored_overlays(world, pending, *map, first, load_anims);
    if (!finished) return std::unexpected(std::move(finished.error()).context("cannot finish the map's overlays"));
    map_overlays = std::move(*finished);
    if (auto triggers = roles.triggers.prepare_trigger_definitions(world, *map); !triggers)
      return std::unexpected(std::move(triggers.error()).context("cannot prepare the map's triggers"));
    return {};
  };
  auto match = assemble(std::move(rules), std::move(terrain->grid), bounds, std::move(session), std::nullopt,
                        launch.record.get(), launch_map, finish);
  if (!match) return std::unexpected(std::move(match.error()).context(context));
  // The map's own objects, after the launch houses and their starting units.
  auto& built = **match;
  world::Simulation& world = built.world();
  const rules::ruleset::RuleSet& match_rules = built.rules();
  steps_ns::report_start_waypoints_outside(world.session);
  world.map_stores->overlay_grid = std::move(map_overlays->grid);
  steps_ns::install_terrain_speed_rules(world, match_rules);
  steps_ns::install_playfield_from_map_header(world, map->header);
  roles.triggers.install_cell_trigger_tags(world, *map);
  roles.substrate.install_bridges(world, *map, match_rules);
  world.resolve_rule_animation_lists(match_rules);
  auto terrain_objects = roles.substrate.construct_terrain_objects(world, *map, match_rules);
  if (!terrain_objects) {
    return std::unexpected(
        std::move(terrain_objects.error()).context("cannot construct the map's terrain objects").context(context));
  }
  if (*terrain_objects != 0)
    util::log::info(kLogTarget, "Constructed {} map terrain objects before map entities", *terrain_objects);
  auto ore = support::initialize_native_tiberium_queues(world, *map, match_rules, roles.ore);
  if (!ore) return std::unexpected(std::move(ore.error()).context("cannot queue the map's ore").context(context));
  if (*ore) {
    util::log::info(kLogTarget, "Initialized authored native tiberium queues before Technos: {} growth, {} spread",
                    (*ore)->growth, (*ore)->spread);
  }
  if (!map->entities.empty()) {
    open_questions::OpenWalls walls(match_rules, match_rules.retain_overlay_registry().get());
    auto spawned = world::scenario_population::project_map_entities(world, built.movement(), map->entities, match_rules,
                                                                    world.resolved_terrain_grid(), nullptr, &walls,
                                                                    &built.reveal_idle());
    if (!spawned) {
      return std::unexpected(
          util::Error(spawned.error()).context("cannot populate the map's objects").context(context));
    }
    std::size_t miners = 0;
    for (const game_entity::GameEntity& e : world.substrate.store.values()) miners += e.miner ? 1 : 0;
    util::log::info(kLogTarget, "Miner components attached: {}", miners);
  }
  roles.triggers.classify_map_triggers(world, match_rules);
  const authored::BetweenSweeps between{
      .smudges = map->smudges, .smudge_types = match_rules.smudges, .triggers = roles.triggers};
  if (auto swept = authored::recalc_authored_cells(world, *map_overlays, load_anims, between); !swept) {
    return std::unexpected(std::move(swept.error()).context("cannot recalculate the map's cells").context(context));
  }
  roles.substrate.install_bridges(world, *map, match_rules);
  if (auto finalized = support::finalize_constructed_scenario(world, *map, match_rules, roles); !finalized)
    return std::unexpected(std::move(finalized.error()).context("cannot finish the map's scenario").context(context));
  world.interner.cover_types(intern::rule_set_types::RuleSetTypes(match_rules));
  return std::move(*match);
}

}  // namespace sim::match

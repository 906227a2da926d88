/*
 * Runs the current mission of a vehicle or infantryman when its dispatch timer has run out, and
 * sets the time of the next run. The dispatcher hands the mission to one chooser, which calls the
 * handler and brings back a decision: a delay, a mission to queue, a flag and a way of ending.
 * Follow-ups are applied next, then the module step may rewrite the answer of a combat mission,
 * the queue is written and the timer is armed again. Handlers draw delays from the scenario's
 * shared random generator, so both the number and the order of draws are part of the behaviour.
 */
#include "sim/unit_ai/foot_dispatch.h"

#include <array>
#include <bit>
#include <limits>
#include <variant>

#include "rules/animation_sequence.h"
#include "rules/object_type.h"
#include "rules/ruleset/rule_set.h"
#include "rules/warhead_type.h"
#include "rules/weapon_type.h"
#include "sim/combat/fire_error.h"
#include "sim/game_entity/combat/combat_weapon.h"
#include "sim/game_entity/motion/ground_pose.h"
#include "sim/game_entity/motion/infantry_action.h"
#include "sim/house/house_state.h"
#include "sim/house/houses.h"
#include "sim/movement/foot_coordinate.h"
#include "sim/movement/motion_query.h"
#include "sim/object_pass/techno_ai/target_scan.h"
#include "sim/terrain/terrain_object.h"
#include "sim/unit_ai/common_steps.h"
#include "sim/unit_ai/idle_mode.h"
#include "sim/unit_ai/mission_handlers.h"
#include "sim/world/simulation.h"
#include "sim/world/world_reads.h"
#include "util/log.h"
#include "util/native_x87.h"
#include "util/native_x87/sqrt_approx.h"
#include "util/panic.h"

namespace sim::unit_ai {

namespace {

using game_entity::GameEntity;
using map::entities::EntityCategory;

constexpr std::string_view kLogTarget = "tilmark_core::sim::unit_ai::foot_dispatch";
// As a queue answer, 255 writes "no mission" into the queue, while kNoMission leaves the queue as
// it is.
constexpr std::int32_t kQueueNone255 = 255;

// Infantry enter idle mode by their own mission choice; vehicles through
// movement.
void enter_idle(Simulation& world, FrameInputs& inputs, std::uint64_t id, bool infantry, AiNeighbours& neighbours) {
  if (infantry) {
    infantry_enter_idle_mode(world, inputs, id, neighbours);
  } else {
    neighbours.foot.enter_idle_mode(world, inputs, id, false);
  }
}

constexpr std::int32_t kDoUndeploy = movement::infantry_action::doing::kUndeploy;

// The object's type among the infantry types, with its sequence set.
struct InfantryFacts {
  const rules::object_type::ObjectType* type = nullptr;
  const rules::animation_sequence::SequenceSet* sequences = nullptr;
};

InfantryFacts infantry_facts(const Simulation& world, const FrameInputs& inputs, const GameEntity& e) {
  const auto handle = inputs.rules.type_handle_in_category(
      static_cast<std::uint32_t>(rules::object_type::ObjectCategory::Infantry), world.interner.name(e.type_ref));
  // Both pointers stay null for a type that is not among the infantry types; callers test type
  // before they use it. A known type may still come without sequences.
  if (!handle) return {};
  return {&inputs.rules.object(*handle), inputs.rules.animation_sequence_by_handle(*handle)};
}

// Wider than the is_human flag alone: where the session's rules say so, a house under player
// control counts too. An owner that is not found counts as a computer.
bool owner_human(const Simulation& world, const GameEntity& e) {
  const house::HouseState* house = world.houses.get(e.owner);
  return house != nullptr &&
         (house->is_human || (world.session.rule_policy.counts_player_control_as_human() && house->player_control));
}

// Plays Undeploy and answers its frame count. A type without an Undeploy
// sequence cannot undeploy: nothing is played and the answer is none.
std::optional<std::int32_t> undeploy(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                     const InfantryFacts& facts, AiNeighbours& neighbours) {
  // A missing sequence set is treated like a set without Undeploy: both give 0 frames.
  const std::int32_t frames =
      facts.sequences != nullptr ? movement::infantry_action::doing_frame_count(*facts.sequences, kDoUndeploy) : 0;
  if (frames == 0) return std::nullopt;
  // A refused action is only logged. The frame count is still answered, so the caller waits as
  // long as if it had played.
  if (auto played = neighbours.foot.infantry_do_action(world, inputs, id, kDoUndeploy); !played) {
    util::log::debug(kLogTarget, "infantry {} undeploy: {}", id, played.error().message());
  }
  return frames;
}

constexpr std::int32_t kDoDeployedFire = movement::infantry_action::doing::kDeployedFire;

// What the handler decided: its delay, queue and flag, and how it ends.
struct Decision {
  HandlerAnswer answer;
  // Becomes the dispatcher's answer; only a radiation deployer's shot sets it.
  bool flag = false;
  // 1: module step (combat missions) and queue; 2: queue; 3: re-arm.
  int ending = 3;
  // Returns without re-arming the timer.
  bool no_delay = false;
};

// The native map cell of the object's navigation coordinate; none without
// a terrain grid or a coordinate.
std::optional<combat::attack_target::CellTarget> own_map_cell(const Simulation& world, std::uint64_t id) {
  const auto* grid = world.resolved_terrain_grid();
  if (grid == nullptr) return std::nullopt;
  const auto at = movement::foot_coordinate::foot_navigation_coordinate(world.substrate.store, grid, id);
  if (!at) return std::nullopt;
  const auto floor_cell = [](std::int32_t leptons) -> std::int32_t {
    // Rounds down, also below zero: 255 gives cell 0, -1 gives -1, -256 gives -1 and -257 gives
    // -2. Plain division would put -1 into cell 0. The 64-bit step keeps the negation of the
    // lowest 32-bit value in range.
    return static_cast<std::int32_t>(leptons >= 0 ? std::int64_t{leptons} / 256
                                                  : -((-std::int64_t{leptons} + 255) / 256));
  };
  // The cell is turned into the grid's own identity and back, so the answer is the cell as the
  // grid names it.
  const auto native = grid->native_cell_coord(grid->native_cell_identity(static_cast<std::int16_t>(floor_cell(at->x)),
                                                                         static_cast<std::int16_t>(floor_cell(at->y))));
  return combat::attack_target::CellTarget{static_cast<std::uint16_t>(native.first),
                                           static_cast<std::uint16_t>(native.second)};
}

// A radiation-firing deployer fires its deploy weapon (index 1) at its own
// cell unless the site there already holds a third of the weapon's
// radiation level; then it waits the mission's Rate plus 10 to 20.
Decision radiation_deployed_fire(Simulation& world, FrameInputs& inputs, std::uint64_t id, std::int32_t mission,
                                 const InfantryFacts& facts, AiNeighbours& neighbours) {
  namespace target_scan = world::techno_ai::target_scan;
  Decision d;
  d.ending = 1;
  const std::optional<combat::attack_target::CellTarget> cell = own_map_cell(world, id);
  if (!cell) {
    // Without a delay the run-out timer is left alone, so the handler is due again on the next
    // visit.
    d.no_delay = true;
    return d;
  }
  if (!world.substrate.store.contains(id)) util::invariant_failed("deployed shim actor");
  const rules::weapon_type::WeaponType* weapon = target_scan::weapon_at_index(world, inputs.rules, id, 1);
  if (weapon == nullptr) {
    d.no_delay = true;
    return d;
  }
  const rules::warhead_type::WarheadType* warhead = combat::combat_weapon::warhead_of(inputs.rules, *weapon);
  // A weapon without a warhead is measured with a spread of 0.
  const std::int32_t spread =
      warhead != nullptr
          ? util::native_x87::X87Chop53::ftol_f64_low_masked(std::bit_cast<double>(warhead->cell_spread.bits()))
          : 0;
  const std::optional<std::string_view> radiation_type =
      weapon->rad_type ? std::optional<std::string_view>(*weapon->rad_type) : std::nullopt;
  const std::int32_t level =
      neighbours.foot.deployment_site_level(world, inputs, cell->x, cell->y, spread, radiation_type);
  // The third is a whole number: a radiation level of 500 gives 166, so a site at 165 is fired on
  // and one at 166 waits.
  if (level < weapon->rad_level / 3) {
    const combat::attack_target::TargetKind target = *cell;
    neighbours.authority.assign_target(world, id, target);
    // The object is read again because the authority may not have given it the target; a shot
    // needs both a held target and a fire test that answers Ok.
    const GameEntity* after = world.substrate.store.get(id);
    const bool holds = after != nullptr && after->attack_target.target.has_value();
    if (!holds ||
        target_scan::fire_error_at(world, inputs.rules, id, target, 1, true) != combat::fire_error::FireError::Ok) {
      neighbours.authority.assign_target(world, id, std::nullopt);
    } else {
      d.flag = neighbours.buildings.force_fire(world, inputs, id, 1, target);
      // The cell is a target for this one shot. Clearing it on both paths keeps the infantryman
      // from holding its own cell as a target afterwards.
      neighbours.authority.assign_target(world, id, std::nullopt);
      if (auto played = neighbours.foot.infantry_do_action(world, inputs, id, kDoDeployedFire); !played) {
        util::log::debug(kLogTarget, "infantry {} deployed fire: {}", id, played.error().message());
      }
      // The next run waits for the length of the firing sequence, or 0 frames without sequences.
      d.answer.delay = facts.sequences != nullptr
                           ? movement::infantry_action::doing_frame_count(*facts.sequences, kDoDeployedFire)
                           : 0;
      return d;
    }
  }
  // Reached when the site is still strong enough and also when the shot was not allowed. With a
  // Rate of 30 the wait is 40 to 50 frames.
  const std::int32_t rate = inputs.rules.mission_control.entries[static_cast<std::size_t>(mission)].rate;
  d.answer.delay =
      static_cast<std::int32_t>(static_cast<std::uint32_t>(rate) + world.scenario_rng.next_range_u32_inclusive(10, 20));
  return d;
}

// A deployed infantryman on Guard, Sticky or AreaGuard: one that undeploys
// by itself does so; a radiation-firing deployer fires at its own cell; a
// deploy-firer that holds its deploy reacquires. None when the guard
// family's own evaluation runs instead.
std::optional<Decision> deployed_guard(Simulation& world, FrameInputs& inputs, std::uint64_t id, std::int32_t mission,
                                       bool had_target, AiNeighbours& neighbours) {
  const GameEntity* e = world.substrate.store.get(id);
  const InfantryFacts facts = e != nullptr ? infantry_facts(world, inputs, *e) : InfantryFacts{};
  if (facts.type == nullptr) return std::nullopt;
  Decision d;
  d.ending = 1;
  // A delay of 0 or more marks a type that undeploys by itself; a negative one holds its deploy.
  if (facts.type->transport.undeploy_delay >= 0) {
    const std::optional<std::int32_t> frames = undeploy(world, inputs, id, facts, neighbours);
    // A type with nothing to play goes straight to the guard evaluation, without trying the
    // deployed fire below.
    if (!frames) return std::nullopt;
    d.answer.delay = *frames;
    return d;
  }
  if (!facts.type->transport.deploy_fire) return std::nullopt;
  if (deploy_shim_desolator(*facts.type, inputs.rules.onyx_plays)) {
    return radiation_deployed_fire(world, inputs, id, mission, facts, neighbours);
  }
  // The search for a target comes before the delay is drawn; swapping them would change the order
  // of random draws if the search makes its own.
  infantry_deployed_attack_reacquire(world, inputs, id, mission, had_target, neighbours);
  d.answer.delay = mission_delay(world, inputs, mission);
  return d;
}

// A deployed infantryman on Hunt without a live target: a computer's whose
// owner no extension module claims plays Undeploy and waits a frame. None
// when the hunt evaluation runs instead.
std::optional<Decision> deployed_hunt(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                      AiNeighbours& neighbours) {
  const GameEntity* e = world.substrate.store.get(id);
  if (e == nullptr) return std::nullopt;
  // A live target leaves the choice to the hunt evaluation; a missing or stale one lets the
  // undeploy go on.
  if (e->attack_target.target && !attack_target_is_stale(world, id)) return std::nullopt;
  if (owner_human(world, *e) || neighbours.foot.automatic_deploy_claimed(world, id)) return std::nullopt;
  // Unlike undeploy(), this does not look at the sequence first: the wait is one frame whether or
  // not the action is accepted.
  if (auto played = neighbours.foot.infantry_do_action(world, inputs, id, kDoUndeploy); !played) {
    util::log::debug(kLogTarget, "\tinfantry {} Hunt undeploy: {}", id, played.error().message());
  }
  Decision d;
  d.answer.delay = 1;
  d.ending = 1;
  return d;
}

// Distances are in leptons, 256 to a cell. The first is the longest primary weapon range that
// still counts as close, two cells; the other two bound the distance band in which the Attack
// delay is halved.
constexpr std::int32_t kCloseRangeReach = 512;
constexpr std::int32_t kBandNear = 282;
constexpr std::int32_t kBandFar = 768;

// The missions whose answers pass through the module step before they are queued.
bool combat_mission(std::int32_t mission) {
  return mission == kAttack || mission == kGuard || mission == kSticky || mission == kAreaGuard || mission == kHunt;
}

// Flat distance from the object to its target, by the approximate square root. None without a
// target, for a target the entity store does not hold, or for a difference that does not fit 32
// bits.
std::optional<std::int32_t> target_distance(const Simulation& world, const GameEntity& e) {
  if (!e.attack_target.target) return std::nullopt;
  const movement::ground_pose::WorldXy from = movement::ground_pose::position_world_xy(e.position);
  movement::ground_pose::WorldXy to;
  if (const auto* object = std::get_if<combat::attack_target::EntityTarget>(&*e.attack_target.target)) {
    const GameEntity* target = world.substrate.store.get(object->id);
    if (target == nullptr) return std::nullopt;
    to = movement::ground_pose::position_world_xy(target->position);
  } else {
    const auto& cell = std::get<combat::attack_target::CellTarget>(*e.attack_target.target);
    // A cell is measured to its centre: cell 10 lies at 2560 and its centre at 2688.
    to = {cell.x * 256 + 128, cell.y * 256 + 128};
  }
  // Subtracted in 64 bits, since the difference of two 32-bit positions can need 33; the range is
  // checked before the values are narrowed.
  const std::int64_t dx = std::int64_t{from.x} - to.x;
  const std::int64_t dy = std::int64_t{from.y} - to.y;
  constexpr std::int64_t kLow = std::numeric_limits<std::int32_t>::min();
  constexpr std::int64_t kHigh = std::numeric_limits<std::int32_t>::max();
  if (dx < kLow || dx > kHigh || dy < kLow || dy > kHigh) return std::nullopt;
  return util::native_x87::sqrt_approx_length(
      std::array<std::int32_t, 2>{static_cast<std::int32_t>(dx), static_cast<std::int32_t>(dy)});
}

Decision attack_path(Simulation& world, FrameInputs& inputs, std::uint64_t id, bool infantry,
                     AiNeighbours& neighbours) {
  const GameEntity* before = world.substrate.store.get(id);
  // Taken before the approach, which may change the target. An object that starts with a target
  // therefore does not go idle on this run even if the approach drops it.
  const bool had_target = before != nullptr && before->attack_target.target.has_value();
  neighbours.foot.approach_target(world, inputs, id);
  if (!had_target) enter_idle(world, inputs, id, infantry, neighbours);
  Decision d;
  d.answer.delay = mission_delay(world, inputs, kAttack);
  // Measured after the approach and the idle step, so it uses the position and target they left.
  // Whole-number halving turns 15 into 7.
  if (foot_dispatch_in_cadence_band(world, inputs, id)) d.answer.delay /= 2;
  d.ending = 1;
  return d;
}

Decision move_path(Simulation& world, FrameInputs& inputs, std::uint64_t id, bool infantry, AiNeighbours& neighbours) {
  const std::int32_t frame = static_cast<std::int32_t>(world.session.binary_frame);
  Decision d;
  // A deployed infantryman stays put for a human; a computer's that holds
  // its deploy undeploys first.
  if (const GameEntity* e = world.substrate.store.get(id); infantry && e != nullptr && e->is_deployed()) {
    // The order to move is dropped by clearing the destination, and the handler looks again after
    // one frame.
    if (owner_human(world, *e)) {
      neighbours.foot.infantry_null_destination(world, inputs, id);
      d.answer.delay = 1;
      d.ending = 1;
      return d;
    }
    const InfantryFacts facts = infantry_facts(world, inputs, *e);
    // A type that undeploys by itself is not hurried here. That type, and one without an Undeploy
    // sequence, goes on to the common part below.
    if (facts.type != nullptr && facts.type->transport.undeploy_delay < 0) {
      if (const auto frames = undeploy(world, inputs, id, facts, neighbours)) {
        d.answer.delay = *frames;
        d.ending = 1;
        return d;
      }
    }
  }
  if (!infantry) {
    const GameEntity* e = world.substrate.store.get(id);
    if (e != nullptr && e->is_deployed()) {
      // A deployed vehicle does not move: Guard is queued and the handler runs again after a
      // frame. Ending 2 writes the queue without the module step.
      d.answer = {1, kGuard};
      d.ending = 2;
      return d;
    }
    // A door that is not shut is set closing, with the type's deploy time on its timer or 0 for an
    // unknown type. door_step() in the common chain later settles it as closed, once that timer
    // has run out.
    if (e != nullptr && e->door.phase != door::DoorPhase::ClosedStable) {
      const rules::object_type::ObjectType* type = world::world_reads::object_type_of(world, inputs.rules, *e);
      const std::int32_t deploy_time = type != nullptr ? type->building_services.deploy_time : 0;
      GameEntity* w = world.substrate.store.get_mut(id);
      w->door.timer = timer::CdTimer::started(frame, deploy_time);
      w->door.total_ticks = deploy_time;
      w->door.phase = door::DoorPhase::Closing;
    }
  }
  // Read again, since the door branch above may have written to the object.
  const GameEntity* e = world.substrate.store.get(id);
  // A destination, actual movement or a queued mission is enough to keep Move going. With none of
  // the three the move is over and the object goes idle.
  const bool busy = e != nullptr && (e->navigation.nav_com.has_value() || movement::motion_query::is_moving(*e) == 1 ||
                                     e->mission.queued != kNoMission);
  if (busy) {
    d.answer.delay = mission_delay(world, inputs, kMove);
  } else {
    enter_idle(world, inputs, id, infantry, neighbours);
    d.answer.delay = 1;
  }
  // The ending is still 3 here, so the dispatcher arms the timer without touching the queue.
  return d;
}

// Picks the handler for the mission and packs its result as a Decision. A failure of a capture, of
// another mission or of the follow-ups applied here goes to the dispatcher as an error, which then
// leaves the timer as it was.
util::Result<Decision> choose(Simulation& world, FrameInputs& inputs, std::uint64_t id, std::int32_t mission,
                              bool infantry, AiNeighbours& neighbours) {
  const GameEntity* facts = world.substrate.store.get(id);
  // Both facts describe the object as it stood before a handler ran; the reacquire steps are told
  // whether there was a target at that time.
  const bool had_target = facts != nullptr && facts->attack_target.target.has_value();
  const bool deployed = infantry && facts != nullptr && facts->is_deployed();
  Decision d;
  d.answer.delay = kIdleDelay;
  d.ending = 1;
  // The mission's usual delay is worked out only when the evaluation gave no answer, so an
  // answered evaluation costs no extra random draw.
  const auto or_delay = [&](std::optional<HandlerAnswer> answer, std::int32_t of) {
    Decision out;
    out.answer = answer ? *answer : HandlerAnswer{mission_delay(world, inputs, of), kNoMission};
    out.ending = 1;
    return out;
  };
  // An infantry that is not deployed tries its automatic deploy before its
  // guard family's cadence.
  const auto automatic_deploy = [&]() -> util::Result<std::optional<Decision>> {
    const GameEntity* e = world.substrate.store.get(id);
    if (!infantry || e == nullptr || e->is_deployed()) return std::optional<Decision>{};
    const std::int32_t delay = infantry_automatic_guard_delay(world, inputs, id, mission, neighbours);
    // Applied before the delay is looked at, so the follow-ups take effect even when there is no
    // automatic deploy.
    if (auto applied = apply_follow_ups(world, inputs); !applied) {
      return std::unexpected(util::Error(applied.error().message()));
    }
    if (delay == kNoAutomaticDeploy) return std::optional<Decision>{};
    Decision out;
    out.answer = {delay, kNoMission};
    out.ending = 1;
    return std::optional<Decision>{out};
  };
  switch (mission) {
    case kNoMission:
      d.ending = 3;
      return d;
    case kAttack:
      // An infantryman with C4 walks up to the building and sabotages it; a
      // computer's infiltrator captures it; a human's deployed infantryman
      // fires from where it stands.
      if (infantry && c4_sabotage_building(world, inputs, id)) {
        // Sabotage is tried before capture, so an infantryman that qualifies for both sabotages.
        // The answer queues Sabotage after one frame, and the module step may still change it, as
        // Attack is a combat mission.
        infantry_attack_c4(world, inputs, id, neighbours);
        if (auto applied = apply_follow_ups(world, inputs); !applied) {
          return std::unexpected(util::Error(applied.error().message()));
        }
        d.answer = {1, kSabotage};
        return d;
      }
      if (infantry && computer_capture_building(world, inputs, id, neighbours)) {
        if (auto captured = infantry_computer_capture(world, inputs, id, neighbours); !captured) {
          return std::unexpected(util::Error(captured.error().message()));
        }
        d.answer.delay = 1;
        return d;
      }
      // A computer's deployed infantryman does not stop here and takes the ordinary attack path
      // with its approach.
      if (deployed && owner_human(world, *facts)) {
        infantry_deployed_attack_reacquire(world, inputs, id, kAttack, had_target, neighbours);
        d.answer.delay = mission_delay(world, inputs, kAttack);
        return d;
      }
      return attack_path(world, inputs, id, infantry, neighbours);
    case kMove:
      return move_path(world, inputs, id, infantry, neighbours);
    case kGuard:
    case kSticky:
    case kAreaGuard: {
      if (deployed) {
        // None means the deployed infantryman has no special case, and it falls to the same guard
        // evaluation as everyone else.
        if (const std::optional<Decision> decided =
                deployed_guard(world, inputs, id, mission, had_target, neighbours)) {
          if (auto applied = apply_follow_ups(world, inputs); !applied) {
            return std::unexpected(util::Error(applied.error().message()));
          }
          return *decided;
        }
      } else {
        auto automatic = automatic_deploy();
        if (!automatic) return std::unexpected(automatic.error());
        // A deploy that was started sets the delay itself and skips the guard evaluation for this
        // run.
        if (*automatic) return **automatic;
      }
      // Area guard has its own evaluation; Guard and Sticky share the other and are told apart by
      // the mission passed in.
      if (mission == kAreaGuard) return or_delay(evaluate_foot_area_guard(world, inputs, id, neighbours), mission);
      return or_delay(evaluate_foot_guard_cadence(world, inputs, id, mission), mission);
    }
    case kHunt:
      if (infantry && computer_capture_building(world, inputs, id, neighbours)) {
        if (auto captured = infantry_computer_capture(world, inputs, id, neighbours); !captured) {
          return std::unexpected(util::Error(captured.error().message()));
        }
        d.answer.delay = 1;
        return d;
      }
      if (deployed) {
        if (const std::optional<Decision> decided = deployed_hunt(world, inputs, id, neighbours)) return *decided;
      }
      return or_delay(evaluate_foot_hunt(world, inputs, id, neighbours), mission);
    case kRepair:
      // Infantry have no Repair handler and just wait the idle delay; a vehicle falls through to
      // the handler shared by the missions below.
      if (infantry) {
        d.ending = 3;
        return d;
      }
      [[fallthrough]];
    case 4:     // Retreat
    case 7:     // Enter
    case 8:     // Capture
    case 9:     // Eaten
    case 10:    // Harvest
    case 16:    // Unload
    case 17:    // Sabotage
    case 21:    // Rescue
    case 25: {  // Patrol
      auto handled = neighbours.foot.other_mission(world, inputs, id, mission);
      if (!handled) return std::unexpected(handled.error());
      // Capture and Sabotage may write the queue, the rest just re-arm. Neither is a combat
      // mission, so ending 1 does not bring in the module step for them.
      d.ending = mission == 8 || mission == 17 ? 1 : 3;
      // An empty answer is not a delay of 0: the timer is not armed and the dispatcher answers
      // false.
      if (!*handled) {
        d.no_delay = true;
        return d;
      }
      d.answer.delay = **handled;
      return d;
    }
    default:
      // Missions without a case do nothing but wait the idle delay.
      return d;
  }
}

}  // namespace

// True when the target is an object that is dying, out of health, destroyed or found nowhere. No
// target and a cell target are never stale, so callers must test for a missing target themselves.
bool attack_target_is_stale(const Simulation& world, std::uint64_t id) {
  const GameEntity* e = world.substrate.store.get(id);
  if (e == nullptr || !e->attack_target.target) return false;
  const auto* object = std::get_if<combat::attack_target::EntityTarget>(&*e->attack_target.target);
  if (object == nullptr) return false;
  if (const GameEntity* target = world.substrate.store.get(object->id)) {
    return target->death.dying || target->health.current <= 0;
  }
  const auto& terrain = world.terrain_objects().objects.get();
  // Terrain objects live outside the entity store, so an id unknown there is looked up here before
  // it is called gone.
  if (const auto found = terrain.find(object->id); found != terrain.end()) {
    return found->second.lifecycle == terrain_object::TerrainObjectLifecycle::Destroyed || found->second.health == 0;
  }
  return true;
}

// The gate of the dispatcher. It also proves that the id is stored, which lets the dispatcher read
// the object without a null test.
bool foot_mission_handler_due(const Simulation& world, std::uint64_t id, std::int32_t frame) {
  const GameEntity* e = world.substrate.store.get(id);
  if (e == nullptr) return false;
  if (e->category != EntityCategory::Unit && e->category != EntityCategory::Infantry) return false;
  if (!e->lifecycle.object_alive || e->death.dying) return false;
  return e->mission.dispatch_timer.has_run_out(frame) && e->health.current > 0;
}

// The mission's Rate plus 0 to 2 frames, so a Rate of 14 gives 14 to 16. The spread keeps objects
// with the same mission from all running on the same frame.
std::int32_t mission_delay(Simulation& world, const FrameInputs& inputs, std::int32_t mission) {
  const std::int32_t m = mission_of(mission);
  const std::int32_t rate =
      m == kNoMission ? 0 : inputs.rules.mission_control.entries[static_cast<std::size_t>(m)].rate;
  // Drawn for "no mission" too, where the Rate is 0, so each call takes its draw from the shared
  // generator.
  const std::uint32_t draw = world.scenario_rng.next_range_u32_inclusive(0, 2);
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(rate) + draw);
}

bool foot_dispatch_in_cadence_band(const Simulation& world, const FrameInputs& inputs, std::uint64_t id) {
  const GameEntity* e = world.substrate.store.get(id);
  if (e == nullptr) return false;
  const rules::object_type::ObjectType* type = world::world_reads::object_type_of(world, inputs.rules, *e);
  if (type == nullptr) return false;
  const bool close_range_infantry = e->category == EntityCategory::Infantry && type->behaviour.close_range;
  // Close-range infantry skip the weapon test. Others need a known primary weapon that reaches no
  // farther than 512 leptons.
  if (!close_range_infantry) {
    const std::optional<std::string_view> primary = type->primary();
    if (!primary) return false;
    const rules::weapon_type::WeaponType* weapon = inputs.rules.weapon(*primary);
    if (weapon == nullptr || weapon->range_leptons > kCloseRangeReach) return false;
  }
  const std::optional<std::int32_t> distance = target_distance(world, *e);
  // Both ends belong to the band: 282 and 768 are in, 281 and 769 are out.
  return distance && *distance >= kBandNear && *distance <= kBandFar;
}

// Keeps a module's answer usable: a queue outside the known missions becomes kNoMission, with 255
// let through for its own meaning, and a delay of -5 becomes 0.
HandlerAnswer checked_module_answer(HandlerAnswer answer) {
  const bool queue_ok = answer.queue == kNoMission || answer.queue == kQueueNone255 ||
                        (answer.queue >= 0 && answer.queue <= kLastMission);
  if (!queue_ok) answer.queue = kNoMission;
  if (answer.delay < 0) answer.delay = 0;
  return answer;
}

util::Result<bool> dispatch_foot_mission(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                         AiNeighbours& neighbours) {
  // One frame value serves the due test, the queue and the new timer.
  const std::int32_t frame = static_cast<std::int32_t>(world.session.binary_frame);
  if (!foot_mission_handler_due(world, id, frame)) return false;
  const GameEntity* e = world.substrate.store.get(id);
  const bool infantry = e->category == EntityCategory::Infantry;
  // Kept from before the handler, so the module step is judged by the mission that ran even if the
  // handler changed the object's current one.
  const std::int32_t mission = mission_of(e->mission.current);

  auto chosen = choose(world, inputs, id, mission, infantry, neighbours);
  if (!chosen) return std::unexpected(chosen.error());
  Decision d = *chosen;
  if (auto applied = apply_follow_ups(world, inputs); !applied) {
    return std::unexpected(util::Error(applied.error().message()));
  }
  // Tested after the follow-ups, so what the handler queued up in the world still happens.
  if (d.no_delay) return false;
  if (d.ending == 1 && combat_mission(mission)) {
    // Runs before the queue and the timer are written, because it may replace both the delay and
    // the mission to queue.
    d.answer = checked_module_answer(neighbours.foot.module_mission_step(world, inputs, id, mission, d.answer));
  }
  if (d.ending <= 2 && d.answer.queue != kNoMission) {
    // An answer of 255 becomes a write of kNoMission; a plain kNoMission did not pass the test
    // above and writes nothing.
    const std::int32_t queued = d.answer.queue == kQueueNone255 ? kNoMission : d.answer.queue;
    neighbours.authority.mission_queue_exact(world, id, queued, frame);
  }
  // The handler or the follow-ups may have removed the object, so it is looked for again before
  // its timer is set.
  if (world.substrate.store.contains(id)) {
    world.substrate.store.get_mut(id)->mission.dispatch_timer = timer::CdTimer::started(frame, d.answer.delay);
  }
  return d.flag;
}

}  // namespace sim::unit_ai

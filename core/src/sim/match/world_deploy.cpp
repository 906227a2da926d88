/*
 * Carries out the single steps of a deploy or undeploy by turning object ids and type facts into
 * calls on the simulation's modules. The host keeps only what it borrowed at construction, so the
 * order of the steps belongs to the caller and their effects live in the world passed in. Objects
 * are looked up by id again in each step that reads them here, and a missing one ends that step
 * quietly or answers false. Questions without a module behind them are forwarded to Open. Errors
 * from the target setter, the discovery and the destination setter are logged here and not passed
 * up as errors.
 */
#include "sim/match/world_deploy.h"

#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "rules/foundation.h"
#include "rules/object_type.h"
#include "rules/ruleset/rule_set.h"
#include "sim/combat/emp_undeploy.h"
#include "sim/diagnostics/frame_error.h"
#include "sim/house/build_site.h"
#include "sim/house/house_state.h"
#include "sim/lifecycle/discovery.h"
#include "sim/match/open_questions/unasked_modules.h"
#include "sim/match/open_questions/warhead_effects.h"
#include "sim/mission/authority.h"
#include "sim/mission/effects.h"
#include "sim/mission/world_missions.h"
#include "sim/movement/locomotor_turn.h"
#include "sim/movement/motion_query.h"
#include "sim/movement/ready_producer.h"
#include "sim/world/frame_effects.h"
#include "sim/world/map_stores.h"
#include "sim/world/simulation.h"
#include "sim/world/world_reads.h"
#include "sim/world_movers/movement_wiring.h"
#include "util/log.h"
#include "util/wrapping.h"

namespace sim::match::world_deploy {

namespace {

using combat::attack_target::TargetKind;
using game_entity::GameEntity;
using Open = open_questions::OpenDeploy;
namespace build_site = house::build_site;

constexpr std::string_view kLogTarget = "tilmark_core::sim::match::world_deploy";

// The owner's current speed as the movement's foot speed answers it.
class OwnerSpeeds final : public movement::ready_producer::OwnerSpeedHost {
 public:
  // Holds references only. is_moving_now builds it as a temporary for one query, so the world and
  // the module services outlive it; storing one for longer would need the same guarantee.
  OwnerSpeeds(const Simulation& world, const world::movement_wiring::WorldModuleServices& module)
      : world_(world), module_(module) {}
  std::int32_t owner_current_speed(const GameEntity& entity) const override {
    return module_.foot_speed(world_, entity.stable_id);
  }

 private:
  const Simulation& world_;
  const world::movement_wiring::WorldModuleServices& module_;
};

// Gathers what the site check reads about a type into one record, so the check itself needs no
// access to the rules' object type. The foundation is spelled out as one (dx, dy) pair for each
// offset the rules give, in their order.
build_site::BuildingTypeFacts site_facts(const rules::object_type::ObjectType& type) {
  build_site::BuildingTypeFacts facts;
  facts.name = type.id;
  facts.place_anywhere = type.behaviour.place_anywhere;
  facts.water_bound = type.behaviour.water_bound;
  facts.naval = type.behaviour.naval;
  facts.laser_fence = type.building_services.laser_fence;
  facts.laser_fence_post = type.building_services.laser_fence_post;
  facts.gate = type.building_services.gate;
  // The open cells answer no tile morph and hold no overlay, so neither the
  // tile set's registration nor the overlay's index is looked up.
  facts.to_tile = type.behaviour.to_tile.has_value();
  for (const auto& [dx, dy] : rules::foundation::cell_offsets(type.projected.foundation)) {
    facts.foundation.emplace_back(dx, dy);
  }
  return facts;
}

}  // namespace

bool WorldDeploy::can_deploy(const Simulation& world, std::uint64_t vehicle) const {
  return Open::can_deploy(world, vehicle);
}

bool WorldDeploy::is_moving(const Simulation& world, std::uint64_t vehicle) const {
  const GameEntity* object = world.substrate.store.get(vehicle);
  // The query has an undetermined answer besides yes and no, so the result is compared with kTrue
  // instead of being tested for not being false.
  return object != nullptr && movement::motion_query::is_moving(*object) == movement::motion_query::kTrue;
}

bool WorldDeploy::is_moving_now(const Simulation& world, std::uint64_t vehicle) const {
  const GameEntity* object = world.substrate.store.get(vehicle);
  if (object == nullptr) return false;
  // Unlike is_moving, this answer depends on the frame and on the owner's speed as well as on the
  // object, so it can change between frames without a write to the vehicle.
  return movement::ready_producer::is_moving_now(*object, OwnerSpeeds(world, module_),
                                                 world::world_reads::frame_of(world));
}

void WorldDeploy::start_turn(Simulation& world, std::uint64_t vehicle, std::uint16_t facing) {
  // With an unknown vehicle no turn starts, and the caller is not told.
  if (GameEntity* object = world.substrate.store.get_mut(vehicle)) {
    movement::locomotor_turn::locomotor_do_turn(*object, facing, world::world_reads::frame_of(world));
  }
}

void WorldDeploy::lift_marks(Simulation& world, std::uint64_t vehicle) {
  // Counterpart of put_marks: a vehicle that stays on the map after this call needs its marks put
  // back before it holds its cells again.
  module_.foot_mark_remove_with(world, vehicle, true);
}

void WorldDeploy::put_marks(Simulation& world, std::uint64_t vehicle) { module_.foot_mark_put(world, vehicle); }

bool WorldDeploy::can_place_building_at(const Simulation& world, const rules::object_type::ObjectType& type,
                                        intern::InternedId owner, Cell origin) const {
  // Must come before the casts to 16 bits below, where a coordinate of -1 would turn into 65535
  // and be checked as a far cell instead of being refused.
  if (origin.x < 0 || origin.y < 0) return false;
  const rules::ruleset::RuleSet& rules = module_.inputs().rules;
  // The check learns only whether a terrain grid exists, not what it contains, together with the
  // current scenario setup depth.
  const build_site::SiteWorld site{.terrain_grid = world.resolved_terrain_grid() != nullptr,
                                   .scenario_init = world.scenario_init_depth};
  // The open cells hold no overlay: the wall names are not read.
  const build_site::SiteRules site_rules{.onyx_form = rules.onyx_form(), .npatch = rules.npatch_plays, .walls = {}};
  // An owner without a house state is not refused here: the check runs with no placing house and
  // decides for itself.
  std::optional<build_site::PlacingHouse> house;
  if (const auto* state = world.houses.get(owner)) {
    house = build_site::PlacingHouse{.id = owner.value, .found = true, .side_index = state->side_index};
  }
  // The shortcuts above and in site_facts hold only while these open cells answer. Cells that
  // report overlays or tile morphs would need the wall names and the tile lookups filled in as
  // well.
  const open_questions::OpenBuildSite cells;
  return build_site::can_place_building_at(site, site_rules, cells, site_facts(type),
                                           static_cast<std::uint16_t>(origin.x), static_cast<std::uint16_t>(origin.y),
                                           house);
}

void WorldDeploy::flush_for_placement(Simulation& world, const rules::object_type::ObjectType& type,
                                      intern::InternedId owner, Cell origin) {
  Open::flush_for_placement(world, type, owner, origin);
}

bool WorldDeploy::base_plan_empty(const Simulation& world, intern::InternedId owner) const {
  return Open::base_plan_empty(world, owner);
}

bool WorldDeploy::preflight_recalc(const Simulation& world, intern::InternedId owner) const {
  return Open::preflight_recalc(world, owner);
}

void WorldDeploy::base_deployed(Simulation& world, intern::InternedId owner, Cell origin, bool move_ground_forces) {
  Open::base_deployed(world, owner, origin, move_ground_forces);
}

void WorldDeploy::refused_deploy_notice(Simulation& world, intern::InternedId owner) {
  Open::refused_deploy_notice(world, owner);
}

void WorldDeploy::deploy_sound(Simulation& world, std::string_view sound, movement::ground_pose::WorldCoord at,
                               std::optional<intern::InternedId> for_owner) {
  world::frame_effects::SimSoundEvent event;
  event.sound = rules::sound_ini::SoundReference::by_name(std::string(sound));
  if (for_owner) {
    // The position fields keep their defaults in this branch: an event is addressed either to a
    // house or to a place, never to both.
    event.audience = world::frame_effects::SoundAudience{for_owner->value, 0};
  } else {
    // A coordinate holds 256 steps to a cell, so the shift gives the cell and the mask the rest.
    // An x of 2690 becomes cell 10 with offset 130, as 10 × 256 + 130 = 2690. The height passes
    // unsplit.
    event.cell_x = static_cast<std::int16_t>(at.x >> 8);
    event.cell_y = static_cast<std::int16_t>(at.y >> 8);
    event.offset_x = at.x & 255;
    event.offset_y = at.y & 255;
    event.height = at.z;
  }
  world.sound_events.emit(std::move(event));
}

// The answer to the message is dropped, so a deploy step cannot depend on how the contact replied.
void WorldDeploy::transmit_to_contact(Simulation&, std::uint64_t from, std::uint8_t message) {
  (void)module_.transmit_to_contact(from, message);
}

bool WorldDeploy::deploy_allowed(Simulation& world, std::uint64_t vehicle) {
  return Open::deploy_allowed(world, vehicle);
}

void WorldDeploy::raise_conversion_events(Simulation& world, std::uint64_t from, std::uint64_t to) {
  Open::raise_conversion_events(world, from, to);
}

// Returns nothing about the outcome; a caller that must know whether the mission was taken has to
// read it from the object afterwards.
void WorldDeploy::queue_mission(Simulation& world, std::uint64_t id, std::int32_t mission) {
  (void)mission::authority::mission_queue_exact(world, module_.inputs().rules, id, mission, false,
                                                world.session.binary_frame);
}

void WorldDeploy::assign_target(Simulation& world, std::uint64_t id, const std::optional<TargetKind>& target) {
  world::frame_inputs::FrameInputs& inputs = module_.inputs();
  // The setters are borrowed by the effects for the assignment and asked for their failure after
  // it, so they have to be a named object that outlives the call.
  mission::world_missions::WorldDestinationSetters setters(inputs.rules, module_.neighbours(), &inputs);
  const mission::effects::RepresentedConcreteMissionEffects effects{inputs.rules, setters};
  if (auto assigned = mission::effects::assign_target_represented(world, effects, id, target); !assigned) {
    util::log::debug(kLogTarget, "object {} refused its target: {}", id, assigned.error().message());
  }
  // The setters hold a failure of their own apart from the returned result, so it has to be
  // collected here. One assignment can therefore log both a debug line for the refusal and a
  // warning for the setter.
  if (auto failure = setters.take_failure()) {
    util::log::warn(kLogTarget, "object {} target setter: {}", id, failure->message());
  }
}

void WorldDeploy::carry_limpets(Simulation& world, std::uint64_t from, std::uint64_t to) {
  const GameEntity* old_object = world.substrate.store.get(from);
  // Both objects are checked before anything is written, which is why the get_mut below is used
  // without a null test.
  if (old_object == nullptr || !world.substrate.store.contains(to)) return;
  // A copy, not a move: the old object keeps its limpets. Copying into a local also finishes the
  // read through old_object before the store hands out the new object for writing.
  limpet::Limpets carried = old_object->seldom->limpets;
  world.substrate.store.get_mut(to)->seldom->limpets = std::move(carried);
}

void WorldDeploy::transfer_standing(Simulation& world, std::uint64_t from, std::uint64_t to, bool deploying) {
  Open::transfer_standing(world, from, to, deploying);
  const rules::ruleset::RuleSet& rules = module_.inputs().rules;
  // Runs after the open transfer, and only for an undeploy under Onyx. The EMP neighbours and
  // sparkle types are optional at construction, so both are tested before they are dereferenced;
  // with just one of them nothing is copied.
  if (!deploying && rules.onyx_plays && emp_ != nullptr && sparkles_ != nullptr) {
    combat::emp_undeploy::copy_onyx_emp_to_undeployed(world, rules, from, to, *emp_, *sparkles_);
  }
}

void WorldDeploy::discover(Simulation& world, std::uint64_t building) {
  const GameEntity* object = world.substrate.store.get(building);
  if (object == nullptr) return;
  // Taken by value because the discovery below changes the world that object points into.
  const intern::InternedId owner = object->owner;
  auto bit = world::lifecycle::network_discovery_view_bit(world, owner);
  if (!bit) {
    util::log::warn(kLogTarget, "building {} discovery: {}", building, bit.error().message());
    return;
  }
  // Two kinds of absence meet here: an error of the bit lookup has already ended the step, while a
  // lookup that succeeds without a bit goes on with 0.
  auto tail = world::lifecycle::discovery::discover_techno_with_tail(world, building, owner, bit->value_or(0), false,
                                                                     module_.inputs().rules);
  if (!tail) util::log::warn(kLogTarget, "building {} discovery: {}", building, tail.error().message());
}

void WorldDeploy::initialize_cloak(Simulation& world, std::uint64_t id) { Open::initialize_cloak(world, id); }

void WorldDeploy::set_grand_opening(Simulation& world) { Open::set_grand_opening(world); }

void WorldDeploy::mark_ai_repairable(Simulation& world, std::uint64_t building) {
  Open::mark_ai_repairable(world, building);
}

std::int32_t WorldDeploy::techno_refund(const Simulation& world, std::uint64_t building) const {
  return Open::techno_refund(world, building);
}

void WorldDeploy::add_credits(Simulation& world, intern::InternedId owner, std::int32_t amount) {
  if (house::HouseState* state = world.houses.get_mut(owner)) {
    // The wrapping add keeps a sum beyond the integer range defined, where a plain signed addition
    // would not be. A negative amount lowers the credits.
    state->economy.set_credits(util::wrapping::add(state->economy.credits(), amount));
  }
}

bool WorldDeploy::leave_sell_back(Simulation& world, std::uint64_t building, std::uint8_t kind) {
  return Open::leave_sell_back(world, building, kind);
}

// An undeploying building's light goes out.
void WorldDeploy::light_off(Simulation& world, std::uint64_t building) {
  // The light is switched in the map's lighting store under the building's id, so this step does
  // not look up the building object.
  world.map_stores->lighting.set_building_light_active(building, false);
}

bool WorldDeploy::set_unit_destination(Simulation& world, std::uint64_t unit, const TargetKind& target) {
  // An entity target becomes an object reference and anything else is read as a cell with x and y.
  // A new kind of target without those members fails to compile here, but one that has them would
  // silently count as a cell.
  const components::NavTargetRef destination = std::visit(
      [](const auto& aimed) {
        if constexpr (std::is_same_v<std::decay_t<decltype(aimed)>, combat::attack_target::EntityTarget>) {
          return components::NavTargetRef::object(aimed.id);
        } else {
          return components::NavTargetRef::cell(aimed.x, aimed.y);
        }
      },
      target);
  auto taken = module_.set_unit_destination(world, module_.inputs(), unit, destination, true);
  // An error and a plain refusal both come back as false; only the error leaves a line in the log.
  if (!taken) {
    util::log::warn(kLogTarget, "unit {} destination: {}", unit, taken.error().message());
    return false;
  }
  return *taken;
}

bool WorldDeploy::no_redeploy(const Simulation& world, std::uint64_t building) const {
  return Open::no_redeploy(world, building);
}

}  // namespace sim::match::world_deploy

// The infantry arrival.

#include "sim/world_movers/infantry_arrival.h"

#include <utility>
#include <variant>

#include "sim/entity_store/entity_store.h"
#include "sim/game_entity/game_entity.h"
#include "sim/movement/per_cell.h"
#include "sim/occupancy/occupancy_grid.h"
#include "sim/occupancy/raw_occupation.h"
#include "sim/roles/triggers.h"
#include "sim/world/simulation.h"
#include "sim/world/world_reads.h"
#include "sim/world_movers/infantry_destination.h"

namespace sim::world::infantry_arrival {
namespace {

using components::NavTargetRef;
using game_entity::GameEntity;
using map::entities::EntityCategory;
using movement::locomotor::MovementLayer;

// Empty for no destination and also for a destination that is a cell, so callers that need an
// object can compare the result directly with a candidate's id.
std::optional<std::uint64_t> nav_com_object(const GameEntity& e) {
  if (!e.navigation.nav_com) return std::nullopt;
  const auto* object = std::get_if<NavTargetRef::Object>(&e.navigation.nav_com->value);
  if (object == nullptr) return std::nullopt;
  return object->id;
}

// Empty when the attack target is missing or is something other than an entity.
std::optional<std::uint64_t> tar_com_entity(const GameEntity& e) {
  if (!e.attack_target.target) return std::nullopt;
  const auto* entity = std::get_if<combat::attack_target::EntityTarget>(&*e.attack_target.target);
  if (entity == nullptr) return std::nullopt;
  return entity->id;
}

// Reads the stored cell of the position, while cell_ comes from lepton_cell. Boarding compares
// cells of this kind on both sides, so the two should not be mixed.
Cell position_cell(const GameEntity& e) { return Cell{e.position.rx, e.position.ry}; }

MovementLayer layer_of(const GameEntity& e) {
  return e.on_bridge.value ? MovementLayer::Bridge : MovementLayer::Ground;
}

frame_error::FrameAdvanceError error_at(const Simulation& world, std::string cause, std::uint64_t id) {
  return frame_error::FrameAdvanceError{std::move(cause), world.session.tick, id, world.session.binary_frame};
}

// Passes a step's error up unchanged.
#define INFANTRY_TRY(expr)                                  \
  if (auto step_result = (expr); !step_result) {            \
    return std::unexpected(std::move(step_result).error()); \
  }

// One arrival of one infantry, built for a single run(). The steps share cell_ and flag_, and each
// reports through its bool whether the arrival ends, while the value handed to the caller is
// flag_. Objects are held by id because services, triggers and follow-ups may change the store.
class InfantryArrival {
 public:
  InfantryArrival(Simulation& world, FrameInputs& inputs, std::uint64_t id, bool arrived,
                  InfantryArrivalServices& services)
      : world_(world),
        inputs_(inputs),
        id_(id),
        arrived_(arrived),
        services_(services),
        foot_(services.foot_cell(world)) {}

  StepResult<bool> run();

 private:
  // Null once the object has left the store. Look the object up again after a call that may change
  // the world instead of keeping the pointer.
  const GameEntity* entity() const { return world_.substrate.store.get(id_); }
  const GameEntity* get(std::uint64_t id) const { return world_.substrate.store.get(id); }
  StepResult<> follow_ups() { return frame_hosts::apply_pending_follow_ups(world_, inputs_); }
  const rules::object_type::ObjectType* type() const { return world_reads::type_of(world_, inputs_.rules, id_); }
  // Raises the event on the target's tag with this infantry as the one entering, at the target's
  // own cell. A target no longer stored gives a default Cell.
  void entered_by(std::uint64_t target) {
    const GameEntity* t = get(target);
    const Cell cell = t != nullptr ? foot_cell_process::lepton_cell(*t) : Cell{};
    foot_.triggers().dispatch_object_tag_input(world_, inputs_, target, kEventEnteredBy, id_, cell);
  }
  // Each answers true when the arrival ends there.
  StepResult<bool> vehicle_theft();
  StepResult<bool> garrison();
  StepResult<bool> building_admission();
  StepResult<bool> boarding();
  StepResult<bool> board_candidate(std::uint64_t candidate);
  StepResult<bool> refused();
  StepResult<> hand_over();

  Simulation& world_;
  FrameInputs& inputs_;
  std::uint64_t id_;
  bool arrived_;
  InfantryArrivalServices& services_;
  foot_cell_process::FootCellServices& foot_;
  // Read once at the start of run() and not refreshed, so later steps work with the cell the
  // arrival began in even if the object has since moved.
  std::optional<Cell> cell_;
  // The answer of run(). Sabotage, building entry and a refusal OR into it, so a flag once true
  // survives them.
  bool flag_ = false;
};

// With arrived_ false only the closing foot step runs and the answer is false. With it true the
// steps run in order until one ends the arrival, and an early end also skips the foot step.
StepResult<bool> InfantryArrival::run() {
  // 1
  cell_ = current_cell(world_, id_);
  if (arrived_) {
    // 2
    if (inputs_.rules.reads_onyx_way) {
      const auto ended = vehicle_theft();
      if (!ended) return std::unexpected(ended.error());
      if (*ended) return flag_;
    }
    // 4 to 12
    for (auto step : {&InfantryArrival::garrison, &InfantryArrival::building_admission, &InfantryArrival::boarding}) {
      // A true from one step skips the later ones: an infantry that garrisons is not asked for
      // admission or boarding, and one that boards plants no charge.
      const auto ended = (this->*step)();
      if (!ended) return std::unexpected(ended.error());
      if (*ended) return flag_;
    }
    const auto sabotage = services_.c4_sabotage(world_, inputs_, id_);
    if (!sabotage) return std::unexpected(sabotage.error());
    INFANTRY_TRY(follow_ups());
    // The flag is merged before the ended test, so a sabotage that ends the arrival with its flag
    // set makes run() answer true.
    flag_ = flag_ || sabotage->flag;
    if (sabotage->ended) return flag_;
    INFANTRY_TRY(hand_over());
    movement::per_cell::infantry_per_cell_idle_commence(world_.substrate.store, foot_.cell_entry(world_),
                                                        static_cast<std::int32_t>(world_.session.binary_frame), id_);
    INFANTRY_TRY(follow_ups());
    // The follow-ups just applied may have removed the infantry, so sight is refreshed only while
    // it is still alive.
    if (movement::per_cell::per_cell_owner_alive(world_.substrate.store, id_)) {
      INFANTRY_TRY(services_.refresh_object_sight(world_, inputs_, id_));
      INFANTRY_TRY(services_.refresh_object_sight_border_on(world_, inputs_, id_));
      INFANTRY_TRY(follow_ups());
    }
    // The answer is kept while the follow-ups run, so whatever the check queued is applied before
    // the arrival ends. A drowned infantry gets no foot step.
    const bool drowns = movement::per_cell::infantry_arrival_drowns(world_.substrate.store, foot_.cell_entry(world_),
                                                                    world_.resolved_terrain_grid(), id_);
    INFANTRY_TRY(follow_ups());
    if (drowns) return flag_;
  }
  // 13
  if (movement::per_cell::per_cell_owner_alive(world_.substrate.store, id_)) {
    INFANTRY_TRY(foot_cell_process::foot_per_cell_process(world_, inputs_, id_, arrived_, foot_));
  }
  return flag_;
}

// Goes on only when the current mission is Capture and the enter candidate in this cell, units
// first, is the very object being navigated to. Once the capture has been tried the arrival ends,
// whether or not the infantry was consumed.
StepResult<bool> InfantryArrival::vehicle_theft() {
  const GameEntity* e = entity();
  const auto& occupancy = world_.substrate.occupancy;
  if (e == nullptr || !cell_ || e->mission.current != kMissionCapture) return false;
  const auto target = nav_com_object(*e);
  if (!target) return false;
  const auto candidate = movement::per_cell::enter_candidate(occupancy, world_.substrate.store, *cell_, layer_of(*e),
                                                             /*units_first=*/true);
  const GameEntity* object = get(*target);
  if (candidate != target || object == nullptr) return false;
  // A structure qualifies only when the service confirms it; other categories go straight to the
  // capture.
  if (object->category == EntityCategory::Structure && !services_.is_1x1_with_undeploy(world_, inputs_, *target)) {
    return false;
  }
  const auto capture = services_.onyx_capture_vehicle(world_, inputs_, id_, *target);
  if (!capture) return std::unexpected(capture.error());
  INFANTRY_TRY(follow_ups());
  if (capture->consumed) {
    // The infantry is both the tagged object and the source here. The event goes out, with its
    // follow-ups, ahead of uninit, so that its triggers run before the object is torn down.
    foot_.triggers().dispatch_object_tag_input(world_, inputs_, id_, kEventDestroyedByAnything, id_, *cell_);
    INFANTRY_TRY(follow_ups());
    services_.uninit(world_, inputs_, id_);
    INFANTRY_TRY(follow_ups());
  }
  // The capture's own flag, not the accumulated one (still false here).
  flag_ = capture->flag;
  return true;
}

// Tests current_or_queued, so it looks at more than vehicle_theft, which reads the current mission
// alone. The destination must also be the first building on the ground layer of this cell,
// whatever layer the infantry is on.
StepResult<bool> InfantryArrival::garrison() {
  const GameEntity* e = entity();
  const auto& occupancy = world_.substrate.occupancy;
  const auto* t = type();
  if (e == nullptr || t == nullptr || !cell_) return false;
  if (e->mission.current_or_queued() != kMissionCapture || !(t->transport.occupier || t->transport.assaulter)) {
    return false;
  }
  const auto building = nav_com_object(*e);
  if (!building) return false;
  const GameEntity* b = get(*building);
  if (b == nullptr || b->category != EntityCategory::Structure ||
      occupancy.first_building_on_layer(cell_->x, cell_->y, MovementLayer::Ground) != building) {
    return false;
  }
  // The arrival ends with a false flag both when the building takes the infantry and when it turns
  // it away.
  flag_ = false;
  if (services_.building_can_be_occupied_by(world_, *building, id_)) {
    // The tag event and its follow-ups come before the occupant is added, so triggers see the
    // infantry still outside.
    entered_by(*building);
    INFANTRY_TRY(follow_ups());
    INFANTRY_TRY(services_.add_garrison_occupant(world_, inputs_, *building, id_));
  } else {
    INFANTRY_TRY(services_.turn_away_from_building(world_, inputs_, id_, *building));
  }
  INFANTRY_TRY(follow_ups());
  return true;
}

// Being eaten ends the arrival with a false flag. Otherwise the admission answer decides: a
// building to enter leads to the entry, whose own result says whether the arrival ends, and
// nothing to enter may lead to idling and a scatter, after which boarding is still tried.
StepResult<bool> InfantryArrival::building_admission() {
  // 5
  const auto eaten = services_.foot_per_cell_eaten(world_, inputs_, id_);
  if (!eaten) return std::unexpected(eaten.error());
  INFANTRY_TRY(follow_ups());
  if (*eaten) {
    flag_ = false;
    return true;
  }
  // 6
  const GameEntity* e = entity();
  // Looked up after the follow-ups, which may have removed the infantry.
  if (e == nullptr || e->category != EntityCategory::Infantry) return false;
  const AdmissionAnswer admission = services_.infantry_per_cell_building_admission(world_, id_);
  if (admission.answer == Admission::Building && admission.building) {
    entered_by(*admission.building);
    INFANTRY_TRY(follow_ups());
    const auto entry = services_.infantry_per_cell_building_entry(world_, inputs_, id_, *admission.building);
    if (!entry) return std::unexpected(entry.error());
    INFANTRY_TRY(follow_ups());
    flag_ = flag_ || entry->flag;
    return entry->ended;
  }
  // An infantry that still has a destination, object or cell, is left alone. A Building answer
  // without a building id also leaves here.
  if (admission.answer != Admission::NothingToEnter || e->navigation.nav_com) return false;
  // Area guard keeps its mission and skips idle mode, but still reaches the scatter below.
  if (e->mission.current != kMissionAreaGuard) {
    services_.infantry_enter_idle_mode(world_, inputs_, id_);
    INFANTRY_TRY(follow_ups());
  }
  const auto& occupancy = world_.substrate.occupancy;
  // Read afresh instead of using cell_, since idle mode and its follow-ups may have moved or
  // removed the infantry. Only one standing on a building's cell is scattered.
  const auto here = current_cell(world_, id_);
  if (!here || !occupancy.first_building_on_layer(here->x, here->y, MovementLayer::Ground)) {
    return false;
  }
  if (auto scattered = services_.scatter(world_, inputs_, id_); !scattered) {
    // The scatter's error carries only a message, so the tick, the object and the frame are added
    // here.
    return std::unexpected(error_at(world_, scattered.error().message(), id_));
  }
  INFANTRY_TRY(follow_ups());
  return false;
}

// Finds the candidate in the infantry's own cell and layer, then accepts it only if the infantry
// was heading for it or targeting it.
StepResult<bool> InfantryArrival::boarding() {
  const GameEntity* e = entity();
  const auto& occupancy = world_.substrate.occupancy;
  if (e == nullptr || e->mission.current_or_queued() != kMissionEnter) return false;
  const auto* t = type();
  // A vehicle thief looks at units before aircraft.
  const bool units_first = t != nullptr && t->transport.vehicle_thief;
  const auto& store = world_.substrate.store;
  const auto candidate =
      movement::per_cell::enter_candidate(occupancy, store, position_cell(*e), layer_of(*e), units_first);
  if (!candidate) return false;
  // The candidate is known to be set here, so an empty target or destination cannot match it.
  bool accepted = candidate == tar_com_entity(*e) || candidate == nav_com_object(*e);
  if (!accepted && e->navigation.nav_com) {
    if (const auto* cell = std::get_if<NavTargetRef::Cell>(&e->navigation.nav_com->value)) {
      // A cell destination counts when its bridge layer yields the same candidate. For example,
      // with candidate 41 here and a destination of cell (10, 12), boarding goes on only if the
      // search at (10, 12) also finds 41.
      accepted = movement::per_cell::enter_candidate(occupancy, store, Cell{cell->rx, cell->ry}, MovementLayer::Bridge,
                                                     units_first) == candidate;
    }
  }
  if (!accepted) return false;
  entered_by(*candidate);
  INFANTRY_TRY(follow_ups());
  // The trigger may have removed either object, and board_candidate dereferences both without a
  // test.
  if (entity() == nullptr || get(*candidate) == nullptr) return false;
  return board_candidate(*candidate);
}

// Needs both objects stored. False lets the arrival continue with sabotage and the later steps;
// true ends it.
StepResult<bool> InfantryArrival::board_candidate(std::uint64_t candidate) {
  const GameEntity* e = entity();
  const GameEntity* c = get(candidate);
  const auto& occupancy = world_.substrate.occupancy;
  const Cell cell = position_cell(*e);
  if (c->category == EntityCategory::Structure) {
    if (occupancy.first_building_on_layer(cell.x, cell.y, MovementLayer::Ground) != candidate) {
      return false;
    }
    const std::int32_t reply = services_.transmit_to_contact(world_, inputs_, id_, kRadioBoardBuilding);
    INFANTRY_TRY(follow_ups());
    // A building that does not answer Roger just lets the arrival go on, unlike a transport, whose
    // refusal is handled by refused().
    if (reply != kRadioRoger) return false;
    if (inputs_.rules.reads_onyx_way && services_.onyx_tunnel_index(world_, candidate)) {
      // Looked up again because the radio call's follow-ups may have removed the building. A
      // tunnel that is gone, closed to this infantry or not taken ends in a refusal, not in
      // ordinary boarding.
      const GameEntity* tunnel = get(candidate);
      if (tunnel != nullptr && services_.onyx_can_enter_tunnel(world_, id_, candidate)) {
        const auto taken = services_.onyx_enter_tunnel(world_, inputs_, id_, candidate, tunnel->owner);
        if (!taken) return std::unexpected(taken.error());
        INFANTRY_TRY(follow_ups());
        if (*taken) return true;
      }
      return refused();
    }
    INFANTRY_TRY(services_.board_passenger(world_, inputs_, id_, candidate, /*direct_contact=*/false));
    INFANTRY_TRY(follow_ups());
    return true;
  }
  // A transport must share the cell and be the destination object itself. A candidate accepted
  // only as attack target or through a cell destination stops here, so those routes serve
  // structures alone.
  if (position_cell(*c) != cell || nav_com_object(*e) != candidate) return false;
  const std::int32_t reply = services_.transmit(world_, inputs_, id_, candidate, kRadioBoardTransport);
  INFANTRY_TRY(follow_ups());
  if (reply != kRadioRoger) return refused();
  INFANTRY_TRY(services_.board_passenger(world_, inputs_, id_, candidate, /*direct_contact=*/true));
  INFANTRY_TRY(follow_ups());
  return true;
}

StepResult<bool> InfantryArrival::refused() {
  // The refusal always handles the entry here, so the arrival ends.
  const auto answer = foot_cell_process::infantry_per_cell_enter_refused(world_, inputs_, id_, foot_);
  if (!answer) return std::unexpected(answer.error());
  flag_ = flag_ || *answer;
  return true;
}

// Does nothing without a tether partner. With one, the order is message, sound, then scatter of
// the cell the arrival began in.
StepResult<> InfantryArrival::hand_over() {
  const GameEntity* e = entity();
  if (e == nullptr || !e->seldom->tether.partner) return {};
  services_.transmit_object_message_to_contact(world_, inputs_, id_, kRadioHandOver);
  INFANTRY_TRY(follow_ups());
  // Looks the infantry up itself, so one removed by the message's follow-ups simply makes no
  // sound.
  if (auto sound = infantry_arrival_sound(world_, inputs_, id_)) {
    world_.sound_events.emit(std::move(*sound));
    inputs_.effects.flush_sound(world_.client_world(), inputs_.rules);
  }
  if (cell_) {
    movement::per_cell::infantry_full_cell_scatter(world_.substrate.raw_occupation, world_.substrate.store,
                                                   foot_.cell_entry(world_), world_.resolved_terrain_grid(), id_,
                                                   *cell_);
    INFANTRY_TRY(follow_ups());
  }
  return {};
}

#undef INFANTRY_TRY

}  // namespace

// Derived with lepton_cell, not from the stored rx and ry; empty when the object is not stored.
std::optional<Cell> current_cell(const Simulation& world, std::uint64_t id) {
  const GameEntity* e = world.substrate.store.get(id);
  if (e == nullptr) return std::nullopt;
  return foot_cell_process::lepton_cell(*e);
}

// Empty when the object is gone, its type name was not issued, the rules do not know the type in
// its category, or the type has too few move sounds.
std::optional<frame_effects::SimSoundEvent> infantry_arrival_sound(const Simulation& world, const FrameInputs& inputs,
                                                                   std::uint64_t id) {
  const GameEntity* e = world.substrate.store.get(id);
  if (e == nullptr || !world.interner.issued(e->type_ref)) return std::nullopt;
  const auto category =
      rules::object_type::from_entity_category(static_cast<rules::object_type::EntityCategory>(e->category));
  const auto handle =
      inputs.rules.type_handle_in_category(static_cast<std::uint32_t>(category), world.interner.name(e->type_ref));
  // The type's sound lists run parallel to the rules' object types.
  if (!handle || handle->index >= inputs.rules.object_type_sounds.size()) return std::nullopt;
  const std::size_t index = handle->index;
  const auto& sounds = inputs.rules.object_type_sounds[index].move_sound;
  // The arrival uses the second entry, so a list of one gives no sound, and a list of three plays
  // the middle one.
  if (sounds.size() < 2) return std::nullopt;
  const auto coordinate = foot_cell_process::object_coordinate(world, *e);
  return frame_effects::SimSoundEvent{rules::sound_ini::SoundReference::by_name(sounds[1]),
                                      std::nullopt,
                                      static_cast<std::int16_t>(e->position.rx),
                                      static_cast<std::int16_t>(e->position.ry),
                                      e->position.sub_x.whole(),
                                      e->position.sub_y.whole(),
                                      coordinate.z};
}

StepResult<bool> infantry_per_cell_process(Simulation& world, FrameInputs& inputs, std::uint64_t id, bool arrived,
                                           InfantryArrivalServices& services) {
  return InfantryArrival(world, inputs, id, arrived, services).run();
}

}  // namespace sim::world::infantry_arrival

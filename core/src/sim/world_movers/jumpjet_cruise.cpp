// The world's jumpjet cruise host and step.

#include "sim/world_movers/jumpjet_cruise.h"

#include <string>

#include "rules/object_type.h"
#include "rules/ruleset/general.h"
#include "rules/ruleset/rule_set.h"
#include "sim/game_entity/game_entity.h"
#include "sim/locomotion/jumpjet_orders.h"
#include "sim/movement/foot_mark.h"
#include "sim/pathfinding/passability.h"
#include "sim/world/simulation.h"
#include "sim/world/world_reads.h"
#include "sim/world_movers/aircraft_tracker.h"
#include "sim/world_movers/jumpjet_flight.h"
#include "util/log.h"
#include "util/panic.h"

namespace sim::world::jumpjet_cruise {

namespace {

namespace flight = world::jumpjet_flight;
using game_entity::GameEntity;
using locomotion::jumpjet_movement::installed_jumpjet_runtime;
using locomotion::jumpjet_movement::reclaim_owner_runtime;
using locomotion::jumpjet_movement::reinstall_jumpjet_runtime;
using map::entities::EntityCategory;

// Compared with the phase the runtime had before the step ran, not with the phase it ended in.
constexpr std::uint32_t kPhaseFlying = 3;
// This code and the next report a landing only for a step that began in kPhaseFlying; from another
// phase the same codes mean nothing to the outcome.
constexpr std::uint32_t kLandedCodeA = 2;
constexpr std::uint32_t kLandedCodeB = 4;

// An object without a locomotor counts as not installed, so a caller needs no null test of its own
// before asking.
bool installed(const GameEntity& e) {
  return e.locomotor && e.locomotor->kind == movement::locomotor::LocomotorKind::Jumpjet;
}

// Without a terrain grid the tracker gets a default-built size, so its calls need no separate
// branch for a world that has no map yet.
aircraft_tracker::MapSize map_size(const Simulation& world) {
  const auto* terrain = world.resolved_terrain_grid();
  if (terrain == nullptr) return {};
  return {terrain->width, terrain->height};
}

// The result is filled for both kinds of target. Whatever is not an entity has to be a cell, since
// std::get throws on a variant that holds something else.
std::optional<NavTargetRef> nav_target_of(const combat::attack_target::TargetKind& target) {
  if (const auto* entity = std::get_if<combat::attack_target::EntityTarget>(&target)) {
    return NavTargetRef::object(entity->id);
  }
  const auto& cell = std::get<combat::attack_target::CellTarget>(target);
  return NavTargetRef::cell(cell.x, cell.y);
}

// The marks' neighbours over the world; the raw bits are the world's own.
class WorldFootMarks final : public movement::foot_mark::FootMarkHost {
 public:
  // Holds references to the world and the services but its own copy of the mark place. It is built
  // on the stack for one marking operation and must not outlive it.
  WorldFootMarks(Simulation& world, JumpjetCruiseServices& services, const track_marks::MarkPlace& place)
      : world_(world), services_(services), place_(place) {}

  bool on_ground_display_layer(const GameEntity& object) const override {
    return services_.on_ground_display_layer(world_, object);
  }
  void discover_at_cell(std::uint64_t object, std::uint16_t x, std::uint16_t y) override {
    services_.discover_at_cell(world_, object, x, y);
  }
  void foot_mark_raw(std::uint64_t object, bool mark) override {
    track_marks::foot_mark_raw(world_, services_, place_, object, mark);
  }
  void recalc_track_cell(std::uint64_t object) override { services_.recalculate_track_cell(world_, object); }
  void release_locomotor_occupation(std::uint64_t object) override {
    track_marks::release_locomotor_occupation(world_, services_, place_, object);
  }
  void stop_receiving_animation(std::uint64_t contact) override { services_.stop_receiving_animation(world_, contact); }

 private:
  Simulation& world_;
  JumpjetCruiseServices& services_;
  track_marks::MarkPlace place_;
};

}  // namespace

// None when the owner is gone or moves by another locomotor. The step works on the returned value,
// so its changes reach the owner only when sync_in or jumpjet_cruise puts it back.
std::optional<JumpjetRuntime> jumpjet_cruise_runtime(const Simulation& world, std::uint64_t owner) {
  const GameEntity* e = world.substrate.store.get(owner);
  if (e == nullptr || !installed(*e)) return std::nullopt;
  return installed_jumpjet_runtime(*e);
}

// The frame is read once here, so body_facing answers for the same frame throughout the step.
CruiseHost::CruiseHost(Simulation& world, FrameInputs& inputs, JumpjetCruiseServices& services, std::uint64_t owner)
    : world_(world), inputs_(inputs), services_(services), id_(owner), frame_(world_reads::frame_of(world)) {}

// Looks the owner up anew on each call and stops the program when it is gone. Code that runs after
// a service which may remove the owner has to ask the store itself and test for null, as touchdown
// and visibility_tail do.
const GameEntity& CruiseHost::owner() const {
  const GameEntity* e = world_.substrate.store.get(id_);
  if (e == nullptr) util::invariant_failed("Jumpjet Process owner exists");
  return *e;
}

const rules::object_type::ObjectType* CruiseHost::object_type() const {
  return world_reads::object_type_of(world_, inputs_.rules, owner());
}

// Puts the step's working runtime into the owner, so that the service called next sees the present
// state and not the one from the start of the step. It pairs with sync_out after the call. The
// owner must exist and still have its jumpjet runtime; otherwise the program stops.
void CruiseHost::sync_in(const JumpjetRuntime& runtime) {
  GameEntity* e = world_.substrate.store.get_mut(id_);
  if (e == nullptr || !installed(*e) || !e->locomotor->jumpjet_runtime()) {
    util::invariant_failed("Jumpjet owner call retains its installed instance");
  }
  reinstall_jumpjet_runtime(*e, runtime);
}

// Takes back what the service and its follow-ups did to the owner's runtime. Left out, the step
// would go on with old values and overwrite those changes at the next sync_in. When the owner is
// gone the working runtime stays as it was.
void CruiseHost::sync_out(JumpjetRuntime& runtime) {
  if (const GameEntity* e = world_.substrate.store.get(id_)) reclaim_owner_runtime(*e, runtime);
}

// Applies the work that the preceding service call left queued. It belongs between that call and
// sync_out, so that changes made by the queued work are read back too. A failure is kept and does
// not interrupt the step.
void CruiseHost::follow_ups() {
  if (auto applied = world_reads::apply_follow_ups(world_, inputs_); !applied) keep_error(std::move(applied.error()));
}

// The first error wins and later ones are dropped. cruise_process looks at it once the flight step
// has returned and then fails as a whole.
void CruiseHost::keep_error(util::Error error) {
  if (!error_) error_ = std::move(error);
}

// Built afresh for each use, so it names the terrain grid the world has at that moment.
track_marks::MarkPlace CruiseHost::mark_place() const {
  return {services_.bridges(), world_.resolved_terrain_grid(), inputs_.rules.reads_onyx_way};
}

OwnerKind CruiseHost::owner_kind() const { return flight::owner_kind(owner()); }
bool CruiseHost::smooth_facing() const { return inputs_.rules.general.smooth_facing; }
std::int32_t CruiseHost::land_nearby() const { return inputs_.rules.general.land_nearby; }
std::optional<util::native_x87::NativeF64Bits> CruiseHost::speed_factor() const {
  return services_.speed_factor(world_, id_);
}
// The jumpjet's draws come from the scenario generator.
std::int32_t CruiseHost::random_range(std::int32_t low, std::int32_t high) {
  // Both ends can be drawn. The generator belongs to the world, so adding, dropping or reordering
  // draws here can change later results elsewhere in the simulation.
  return world_.scenario_rng.next_range_i32_inclusive(low, high);
}

DriveCoord CruiseHost::location() const { return flight::location(world_, owner()); }
bool CruiseHost::cell_marked() const { return owner().lifecycle.cell_marked; }
bool CruiseHost::object_alive() const { return owner().is_object_alive(); }
bool CruiseHost::on_bridge() const { return owner().on_bridge.value; }
bool CruiseHost::has_target() const { return owner().attack_target.target.has_value(); }
bool CruiseHost::balloon_hover() const { return flight::balloon_hover(owner()); }
bool CruiseHost::swap_active() const { return owner().lift->swap_active; }
bool CruiseHost::crash_marked() const { return owner().crash.crashing; }
bool CruiseHost::dropped_marked() const { return owner().seldom->drop_credit.being_manipulated; }
bool CruiseHost::landing_for_deploy() const { return owner().landing_for_deploy(); }
// An owner whose type cannot be found answers false, here and in the two type checks that follow.
bool CruiseHost::is_simple_deployer() const {
  const auto* type = object_type();
  return type != nullptr && type->movement.is_simple_deployer;
}
bool CruiseHost::deploy_to_land() const {
  const auto* type = object_type();
  return type != nullptr && type->movement.deploy_to_land;
}
bool CruiseHost::type_is_jumpjet() const {
  const auto* type = object_type();
  return type != nullptr && type->movement.jump_jet;
}
bool CruiseHost::mission_is_seven() const { return flight::mission_is_seven(owner()); }
bool CruiseHost::has_installed_jumpjet() const { return flight::has_installed_jumpjet(world_, id_); }
std::uint16_t CruiseHost::body_facing() const { return flight::body_facing(owner(), frame_); }
CellXy CruiseHost::tracker_cell() const { return flight::tracker_cell(owner()); }
// Both heights the flight step reads are the height above the surface.
std::int32_t CruiseHost::fly_height() const { return flight::height_above_ground(world_, owner()); }
std::int32_t CruiseHost::height_above_ground() const { return flight::height_above_ground(world_, owner()); }

// A facing exists only when the type has jump_jet_turn, a target is set and the target's
// coordinates can be found. It points from the owner's present location to the target.
std::optional<std::uint16_t> CruiseHost::hold_target_facing() const {
  const auto* type = object_type();
  if (type == nullptr || !type->behaviour.jump_jet_turn || !owner().attack_target.target) return std::nullopt;
  const auto at = services_.target_coords(world_, id_);
  if (!at) return std::nullopt;
  return flight::facing_toward(location(), *at);
}

std::optional<std::uint16_t> CruiseHost::deploy_facing() const {
  return flight::deploy_facing(world_, inputs_.rules, owner());
}

HighBridgeDeck CruiseHost::high_bridge_deck(std::int32_t x, std::int32_t y) const {
  return flight::high_bridge_deck(world_, x, y);
}
std::int32_t CruiseHost::cell_top_height(std::int32_t x, std::int32_t y) const {
  return flight::cell_top_height(world_, inputs_.rules, x, y);
}
std::int32_t CruiseHost::floor_height(std::int32_t x, std::int32_t y) const {
  return flight::floor_height(world_, services_.bridges(), x, y);
}
std::uint32_t CruiseHost::cell_land_type(const DriveCoord& coordinate) const {
  return flight::cell_land_type(world_, coordinate);
}

// A query that fails is logged and answered with 0, the same number as a verdict of 0. The error
// is not kept, so the step goes on and does not fail for it.
std::int32_t CruiseHost::can_enter_cell(CellXy cell) const {
  auto verdict = services_.mover_can_enter(world_, id_, cell);
  if (!verdict) {
    util::log::warn(kLogTarget, "Jumpjet {} landing entry: {}", id_, verdict.error().message());
    return 0;
  }
  return *verdict;
}

bool CruiseHost::cell_high_bridge_at(CellXy cell) const { return flight::cell_high_bridge_at(world_, cell); }
bool CruiseHost::sub_cell_free(CellXy cell, std::int32_t sub_cell, bool high) const {
  return flight::sub_cell_free(world_, cell, sub_cell, high);
}
std::optional<std::uint64_t> CruiseHost::landing_cell_claimed_by(CellXy cell) const {
  return flight::landing_cell_claimed_by(world_, id_, cell);
}
// The yes or no form of landing_cell_claimed_by, so the two cannot disagree about a cell.
bool CruiseHost::airborne_jumpjet_bound_for(CellXy cell) const { return landing_cell_claimed_by(cell).has_value(); }

// Nothing in the query comes from a particular owner: speed type and movement zone are fixed, so a
// given cell is asked about in the same way for each jumpjet.
pathfinding::passability::CellPassQuery wheel_clear_query() {
  pathfinding::passability::CellPassQuery query;
  query.ignore_infantry = true;
  query.ignore_marks = true;
  query.bridge_aware = true;
  query.speed_type = rules::locomotor_type::SpeedType::Wheel;
  query.movement_zone = rules::locomotor_type::MovementZone::Normal;
  return query;
}

// Verdicts 0 and 1 both count as clear, while 2, for example, does not. Without a terrain grid no
// cell is clear.
bool CruiseHost::wheel_clear(CellXy cell) const {
  if (world_.resolved_terrain_grid() == nullptr) return false;
  const std::int32_t verdict = services_.cell_passability(world_, cell);
  return verdict == 0 || verdict == 1;
}

DriveCoord CruiseHost::cell_coords(CellXy cell) const { return flight::cell_coords(world_, cell); }

std::optional<std::uint64_t> CruiseHost::air_slot_holder(CellXy cell) const {
  return flight::air_slot_holder(world_, cell);
}
bool CruiseHost::air_slot_empty_at(CellXy cell) const { return flight::air_slot_empty_at(world_, cell); }
bool CruiseHost::air_slot_taken_at(CellXy cell) const { return flight::air_slot_taken_at(world_, id_, cell); }
bool CruiseHost::holds_air_slot_at(CellXy cell) const { return flight::holds_air_slot_at(world_, id_, cell); }
void CruiseHost::release_air_slot_at(CellXy cell) { flight::release_air_slot_at(world_, cell); }
// The owner's id is handed over both for taking and for clearing the slot.
void CruiseHost::set_cell_air_slot(CellXy cell, bool on) {
  world_.substrate.set_cell_air_slot({cell.x, cell.y}, on, id_);
}

// The destination is applied only when the preflight agrees. The follow-ups and the read-back run
// in either case, so the runtime is in step with the owner on return.
void CruiseHost::set_destination_cell(CellXy cell, JumpjetRuntime& runtime) {
  sync_in(runtime);
  if (services_.preflight_represented(world_, id_)) {
    services_.apply_destination(
        world_, inputs_, id_,
        NavTargetRef::cell(static_cast<std::uint16_t>(cell.x), static_cast<std::uint16_t>(cell.y)));
  }
  follow_ups();
  sync_out(runtime);
}

// A move within one cell just stores the coordinate. A move into another cell first takes the
// owner out of the old cell's occupancy and raw marks, then stores the coordinate and refreshes
// the sensor. This function puts down no marks in the new cell itself; crash_relocate does so with
// mark(true).
void CruiseHost::set_location(const DriveCoord& coordinate) {
  const GameEntity& e = owner();
  const CellXy here = flight::cell_of(flight::location(world_, e));
  if (flight::cell_of(coordinate) == here) {
    services_.foot_set_location(world_, id_, coordinate);
    return;
  }
  // The sign tests must come before the casts: -1 would turn into 65535 as a 16-bit value and ask
  // about a different cell. An owner that the old cell does not list has nothing to take out.
  if (here.x >= 0 && here.y >= 0 &&
      world_.substrate.occupancy.contains_entity(static_cast<std::uint16_t>(here.x), static_cast<std::uint16_t>(here.y),
                                                 id_)) {
    WorldFootMarks host(world_, services_, mark_place());
    // Asked while the owner still has its old coordinate, because the marks to be lifted are those
    // of the cell it is leaving.
    const auto marked =
        movement::foot_mark::foot_mark_cell(world_.substrate.store, world_.resolved_terrain_grid(), id_, host);
    // kNoCell means there is no marked cell to clear, and then occupancy, raw marks and track cell
    // are left alone.
    if (marked.layer != movement::foot_mark::kNoCell) {
      // The entry is removed on the layer it was marked on. Every layer value other than
      // kBridgeLayer is treated as ground.
      world_.substrate.occupancy.remove_on_layer(
          marked.x, marked.y, id_,
          marked.layer == movement::foot_mark::kBridgeLayer ? MovementLayer::Bridge : MovementLayer::Ground);
      track_marks::foot_mark_raw(world_, services_, mark_place(), id_, false);
      services_.recalculate_track_cell(world_, id_);
    }
  }
  services_.foot_set_location(world_, id_, coordinate);
  // Runs after the coordinate is stored, so the refresh works from the new position. What it
  // queues is applied directly afterwards.
  services_.refresh_airborne_sensor(world_, inputs_, id_);
  follow_ups();
}

// The old marks have to come off first: mark(true) returns early for an owner that is still
// marked, and the new place would then stay unmarked.
void CruiseHost::crash_relocate(const DriveCoord& coordinate) {
  mark(false);
  set_location(coordinate);
  mark(true);
  services_.submit_entity_display(world_, id_);
}

void CruiseHost::set_object_z(std::int32_t z) { flight::set_object_z(world_, id_, z); }
void CruiseHost::set_speed_fraction(util::native_x87::NativeF64Bits value) {
  flight::set_speed_fraction(world_, id_, value);
}

// Marking keeps the owner's track cell current.
void CruiseHost::mark(bool on) {
  WorldFootMarks host(world_, services_, mark_place());
  movement::foot_mark::MarkWorld marks{world_.substrate.store, world_.substrate.occupancy,
                                       world_.resolved_terrain_grid(), host};
  if (!on) {
    movement::foot_mark::foot_mark_remove_with(marks, id_, true);
    return;
  }
  const GameEntity* e = world_.substrate.store.get(id_);
  // An owner that is gone, in limbo or already marked is left alone, so calling mark(true) twice
  // does not put down a second set of marks.
  if (e == nullptr || e->in_limbo() || e->lifecycle.cell_marked) return;
  flight::replace_marked_byte(world_, id_, true);
  movement::foot_mark::techno_mark_after_object(marks, id_);
  movement::foot_mark::foot_place_down(marks, id_, true);
}

bool CruiseHost::replace_marked_byte(bool value) { return flight::replace_marked_byte(world_, id_, value); }
void CruiseHost::remove_foot_marks() { mark(false); }
void CruiseHost::snap_body_facing(std::uint16_t facing) { flight::snap_body_facing(world_, id_, facing); }
void CruiseHost::turn_body_toward(std::uint16_t facing) { flight::turn_body_toward(world_, id_, facing); }
bool CruiseHost::playfield_contains(CellXy cell) const { return flight::playfield_contains(world_, cell); }

void CruiseHost::aircraft_tracker_add() {
  aircraft_tracker::aircraft_tracker_add(world_.substrate, map_size(world_), id_);
}

// The cell comes from the owner's stored location, so a new location has to be set before this
// call for the tracker to follow it.
void CruiseHost::aircraft_tracker_update_cell() {
  const CellXy cell = flight::cell_of(location());
  aircraft_tracker::aircraft_tracker_update_cell(world_.substrate, map_size(world_), id_, {cell.x, cell.y});
}

// The counterpart of begin_landing: the same receiver call with false, at the owner's own
// location. It runs while on_bridge still has its old value, and the flag is cleared afterwards.
void CruiseHost::grounded_reset() {
  const DriveCoord at = location();
  track_marks::object_raw_receiver_at(world_, services_, mark_place(), id_, at, false);
  world_.substrate.store.get_mut(id_)->on_bridge.value = false;
}

// Only the first radio slot is considered. It has to name a live structure whose type is a weapons
// factory or one of the three barracks kinds; an empty list, an empty first slot or another kind
// of contact ends the call without effect.
void CruiseHost::factory_contact_notify(JumpjetRuntime& runtime) {
  const auto& contacts = owner().seldom->radio_contacts->slots;
  if (contacts.empty() || !contacts.front()) return;
  const GameEntity* factory = world_.substrate.store.get(*contacts.front());
  if (factory == nullptr || !factory->is_object_alive() || factory->category != EntityCategory::Structure) return;
  const auto* type = world_reads::object_type_of(world_, inputs_.rules, *factory);
  if (type == nullptr) return;
  if (!type->building_services.weapons_factory && !type->ash_barracks() && !type->elm_barracks() &&
      !type->zudo_barracks()) {
    return;
  }
  // The notification may give the owner a new destination or scatter it, so the runtime is put in
  // before and read back after.
  sync_in(runtime);
  jumpjet_lift_off_notify(world_, inputs_, id_, services_);
  sync_out(runtime);
}

void CruiseHost::arrival_notify() {
  services_.planning_start_actor(world_, inputs_, id_);
  follow_ups();
}

// Works at the coordinate passed in, which need not be where the owner is at the moment.
void CruiseHost::begin_landing(const DriveCoord& coordinate) {
  track_marks::object_raw_receiver_at(world_, services_, mark_place(), id_, coordinate, true);
}

// Runs the arrival in the cell, drops the destination, and then takes the owner out of the air
// slot and the aircraft tracker. True means the owner came through all of this and still has its
// jumpjet; false means it is gone, dead, in limbo, falling or changed, or that the arrival failed.
bool CruiseHost::touchdown(JumpjetRuntime& runtime) {
  // Set before anything can remove the owner, so an owner that dies during its arrival is still
  // reported as landed.
  flags_.touched_down = true;
  sync_in(runtime);
  auto arrival = services_.per_cell_process(world_, inputs_, id_);
  if (!arrival) {
    sync_out(runtime);
    // The arrival's error replaces an earlier one: it ends the step.
    error_ = util::Error(arrival.error().cause);
    return false;
  }
  services_.assign_null_destination(world_, inputs_, id_);
  follow_ups();
  sync_out(runtime);
  // Joined with the earlier value, so a report already made in this step is not lost when this
  // arrival answers false.
  flags_.arrival_reported = flags_.arrival_reported || *arrival;
  // The arrival and the follow-ups can remove the owner or change its state, so it is looked up
  // again before anything more is done with it.
  const GameEntity* e = world_.substrate.store.get(id_);
  if (e == nullptr || !e->is_object_alive() || e->in_limbo() || e->is_falling_down()) return false;
  services_.refresh_object_sight(world_, id_);
  e = world_.substrate.store.get(id_);
  if (e == nullptr) return false;
  const CellXy cell = flight::cell_of(flight::location(world_, *e));
  // The release names just the cell and no owner, so the test for the holder must come first;
  // without it another object's slot could be freed.
  if (flight::holds_air_slot_at(world_, id_, cell)) flight::release_air_slot_at(world_, cell);
  world_.substrate.aircraft_tracker_remove(id_);
  // Asked at the very end, because the calls above may have given the owner a different locomotor.
  return flight::has_installed_jumpjet(world_, id_);
}

// The crate comes first, since picking it up can change or remove the owner. The landing flags are
// reset only on an owner that still has its jumpjet afterwards.
void CruiseHost::finish_touchdown(JumpjetRuntime& runtime) {
  const CellXy cell = flight::cell_of(location());
  sync_in(runtime);
  services_.pickup_crate(world_, inputs_, cell, id_);
  follow_ups();
  sync_out(runtime);
  // The dereference below has no null test of its own and relies on this check.
  if (!flight::has_installed_jumpjet(world_, id_)) return;
  GameEntity& e = *world_.substrate.store.get_mut(id_);
  e.lift.write().may_end = true;
  e.seldom->drop_credit.being_manipulated = false;
  e.crash.crashing = false;
  // The deploy flag is cleared just for a unit whose type has deploy_to_land; other owners keep
  // the value they had.
  if (e.category == EntityCategory::Unit) {
    const auto* type = object_type();
    if (type != nullptr && type->movement.deploy_to_land) e.seldom->deploy_attachment.landing_for_deploy = false;
  }
}

// The phase is returned after the read-back, so the caller gets the one that stopping and its
// follow-ups left, not the one it passed in.
std::uint32_t CruiseHost::stop_moving(JumpjetRuntime& runtime) {
  sync_in(runtime);
  services_.jumpjet_stop_moving(world_, inputs_, id_);
  follow_ups();
  sync_out(runtime);
  return runtime.phase;
}

void CruiseHost::null_destination(JumpjetRuntime& runtime) {
  sync_in(runtime);
  services_.assign_null_destination(world_, inputs_, id_);
  follow_ups();
  sync_out(runtime);
}

// Acts on the lift's source id, not on the owner's own, and does nothing without one. When the
// release fails the error is kept, yet the queued follow-ups and the read-back still run.
void CruiseHost::piggyback_arrival(JumpjetRuntime& runtime) {
  const auto source = owner().lift->source;
  if (!source) return;
  sync_in(runtime);
  if (auto released = services_.release_locomotor(world_, inputs_, *source); !released) {
    keep_error(util::Error(released.error().cause));
  }
  follow_ups();
  sync_out(runtime);
}

// A failed impact is answered as false, but its error is kept and makes cruise_process fail once
// the flight step returns.
bool CruiseHost::crush_below(JumpjetRuntime& runtime) {
  sync_in(runtime);
  auto blocked = services_.dropped_impact(world_, inputs_, id_);
  if (!blocked) keep_error(util::Error(blocked.error().cause));
  follow_ups();
  sync_out(runtime);
  return blocked.value_or(false);
}

void CruiseHost::sink(JumpjetRuntime& runtime) {
  sync_in(runtime);
  if (auto sunk = services_.dropped_sink(world_, inputs_, id_); !sunk) keep_error(util::Error(sunk.error().cause));
  follow_ups();
  sync_out(runtime);
}

void CruiseHost::set_on_bridge() { flight::set_on_bridge(world_, id_); }
void CruiseHost::clear_drop_credit() { flight::clear_drop_credit(world_, id_); }

// Deselection comes first and does not depend on the map. Then each discovery house other than the
// owner's, which has not discovered the object and is not shrouded at its position, discovers it.
// Without a terrain grid that second part is skipped.
void CruiseHost::visibility_tail(JumpjetRuntime& runtime) {
  services_.deselect_over_player_shroud(world_, inputs_, id_);
  if (world_.resolved_terrain_grid() == nullptr) return;
  const GameEntity* e = world_.substrate.store.get(id_);
  if (e == nullptr) return;
  // Position and owner house are copied before the loop, because a discovery or its follow-ups may
  // remove the object and leave the pointer stale.
  const DriveCoord at = flight::location(world_, *e);
  const intern::InternedId own = e->owner;
  for (const intern::InternedId house : services_.discovery_houses(world_)) {
    if (house == own || services_.discovered_by(world_, id_, house)) continue;
    // A failed shroud query counts as not shrouded.
    if (services_.coordinate_shrouded(world_, house, at).value_or(false)) continue;
    sync_in(runtime);
    if (const auto event = services_.discover_techno(world_, id_, house)) {
      services_.queue_discovery_event(world_, id_, *event);
    }
    follow_ups();
    sync_out(runtime);
    // The next round would begin with sync_in, which stops the program when the jumpjet is gone,
    // so the loop has to end here.
    if (!flight::has_installed_jumpjet(world_, id_)) break;
  }
}

// Runs one flight step on the caller's runtime and turns the flags and the return code into an
// outcome. An error kept by the host comes before everything else: the air death action and the
// outcome are then skipped.
util::Result<CruiseOutcome> cruise_process(Simulation& world, JumpjetRuntime& runtime, std::uint64_t owner,
                                           FrameInputs& inputs, JumpjetCruiseServices& services) {
  CruiseHost host(world, inputs, services, owner);
  // Saved now because the step can change the phase, and the landing test at the end needs the one
  // it started from.
  const std::uint32_t before = runtime.phase;
  const std::uint32_t code = locomotion::jumpjet_flight::process(runtime, host);
  if (host.error()) return std::unexpected(*host.error());
  if (host.air_death_started()) {
    const GameEntity* e = world.substrate.store.get(owner);
    // Checked again after the step: the owner has to be present, still have its jumpjet and be
    // infantry for the action to be started.
    if (e != nullptr && installed(*e) && e->category == EntityCategory::Infantry) {
      auto started = services.infantry_do_action(world, inputs, owner, kAirDeathStart);
      // Applied before the action's own result is looked at, so work that was queued is not left
      // behind when the action fails. A failure here ends the step, while a failed action is only
      // logged.
      if (auto applied = world_reads::apply_follow_ups(world, inputs); !applied) {
        return std::unexpected(std::move(applied.error()));
      }
      if (!started) {
        util::log::debug(kLogTarget, "infantry {} AirDeathStart: {}", owner, started.error().message());
      }
    }
  }
  CruiseOutcome outcome = host.flags();
  // A touchdown always counts. Otherwise the code decides: phase 3 before the step and code 4
  // gives landed, while phase 2 before it and the same code does not.
  outcome.landed = outcome.touched_down || ((code == kLandedCodeA || code == kLandedCodeB) && before == kPhaseFlying);
  return outcome;
}

// Tells the first radio contact about the lift-off and then sends the owner on: to its archived
// target when that differs from its present destination, otherwise by a scatter. It does nothing
// for a type that has neither balloon_hover nor jump_jet.
void jumpjet_lift_off_notify(Simulation& world, FrameInputs& inputs, std::uint64_t owner,
                             JumpjetCruiseServices& services) {
  const GameEntity* e = world.substrate.store.get(owner);
  if (e == nullptr) return;
  const auto* type = world_reads::object_type_of(world, inputs.rules, *e);
  if (type == nullptr || (!type->movement.balloon_hover && !type->movement.jump_jet)) return;
  const auto& slots = e->seldom->radio_contacts->slots;
  bool live = false;
  // One live contact in any slot is enough to go on, but the message goes only to the first slot.
  // With an empty first slot and a live contact in the second, no message is sent and the owner
  // still gets its new destination or scatters.
  for (const auto& slot : slots) live = live || (slot && world.substrate.store.get(*slot) != nullptr);
  if (!live) return;
  if (!slots.empty() && slots.front()) {
    services.transmit_radio_message(world, inputs, owner, *slots.front(), kLiftOffMessage);
    if (auto applied = world_reads::apply_follow_ups(world, inputs); !applied) {
      util::log::debug(kLogTarget, "Jumpjet {} lift-off message: {}", owner, applied.error().message());
    }
  }
  // Looked up again, because the message and its follow-ups may have removed the owner.
  e = world.substrate.store.get(owner);
  if (e == nullptr) return;
  const auto& archive = e->archive_target();
  const std::optional<NavTargetRef> archived = archive ? nav_target_of(*archive) : std::nullopt;
  // An archived target equal to the present destination is passed over, and the owner scatters as
  // if there were none.
  if (archived && archived != e->navigation.nav_com) {
    // An archived object that has left the store ends the call without a scatter. A cell target
    // has no object to look up and goes straight on.
    if (const auto* object = std::get_if<components::NavObject>(&archived->value);
        object != nullptr && world.substrate.store.get(object->id) == nullptr) {
      return;
    }
    // A refusal ends the call as well; it does not fall back to the scatter below.
    if (!services.preflight_destination(world, owner)) return;
    services.apply_destination(world, inputs, owner, *archived);
    return;
  }
  // The old destination and the live head of its path are cleared before the scatter, so the
  // scatter starts from an owner with no destination.
  GameEntity& writable = *world.substrate.store.get_mut(owner);
  writable.navigation.nav_com.reset();
  writable.navigation.path_replay.clear_live_head();
  writable.names_unread = true;
  if (auto scattered = services.scatter(world, inputs, owner); !scattered) {
    util::log::debug(kLogTarget, "Jumpjet {} lift-off scatter: {}", owner, scattered.error().message());
  }
}

// An owner without an installed jumpjet gives an empty result, not an error, so the caller can
// tell "nothing to do here" from a failed step.
StepResult<std::optional<active_locomotor::FlightStep>> jumpjet_cruise(Simulation& world, FrameInputs& inputs,
                                                                       std::uint64_t owner,
                                                                       JumpjetCruiseServices& services) {
  auto runtime = jumpjet_cruise_runtime(world, owner);
  if (!runtime) return std::optional<active_locomotor::FlightStep>{};
  auto outcome = cruise_process(world, *runtime, owner, inputs, services);
  // Done before the error is looked at, so a failed step also leaves the owner with the runtime it
  // had reached. An owner removed during the step is skipped.
  if (GameEntity* e = world.substrate.store.get_mut(owner)) reinstall_jumpjet_runtime(*e, *runtime);
  if (!outcome) {
    return std::unexpected(frame_error::FrameAdvanceError{outcome.error().message(), world.session.tick, owner,
                                                          world.session.binary_frame});
  }
  // No further cell step is asked for, because touchdown has already run the per-cell work inside
  // this step. A touchdown whose arrival reported true gives cell_flag 1 and cell_step_ran 1; one
  // whose arrival answered false, with no earlier report, gives 0 and 1.
  return active_locomotor::FlightStep{.crashed = outcome->air_slot_released,
                                      .wants_cell_step = false,
                                      .cell_flag = static_cast<std::uint8_t>(outcome->arrival_reported ? 1 : 0),
                                      .cell_step_ran = static_cast<std::uint8_t>(outcome->touched_down ? 1 : 0)};
}

}  // namespace sim::world::jumpjet_cruise

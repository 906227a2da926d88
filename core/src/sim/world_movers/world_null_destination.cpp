/*
 * Carries out the navigation edits and answers the state questions that come up while an object
 * loses its destination. Where an object is looked up here by id, a missing one means nothing to
 * do or a neutral answer such as false or none, not an error. The queue and list clears share one
 * helper that edits a copy, stores it back and raises names_unread. A locomotor stop asked for
 * directly and one asked for from within the foot null destination both meet in stop_moving, which
 * goes through TrainStops and KindStops to the services. These adapters are built on the stack for
 * one call and keep references, so the world, rules and services must outlive that call.
 */
#include "sim/world_movers/world_null_destination.h"

#include <variant>

#include "map/resolved_terrain/grid.h"
#include "rules/object_type.h"
#include "rules/object_type/category.h"
#include "rules/ruleset/rule_set.h"
#include "sim/game_entity/game_entity.h"
#include "sim/game_entity/motion/navcom.h"
#include "sim/movement/movement_commands.h"
#include "sim/world/simulation.h"

namespace sim::world::world_null_destination {

namespace {

using game_entity::EntityCategory;
using game_entity::GameEntity;
using movement::navcom::NavOverflow;

// Native cell flag bit 8: the cell does not power a locomotor on.
constexpr std::uint32_t kNoPowerOnFlag = 0x100;

// Writes the navigation overflow through a copy, setting the change mark.
template <class Edit>
void edit_overflow(GameEntity& e, Edit edit) {
  // The edit works on a copy, and nothing in the entity changes until store_overflow takes it
  // back. The mark is raised whether or not the edit changed anything, so callers first check that
  // there is something to clear.
  NavOverflow overflow = e.navigation.overflow();
  edit(overflow);
  e.names_unread = true;
  e.navigation.store_overflow(std::move(overflow));
}

// The stops of the kinds whose processes the world does not hold.
class KindStops final : public movement::movement_commands::LocomotorStopHost {
 public:
  explicit KindStops(NullDestinationServices& services) : services_(services) {}
  util::Result<void> walk_stop(std::uint64_t id) override { return services_.walk_stop(id); }
  bool fly_stop(std::uint64_t id) override { return services_.fly_stop(id); }
  bool jumpjet_stop(std::uint64_t id) override { return services_.jumpjet_stop(id); }
  void tunnel_stop(std::uint64_t id) override { services_.tunnel_stop(id); }

 private:
  NullDestinationServices& services_;
};

// Supplies the train test and the per-object stop to navcom's locomotor_stop_moving. The stop is
// dispatched over the world's store, with kinds_ as the way out to the services.
class TrainStops final : public movement::navcom::StopHost {
 public:
  TrainStops(Simulation& world, const rules::ruleset::RuleSet& rules, NullDestinationServices& services)
      : world_(world), rules_(rules), kinds_(services) {}
  bool is_train(const GameEntity& object) override {
    const auto* type = resolve_type(world_, rules_, object);
    // A type that does not resolve counts as no train, so such an object is stopped without
    // failing.
    return type != nullptr && type->movement.is_train;
  }
  util::Result<void> stop_active_locomotor(std::uint64_t id) override {
    return movement::movement_commands::stop_active_locomotor(world_.substrate.store, kinds_, id);
  }

 private:
  Simulation& world_;
  const rules::ruleset::RuleSet& rules_;
  KindStops kinds_;
};

// The one route to a locomotor stop in this code. FootNull and WorldNullDestination both call it,
// so a change here affects both.
util::Result<void> stop_moving(Simulation& world, const rules::ruleset::RuleSet& rules,
                               NullDestinationServices& services, std::uint64_t id) {
  TrainStops stops(world, rules, services);
  return movement::navcom::locomotor_stop_moving(world.substrate.store, stops, id);
}

// The foot null destination's view of the world.
class FootNull final : public movement::movement_commands::NullDestinationHost {
 public:
  FootNull(Simulation& world, const rules::ruleset::RuleSet& rules, NullDestinationServices& services)
      : world_(world), rules_(rules), services_(services) {}
  void lifted_null_destination(std::uint64_t id) override { services_.lifted_null_destination(id); }
  util::Result<void> locomotor_stop_moving(std::uint64_t id) override {
    return stop_moving(world_, rules_, services_, id);
  }
  std::size_t follow_up_count() const override { return services_.follow_up_count(); }
  void queue_null_destination_finish(std::uint64_t id) override { services_.queue_null_destination_finish(id); }
  std::int32_t blockage_path_delay() const override { return rules_.general.blockage_path_delay; }

 private:
  Simulation& world_;
  const rules::ruleset::RuleSet& rules_;
  NullDestinationServices& services_;
};

}  // namespace

// Reads slot 0 only and does not search on. With slots {none, 7} the answer is none, while
// first_live_contact answers 7.
std::optional<std::uint64_t> first_contact(const GameEntity& entity) {
  const auto& slots = entity.seldom->radio_contacts->slots;
  return slots.empty() ? std::nullopt : slots.front();
}

std::optional<std::uint64_t> first_live_contact(const GameEntity& entity) {
  for (const auto& slot : entity.seldom->radio_contacts->slots) {
    if (slot) return slot;
  }
  return std::nullopt;
}

bool has_live_contact(const GameEntity& entity) { return first_live_contact(entity).has_value(); }

// Resolves in two steps: the entity's category picks the group of types, then the interned name is
// looked up within it. The result points into the rules' own object list, so it must not be kept
// beyond the rules or a change to that list.
const rules::object_type::ObjectType* resolve_type(const Simulation& world, const rules::ruleset::RuleSet& rules,
                                                   const GameEntity& entity) {
  const auto category =
      rules::object_type::from_entity_category(static_cast<rules::object_type::EntityCategory>(entity.category));
  // A type_ref the interner never issued has no name to look up, so this test has to come before
  // the call to name.
  if (!world.interner.issued(entity.type_ref)) return nullptr;
  const auto handle =
      rules.type_handle_in_category(static_cast<std::uint32_t>(category), world.interner.name(entity.type_ref));
  // The handle's index is checked against the object list before it is used to index it.
  if (!handle || handle->index >= rules.objects.size()) return nullptr;
  return &rules.objects[handle->index];
}

std::int32_t WorldNullDestination::frame() const { return static_cast<std::int32_t>(world_.session.binary_frame); }

const rules::object_type::ObjectType* WorldNullDestination::type_of(const GameEntity& entity) const {
  return resolve_type(world_, rules_, entity);
}

bool WorldNullDestination::nav_queue_empty(std::uint64_t id) const {
  const GameEntity* e = world_.substrate.store.get(id);
  // A missing object reports an empty queue, so a caller cannot tell the two cases apart from this
  // answer.
  return e == nullptr || e->navigation.nav_queue().empty();
}

void WorldNullDestination::clear_navcom(std::uint64_t id) {
  GameEntity* e = world_.substrate.store.get_mut(id);
  if (e == nullptr) return;
  // Unlike the queue and list clears, this raises the mark even when no destination was set.
  e->names_unread = true;
  e->navigation.clear_nav_com_aux();
  e->navigation.nav_com.reset();
}

void WorldNullDestination::clear_nav_queue(std::uint64_t id) {
  GameEntity* e = world_.substrate.store.get_mut(id);
  // Returning early on an empty queue leaves names_unread as it was, so a clear that changes
  // nothing does not count as a change.
  if (e == nullptr || e->navigation.nav_queue().empty()) return;
  edit_overflow(*e, [](NavOverflow& o) { o.nav_queue.clear(); });
}

void WorldNullDestination::clear_nav_list(std::uint64_t id) {
  GameEntity* e = world_.substrate.store.get_mut(id);
  // The loop flag counts as content: an empty list that still has it set goes through the edit,
  // which resets it.
  if (e == nullptr || (e->navigation.nav_list().empty() && !e->navigation.nav_list_loops())) return;
  edit_overflow(*e, [](NavOverflow& o) {
    o.nav_list.clear();
    o.nav_list_loops = false;
  });
}

void WorldNullDestination::clear_destination_path_head(std::uint64_t id) {
  if (GameEntity* e = world_.substrate.store.get_mut(id)) movement::movement_commands::clear_destination_path_head(*e);
}

void WorldNullDestination::foot_null_destination(std::uint64_t id) {
  FootNull host(world_, rules_, services_);
  movement::movement_commands::foot_null_destination(world_.substrate.store, host, id, frame());
}

bool WorldNullDestination::setter_force_reassign(std::uint64_t id) const {
  const GameEntity* e = world_.substrate.store.get(id);
  return e != nullptr && e->seldom->setter_force_reassign;
}

void WorldNullDestination::set_setter_force_reassign(std::uint64_t id, bool value) {
  if (GameEntity* e = world_.substrate.store.get_mut(id)) e->seldom->setter_force_reassign = value;
}

// A unit leaf (deploy state 2) pins a unit that is deployed while no lifter
// holds it, or whose deploy is beginning or reversing; an infantry leaf
// (state 3) pins while the infantryman deploys (actions 27 to 30).
bool WorldNullDestination::deploy_pinned(const GameEntity& entity) const {
  if (const auto* leaf = std::get_if<mission::leaf::UnitMissionLeaf>(&entity.mission_leaf)) {
    // Once deployed is nonzero the lift alone decides. A deployed unit with a lift source is not
    // pinned, even if its begin or reverse flag is set.
    if (leaf->deployed != 0) return !entity.lift->source;
    return entity.category != EntityCategory::Infantry &&
           (leaf->deploy_begin_active != 0 || leaf->deploy_reverse_active != 0);
  }
  if (const auto* leaf = std::get_if<mission::leaf::InfantryMissionLeaf>(&entity.mission_leaf)) {
    return leaf->doing >= 27 && leaf->doing <= 30;
  }
  return false;
}

// Compares by the kind of target. A cell target matches only a navigation cell with the same
// coordinates, never a navigation object, even one standing in that cell. An object target matches
// by id, or through the cell it stands in.
bool WorldNullDestination::nav_com_names_attack_target(const GameEntity& entity) const {
  if (!entity.navigation.nav_com || !entity.attack_target.target) return false;
  const auto& nav = entity.navigation.nav_com->value;
  const auto& target = *entity.attack_target.target;
  if (const auto* cell = std::get_if<combat::attack_target::CellTarget>(&target)) {
    const auto* nav_cell = std::get_if<components::NavCell>(&nav);
    return nav_cell != nullptr && nav_cell->rx == cell->x && nav_cell->ry == cell->y;
  }
  const std::uint64_t target_id = std::get<combat::attack_target::EntityTarget>(target).id;
  if (const auto* object = std::get_if<components::NavObject>(&nav)) return object->id == target_id;
  const auto& nav_cell = std::get<components::NavCell>(nav);
  // Only the first object on the cell's ground layer counts. If the target stands there behind
  // another object, or the cell is empty, the answer is false.
  return services_.first_ground_object({nav_cell.rx, nav_cell.ry}) == target_id;
}

// An object target at its position, a cell target at the cell's centre;
// none for an id the store does not hold.
std::optional<movement::ground_pose::WorldXy> WorldNullDestination::attack_target_point(
    const GameEntity& entity) const {
  if (!entity.attack_target.target) return std::nullopt;
  const auto& target = *entity.attack_target.target;
  if (const auto* cell = std::get_if<combat::attack_target::CellTarget>(&target)) {
    // A cell spans 256 units and 128 is half of that, so cell (10, 3) gives the point (2688, 896).
    return movement::ground_pose::WorldXy{std::int32_t{cell->x} * 256 + 128, std::int32_t{cell->y} * 256 + 128};
  }
  const GameEntity* object = world_.substrate.store.get(std::get<combat::attack_target::EntityTarget>(target).id);
  if (object == nullptr) return std::nullopt;
  return movement::ground_pose::position_world_xy(object->position);
}

// Answers from slot 0, so it can give none while has_radio_contact, which scans every slot,
// answers true.
std::optional<std::uint64_t> WorldNullDestination::first_radio_contact(std::uint64_t id) const {
  const GameEntity* e = world_.substrate.store.get(id);
  return e != nullptr ? first_contact(*e) : std::nullopt;
}

bool WorldNullDestination::has_radio_contact(std::uint64_t id) const {
  const GameEntity* e = world_.substrate.store.get(id);
  return e != nullptr && has_live_contact(*e);
}

bool WorldNullDestination::harvester_can_dock_at(const rules::object_type::ObjectType& unit,
                                                 const rules::object_type::ObjectType& dock) const {
  return rules_.harvester_can_dock_at(unit.id, dock.id);
}

bool WorldNullDestination::is_weapons_factory(const GameEntity& entity) const {
  return services_.is_weapons_factory(entity.stable_id);
}

std::optional<Cell> WorldNullDestination::nearby_wheel_cell(const GameEntity& dock,
                                                            rules::locomotor_type::MovementZone zone) {
  return services_.nearby_wheel_cell(dock.stable_id, zone);
}

std::expected<void, util::Error> WorldNullDestination::locomotor_stop_moving(std::uint64_t id) {
  return stop_moving(world_, rules_, services_, id);
}

bool WorldNullDestination::lift_has_source(const GameEntity& entity) const { return entity.lift->source.has_value(); }

// True only for an object whose locomotor has a warp teleport with the latch set; lacking either
// the locomotor or the teleport gives false.
bool WorldNullDestination::chrono_warp_latched(const GameEntity& entity) const {
  if (!entity.locomotor) return false;
  const auto* teleport = entity.locomotor->warp_teleport();
  return teleport != nullptr && teleport->chrono->latched;
}

bool WorldNullDestination::object_on_ground_at(std::int32_t x, std::int32_t y) const {
  return services_.first_ground_object({x, y}).has_value();
}

// The tests run from the grid inward: no terrain, a position without a cell index, or a cell
// flagged against powering on each answer false before the services are asked about structures.
bool WorldNullDestination::repair_or_bunker_cell(const GameEntity& entity) const {
  const auto* terrain = world_.resolved_terrain_grid();
  if (terrain == nullptr) return false;
  const auto index = terrain->native_fixed_cell_index(static_cast<std::int16_t>(entity.position.rx),
                                                      static_cast<std::int16_t>(entity.position.ry));
  // The index serves only as proof that the position lies on the grid; the flags are read through
  // the cell identity instead.
  if (!index) return false;
  const auto identity = terrain->native_cell_identity(static_cast<std::int16_t>(entity.position.rx),
                                                      static_cast<std::int16_t>(entity.position.ry));
  if ((terrain->native_cell_flags(identity) & kNoPowerOnFlag) != 0) return false;
  // The object's own id is passed as the one to skip, so a structure is not found by its own
  // presence in the cell.
  return services_.repair_or_bunker_structure_at({entity.position.rx, entity.position.ry}, entity.stable_id);
}

}  // namespace sim::world::world_null_destination

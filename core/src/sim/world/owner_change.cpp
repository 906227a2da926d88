/*
 * Moves an object from one house to another by undoing its ties to the old house, switching the
 * owner in the entity store, then building its ties to the new house. The old owner, the type
 * flags and the rule switches are read once at the start, because later steps still need them
 * after the store has changed. Host calls can remove entities, so the code works with ids and
 * looks pointers up again after such calls. A building's radio contacts can change with it,
 * through a nested run of the whole change that ends before the building's own owner switches.
 */
#include "sim/world/owner_change.h"

#include <set>

#include "sim/world/simulation.h"
#include "util/log.h"

namespace sim::world::owner_change {

namespace {

using game_entity::GameEntity;
using map::entities::EntityCategory;

constexpr std::string_view kLogTarget = "tilmark_core::sim::world::sim_house_ownership";

// One run of the change towards a single new owner. It holds references to the world, inputs and
// host, so it must not outlive the call that built it; a nested change for a radio contact gets
// its own instance.
class Change {
 public:
  Change(Simulation& world, FrameInputs& inputs, InternedId new_owner, bool mind_control, OwnerChangeHost& host)
      : world_(world), inputs_(inputs), new_owner_(new_owner), mind_control_(mind_control), host_(host) {}

  void body(std::uint64_t id);
  void follower_chain(std::uint64_t id);

 private:
  // Runs pending follow-up work at once, so that it takes effect before the next step of the fixed
  // order rather than after the whole change.
  void follow_ups() {
    if (host_.follow_ups_pending()) host_.apply_left_call_follow_ups(inputs_);
  }
  const GameEntity* entity(std::uint64_t id) const { return world_.substrate.store.get(id); }
  void mission_half_first(std::uint64_t id, EntityCategory category, const TypeFlags& type);
  void mission_half_second(std::uint64_t id, bool npatch);
  void structure_records(std::uint64_t id, InternedId old_owner, const TypeFlags& type);

  Simulation& world_;
  FrameInputs& inputs_;
  InternedId new_owner_;
  bool mind_control_;
  OwnerChangeHost& host_;
};

// Works in two passes. The first walks from the given car to the chain's end, or to a car the new
// owner already has, and only collects pairs of car and follower. The second goes through the
// pairs backwards, restores each link and runs the body. For a chain 1, 2, 3 the pairs are (1,2),
// (2,3), (3,none), and the owners change in the order 3, 2, 1.
void Change::follower_chain(std::uint64_t id) {
  auto& store = world_.substrate.store;
  std::vector<std::pair<std::uint64_t, std::optional<std::uint64_t>>> cars;
  std::set<std::uint64_t> seen;
  std::optional<std::uint64_t> next = id;
  while (next) {
    const std::uint64_t car_id = *next;
    GameEntity* car = store.get_mut(car_id);
    if (!car) {
      util::log::warn(kLogTarget, "UnitChangeOwner7463A0 references missing follower {}", car_id);
      return;
    }
    if (car->category != EntityCategory::Unit) {
      util::log::warn(kLogTarget, "UnitChangeOwner7463A0 references non-Unit follower {}", car_id);
      return;
    }
    // The walk stops here without an error. If it is the first car, nothing is collected and the
    // body never runs; otherwise this car keeps its owner but is still linked again as the
    // follower of the car before it.
    if (car->owner == new_owner_) break;
    // Without this check a chain that loops back on itself would never end. No car has changed
    // owner yet when it returns.
    if (!seen.insert(car_id).second) {
      util::log::warn(kLogTarget, "UnitChangeOwner7463A0 has a cyclic follower chain at {}", car_id);
      return;
    }
    next = car->seldom->unit_follower;
    cars.emplace_back(car_id, next);
    car->set_is_unit_follower(false);
  }
  for (auto at = cars.rbegin(); at != cars.rend(); ++at) {
    const auto [car_id, follower_id] = *at;
    // Both cars are fetched again by id, since the body run for the car behind may have removed
    // either of them.
    GameEntity* car = store.get_mut(car_id);
    GameEntity* follower = follower_id ? store.get_mut(*follower_id) : nullptr;
    if (!car || (follower_id && !follower)) {
      util::log::warn(kLogTarget, "UnitChangeOwner7463A0 receiver/follower retired during callbacks");
      return;
    }
    if (follower_id) {
      car->set_unit_follower(follower_id);
      follower->set_is_unit_follower(true);
    }
    body(car_id);
  }
}

// Stops what the object was doing for its old house. The caller must have checked that the entity
// exists, as it is dereferenced at once.
void Change::mission_half_first(std::uint64_t id, EntityCategory category, const TypeFlags& type) {
  const bool unit = category == EntityCategory::Unit;
  // The mission and the deploying state are read before the target and destination are cleared, so
  // the choices below rest on what the object was doing beforehand.
  const std::int32_t current = entity(id)->mission.current;
  const bool deploying = unit && host_.unit_deploying(id);
  const bool keeps_unloading = unit && current == static_cast<std::int32_t>(kMissionUnload) && type.simple_deployer;
  host_.clear_target_through_authority(id);
  host_.assign_null_destination(id);
  follow_ups();
  if (!deploying) host_.mark_target_changed(id);
  // Guard is queued except for an object that is selling, a weapons factory contact still
  // unloading, or a simple deployer whose mission is Unload.
  if (!host_.weapons_factory_unloading(id) && current != static_cast<std::int32_t>(kMissionSelling) &&
      !keeps_unloading) {
    host_.mission_queue_exact(id, kMissionGuard, world_.session.binary_frame);
  }
}

// Settles the object under its new house, after the store has switched the owner. The entity is
// looked up again after each group of host calls and the function ends early once it is gone.
void Change::mission_half_second(std::uint64_t id, bool npatch) {
  if (npatch) {
    for (const std::uint64_t other : host_.objects_targeting_in_logic_order(id)) {
      if (other != id) host_.clear_target_through_authority(other);
    }
  }
  const GameEntity* e = entity(id);
  if (!e) return;
  const auto rescue = static_cast<std::int32_t>(kMissionRescue);
  // A rescue begun for the old house is dropped whether it is running or only queued.
  if (e->mission.current == rescue || e->mission.queued == rescue) host_.mission_assign_exact(id, kMissionGuard);
  e = entity(id);
  if (!e) return;
  if (!host_.weapons_factory_unloading(id) && !e->in_limbo() && !host_.has_weapons_factory_contact(id)) {
    host_.assign_null_destination(id);
    follow_ups();
    host_.assign_no_target(id);
    host_.enter_idle_mode(id);
  }
}

void Change::structure_records(std::uint64_t id, InternedId old_owner, const TypeFlags& type) {
  host_.move_house_base_tracking(id, old_owner, new_owner_);
  host_.mark_captured(id);
  host_.set_lost_building(old_owner, id);
  // A house that retakes the building it last lost no longer has it recorded as lost.
  if (host_.lost_building(new_owner_) == id) host_.set_lost_building(new_owner_, std::nullopt);
  if (type.construction_yard && host_.native_current_player() == old_owner) {
    host_.lifecycle_output(kLostConstructionYard, old_owner.value);
  }
  // Counts move in pairs so the total over both houses stays the same: a helipad type with 4 docks
  // gives -4 to the old owner and +4 to the new one.
  if (const std::optional<std::uint8_t> slot = host_.factory_slot(id)) {
    host_.adjust_factories(old_owner, *slot, -1);
    host_.adjust_factories(new_owner_, *slot, 1);
  }
  if (type.helipad) {
    host_.adjust_airport_docks(old_owner, -type.docks);
    host_.adjust_airport_docks(new_owner_, type.docks);
  }
  host_.remove_old_owner_self_heal(id, old_owner);
}

void Change::body(std::uint64_t id) {
  // 1, 2.
  const GameEntity* e = entity(id);
  if (!e) return;
  const InternedId old_owner = e->owner;
  const EntityCategory category = e->category;
  const bool structure = category == EntityCategory::Structure;
  // Sampled before any side effect; the spawns are killed much later on the strength of this
  // value.
  const bool spawns = host_.has_spawn_manager(id);
  const TypeFlags type = host_.type_flags(id);
  const bool onyx = host_.onyx_plays(inputs_);
  const bool npatch = host_.npatch_plays(inputs_);
  host_.diagnostic_trace(id, old_owner, new_owner_, Trace::Before);
  // 3, 4.
  host_.remove_unit_sensors(id);
  follow_ups();
  // With no real change of house, the sensors removed above are put back and everything else is
  // skipped.
  if (old_owner == new_owner_) {
    host_.refresh_unit_sensors(id);
    follow_ups();
    return;
  }
  // 5 to 9.
  if (onyx && structure) {
    host_.onyx_kick_out_hospital_armory(id);
    follow_ups();
    if (host_.onyx_prism_change_owner(id, new_owner_)) host_.clear_registered_jammers(id);
    host_.onyx_sensor_array_dispatch(id);
    follow_ups();
  }
  // A type that does not resolve counts as not occupiable, so its bomb is defused too.
  if (!onyx && structure && !(type.resolves && type.can_be_occupied)) host_.bomb_defuse(id);
  if (structure) {
    host_.remove_building_gap(id);
    host_.release_object_sight(id);
    host_.remove_primary_factory(id);
  }
  host_.produce_cash_on_owner_change(id, new_owner_);
  if (onyx) host_.remove_display_production_to(id, new_owner_);
  host_.enable_building_after_owner_change(id, new_owner_);
  follow_ups();
  // 10: contacts that change owner with the building.
  std::vector<std::pair<std::uint64_t, bool>> taken;
  if (structure) {
    // The slot count is fixed for the walk, but each slot's contact is read afresh, as the
    // messages sent and the nested changes may alter the contacts.
    const std::size_t slots = host_.radio_slots(id);
    for (std::size_t slot = 0; slot < slots; ++slot) {
      const std::optional<std::uint64_t> contact = host_.radio_contact(id, slot);
      if (!contact) continue;
      const GameEntity* other = entity(*contact);
      if (!other) continue;
      if (other->category == EntityCategory::Structure) {
        host_.transmit_to_first_contact(id, kRadioOver);
        host_.transmit_to_first_contact(id, kRadioRoger);
        continue;
      }
      // The query is sent to every non-building contact, and only a yes lets it change house. A
      // weapons factory takes such a contact wherever it stands; other buildings need it docked at
      // the dock coordinate. A contact that fails either test is sent Over and Roger.
      if (host_.transmit(id, *contact, kRadioOwnerChangeQuery) == kRadioYes &&
          (type.weapons_factory || host_.docked_at_dock_coord(id, *contact))) {
        // Read before the nested change, so the tether can be linked again at the end if there was
        // one.
        const bool partner = host_.has_tether_partner(*contact);
        change_owner_impl(world_, inputs_, *contact, new_owner_, false, host_);
        taken.emplace_back(*contact, partner);
      } else {
        host_.transmit(id, *contact, kRadioOver);
        host_.transmit(id, *contact, kRadioRoger);
      }
    }
  }
  // 11 to 15.
  if (structure) {
    host_.abandon_production(id);
    follow_ups();
  }
  if (type.build_const_eligible) host_.remove_build_const_from_owner(id, old_owner);
  if (structure) {
    host_.leave_house_base_lists(id, old_owner);
    if (onyx) host_.update_onyx_academy_membership(id, false);
  }
  // Kept for the whole change: here it tells whether the local viewer is losing the object, and
  // later whether that viewer is gaining it.
  const std::optional<InternedId> view = host_.local_view();
  if (GameEntity* selected = world_.substrate.store.get_mut(id);
      selected && view == old_owner && selected->seldom->selection) {
    selected->seldom->selection = false;
    host_.lifecycle_output(kLeftLocalSelection, selected->stable_id);
  }
  if (onyx) {
    host_.unjam_all(id);
    host_.flush_bounty_display(id);
  }
  // 16 to 18.
  if (!entity(id)) return;
  mission_half_first(id, category, type);
  if (spawns) host_.kill_all_spawns(id);
  host_.clear_planning_token(id);
  // 19 to 24.
  e = entity(id);
  if (!e) return;
  // Fixed once so that removal from the old house, the unmark, the new placement and the addition
  // to the new house are either all attempted or all skipped.
  const bool in_game = !e->in_limbo();
  if (in_game) {
    const bool present = host_.begin_house_removed_from_game(id, old_owner);
    follow_ups();
    if (present) host_.finish_house_removed_from_game(id, old_owner);
  }
  host_.record_loss(id);
  // The new owner scores the cost as worked out with the old owner's cost factors.
  host_.add_score(new_owner_, host_.cost_of(id, old_owner));
  host_.check_auto_death_owner_change(id, new_owner_);
  host_.helios_tracking_change_owner(id, old_owner, new_owner_);
  host_.transfer_registration(id, old_owner, new_owner_);
  host_.diagnostic_trace(id, old_owner, new_owner_, Trace::After);
  if (onyx && !structure && host_.is_onyx_prerequisite_alternate(id)) {
    host_.request_tech_tree_recheck(old_owner);
    host_.request_tech_tree_recheck(new_owner_);
  }
  if (!host_.dont_score(id)) host_.count_kill(new_owner_, structure);
  // 25 to 30.
  if (in_game) host_.unmark_entity_remove(id);
  host_.stop_all_targeting_target(id);
  if (in_game) {
    host_.begin_mark_entity_put(id);
    if (structure) {
      const std::size_t cells = host_.building_cells(id);
      for (std::size_t cell = 0; cell < cells; ++cell) {
        host_.mark_building_cell_put(id, cell);
        follow_ups();
      }
      host_.finish_building_put(id);
    }
  }
  // Taken while the object still belongs to the old house; the value returned is the cell where
  // the threat is added for the new owner after the switch. Without a value, none is added.
  const std::optional<std::uint32_t> threat = host_.spatial_threat_before_owner_change(id, old_owner);
  host_.release_object_sight(id);
  // The switch itself. Steps above see the old owner in the store and steps below see the new one,
  // so moving a step across this line changes what it reads.
  world_.substrate.store.change_owner(id, new_owner_);
  host_.raise_ownership_changed();
  if (threat) host_.add_spatial_threat_at(id, new_owner_, *threat);
  // 31 to 36.
  if (structure) structure_records(id, old_owner, type);
  host_.set_owned_by_current_house(id, view == new_owner_);
  if (in_game) host_.house_added_to_game(id, new_owner_);
  host_.clear_original_owner(id);
  if (!mind_control_ && structure && npatch) host_.clear_house_controller(id);
  if (type.build_const_eligible) host_.append_build_const_order(new_owner_, id);
  if (structure) {
    // Both houses are recalculated, since one has lost a building and the other has gained it.
    host_.recalculate_house_base_geometry(old_owner);
    host_.recalculate_house_base_geometry(new_owner_);
    host_.append_base_membership(new_owner_, id);
    if (onyx) host_.update_onyx_academy_membership(id, true);
  }
  // 37 to 43.
  mission_half_second(id, npatch);
  e = entity(id);
  if (!e) return;
  if (!e->in_limbo()) host_.update_object_sight(id);
  if (structure) {
    if (onyx) {
      host_.onyx_sensor_array_dispatch(id);
      follow_ups();
    }
    host_.initialize_factory_primary(id, new_owner_);
    host_.grand_opening(id);
  }
  if (!structure && host_.is_human(new_owner_)) {
    host_.team_remove_member(id);
    follow_ups();
  }
  if (!structure && !host_.is_high_flying(id)) host_.settle_foot_neighbor_cell(id);
  host_.refresh_unit_sensors(id);
  follow_ups();
  host_.reapply_building_gap_after_owner_change(id);
  // 44 to 46.
  for (const auto& [contact, partner] : taken) {
    // Greets each contact that changed house along with the building, now that both sides have
    // been through the change.
    host_.transmit_object_message(id, contact, kRadioHello);
    if (partner) host_.link_tethers(id, contact);
  }
  if (structure) {
    if (const std::optional<std::uint32_t> factory = host_.factory_category(id)) {
      host_.queue_factory_update(old_owner, *factory);
      follow_ups();
      host_.queue_factory_update(new_owner_, *factory);
      follow_ups();
    }
    host_.sell_after_owner_change(id);
    host_.set_tech_recheck(old_owner);
    host_.set_tech_recheck(new_owner_);
  }
  if (host_.module_triggers_listen(kOwnerChangeModuleEvent)) {
    host_.raise_owner_change_event(id, host_.listed_in_array_order(old_owner), mind_control_);
  }
}

}  // namespace

void change_owner_impl(Simulation& world, FrameInputs& inputs, std::uint64_t id, InternedId new_owner,
                       bool mind_control, OwnerChangeHost& host) {
  const GameEntity* e = world.substrate.store.get(id);
  if (!e) return;
  Change change(world, inputs, new_owner, mind_control, host);
  // The chain walk is not needed here because the object is a building. The body reads the owner
  // only after the controller has let go, so its old owner is whichever house the building has by
  // then.
  if (!mind_control && e->category == EntityCategory::Structure && host.npatch_plays(inputs)) {
    if (const std::optional<std::uint64_t> controller = host.mind_controller(id)) {
      host.free_unit(inputs, *controller, id);
      change.body(id);
      return;
    }
  }
  if (e->category == EntityCategory::Unit) {
    change.follower_chain(id);
    return;
  }
  change.body(id);
}

}  // namespace sim::world::owner_change

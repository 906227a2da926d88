/*
 * Moves an object to a new owner through one ordered run of role calls. The entry point sends a
 * Unit through its follower chain and other objects straight to the body, which withdraws the
 * object from the old owner's records, swaps the owner in the store, then enters it in the new
 * owner's. Calls before the swap still find the old owner on the object. Pending follow-ups are
 * applied between steps, and the object is looked up again by id in case it has gone. A building
 * takes some radio contacts along by a nested change.
 */
#include "sim/object_pass/owner_change.h"

#include <set>

#include "rules/ruleset/rule_set.h"
#include "sim/roles/commands.h"
#include "sim/roles/extension_modules.h"
#include "sim/roles/houses.h"
#include "sim/roles/missions.h"
#include "sim/roles/object_lifecycle.h"
#include "sim/roles/onyx.h"
#include "sim/roles/production.h"
#include "sim/roles/radio.h"
#include "sim/roles/sight_and_discovery.h"
#include "sim/roles/special_abilities.h"
#include "sim/roles/triggers.h"
#include "sim/roles/weapons_and_damage.h"
#include "sim/world/frame_hosts.h"
#include "sim/world/simulation.h"
#include "util/log.h"

namespace sim::world::owner_change {

namespace {

using game_entity::GameEntity;
using map::entities::EntityCategory;

constexpr std::string_view kLogTarget = "tilmark_core::sim::world::sim_house_ownership";

// Holds the arguments of one change so that its steps can share them. A nested change for a radio
// contact builds its own instance. The world and the inputs are held by reference and must outlive
// it; the roles are copied.
class Change {
 public:
  Change(Simulation& world, FrameInputs& inputs, InternedId new_owner, bool mind_control,
         const roles::FrameRoles& roles)
      : world_(world), inputs_(inputs), new_owner_(new_owner), mind_control_(mind_control), roles_(roles) {}

  void body(std::uint64_t id);
  void follower_chain(std::uint64_t id);

 private:
  // Applies the follow-ups queued so far, so that the next step works on their results. A failure
  // is only logged and the owner change goes on, since stopping halfway would leave the object
  // split between two owners.
  void follow_ups() {
    if (auto applied = frame_hosts::apply_pending_follow_ups(world_, inputs_); !applied) {
      util::log::warn(kLogTarget, "owner change follow-ups stopped: {}", applied.error().message());
    }
  }
  const GameEntity* entity(std::uint64_t id) const { return world_.substrate.store.get(id); }
  void mission_half_first(std::uint64_t id, EntityCategory category, const TypeFlags& type);
  void mission_half_second(std::uint64_t id, bool npatch);
  void structure_records(std::uint64_t id, InternedId old_owner, const TypeFlags& type);

  Simulation& world_;
  FrameInputs& inputs_;
  InternedId new_owner_;
  // Keeps the house controller of a building in place when set, and is passed on with the module
  // event at the end.
  bool mind_control_;
  roles::FrameRoles roles_;
};

// Works in two passes. The first walks from the given car towards the tail, noting each car with
// its follower and clearing its follower mark; the second goes back from the tail, restoring links
// and running the body. For a chain A, B, C the owners change in the order C, B, A.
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
    // A car that already has the new owner ends the walk without being collected. The car before
    // it keeps it as its noted follower, so the second pass still links the two. If the first car
    // has the new owner, nothing is done.
    if (car->owner == new_owner_) break;
    // No owner changes during the walk, so the owner test above can't end a loop; the set of
    // visited ids does.
    if (!seen.insert(car_id).second) {
      util::log::warn(kLogTarget, "UnitChangeOwner7463A0 has a cyclic follower chain at {}", car_id);
      return;
    }
    next = car->seldom->unit_follower;
    cars.emplace_back(car_id, next);
    car->set_is_unit_follower(false);
  }
  // Tail first, so a car's follower has been through its own change before the car is linked to
  // it.
  for (auto at = cars.rbegin(); at != cars.rend(); ++at) {
    const auto [car_id, follower_id] = *at;
    // Looked up afresh, because the body of an earlier car runs callbacks that may have removed
    // this car or its follower.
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

// Drops target and destination, then queues Guard unless the object has to finish what it is
// doing. The caller must have checked that the id is stored, as the mission is read without a
// test.
void Change::mission_half_first(std::uint64_t id, EntityCategory category, const TypeFlags& type) {
  const bool unit = category == EntityCategory::Unit;
  // The mission and the deploying state are read before the target and destination are cleared, so
  // the decisions below rest on what the object was doing when the change began.
  const std::int32_t current = entity(id)->mission.current;
  const bool deploying = unit && roles_.missions->unit_deploying(world_, id);
  const bool keeps_unloading = unit && current == static_cast<std::int32_t>(kMissionUnload) && type.simple_deployer;
  roles_.missions->clear_target_through_authority(world_, id);
  roles_.missions->assign_null_destination(world_, id);
  follow_ups();
  if (!deploying) roles_.missions->mark_target_changed(world_, id);
  // Three cases keep their mission: an object unloading from a weapons factory, one that is
  // selling, and a simple deployer Unit in Unload. The same Unload mission on a Unit without that
  // type flag gets Guard.
  if (!roles_.missions->weapons_factory_unloading(world_, id) &&
      current != static_cast<std::int32_t>(kMissionSelling) && !keeps_unloading) {
    roles_.missions->mission_queue_exact(world_, id, kMissionGuard, world_.session.binary_frame);
  }
}

// Runs after the owner swap. Frees the object from attackers' targets under the npatch rule, takes
// it off a rescue mission, then sends it to idle mode if it is in play and clear of a weapons
// factory.
void Change::mission_half_second(std::uint64_t id, bool npatch) {
  if (npatch) {
    for (const std::uint64_t other : roles_.weapons->objects_targeting_in_logic_order(world_, id)) {
      // The object itself may be in the list; its own target is left alone here.
      if (other != id) roles_.missions->clear_target_through_authority(world_, other);
    }
  }
  const GameEntity* e = entity(id);
  if (!e) return;
  const auto rescue = static_cast<std::int32_t>(kMissionRescue);
  // A rescue that is merely queued counts too, or it would start later under the new owner.
  if (e->mission.current == rescue || e->mission.queued == rescue)
    roles_.missions->mission_assign_exact(world_, id, kMissionGuard);
  e = entity(id);
  if (!e) return;
  if (!roles_.missions->weapons_factory_unloading(world_, id) && !e->in_limbo() &&
      !roles_.missions->has_weapons_factory_contact(world_, id)) {
    roles_.missions->assign_null_destination(world_, id);
    follow_ups();
    roles_.weapons->assign_no_target(world_, id);
    roles_.missions->enter_idle_mode(world_, id);
  }
}

// Moves a building's counts and records from the old house to the new one. Runs after the store
// has the new owner, so the old one has to be passed in.
void Change::structure_records(std::uint64_t id, InternedId old_owner, const TypeFlags& type) {
  roles_.houses->move_house_base_tracking(world_, id, old_owner, new_owner_);
  roles_.lifecycle->mark_captured(world_, id);
  roles_.houses->set_lost_building(world_, old_owner, id);
  // A house that takes back the building it had recorded as lost no longer has it as lost.
  if (roles_.houses->lost_building(world_, new_owner_) == id)
    roles_.houses->set_lost_building(world_, new_owner_, std::nullopt);
  // The output is sent only if the house losing the yard is the current player.
  if (type.construction_yard && roles_.houses->native_current_player(world_) == old_owner) {
    roles_.lifecycle->lifecycle_output(world_, kLostConstructionYard, old_owner.value);
  }
  if (const std::optional<std::uint8_t> slot = roles_.production->factory_slot(world_, id)) {
    roles_.houses->adjust_factories(world_, old_owner, *slot, -1);
    roles_.houses->adjust_factories(world_, new_owner_, *slot, 1);
  }
  if (type.helipad) {
    // What one house loses the other gains: a helipad type with 4 docks gives -4 here and +4 on
    // the next line.
    roles_.houses->adjust_airport_docks(world_, old_owner, -type.docks);
    roles_.houses->adjust_airport_docks(world_, new_owner_, type.docks);
  }
  roles_.onyx->remove_old_owner_self_heal(world_, id, old_owner);
}

// Runs the whole change for one object. The order matters: what belongs to the old owner is undone
// before the store's owner is replaced, and what belongs to the new owner is set up after it.
void Change::body(std::uint64_t id) {
  // 1, 2.
  const GameEntity* e = entity(id);
  if (!e) return;
  // Owner, category, type flags and the spawn manager answer are copied now, since the entity
  // pointer may not outlast the calls below and the stored owner is overwritten later.
  const InternedId old_owner = e->owner;
  const EntityCategory category = e->category;
  const bool structure = category == EntityCategory::Structure;
  const bool spawns = roles_.missions->has_spawn_manager(world_, id);
  const TypeFlags type = roles_.production->type_flags(world_, id);
  const bool onyx = inputs_.rules.onyx_plays;
  const bool npatch = inputs_.rules.npatch_plays;
  roles_.lifecycle->diagnostic_trace(world_, id, old_owner, new_owner_, Trace::Before);
  // 3, 4.
  roles_.vision->remove_unit_sensors(world_, id);
  follow_ups();
  // Nothing to transfer, but the sensors were removed just above and have to be put back before
  // leaving.
  if (old_owner == new_owner_) {
    roles_.vision->refresh_unit_sensors(world_, id);
    follow_ups();
    return;
  }
  // 5 to 9.
  if (onyx && structure) {
    roles_.onyx->onyx_kick_out_hospital_armory(world_, id);
    follow_ups();
    if (roles_.onyx->onyx_prism_change_owner(world_, id, new_owner_))
      roles_.abilities->clear_registered_jammers(world_, id);
    roles_.onyx->onyx_sensor_array_dispatch(world_, id);
    follow_ups();
  }
  // Without the onyx rule a building's bomb is defused, except when its type both resolves and can
  // be occupied; one of the two flags alone doesn't prevent it.
  if (!onyx && structure && !(type.resolves && type.can_be_occupied)) roles_.abilities->bomb_defuse(world_, id);
  if (structure) {
    roles_.abilities->remove_building_gap(world_, id);
    roles_.vision->release_object_sight(world_, id);
    roles_.production->remove_primary_factory(world_, id);
  }
  roles_.houses->produce_cash_on_owner_change(world_, id, new_owner_);
  if (onyx) roles_.houses->remove_display_production_to(world_, id, new_owner_);
  roles_.production->enable_building_after_owner_change(world_, id, new_owner_);
  follow_ups();
  // 10: contacts that change owner with the building.
  std::vector<std::pair<std::uint64_t, bool>> taken;
  if (structure) {
    const std::size_t slots = roles_.radio->radio_slots(world_, id);
    for (std::size_t slot = 0; slot < slots; ++slot) {
      // Contacts are read slot by slot, as the messages and nested changes in this loop can alter
      // them. Empty slots and ids no longer stored are skipped.
      const std::optional<std::uint64_t> contact = roles_.radio->radio_contact(world_, id, slot);
      if (!contact) continue;
      const GameEntity* other = entity(*contact);
      if (!other) continue;
      if (other->category == EntityCategory::Structure) {
        roles_.radio->transmit_to_first_contact(world_, id, kRadioOver);
        roles_.radio->transmit_to_first_contact(world_, id, kRadioRoger);
        continue;
      }
      // A contact comes along only if it answers yes and the building is a weapons factory or the
      // contact stands at its dock coordinate. Others are dismissed with Over, then Roger.
      if (roles_.radio->transmit(world_, id, *contact, kRadioOwnerChangeQuery) == kRadioYes &&
          (type.weapons_factory || roles_.radio->docked_at_dock_coord(world_, id, *contact))) {
        // The tether is noted before the nested change so that it can be linked again at the end,
        // after the building itself has changed hands.
        const bool partner = roles_.radio->has_tether_partner(world_, *contact);
        change_owner_impl(world_, inputs_, *contact, new_owner_, false, roles_);
        taken.emplace_back(*contact, partner);
      } else {
        roles_.radio->transmit(world_, id, *contact, kRadioOver);
        roles_.radio->transmit(world_, id, *contact, kRadioRoger);
      }
    }
  }
  // 11 to 15.
  if (structure) {
    roles_.production->abandon_production(world_, id);
    follow_ups();
  }
  if (type.build_const_eligible) roles_.houses->remove_build_const_from_owner(world_, id, old_owner);
  if (structure) {
    roles_.houses->leave_house_base_lists(world_, id, old_owner);
    if (onyx) roles_.onyx->update_onyx_academy_membership(world_, id, false);
  }
  // Read once and used twice: here to drop the selection when the local view is the old owner, and
  // later to mark the object as owned by the current house. With no local view both tests are
  // false.
  const std::optional<InternedId> view = roles_.houses->local_view(world_);
  if (GameEntity* selected = world_.substrate.store.get_mut(id);
      selected && view == old_owner && selected->seldom->selection) {
    selected->seldom->selection = false;
    roles_.lifecycle->lifecycle_output(world_, kLeftLocalSelection, selected->stable_id);
  }
  if (onyx) {
    roles_.abilities->unjam_all(world_, id);
    roles_.houses->flush_bounty_display(world_, id);
  }
  // 16 to 18.
  if (!entity(id)) return;
  // The test above protects this call, which reads the entity without checking it.
  mission_half_first(id, category, type);
  if (spawns) roles_.missions->kill_all_spawns(world_, id);
  roles_.commands->clear_planning_token(world_, id);
  // 19 to 24.
  e = entity(id);
  if (!e) return;
  // Fixed here for the rest of the change, so that leaving and re-entering the game stay paired
  // even if a step alters the limbo state.
  const bool in_game = !e->in_limbo();
  if (in_game) {
    // Removal has two halves with follow-ups between them; the second runs only if the first
    // reports the object present.
    const bool present = roles_.houses->begin_house_removed_from_game(world_, id, old_owner);
    follow_ups();
    if (present) roles_.houses->finish_house_removed_from_game(world_, id, old_owner);
  }
  roles_.weapons->record_loss(world_, id);
  // The new owner scores the object's cost as worked out for the old owner.
  roles_.houses->add_score(world_, new_owner_, roles_.houses->cost_of(world_, id, old_owner));
  roles_.onyx->check_auto_death_owner_change(world_, id, new_owner_);
  roles_.onyx->helios_tracking_change_owner(world_, id, old_owner, new_owner_);
  roles_.houses->transfer_registration(world_, id, old_owner, new_owner_);
  roles_.lifecycle->diagnostic_trace(world_, id, old_owner, new_owner_, Trace::After);
  if (onyx && !structure && roles_.onyx->is_onyx_prerequisite_alternate(world_, id)) {
    roles_.houses->request_tech_tree_recheck(world_, old_owner);
    roles_.houses->request_tech_tree_recheck(world_, new_owner_);
  }
  if (!roles_.houses->dont_score(world_, id)) roles_.houses->count_kill(world_, new_owner_, structure);
  // 25 to 30.
  if (in_game) roles_.lifecycle->unmark_entity_remove(world_, id);
  // Done while an object in play is off the map marks, between the removal above and the put
  // below.
  roles_.weapons->stop_all_targeting_target(world_, id);
  if (in_game) {
    roles_.lifecycle->begin_mark_entity_put(world_, id);
    if (structure) {
      // Building cells are put one at a time, with follow-ups applied after each, before the put
      // is finished.
      const std::size_t cells = roles_.lifecycle->building_cells(world_, id);
      for (std::size_t cell = 0; cell < cells; ++cell) {
        roles_.lifecycle->mark_building_cell_put(world_, id, cell);
        follow_ups();
      }
      roles_.lifecycle->finish_building_put(world_, id);
    }
  }
  // The threat is taken for the old owner before the swap and the same amount added for the new
  // owner after it. An empty answer adds nothing.
  const std::optional<std::uint32_t> threat = roles_.weapons->spatial_threat_before_owner_change(world_, id, old_owner);
  // Must come before the swap, while the object still carries the owner whose sight it holds. For
  // a building this repeats the earlier release.
  roles_.vision->release_object_sight(world_, id);
  world_.substrate.store.change_owner(id, new_owner_);
  roles_.lifecycle->raise_ownership_changed(world_);
  if (threat) roles_.weapons->add_spatial_threat_at(world_, id, new_owner_, *threat);
  // 31 to 36.
  if (structure) structure_records(id, old_owner, type);
  roles_.houses->set_owned_by_current_house(world_, id, view == new_owner_);
  if (in_game) roles_.houses->house_added_to_game(world_, id, new_owner_);
  roles_.missions->clear_original_owner(world_, id);
  // A building taken by mind control keeps its controller record; another kind of change clears it
  // under the npatch rule.
  if (!mind_control_ && structure && npatch) roles_.missions->clear_house_controller(world_, id);
  if (type.build_const_eligible) roles_.houses->append_build_const_order(world_, new_owner_, id);
  if (structure) {
    roles_.houses->recalculate_house_base_geometry(world_, old_owner);
    roles_.houses->recalculate_house_base_geometry(world_, new_owner_);
    roles_.houses->append_base_membership(world_, new_owner_, id);
    if (onyx) roles_.onyx->update_onyx_academy_membership(world_, id, true);
  }
  // 37 to 43.
  mission_half_second(id, npatch);
  // Idle mode and the follow-ups in the second mission half may have removed the object, so it is
  // fetched again before its limbo state is read.
  e = entity(id);
  if (!e) return;
  if (!e->in_limbo()) roles_.vision->update_object_sight(world_, id);
  if (structure) {
    if (onyx) {
      roles_.onyx->onyx_sensor_array_dispatch(world_, id);
      follow_ups();
    }
    roles_.production->initialize_factory_primary(world_, id, new_owner_);
    roles_.production->grand_opening(world_, id);
  }
  // A non-building that passes to a human house is taken out of its team.
  if (!structure && roles_.houses->is_human(world_, new_owner_)) {
    roles_.triggers->team_remove_member(world_, id);
    follow_ups();
  }
  if (!structure && !roles_.lifecycle->is_high_flying(world_, id))
    roles_.lifecycle->settle_foot_neighbor_cell(world_, id);
  // Completes the sensor removal from the start, now under the new owner.
  roles_.vision->refresh_unit_sensors(world_, id);
  follow_ups();
  roles_.abilities->reapply_building_gap_after_owner_change(world_, id);
  // 44 to 46.
  for (const auto& [contact, partner] : taken) {
    // Contacts that came along greet the building again only now that both sides have the new
    // owner; those that had a tether partner are linked again too.
    roles_.radio->transmit_object_message(world_, id, contact, kRadioHello);
    if (partner) roles_.radio->link_tethers(world_, id, contact);
  }
  if (structure) {
    if (const std::optional<std::uint32_t> factory = roles_.production->factory_category(world_, id)) {
      roles_.production->queue_factory_update(world_, old_owner, *factory);
      follow_ups();
      roles_.production->queue_factory_update(world_, new_owner_, *factory);
      follow_ups();
    }
    roles_.production->sell_after_owner_change(world_, id);
    roles_.houses->set_tech_recheck(world_, old_owner);
    roles_.houses->set_tech_recheck(world_, new_owner_);
  }
  if (roles_.modules->module_triggers_listen(world_, kOwnerChangeModuleEvent)) {
    roles_.modules->raise_owner_change_event(world_, id, roles_.modules->listed_in_array_order(world_, old_owner),
                                             mind_control_);
  }
}

}  // namespace

// Does nothing for an id that isn't stored. Also called from the body for a building's contacts,
// always without mind control.
void change_owner_impl(Simulation& world, FrameInputs& inputs, std::uint64_t id, InternedId new_owner,
                       bool mind_control, const roles::FrameRoles& roles) {
  const GameEntity* e = world.substrate.store.get(id);
  if (!e) return;
  Change change(world, inputs, new_owner, mind_control, roles);
  if (!mind_control && e->category == EntityCategory::Structure && inputs.rules.npatch_plays) {
    if (const std::optional<std::uint64_t> controller = roles.missions->mind_controller(world, id)) {
      // The controller lets go before the body runs, so the body reads the building's owner as the
      // release left it.
      roles.missions->free_unit(world, inputs, *controller, id);
      change.body(id);
      return;
    }
  }
  if (e->category == EntityCategory::Unit) {
    // The chain runs the body for the Unit itself as well, so a Unit with no follower is simply a
    // chain of one.
    change.follower_chain(id);
    return;
  }
  change.body(id);
}

}  // namespace sim::world::owner_change

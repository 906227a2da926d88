#pragma once

// An object changes its owning house: the retail house-change routine with
// its side effects in their fixed order. change_owner_impl is the one entry;
// it frees a mind-controlled building under NPatch rules first, changes a
// vehicle's whole follower chain last car first, and runs the body once per
// object that changes. The services of the subsystems the body calls are
// reached through OwnerChangeHost.

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "sim/intern.h"
#include "sim/world/frame_inputs.h"

namespace sim::world {
class Simulation;
}

namespace sim::world::owner_change {

using frame_inputs::FrameInputs;
using intern::InternedId;

inline constexpr std::uint32_t kMissionGuard = 5;
inline constexpr std::uint32_t kMissionUnload = 16;
inline constexpr std::uint32_t kMissionSelling = 19;
inline constexpr std::uint32_t kMissionRescue = 21;
inline constexpr std::uint32_t kRadioOwnerChangeQuery = 19;
inline constexpr std::uint32_t kRadioOver = 23;
inline constexpr std::uint32_t kRadioRoger = 3;
inline constexpr std::uint32_t kRadioHello = 2;
inline constexpr std::uint32_t kRadioYes = 1;
inline constexpr std::uint32_t kOwnerChangeModuleEvent = 1019;
inline constexpr std::uint8_t kLeftLocalSelection = 26;
inline constexpr std::uint8_t kLostConstructionYard = 18;

// The flags of the object's type that the change reads; all false when the
// type does not resolve.
struct TypeFlags {
  bool resolves = false;
  bool can_be_occupied = false;
  bool weapons_factory = false;
  bool construction_yard = false;
  bool simple_deployer = false;
  bool helipad = false;
  std::int32_t docks = 0;
  bool build_const_eligible = false;
};

enum class Trace : std::uint8_t { Before, After };

// The services an owner change calls. Calls that take a house take the
// house's interned name.
class OwnerChangeHost {
 public:
  virtual ~OwnerChangeHost() = default;
  // Rules and session.
  virtual bool onyx_plays(const FrameInputs& inputs) const = 0;
  virtual bool npatch_plays(const FrameInputs& inputs) const = 0;
  virtual TypeFlags type_flags(std::uint64_t id) const = 0;
  virtual std::optional<InternedId> local_view() const = 0;
  virtual std::optional<InternedId> native_current_player() const = 0;
  virtual bool is_human(InternedId house) const = 0;
  // Follow-ups.
  virtual bool follow_ups_pending() const = 0;
  virtual void apply_left_call_follow_ups(FrameInputs& inputs) = 0;
  // Mind control.
  virtual std::optional<std::uint64_t> mind_controller(std::uint64_t id) const = 0;
  virtual void free_unit(FrameInputs& inputs, std::uint64_t controller, std::uint64_t id) = 0;
  virtual void clear_original_owner(std::uint64_t id) = 0;
  virtual void clear_house_controller(std::uint64_t id) = 0;
  // Diagnostics and sensors.
  virtual void diagnostic_trace(std::uint64_t id, InternedId old_owner, InternedId new_owner, Trace when) = 0;
  // Removes the unit sensors from the cells and the centre entry.
  virtual void remove_unit_sensors(std::uint64_t id) = 0;
  // Adds the sensors again and stores the centre, or removes the centre
  // entry when the object has no sensors.
  virtual void refresh_unit_sensors(std::uint64_t id) = 0;
  // Onyx structures.
  virtual void onyx_kick_out_hospital_armory(std::uint64_t id) = 0;
  // True when the prism network changed.
  virtual bool onyx_prism_change_owner(std::uint64_t id, InternedId new_owner) = 0;
  virtual void clear_registered_jammers(std::uint64_t id) = 0;
  virtual void onyx_sensor_array_dispatch(std::uint64_t id) = 0;
  virtual void remove_display_production_to(std::uint64_t id, InternedId house) = 0;
  virtual void update_onyx_academy_membership(std::uint64_t id, bool joining) = 0;
  virtual void unjam_all(std::uint64_t id) = 0;
  virtual void flush_bounty_display(std::uint64_t id) = 0;
  virtual bool is_onyx_prerequisite_alternate(std::uint64_t id) const = 0;
  virtual void request_tech_tree_recheck(InternedId house) = 0;
  // Buildings.
  virtual void bomb_defuse(std::uint64_t id) = 0;
  virtual void remove_building_gap(std::uint64_t id) = 0;
  virtual void release_object_sight(std::uint64_t id) = 0;
  virtual void remove_primary_factory(std::uint64_t id) = 0;
  virtual void produce_cash_on_owner_change(std::uint64_t id, InternedId new_owner) = 0;
  virtual void enable_building_after_owner_change(std::uint64_t id, InternedId new_owner) = 0;
  // Abandons the production of a factory whose holder is the building.
  virtual void abandon_production(std::uint64_t id) = 0;
  virtual void remove_build_const_from_owner(std::uint64_t id, InternedId old_owner) = 0;
  virtual void leave_house_base_lists(std::uint64_t id, InternedId old_owner) = 0;
  // Radio: the slot count when a walk begins and the contact in a slot.
  virtual std::size_t radio_slots(std::uint64_t id) const = 0;
  virtual std::optional<std::uint64_t> radio_contact(std::uint64_t id, std::size_t slot) const = 0;
  virtual void transmit_to_first_contact(std::uint64_t building, std::uint32_t message) = 0;
  virtual std::uint32_t transmit(std::uint64_t from, std::uint64_t to, std::uint32_t message) = 0;
  virtual void transmit_object_message(std::uint64_t from, std::uint64_t to, std::uint32_t message) = 0;
  virtual bool docked_at_dock_coord(std::uint64_t building, std::uint64_t contact) const = 0;
  virtual bool has_tether_partner(std::uint64_t id) const = 0;
  // Sets each one's tether partner to the other.
  virtual void link_tethers(std::uint64_t a, std::uint64_t b) = 0;
  // Selection and lifecycle outputs.
  virtual void lifecycle_output(std::uint8_t kind, std::uint64_t value) = 0;
  // Missions and targets.
  virtual bool unit_deploying(std::uint64_t id) const = 0;
  // Clears the attack target through the mission authority when its
  // preflight admits it.
  virtual void clear_target_through_authority(std::uint64_t id) = 0;
  virtual void assign_null_destination(std::uint64_t id) = 0;
  // Sets the target-changed mark and clears the base-defence archive target.
  virtual void mark_target_changed(std::uint64_t id) = 0;
  virtual bool weapons_factory_unloading(std::uint64_t id) const = 0;
  virtual void mission_queue_exact(std::uint64_t id, std::uint32_t mission, std::uint32_t binary_frame) = 0;
  virtual void mission_assign_exact(std::uint64_t id, std::uint32_t mission) = 0;
  virtual std::vector<std::uint64_t> objects_targeting_in_logic_order(std::uint64_t id) const = 0;
  virtual bool has_weapons_factory_contact(std::uint64_t id) const = 0;
  virtual void assign_no_target(std::uint64_t id) = 0;
  virtual void enter_idle_mode(std::uint64_t id) = 0;
  virtual bool has_spawn_manager(std::uint64_t id) const = 0;
  virtual void kill_all_spawns(std::uint64_t id) = 0;
  virtual void clear_planning_token(std::uint64_t id) = 0;
  // House records. begin_… is false when the object vanished.
  virtual bool begin_house_removed_from_game(std::uint64_t id, InternedId old_owner) = 0;
  virtual void finish_house_removed_from_game(std::uint64_t id, InternedId old_owner) = 0;
  virtual void house_added_to_game(std::uint64_t id, InternedId new_owner) = 0;
  // The loss through the kill recorder: no killer, flag 1, warhead -1.
  virtual void record_loss(std::uint64_t id) = 0;
  // The cost with the house's cost factors; 0 for an unresolved type.
  virtual std::int32_t cost_of(std::uint64_t id, InternedId house) const = 0;
  virtual void add_score(InternedId house, std::int32_t amount) = 0;
  virtual void check_auto_death_owner_change(std::uint64_t id, InternedId new_owner) = 0;
  virtual void helios_tracking_change_owner(std::uint64_t id, InternedId old_owner, InternedId new_owner) = 0;
  virtual void transfer_registration(std::uint64_t id, InternedId old_owner, InternedId new_owner) = 0;
  virtual bool dont_score(std::uint64_t id) const = 0;
  virtual void count_kill(InternedId house, bool building) = 0;
  // Placement.
  virtual void unmark_entity_remove(std::uint64_t id) = 0;
  virtual void stop_all_targeting_target(std::uint64_t id) = 0;
  virtual void begin_mark_entity_put(std::uint64_t id) = 0;
  virtual std::size_t building_cells(std::uint64_t id) const = 0;
  virtual void mark_building_cell_put(std::uint64_t id, std::size_t cell) = 0;
  virtual void finish_building_put(std::uint64_t id) = 0;
  // Threat.
  virtual std::optional<std::uint32_t> spatial_threat_before_owner_change(std::uint64_t id, InternedId old_owner) = 0;
  virtual void add_spatial_threat_at(std::uint64_t id, InternedId new_owner, std::uint32_t cell) = 0;
  virtual void raise_ownership_changed() = 0;
  // House base and tracking.
  virtual void move_house_base_tracking(std::uint64_t id, InternedId old_owner, InternedId new_owner) = 0;
  // has_been_captured true, then repairing false.
  virtual void mark_captured(std::uint64_t id) = 0;
  virtual void set_lost_building(InternedId house, std::optional<std::uint64_t> building) = 0;
  virtual std::optional<std::uint64_t> lost_building(InternedId house) const = 0;
  virtual std::optional<std::uint8_t> factory_slot(std::uint64_t id) const = 0;
  virtual void adjust_factories(InternedId house, std::uint8_t slot, std::int32_t by) = 0;
  virtual void adjust_airport_docks(InternedId house, std::int32_t by) = 0;
  virtual void remove_old_owner_self_heal(std::uint64_t id, InternedId old_owner) = 0;
  virtual void set_owned_by_current_house(std::uint64_t id, bool owned) = 0;
  // Appends unless already listed.
  virtual void append_build_const_order(InternedId house, std::uint64_t id) = 0;
  virtual void recalculate_house_base_geometry(InternedId house) = 0;
  virtual void append_base_membership(InternedId house, std::uint64_t id) = 0;
  virtual void update_object_sight(std::uint64_t id) = 0;
  virtual void initialize_factory_primary(std::uint64_t id, InternedId new_owner) = 0;
  virtual void grand_opening(std::uint64_t id) = 0;
  // Removes the object from its team when it belongs to one.
  virtual void team_remove_member(std::uint64_t id) = 0;
  virtual bool is_high_flying(std::uint64_t id) const = 0;
  virtual void settle_foot_neighbor_cell(std::uint64_t id) = 0;
  virtual void reapply_building_gap_after_owner_change(std::uint64_t id) = 0;
  virtual std::optional<std::uint32_t> factory_category(std::uint64_t id) const = 0;
  virtual void queue_factory_update(InternedId house, std::uint32_t category) = 0;
  virtual void sell_after_owner_change(std::uint64_t id) = 0;
  virtual void set_tech_recheck(InternedId house) = 0;
  // Modules.
  virtual bool module_triggers_listen(std::uint32_t event) const = 0;
  virtual bool listed_in_array_order(InternedId house) const = 0;
  virtual void raise_owner_change_event(std::uint64_t id, bool old_owner_listed, bool mind_control) = 0;
};

// Gives the object to the new owner; a missing object changes nothing.
void change_owner_impl(Simulation& world, FrameInputs& inputs, std::uint64_t id, InternedId new_owner,
                       bool mind_control, OwnerChangeHost& host);

}  // namespace sim::world::owner_change

#pragma once

// An infantryman's action turn on the world: the firing reset, the vehicle
// thief, fear, prone and panic, the fire commit, the action sequencer and
// the movement animation; and the world's answers to the infantry action
// host. The world's stores are read and written directly; the subsystems
// not built yet are reached through the services below.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sim/game_entity/motion/infantry_action.h"
#include "sim/object_pass/object_turn.h"
#include "sim/world/frame_hosts.h"
#include "sim/world_movers/world_scatter.h"
#include "util/error.h"

namespace sim::world {
class Simulation;
}

namespace sim::world::infantry_turn {

using components::NavTargetRef;
using frame_inputs::FrameInputs;
using object_turn::CommitFlags;

inline constexpr std::int32_t kMissionMove = 2;
inline constexpr std::int32_t kMissionHarvest = 10;
inline constexpr std::uint32_t kRadioOverAndOut = 3;

// What the action turn reaches outside the world's own stores, besides
// what scattering reaches. Calls are made on the simulation thread with
// exclusive access to the world; an id that names no stored object gets
// the neutral answer (false, none, 0). Calls marked "may queue follow-ups"
// leave them queued; the turn applies them.
class InfantryTurnServices : public virtual world_scatter::ScatterServices {
 public:
  // Teams: when the object belongs to a team not yet marked as leaving the
  // map, marks it and answers true; else false.
  virtual bool mark_member_team_leaving_map(Simulation& world, std::uint64_t id) = 0;
  // Houses: whether the object's owner house is found.
  virtual bool owner_found(const Simulation& world, std::uint64_t id) const = 0;
  // Weapons: whether the object has a usable weapon.
  virtual bool is_armed(const Simulation& world, std::uint64_t id) const = 0;
  // Houses: whether the first house is allied to the second.
  virtual bool is_allied(const Simulation& world, intern::InternedId house, intern::InternedId other) const = 0;
  // Special abilities: the extension's capture of the vehicle by the thief;
  // true when it happened.
  virtual util::Result<bool> onyx_capture_vehicle(Simulation& world, FrameInputs& inputs, std::uint64_t thief,
                                                  std::uint64_t vehicle) = 0;
  // Triggers: the object's own tag gets an input.
  virtual void dispatch_object_tag_input(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  // Radio: the object sends the message to its contact.
  virtual void transmit_to_contact(Simulation& world, FrameInputs& inputs, std::uint64_t id, std::uint32_t message) = 0;
  // Lifecycle: detaches every attachment of the object.
  virtual void detach_all(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  // Triggers: moves the tag of one object to another.
  virtual void transfer_object_tag(Simulation& world, std::uint64_t from, std::uint64_t to) = 0;
  // Owner change: gives the object to the house.
  virtual void change_owner(Simulation& world, FrameInputs& inputs, std::uint64_t id, intern::InternedId house) = 0;
  // Extension modules: raises the event of the kind for the object (kind 3:
  // a vehicle stolen).
  virtual void raise_module_event(Simulation& world, FrameInputs& inputs, std::int32_t kind, std::uint64_t id) = 0;
  // Extension modules: raises the event of a completed deployment.
  virtual void raise_deployed_event(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  // Lifecycle: removes the object from the world.
  virtual void uninit(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  // Missions: gives the target as the object's destination through the
  // mission layer.
  virtual util::Result<void> assign_destination_represented(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                                            const NavTargetRef& target) = 0;
  // Unit AI: the post-movement promotion of the object.
  virtual void post_movement_promote(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  // The object turn: commits the turn's fire.
  virtual util::Result<CommitFlags> commit_fire_visit(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  // Lifecycle: leaves the dead infantryman's body.
  virtual void leave_dead_body(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  // Special abilities: completes a deployment or undeployment; true on
  // success. May queue follow-ups.
  virtual util::Result<bool> infantry_deploy_completion(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  // Unit AI: the infantryman enters idle mode. May queue follow-ups.
  virtual void infantry_enter_idle_mode(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  // Locomotors: the owner's current speed of a mover.
  virtual std::int32_t owner_current_speed(const Simulation& world, const game_entity::GameEntity& object) const = 0;

  // The infantry action host's questions the world cannot answer yet.
  // Slaves: none unless the object is a slave with a master, else whether
  // its load is full.
  virtual std::optional<bool> slave_load_full(const Simulation& world, std::uint64_t id) const = 0;
  // Map: whether the object flies high.
  virtual bool high_flying(const Simulation& world, std::uint64_t id) const = 0;
  // Rules: the general water-prone switch; the game speed rates follow.
  virtual bool water_prone(const Simulation& world) const = 0;
  virtual std::int32_t game_speed(const Simulation& world) const = 0;
  // Sounds: the type's water sound at the object; the deploy-action sound
  // of an action (one only for Deploy and Undeploy); a named sound.
  virtual void play_water_sound(Simulation& world, std::uint64_t id, bool entering) = 0;
  virtual util::Result<void> emit_deploy_action_sound(Simulation& world, std::uint64_t id, std::int32_t doing) = 0;
  virtual void play_sound(Simulation& world, std::uint64_t id, const std::string& sound) = 0;
  // Airstrikes: whether the object designates an airstrike.
  virtual bool airstrike_designation(const Simulation& world, std::uint64_t id) const = 0;
  // Entry code: its answer for the object entering the cell.
  virtual util::Result<std::int32_t> infantry_can_enter(const Simulation& world, std::uint64_t id,
                                                        std::pair<std::int16_t, std::int16_t> cell) const = 0;
  // Pathfinding: whether the object can reach its navigation cell.
  virtual util::Result<bool> can_reach_navigation_cell(const Simulation& world, std::uint64_t id) const = 0;
  // Follow-ups: a null destination for the object.
  virtual void queue_null_destination(Simulation& world, std::uint64_t id) = 0;
};

// The kind of the module event raised for a stolen vehicle.
inline constexpr std::int32_t kVehicleStolenEvent = 3;

// The infantry action host over the world; the movement step's crash
// impact uses it too (deck level, bridge flag, height writes).
class WorldInfantryActionHost final : public movement::infantry_action::InfantryActionHost {
 public:
  WorldInfantryActionHost(Simulation& world, FrameInputs& inputs, InfantryTurnServices& services)
      : world_(world), inputs_(inputs), services_(services) {}
  bool exists(std::uint64_t id) const override;
  std::optional<movement::infantry_action::InfantryTypeFacts> infantry_type(std::uint64_t id) const override;
  const rules::animation_sequence::SequenceSet* sequence_set(
      const movement::infantry_action::InfantryTypeFacts& type) const override;
  std::optional<std::int32_t> doing(std::uint64_t id) const override;
  void write_doing(std::uint64_t id, std::int32_t doing, const movement::infantry_action::StageStart& stage) override;
  std::int32_t water_state(std::uint64_t id) const override;
  void set_water_state(std::uint64_t id, std::int32_t state) override;
  void clear_firing_latch(std::uint64_t id) override;
  bool falling(std::uint64_t id) const override;
  std::optional<bool> slave_load_full(std::uint64_t id) const override;
  std::int32_t land_type(std::uint64_t id) const override;
  bool on_bridge(std::uint64_t id) const override;
  void play_water_sound(std::uint64_t id, bool entering) override;
  bool high_flying(std::uint64_t id) const override;
  std::optional<std::uint16_t> fear_level(std::uint64_t id) const override;
  std::optional<bool> prone(std::uint64_t id) const override;
  void set_prone(std::uint64_t id, bool prone) override;
  bool water_prone() const override;
  std::int32_t game_speed() const override;
  util::Result<void> emit_deploy_action_sound(std::uint64_t id, std::int32_t doing) override;
  rng::SimRng& generator() override;
  std::int32_t frame() const override;
  std::int32_t strength(std::uint64_t id) const override;
  util::Result<void> stop_driver(std::uint64_t id) override;
  std::int32_t mission(std::uint64_t id) const override;
  movement::infantry_action::DefaultArmFacts default_arm_facts(std::uint64_t id) const override;
  bool crashable(std::uint64_t id) const override;
  bool has_map_cells() const override;
  std::optional<std::int32_t> cell_deck_level(std::uint64_t id) const override;
  bool cell_bridge_flag(std::uint64_t id) const override;
  void set_object_z(std::uint64_t id, std::int32_t z) override;
  void set_object_height(std::uint64_t id, std::int32_t height) override;
  std::int32_t stage(std::uint64_t id) const override;
  std::vector<rules::infantry_sequence::SequenceSound> sequence_sounds(std::uint64_t id) const override;
  void play_sound(std::uint64_t id, const std::string& sound) override;
  std::optional<bool> cell_entry_blocked(std::uint64_t id) const override;
  util::Result<std::pair<std::int16_t, std::int16_t>> navigation_cell(std::uint64_t id) const override;
  util::Result<std::int32_t> infantry_can_enter(std::uint64_t id,
                                                std::pair<std::int16_t, std::int16_t> cell) const override;
  bool has_nav_com(std::uint64_t id) const override;
  util::Result<void> nav_com_coordinate(std::uint64_t id) const override;
  bool moving(std::uint64_t id) const override;
  bool tethered(std::uint64_t id) const override;
  bool in_playfield(std::uint64_t id) const override;
  util::Result<bool> can_reach_navigation_cell(std::uint64_t id) const override;
  bool infiltrates(std::uint64_t id) const override;
  void queue_null_destination(std::uint64_t id) override;

 private:
  Simulation& world_;
  FrameInputs& inputs_;
  InfantryTurnServices& services_;
};

// What the action turn reports: the fire commit's result and whether a step
// before it acted (a Do action performed, a team marked, a vehicle seized or
// a thief's destination renewed, a panic); fear decay alone does not count.
struct TurnOutcome {
  CommitFlags commit;
  bool acted = false;
  friend bool operator==(const TurnOutcome&, const TurnOutcome&) = default;
};

// One infantryman's action turn. An object that is not present and alive
// does nothing (the default outcome).
util::Result<TurnOutcome> infantry_action_turn(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                               InfantryTurnServices& services);

// Advances the action sequence; true when the object was removed or is no
// longer alive (the turn stops there).
bool infantry_sequencer(Simulation& world, FrameInputs& inputs, std::uint64_t id, InfantryTurnServices& services);

// Picks the movement animation; errors are logged.
void infantry_movement_actions(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                               InfantryTurnServices& services);

// Performs Deploy for the follow-up machinery.
util::Result<bool> infantry_do_action(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                      InfantryTurnServices& services);

}  // namespace sim::world::infantry_turn

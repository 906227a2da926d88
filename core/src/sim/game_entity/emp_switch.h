#pragma once

// The world side of the EMP: switching an object off when a pulse catches
// it, the per-frame count-down, switching it on again and the deferred
// recovery. The entity's own fields are written here through the store; the
// rest of the world is reached through `EmpSwitchHost`.

#include <cstdint>
#include <optional>

#include "sim/entity_store/entity_store.h"
#include "sim/game_entity/combat/base_defense_response.h"
#include "sim/intern/intern.h"

namespace sim::game_entity::emp_switch {

// What switching reads of the object's type.
struct EmpTypeFacts {
  bool radar = false;
  bool spy_sat = false;
  bool laser_fence_post = false;
  bool harvester = false;
  bool resource_gatherer = false;
  bool insignificant = false;
  bool base_normal = false;
  // A 1×1 building with `UndeploysInto`.
  bool small_undeployer = false;
};

// Mission numbers used here.
inline constexpr std::int32_t kMissionGuard = 5;
inline constexpr std::int32_t kMissionEnter = 7;
inline constexpr std::int32_t kMissionHunt = 15;
inline constexpr std::int32_t kMissionHarmless = 23;

// The world as the EMP sees it. Calls take the object's id; none of them
// removes an object from the store.
class EmpSwitchHost {
 public:
  virtual ~EmpSwitchHost() = default;
  virtual EmpTypeFacts type_facts(const GameEntity& entity) const = 0;
  // The locomotion's current fly height.
  virtual std::int32_t current_fly_height(const GameEntity& entity) const = 0;
  virtual bool is_human(intern::InternedId house) const = 0;
  // A human player, or a player-controlled house where the rule policy
  // counts player control as human.
  virtual bool counts_as_human(intern::InternedId house) const = 0;
  // The extension's `EMPAIRecoverMission` when the extension rules are in
  // force and it is set.
  virtual std::optional<std::int32_t> ai_recover_mission() const = 0;
  // The building's operational state for its mission.
  virtual std::int32_t building_operational_state(std::uint64_t id) const = 0;

  virtual void run_follow_ups() = 0;
  virtual void set_tech_recheck(intern::InternedId house) = 0;
  virtual void mark_power_dirty(intern::InternedId house) = 0;
  virtual void invalidate_house_power(intern::InternedId house) = 0;
  virtual void mark_radar_dirty(intern::InternedId house) = 0;
  virtual void set_building_stuff_enabled(std::uint64_t id, bool enabled) = 0;
  virtual void temporal_release_if_warping(std::uint64_t id) = 0;
  // Releases the locomotor (true) when the lift part has a target.
  virtual void release_lifted_target(std::uint64_t id) = 0;
  // Removes the object from its team when it is in one.
  virtual void leave_team(std::uint64_t id) = 0;
  virtual void deactivate_with_reselection(std::uint64_t id) = 0;
  virtual void techno_deactivate(std::uint64_t id) = 0;
  // Whether the reactivation queued follow-ups.
  virtual bool techno_reactivate(std::uint64_t id) = 0;
  virtual void free_all_captures(std::uint64_t id) = 0;
  virtual void update_spawn_manager(std::uint64_t id, std::optional<std::uint64_t> firer) = 0;
  virtual void suspend_slaves(std::uint64_t id) = 0;
  virtual void resume_slaves(std::uint64_t id) = 0;
  virtual void submit_under_attack_warning(intern::InternedId house, std::uint16_t cell_x, std::uint16_t cell_y,
                                           std::int32_t kind) = 0;
  virtual void notify_house_under_attack(std::uint64_t id, intern::InternedId house, std::int32_t kind) = 0;
  // The sparkle is taken from the object: note it in the animation touch
  // log and clear its held mark when it still exists.
  virtual void release_sparkle(std::uint64_t anim) = 0;
  virtual void mission_queue_exact(std::uint64_t id, std::optional<std::int32_t> mission, bool forced) = 0;
  // Follow-up kinds 26 (finish the recovery), 24 (reactivate) and 33 (the
  // house's technology recheck).
  virtual void queue_finish_recovery(std::optional<combat::base_defense_response::BaseDefenseResponseState> stash,
                                     std::uint64_t id, std::int32_t mission, bool retire) = 0;
  virtual void queue_reactivate(std::uint64_t id) = 0;
  virtual void queue_tech_recheck(intern::InternedId house) = 0;
};

// Switches the object off; true asks the caller to destroy it instead (an
// airborne aircraft not being lifted), with nothing changed.
bool enable_onyx_emp(entity_store::EntityStore& store, std::uint64_t id, std::optional<std::uint64_t> firer,
                     EmpSwitchHost& host);
// Switches the object on again.
void disable_onyx_emp(entity_store::EntityStore& store, std::uint64_t id, EmpSwitchHost& host);
// The second half of a recovery.
void finish_onyx_emp_recovery(entity_store::EntityStore& store, std::uint64_t id,
                              std::optional<combat::base_defense_response::BaseDefenseResponseState> stash, bool retire,
                              std::int32_t mission, EmpSwitchHost& host);
// One frame of the count-down of an object with EMP frames left.
void tick_onyx_emp(entity_store::EntityStore& store, std::uint64_t id, EmpSwitchHost& host);
// A deactivated building whose EMP ran out and whose state is operational
// again is queued for reactivation and its owner for a technology recheck.
void update_onyx_emp_operability(const entity_store::EntityStore& store, std::uint64_t id, EmpSwitchHost& host);
// The sparkle is taken from the object and released.
void retire_onyx_emp_sparkle(entity_store::EntityStore& store, std::uint64_t id, EmpSwitchHost& host);
// The under-attack announcement of a human player's object.
void announce_onyx_emp_attack(const GameEntity& entity, EmpSwitchHost& host);

}  // namespace sim::game_entity::emp_switch

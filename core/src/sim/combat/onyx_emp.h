#pragma once

// The Onyx EMP warhead: which technos a detonation's spread catches, the
// frames it adds to each, and whether it switches them off, switches them
// on again or destroys them; and the world's side of switching
// (`WorldEmpSwitch`), with what belongs to other subsystems asked of
// `EmpNeighbours`.

#include <cstdint>
#include <optional>
#include <string>

#include "sim/game_entity/combat/base_defense_response.h"
#include "sim/game_entity/emp.h"
#include "sim/game_entity/emp_switch.h"
#include "sim/intern/intern.h"

namespace rules::object_type {
struct ObjectType;
}
namespace rules::ruleset {
class RuleSet;
}
namespace rules::warhead_type {
struct WarheadType;
}
namespace sim::world {
class Simulation;
}

namespace sim::combat::onyx_emp {

// Trigger events raised on a caught object's tag.
inline constexpr std::int32_t kEventUnderEmp = 62;
inline constexpr std::int32_t kEventUnderEmpByHouse = 63;
inline constexpr std::int32_t kEventRemovedFromEmp = 64;
inline constexpr std::int32_t kEventRemovedFromEmpByHouse = 65;

// Where a sparkle is spawned: leptons, the height level and the z
// adjustment (-1024 on a building).
struct SparklePlace {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint8_t level = 0;
  std::int32_t z_adjust = 0;
  friend bool operator==(const SparklePlace&, const SparklePlace&) = default;
};

// What the EMP asks of subsystems other than the entity store, the rules
// and the houses.
class EmpNeighbours {
 public:
  virtual ~EmpNeighbours() = default;
  // Whether the object sits in a tank bunker.
  virtual bool in_tank_bunker(const world::Simulation& world, std::uint64_t id) = 0;
  // Whether the object is invulnerable with time left.
  virtual bool invulnerable(const world::Simulation& world, std::uint64_t id) = 0;
  // The extension modules' override of the object's `Immunity` statistic,
  // truncated to an integer; none without one.
  virtual std::optional<std::int32_t> module_immunity(const world::Simulation& world, std::uint64_t id) = 0;
  // Whether a vehicle still touches the weapons factory that built it.
  virtual bool war_factory_contact(const world::Simulation& world, std::uint64_t id) = 0;
  // Raises the trigger event on the object's tag.
  virtual void raise_event(world::Simulation& world, std::uint64_t id, std::int32_t event,
                           std::optional<std::uint64_t> source) = 0;
  // Destroys the object outright.
  virtual void destroy(world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t id) = 0;
  // Spawns the named sparkle owned by the object; its id, none when it
  // could not be spawned.
  virtual std::optional<std::uint64_t> spawn_sparkle(world::Simulation& world, std::uint64_t owner,
                                                     intern::InternedId anim, SparklePlace at) = 0;
  // The sparkle left its object: note it in the animation touch log and
  // clear its held mark when it still exists.
  virtual void release_sparkle(world::Simulation& world, std::uint64_t anim) = 0;
  // The building's operational state for its mission.
  virtual std::int32_t building_operational_state(const world::Simulation& world, std::uint64_t id) = 0;
  // Applies the pending follow-ups now.
  virtual void run_follow_ups(world::Simulation& world) = 0;
  virtual void invalidate_house_power(world::Simulation& world, intern::InternedId house) = 0;
  virtual void mark_radar_dirty(world::Simulation& world, intern::InternedId house) = 0;
  virtual void set_building_stuff_enabled(world::Simulation& world, std::uint64_t id, bool enabled) = 0;
  virtual void temporal_release_if_warping(world::Simulation& world, std::uint64_t id) = 0;
  virtual void release_lifted_target(world::Simulation& world, std::uint64_t id) = 0;
  virtual void leave_team(world::Simulation& world, std::uint64_t id) = 0;
  virtual void deactivate_with_reselection(world::Simulation& world, std::uint64_t id) = 0;
  virtual void techno_deactivate(world::Simulation& world, std::uint64_t id) = 0;
  // Whether the reactivation queued follow-ups.
  virtual bool techno_reactivate(world::Simulation& world, std::uint64_t id) = 0;
  virtual void free_all_captures(world::Simulation& world, std::uint64_t id) = 0;
  virtual void update_spawn_manager(world::Simulation& world, std::uint64_t id, std::optional<std::uint64_t> firer) = 0;
  virtual void suspend_slaves(world::Simulation& world, std::uint64_t id) = 0;
  virtual void resume_slaves(world::Simulation& world, std::uint64_t id) = 0;
  virtual void submit_under_attack_warning(world::Simulation& world, intern::InternedId house, std::uint16_t cell_x,
                                           std::uint16_t cell_y, std::int32_t kind) = 0;
  virtual void notify_house_under_attack(world::Simulation& world, std::uint64_t id, intern::InternedId house,
                                         std::int32_t kind) = 0;
  virtual void mission_queue_exact(world::Simulation& world, std::uint64_t id, std::optional<std::int32_t> mission,
                                   bool forced) = 0;
  // Follow-up kinds 26 (finish the recovery), 24 (reactivate) and 33 (the
  // house's technology recheck).
  virtual void queue_finish_recovery(world::Simulation& world,
                                     std::optional<base_defense_response::BaseDefenseResponseState> stash,
                                     std::uint64_t id, std::int32_t mission, bool retire) = 0;
  virtual void queue_reactivate(world::Simulation& world, std::uint64_t id) = 0;
  virtual void queue_tech_recheck(world::Simulation& world, intern::InternedId house) = 0;
};

// The switching host over one world: the type facts, heights, houses and
// the recovery mission are read from the world and its rules, a house's
// technology recheck and power flag are written there, the rest goes to
// the neighbours.
class WorldEmpSwitch final : public game_entity::emp_switch::EmpSwitchHost {
 public:
  // All three must outlive this.
  WorldEmpSwitch(world::Simulation& world, const rules::ruleset::RuleSet& rules, EmpNeighbours& neighbours)
      : world_(world), rules_(rules), neighbours_(neighbours) {}

  game_entity::emp_switch::EmpTypeFacts type_facts(const game_entity::GameEntity& entity) const override;
  std::int32_t current_fly_height(const game_entity::GameEntity& entity) const override;
  bool is_human(intern::InternedId house) const override;
  bool counts_as_human(intern::InternedId house) const override;
  std::optional<std::int32_t> ai_recover_mission() const override;
  std::int32_t building_operational_state(std::uint64_t id) const override;
  void run_follow_ups() override;
  void set_tech_recheck(intern::InternedId house) override;
  void mark_power_dirty(intern::InternedId house) override;
  void invalidate_house_power(intern::InternedId house) override;
  void mark_radar_dirty(intern::InternedId house) override;
  void set_building_stuff_enabled(std::uint64_t id, bool enabled) override;
  void temporal_release_if_warping(std::uint64_t id) override;
  void release_lifted_target(std::uint64_t id) override;
  void leave_team(std::uint64_t id) override;
  void deactivate_with_reselection(std::uint64_t id) override;
  void techno_deactivate(std::uint64_t id) override;
  bool techno_reactivate(std::uint64_t id) override;
  void free_all_captures(std::uint64_t id) override;
  void update_spawn_manager(std::uint64_t id, std::optional<std::uint64_t> firer) override;
  void suspend_slaves(std::uint64_t id) override;
  void resume_slaves(std::uint64_t id) override;
  void submit_under_attack_warning(intern::InternedId house, std::uint16_t cell_x, std::uint16_t cell_y,
                                   std::int32_t kind) override;
  void notify_house_under_attack(std::uint64_t id, intern::InternedId house, std::int32_t kind) override;
  void release_sparkle(std::uint64_t anim) override;
  void mission_queue_exact(std::uint64_t id, std::optional<std::int32_t> mission, bool forced) override;
  void queue_finish_recovery(std::optional<base_defense_response::BaseDefenseResponseState> stash, std::uint64_t id,
                             std::int32_t mission, bool retire) override;
  void queue_reactivate(std::uint64_t id) override;
  void queue_tech_recheck(intern::InternedId house) override;

 private:
  world::Simulation& world_;
  const rules::ruleset::RuleSet& rules_;
  EmpNeighbours& neighbours_;
};

// The immunity facts of a type.
game_entity::emp::ImmunityFacts immunity_facts(const rules::ruleset::RuleSet& rules,
                                               const rules::object_type::ObjectType& type);

// An EMP detonation: the impact point in leptons and the firer, when one
// is named.
struct EmpDetonation {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t z = 0;
  std::optional<std::uint64_t> firer;
};

// Adds the warhead's EMP frames to every techno its cell spread catches
// and switches each off, on again, or destroys it. Nothing for a warhead
// without Onyx EMP frames.
void apply_onyx_emp_detonation(world::Simulation& world, const rules::ruleset::RuleSet& rules,
                               const EmpDetonation& detonation, const rules::warhead_type::WarheadType& warhead,
                               EmpNeighbours& neighbours);

// The sparkle of a caught object: none, or a name to spawn when it holds
// none; retired when its EMP is over.
void onyx_emp_sparkle(world::Simulation& world, std::uint64_t id, const std::optional<std::string>& name,
                      EmpNeighbours& neighbours, game_entity::emp_switch::EmpSwitchHost& host);

}  // namespace sim::combat::onyx_emp

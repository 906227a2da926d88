#pragma once

// The spawn host on the world: a spawn manager's questions answered from
// the stores, its children built, launched, docked and removed through the
// lifecycle, their missions, targets and destinations set through the
// mission authority, and the kamikaze tracker and motion queries of their
// owners. Simulation thread only.

#include <cstdint>
#include <optional>
#include <utility>

#include "sim/lifecycle/uninit_context.h"
#include "sim/spawn_manager/spawn_ai.h"

namespace rules::object_type {
struct ObjectType;
}
namespace rules::ruleset {
class RuleSet;
}
namespace sim::game_entity {
struct GameEntity;
}
namespace sim::world {
class Simulation;
}
namespace sim::unit_ai {
class MissionAuthority;
}
namespace sim::roles {
class KamikazeTracker;
class MotionQueries;
}  // namespace sim::roles

namespace sim::spawn_manager::world_spawn {

using spawn_ai::TargetKind;

// What the host asks of other owners.
struct SpawnNeighbours {
  unit_ai::MissionAuthority& missions;
  roles::KamikazeTracker& kamikaze;
  const roles::MotionQueries& motion;
};

class WorldSpawn final : public spawn_ai::SpawnHost {
 public:
  // The context removes and places children (its rules are the host's).
  WorldSpawn(world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t owner,
             const world::lifecycle::UninitContext& context, SpawnNeighbours neighbours);
  // The host of an expiry's reactions, which set no mission, target,
  // destination or launch: the kamikaze tracker is the context's.
  static WorldSpawn for_expiry(world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t owner,
                               const world::lifecycle::UninitContext& context);

  std::int32_t frame() const override;
  std::uint64_t owner() const override { return owner_; }
  SpawnManagerState& manager() override;
  const rules::object_type::ObjectType* child_type(std::uint64_t child) const override;
  const rules::object_type::ObjectType* owner_type() const override;
  std::int32_t child_ammo(std::uint64_t child) const override;
  std::pair<std::int32_t, std::int32_t> child_cell(std::uint64_t child) const override;
  std::pair<std::int32_t, std::int32_t> owner_cell() const override;
  std::pair<std::optional<std::int32_t>, std::optional<std::int32_t>> child_height_over_owner(
      std::uint64_t child) const override;
  std::int32_t object_health(std::uint64_t id) const override;
  bool owner_is_alive() const override;
  bool owner_is_moving() const override;
  bool owner_is_moving_now() const override;
  bool owner_locomotor_swap() const override;
  std::optional<std::int32_t> owner_weapon_burst() const override;
  void reset_owner_burst_index() override;
  bool pool_is_cmisl() const override;
  bool pool_is_spawn_missile() const override;
  bool can_fire_at(const TargetKind& target) const override;
  void assign_target(std::uint64_t child, const std::optional<TargetKind>& target) override;
  void set_destination(std::uint64_t child, const spawn_ai::SpawnDestination& destination) override;
  void queue_mission(std::uint64_t child, std::uint32_t mission) override;
  void launch(std::uint64_t child, bool burst, std::int32_t parity) override;
  void takeoff_anim(std::uint64_t child) override;
  void refill(std::uint64_t child) override;
  void limbo(std::uint64_t child) override;
  void uninit(std::uint64_t child) override;
  std::optional<std::uint64_t> construct_child() override;
  void kamikaze_push(std::uint64_t child, const std::optional<TargetKind>& target) override;
  bool in_kamikaze_list(std::uint64_t id) const override;
  void remove_kamikaze_node(std::uint64_t id) override;
  void restart_kamikaze_timer(std::int32_t frames) override;

 private:
  WorldSpawn(world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t owner,
             const world::lifecycle::UninitContext& context, unit_ai::MissionAuthority* missions,
             roles::KamikazeTracker* kamikaze, const roles::MotionQueries* motion);
  const game_entity::GameEntity* entity(std::uint64_t id) const;
  std::optional<std::string_view> spawn_type_name() const;
  unit_ai::MissionAuthority& missions() const;
  const roles::MotionQueries& motion() const;

  world::Simulation& world_;
  const rules::ruleset::RuleSet& rules_;
  std::uint64_t owner_;
  world::lifecycle::UninitContext context_;
  unit_ai::MissionAuthority* missions_;
  // None: nothing is handed over and nothing is listed.
  roles::KamikazeTracker* kamikaze_;
  const roles::MotionQueries* motion_;
};

// The 8-bit launch facing of a 16-bit body facing: (facing / 128 + 1) / 2,
// with 256 wrapped to 0.
std::uint8_t launch_facing(std::uint16_t body_facing);

// The new object's manager, when its type spawns aircraft.
void install_spawn_manager(world::Simulation& world, game_entity::GameEntity& entity,
                           const rules::object_type::ObjectType& type, const rules::ruleset::RuleSet& rules);

bool has_spawn_manager(const world::Simulation& world, std::uint64_t owner);

// The entry points; each does nothing for an object without a manager.
void spawn_manager_turn(world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t owner,
                        const world::lifecycle::UninitContext& context, SpawnNeighbours neighbours);
void kill_all_spawns(world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t owner,
                     const world::lifecycle::UninitContext& context, SpawnNeighbours neighbours);
void clear_all_spawn_targets(world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t owner,
                             const world::lifecycle::UninitContext& context, SpawnNeighbours neighbours);
// The expiry broadcast's reaction of the holder's manager: its
// pointer_expired_arms and the follow-up, over the context.
void spawn_pointer_expired(world::Simulation& world, std::uint64_t owner, std::uint64_t expired,
                           const world::lifecycle::UninitContext& context);
// pointer_expired_arms for the owner's manager, then its follow-up; Done
// for an object without a manager.
spawn_ai::ExpiryAnswer notify_pointer_expired(world::Simulation& world, const rules::ruleset::RuleSet& rules,
                                              std::uint64_t owner, std::uint64_t expired,
                                              const world::lifecycle::UninitContext& context,
                                              SpawnNeighbours neighbours);

}  // namespace sim::spawn_manager::world_spawn

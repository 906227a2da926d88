#pragma once

// A spawn manager's turn and its reactions: building children into empty
// slots, launching docked ones against the target, sending aircraft to
// attack once all are out, handing missiles to the kamikaze tracker,
// bringing aircraft home to dock and reload, and writing children off.
// Everything goes through a SpawnHost; the record is looked up anew after
// every host call, since host calls change the world.

#include <cstdint>
#include <optional>
#include <utility>
#include <variant>

#include "sim/game_entity/combat/attack_target.h"
#include "sim/subsystem_records/spawn_manager.h"

namespace rules::object_type {
struct ObjectType;
}

namespace sim::spawn_manager::spawn_ai {

using combat::attack_target::TargetKind;

// The turn acts at most once every this many frames.
inline constexpr std::int32_t kTurnInterval = 10;
// The pause between launches: for an owner type with MissileSpawn, else.
inline constexpr std::int32_t kMissileLaunchInterval = 9;
inline constexpr std::int32_t kLaunchInterval = 20;
// A child this many leptons or more above its owner has not docked.
inline constexpr std::int32_t kDockHeight = 20;
inline constexpr std::int32_t kKamikazeRestart = 2;
// Beside the owner: the rally cell of a fresh aircraft and the waiting cell
// while the others launch.
inline constexpr std::uint8_t kRallyDirection = 0;
inline constexpr std::uint8_t kWaitDirection = 4;
inline constexpr std::uint32_t kMissionAttack = 1;
inline constexpr std::uint32_t kMissionMove = 2;

// The destination handed to a child.
struct ToTarget {
  std::optional<TargetKind> target;
};
// The cell beside the owner's in a direction (low 3 bits), each coordinate
// raised to 0.
struct NearOwner {
  std::uint8_t direction = 0;
};
struct ToOwner {};
using SpawnDestination = std::variant<ToTarget, NearOwner, ToOwner>;

// The cell beside (x, y) in the direction's low 3 bits, raised to 0.
std::pair<std::int32_t, std::int32_t> cell_beside(std::int32_t x, std::int32_t y, std::uint8_t direction);

// What the turn asks of the world about one owner. A missing entity gets
// the neutral answer each method names; no method fails.
class SpawnHost {
 public:
  virtual ~SpawnHost() = default;
  virtual std::int32_t frame() const = 0;
  virtual std::uint64_t owner() const = 0;
  // The owner's record, the owner marked changed; a missing record is a
  // broken invariant ("a spawn manager keeps its owner for the call").
  virtual SpawnManagerState& manager() = 0;

  // Null when the entity or its type is missing.
  virtual const rules::object_type::ObjectType* child_type(std::uint64_t child) const = 0;
  virtual const rules::object_type::ObjectType* owner_type() const = 0;
  // The largest i32 when missing or without ammunition.
  virtual std::int32_t child_ammo(std::uint64_t child) const = 0;
  // (-2, -2) for a missing child, (-1, -1) for a missing owner.
  virtual std::pair<std::int32_t, std::int32_t> child_cell(std::uint64_t child) const = 0;
  virtual std::pair<std::int32_t, std::int32_t> owner_cell() const = 0;
  // The child's and the owner's world height in leptons, none when missing.
  virtual std::pair<std::optional<std::int32_t>, std::optional<std::int32_t>> child_height_over_owner(
      std::uint64_t child) const = 0;
  // The entity's health, 0 when missing.
  virtual std::int32_t object_health(std::uint64_t id) const = 0;
  virtual bool owner_is_alive() const = 0;
  virtual bool owner_is_moving() const = 0;
  virtual bool owner_is_moving_now() const = 0;
  virtual bool owner_locomotor_swap() const = 0;
  // The Burst of the owner's slot-0 weapon for its veterancy tier.
  virtual std::optional<std::int32_t> owner_weapon_burst() const = 0;
  virtual void reset_owner_burst_index() = 0;
  virtual bool pool_is_cmisl() const = 0;
  virtual bool pool_is_spawn_missile() const = 0;
  virtual bool can_fire_at(const TargetKind& target) const = 0;

  virtual void assign_target(std::uint64_t child, const std::optional<TargetKind>& target) = 0;
  virtual void set_destination(std::uint64_t child, const SpawnDestination& destination) = 0;
  virtual void queue_mission(std::uint64_t child, std::uint32_t mission) = 0;
  virtual void launch(std::uint64_t child, bool burst, std::int32_t parity) = 0;
  virtual void takeoff_anim(std::uint64_t child) = 0;
  virtual void refill(std::uint64_t child) = 0;
  virtual void limbo(std::uint64_t child) = 0;
  virtual void uninit(std::uint64_t child) = 0;
  // Builds a child in limbo from the owner (its house, cell, facing and
  // height level) and makes the owner its spawn owner; none when the owner
  // or the spawn type is missing or construction fails.
  virtual std::optional<std::uint64_t> construct_child() = 0;

  // The kamikaze tracker: a child of a MissileSpawn type flies at the
  // target (or the cell ahead), any other crashes; its node list; its timer.
  virtual void kamikaze_push(std::uint64_t child, const std::optional<TargetKind>& target) = 0;
  virtual bool in_kamikaze_list(std::uint64_t id) const = 0;
  virtual void remove_kamikaze_node(std::uint64_t id) = 0;
  virtual void restart_kamikaze_timer(std::int32_t frames) = 0;
};

// The manager's turn in its owner's AI.
void ai(SpawnHost& host);
// Builds one child into the slot; a failure leaves the slot to the next turn.
// `limbo_after` is clear at construction, where the child stays in limbo.
void fill_slot(SpawnHost& host, std::size_t index, bool limbo_after = true);
// Fills every empty slot of a newly built owner.
void commit_pool(SpawnHost& host);

// What follows an expiry: 0 the manager lost its last target (clear all
// targets), 1 the expired entity is the owner (kill all spawns, then clear
// all targets), 2 nothing more.
enum class ExpiryAnswer : std::uint8_t { LostTarget = 0, OwnerGone = 1, Done = 2 };

void kill_all_spawns(SpawnHost& host);
void clear_all_targets(SpawnHost& host);
ExpiryAnswer pointer_expired_arms(SpawnHost& host, std::uint64_t expired);
// The answer's follow-up.
void follow_expiry(SpawnHost& host, ExpiryAnswer answer);

}  // namespace sim::spawn_manager::spawn_ai

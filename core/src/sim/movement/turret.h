#pragma once

// Turret facing: once a frame after an object has moved, where its barrel is
// to point and, for a turretless tracked unit, whether its body stops on its
// target's facing. The decision is a request; it changes nothing. Everything
// here only reads, so the parallel post-turn computation calls it from
// worker threads and applies the requests later in the object pass's order.

#include <cstdint>
#include <optional>

#include "sim/game_entity/motion/ground_pose.h"

namespace rules::object_type {
struct ObjectType;
}
namespace sim::game_entity {
struct GameEntity;
}
namespace sim::entity_store {
class EntityStore;
}

namespace sim::movement::turret {

struct TurretFacingRequest {
  // The facing the barrel is to turn toward.
  std::optional<std::uint16_t> turret;
  // The facing the body is to be set to.
  std::optional<std::uint16_t> body;
  // The turret spins instead of aiming.
  bool spin = false;
  // `turret` swings back (toward the body or the NavCom), not at the target.
  bool idle_return = false;
  friend bool operator==(const TurretFacingRequest&, const TurretFacingRequest&) = default;
};

// The facing from one cell and lepton offsets (16.16, whole part counted) to
// another: the 32-bit lepton delta through facing16_from_delta.
std::uint16_t facing_toward_lepton(std::uint16_t rx, std::uint16_t ry, ground_pose::FixedI32 sub_x,
                                   ground_pose::FixedI32 sub_y, std::uint16_t to_rx, std::uint16_t to_ry,
                                   ground_pose::FixedI32 to_sub_x, ground_pose::FixedI32 to_sub_y);
// The facing from the object's position to a lepton point.
std::uint16_t facing_toward_point(const ground_pose::Position& from, ground_pose::WorldXy to);

// What the decision reads beyond the object and its store row; read-only.
class TurretHost {
 public:
  virtual ~TurretHost() = default;
  // The object's type, null when it cannot be found.
  virtual const rules::object_type::ObjectType* type_of(const game_entity::GameEntity& entity) const = 0;
  // The attack target resolved to a lepton point; none when it does not.
  virtual std::optional<ground_pose::WorldXy> attack_target_point(const game_entity::GameEntity& entity) const = 0;
  // The NavCom resolved (a cell to that cell, an object to its coordinate).
  virtual std::optional<ground_pose::WorldXy> nav_target_point(const game_entity::GameEntity& entity) const = 0;
  // The current weapon's OmniFire; none without a current weapon.
  virtual std::optional<bool> current_weapon_omni_fire(const game_entity::GameEntity& entity,
                                                       const rules::object_type::ObjectType& type) const = 0;
  // The motion query's is_moving.
  virtual bool is_moving(const game_entity::GameEntity& entity) const = 0;
  // Whether the object is linked to a bunker.
  virtual bool linked_to_bunker(const game_entity::GameEntity& entity) const = 0;
  // Whether the object is fully deployed.
  virtual bool is_fully_deployed(const game_entity::GameEntity& entity) const = 0;
  // GuardAreaTargetingDelay, in frames.
  virtual std::int32_t guard_area_targeting_delay() const = 0;
  // Whether the Zavido extension plays, and its freeze rules' answer.
  virtual bool zavido() const = 0;
  virtual bool zavido_frozen(const game_entity::GameEntity& entity,
                             const rules::object_type::ObjectType& type) const = 0;
};

// The decision at frame `frame` with the row's turret rotation latch and
// its last fire frame (looked up by id when not given; -100 without a row).
TurretFacingRequest facing_update_with_hot(const game_entity::GameEntity& entity,
                                           const entity_store::EntityStore& store, const TurretHost& host,
                                           std::int32_t frame, bool rotation_latch,
                                           std::optional<std::int64_t> last_fire_frame);
// Finds the object's row by id (latch false without one).
TurretFacingRequest facing_update(const game_entity::GameEntity& entity, const entity_store::EntityStore& store,
                                  const TurretHost& host, std::int32_t frame);
// Reads the latch and last fire frame of row `slot`; a row outside the
// columns stops the program.
TurretFacingRequest facing_update_at_slot(std::size_t slot, const game_entity::GameEntity& entity,
                                          const entity_store::EntityStore& store, const TurretHost& host,
                                          std::int32_t frame);

}  // namespace sim::movement::turret

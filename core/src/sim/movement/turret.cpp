// The turret facing decision.

#include "sim/movement/turret.h"

#include "rules/object_type.h"
#include "sim/entity_store/entity_store.h"
#include "sim/entity_store/hot_value.h"
#include "sim/game_entity/game_entity.h"
#include "util/direction_tables/native_angle.h"
#include "util/panic.h"
#include "util/wrapping.h"

namespace sim::movement::turret {
namespace {

using game_entity::GameEntity;

// The shift floors, so a negative offset rounds down: bits of -32768, minus one half, give -1 and
// not 0. The fraction never reaches the facing.
std::int32_t whole(ground_pose::FixedI32 v) { return v.bits >> 16; }

std::uint16_t facing_of(std::int32_t dx, std::int32_t dy) {
  return static_cast<std::uint16_t>(util::direction_tables::native_angle::facing16_from_delta(dx, dy));
}

}  // namespace

std::uint16_t facing_toward_lepton(std::uint16_t rx, std::uint16_t ry, ground_pose::FixedI32 sub_x,
                                   ground_pose::FixedI32 sub_y, std::uint16_t to_rx, std::uint16_t to_ry,
                                   ground_pose::FixedI32 to_sub_x, ground_pose::FixedI32 to_sub_y) {
  // The offset difference is added to the cell difference at 256 leptons a cell. From cell 10
  // offset 128 to cell 12 offset 64 this is (64 - 128) + 512 = 448. The cell part cannot overflow,
  // as 65535 * 256 fits 32 bits; the offset sums wrap.
  const std::int32_t dx = util::wrapping::add(util::wrapping::sub(whole(to_sub_x), whole(sub_x)),
                                              (std::int32_t{to_rx} - std::int32_t{rx}) * 256);
  const std::int32_t dy = util::wrapping::add(util::wrapping::sub(whole(to_sub_y), whole(sub_y)),
                                              (std::int32_t{to_ry} - std::int32_t{ry}) * 256);
  return facing_of(dx, dy);
}

std::uint16_t facing_toward_point(const ground_pose::Position& from, ground_pose::WorldXy to) {
  // The target point is absolute, so the object's cell and offset are first joined into an
  // absolute coordinate: cell 10 offset 128 is 2688, and a point at 3136 gives 448.
  const std::int32_t dx =
      util::wrapping::sub(to.x, util::wrapping::add(whole(from.sub_x), std::int32_t{from.rx} * 256));
  const std::int32_t dy =
      util::wrapping::sub(to.y, util::wrapping::add(whole(from.sub_y), std::int32_t{from.ry} * 256));
  return facing_of(dx, dy);
}

// The stages run in the order aim, spin, idle return, and each later one relies on the returns
// before it. Both public wrappers end here and differ only in how they find the latch and the last
// fire frame.
TurretFacingRequest facing_update_with_hot(const GameEntity& e, const entity_store::EntityStore& store,
                                           const TurretHost& host, std::int32_t frame, bool rotation_latch,
                                           std::optional<std::int64_t> last_fire_frame) {
  TurretFacingRequest request;
  const rules::object_type::ObjectType* type = host.type_of(e);

  // Aim at the attack target.
  if (!rotation_latch && e.attack_target.target) {
    // A target that does not resolve to a point requests no aim, yet it still holds off the idle
    // return below, which tests the target itself.
    if (const auto point = host.attack_target_point(e)) {
      const std::uint16_t f = facing_toward_point(e.position, *point);
      if (e.barrel_facing) {
        // A missing type or weapon counts as not omni, so the barrel still aims.
        const bool omni = type != nullptr && host.current_weapon_omni_fire(e, *type).value_or(false);
        if (!omni) request.turret = f;
      } else {
        if (type == nullptr) return request;
        // The body is requested only when it already has the target's facing at this frame, so
        // this holds a turn at that facing and never starts one.
        if (type->movement.speed_type == rules::locomotor_type::SpeedType::Track && !e.navigation.nav_com &&
            !host.is_moving(e) && e.body_facing.reached(frame) == f) {
          request.body = f;
        }
      }
    }
  }

  // Spin.
  if (!e.barrel_facing) return request;
  // The freeze rules are asked only while the extension plays. A frozen turret goes on to the idle
  // return.
  if (type != nullptr && type->combat.turret_spins && (!host.zavido() || !host.zavido_frozen(e, *type))) {
    // An aim found above stays in the request beside the spin flag.
    request.spin = true;
    return request;
  }

  // Idle return, only for a resting turret with nothing to shoot at.
  if (!e.barrel_facing->resting_at(frame) || e.attack_target.target) return request;
  // The lookup waits until here, so objects that left earlier never pay for it. Without a row,
  // -100 makes frame 0 count as 100 frames after a shot.
  if (!last_fire_frame) {
    const auto last = entity_store::hot_value(store, e.stable_id, &entity_store::HotComponents::last_fire_frame);
    last_fire_frame = last ? last->frame : -100;
  }
  const std::int64_t elapsed = std::int64_t{frame} - *last_fire_frame;
  // With a delay of 30, a shot at frame 200 lets the turret return from frame 235 on. The 64-bit
  // sums keep the difference and the added 5 from overflowing.
  const bool due = elapsed >= std::int64_t{host.guard_area_targeting_delay()} + 5;
  const bool blocked = type != nullptr && type->movement.is_simple_deployer && host.is_fully_deployed(e);
  const bool bunkered = host.linked_to_bunker(e);
  // During a swap a NavCom holds the turret where it is; otherwise the turret swings toward the
  // NavCom, or to the body's facing when that does not resolve.
  if (e.lift->swap_active) {
    if (bunkered || e.navigation.nav_com || !due || blocked) return request;
  } else {
    if (!due || bunkered || blocked) return request;
    if (e.navigation.nav_com) {
      if (const auto point = host.nav_target_point(e)) {
        request.turret = facing_toward_point(e.position, *point);
        request.idle_return = true;
        return request;
      }
    }
  }
  request.turret = e.body_facing.reached(frame);
  request.idle_return = true;
  return request;
}

TurretFacingRequest facing_update(const GameEntity& entity, const entity_store::EntityStore& store,
                                  const TurretHost& host, std::int32_t frame) {
  const auto latch =
      entity_store::hot_value(store, entity.stable_id, &entity_store::HotComponents::turret_rotation_latch);
  // The empty last fire frame leaves that lookup to the idle stage.
  return facing_update_with_hot(entity, store, host, frame, latch && *latch != 0, std::nullopt);
}

TurretFacingRequest facing_update_at_slot(std::size_t slot, const GameEntity& entity,
                                          const entity_store::EntityStore& store, const TurretHost& host,
                                          std::int32_t frame) {
  const auto& columns = store.columns().hot;
  // Both columns are checked because both are indexed below. The row is not compared with the
  // entity's id, so the caller must pass the entity's own slot.
  if (slot >= columns.turret_rotation_latch.size() || slot >= columns.last_fire_frame.size()) {
    util::invariant_failed("turret row inside the entity store's columns");
  }
  return facing_update_with_hot(entity, store, host, frame, columns.turret_rotation_latch[slot] != 0,
                                columns.last_fire_frame[slot].frame);
}

}  // namespace sim::movement::turret

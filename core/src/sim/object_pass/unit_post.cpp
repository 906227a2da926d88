/*
 * Brings a unit's body and barrel facings and its turret rotation latch to what a facing request
 * asks for. The request becomes a FacingUpdate, and apply_steps works out the new facings and
 * latch from it. The applying path runs that kernel on copies, runs it again on the entity if a
 * facing changed, and writes the latch separately. The pure path and the rest test run the same
 * kernel on copies and write nothing to the world, so a change to apply_steps reaches them all.
 */
#include "sim/object_pass/unit_post.h"

#include <algorithm>

#include "rules/object_type.h"
#include "rules/ruleset/rule_set.h"
#include "sim/entity_store/entity_store.h"
#include "sim/entity_store/hot_value.h"
#include "sim/game_entity/game_entity.h"
#include "sim/movement/turret.h"
#include "sim/world/simulation.h"
#include "sim/world/world_reads.h"
#include "util/panic.h"

namespace sim::world::unit_post {

namespace {

// Rate above 0 and time left at the frame.
bool turning(const FacingClass& f, std::int32_t frame) {
  // The rate is read as signed, so one of 0x8000 or more is negative and does not count as
  // turning.
  return static_cast<std::int16_t>(f.rot_per_frame) > 0 && f.time_left(frame) > 0;
}

// The cap keeps the rate positive when read as signed: 127 x 256 is 32512, while 128 x 256 would
// wrap to -32768, which turning() takes for no turn. A rot of 5 gives 1280.
std::uint16_t barrel_rate(std::int32_t rot) {
  return static_cast<std::uint16_t>(static_cast<std::int16_t>(std::min(rot, 127) * 256));
}

void set_barrel(FacingClass& barrel, std::uint16_t target, std::uint16_t rate, std::int32_t frame) {
  barrel.rot_per_frame = rate;
  barrel.set(target, frame);
}

// Stores the slot's turret rotation latch as a waking write of its hot row:
// the owed visits go into the entity and its resting flags are cleared.
void store_rotation_latch(entity_store::EntityStore& store, std::uint64_t id, bool latch) {
  const entity_store::EntitySlot slot = store.focused_slot(id);
  // An id without a slot leaves before the wake, so neither the flags nor the column are touched.
  if (!slot.names_a_slot()) return;
  store.wake(id);
  // The store is held for writing here; its latch column has no writer of
  // its own.
  auto& column = const_cast<std::vector<std::uint8_t>&>(store.columns().hot.turret_rotation_latch);
  if (slot.index < column.size()) column[slot.index] = latch ? 1 : 0;
}

}  // namespace

FacingUpdate facing_update_of(std::uint64_t id, const movement::turret::TurretFacingRequest& request,
                              std::optional<std::uint16_t> body) {
  // A body facing given by the caller wins over the request's own.
  return FacingUpdate{id, request.turret, body ? body : request.body, request.spin, request.idle_return};
}

bool apply_steps(FacingClass& body, std::optional<FacingClass>& barrel, const FacingUpdate& update, bool latch,
                 std::int32_t rot, std::int32_t frame) {
  const std::uint16_t rate = barrel_rate(rot);
  if (update.body_target) {
    body.set(*update.body_target, frame);
    // The barrel follows the body.
    if (barrel) set_barrel(*barrel, *update.body_target, rate, frame);
  }
  // A plain target is set before the turning check, so the turn it starts counts in the answer. An
  // idle return is set after the check, so a barrel at rest still answers false in the frame its
  // return begins.
  if (update.barrel_target) {
    if (!update.barrel_after_latch) {
      // Without a barrel the old latch survives only while the spin is asked for.
      if (!barrel) return update.turret_spin && latch;
      set_barrel(*barrel, *update.barrel_target, rate, frame);
    }
    if (!update.turret_spin) {
      if (!barrel) return false;
      const bool was_turning = turning(*barrel, frame);
      if (update.barrel_after_latch) set_barrel(*barrel, *update.barrel_target, rate, frame);
      return was_turning;
    }
  } else if (!update.turret_spin) {
    return barrel && turning(*barrel, frame);
  }
  // The spin: a thirty-second of a turn ahead of the facing now, brought to
  // the nearest 1/256 of a turn.
  if (!barrel) return latch;
  // A facing of 1000 rounds to step 4, which is 1024, and 2048 more gives 3072. Near the end of
  // the circle the mask wraps it: 65500 rounds to step 256 and ends at 2048.
  const std::uint16_t now = barrel->reached(frame);
  const std::uint32_t nearest = (static_cast<std::uint32_t>(now) / 128u + 1u) / 2u;
  const auto ahead = static_cast<std::uint16_t>((nearest * 256u + 2048u) & 0xFFFFu);
  barrel->rot_per_frame = rate;
  // The latch goes back as it came: a spin neither raises nor clears it.
  if (ahead != barrel->current) barrel->set(ahead, frame);
  return latch;
}

std::int32_t unit_rot(const Simulation& world, const rules::ruleset::RuleSet& rules,
                      const game_entity::GameEntity& unit) {
  const rules::object_type::ObjectType* type = world_reads::object_type_of(world, rules, unit);
  return type != nullptr ? type->combat.rot : kUnresolvedRot;
}

void apply_unit_facing(Simulation& world, const rules::ruleset::RuleSet& rules, std::span<const FacingUpdate> updates,
                       std::int32_t frame) {
  entity_store::EntityStore& store = world.substrate.store;
  for (const FacingUpdate& update : updates) {
    const game_entity::GameEntity* e = store.get(update.id);
    if (e == nullptr) continue;
    const std::int32_t rot = unit_rot(world, rules, *e);
    const auto latched = entity_store::hot_value(store, update.id, &entity_store::HotComponents::turret_rotation_latch);
    // A unit with no latch value counts as not latched.
    const bool latch = latched && *latched != 0;
    // On copies first, so that an update that changes nothing leaves the
    // entity and its resting flags alone.
    FacingClass body = e->body_facing;
    std::optional<FacingClass> barrel = e->barrel_facing;
    const bool answered = apply_steps(body, barrel, update, latch, rot, frame);
    const bool facings_same = body == e->body_facing && barrel == e->barrel_facing;
    if (answered == latch && facings_same) continue;
    if (!facings_same) {
      game_entity::GameEntity* w = store.get_mut(update.id);
      if (w == nullptr) util::invariant_failed("a facing update's unit was just read");
      // The inputs are the same as for the copies, so the result is too, and the answer need not
      // be read again.
      apply_steps(w->body_facing, w->barrel_facing, update, latch, rot, frame);
    }
    if (answered != latch) store_rotation_latch(store, update.id, answered);
  }
}

void turn_unit_facing(Simulation& world, const rules::ruleset::RuleSet& rules, const movement::turret::TurretHost& host,
                      std::uint64_t id, std::optional<std::uint16_t> body, std::int32_t frame) {
  const game_entity::GameEntity* e = world.substrate.store.get(id);
  if (e == nullptr) return;
  // The request is worked out in full before anything is written, so it sees the unit as it was.
  const FacingUpdate update =
      facing_update_of(id, movement::turret::facing_update(*e, world.substrate.store, host, frame), body);
  apply_unit_facing(world, rules, std::span(&update, 1), frame);
}

std::optional<PureFacingWrite> compute_pure_unit_facing(const game_entity::GameEntity& snapshot, bool latch,
                                                        bool preset, std::uint16_t preset_facing,
                                                        const FacingUpdate& update, std::int32_t rot,
                                                        std::int32_t frame) {
  FacingClass body = snapshot.body_facing;
  std::optional<FacingClass> barrel = snapshot.barrel_facing;
  // At the barrel's own rate: at once when it is 0.
  if (barrel && preset && preset_facing != barrel->current) barrel->set(preset_facing, frame);
  // The comparison below is with the snapshot, not with the preset barrel, so a preset that moves
  // the barrel yields a record even if the update itself adds nothing.
  const bool answered = apply_steps(body, barrel, update, latch, rot, frame);
  const bool facings_same = body == snapshot.body_facing && barrel == snapshot.barrel_facing;
  if (answered == latch && facings_same) return std::nullopt;
  return PureFacingWrite{body, barrel, !facings_same, answered, answered != latch};
}

// Tries out an idle return toward the body's facing with the latch down: if that changes nothing
// and answers false, the unit rests. A unit without a barrel passes once its body is still.
bool facing_rests(const FacingClass& body, const std::optional<FacingClass>& barrel, bool busy, std::int32_t rot,
                  std::int32_t frame) {
  if (busy) return false;
  const auto moving = [frame](const FacingClass& f) {
    // Unlike turning(), this takes a negative rate as moving too.
    return static_cast<std::int16_t>(f.rot_per_frame) != 0 && f.time_left(frame) > 0;
  };
  if (moving(body) || (barrel && moving(*barrel))) return false;
  FacingClass body_copy = body;
  std::optional<FacingClass> barrel_copy = barrel;
  const FacingUpdate along{0, body.current, std::nullopt, false, true};
  const bool answered = apply_steps(body_copy, barrel_copy, along, false, rot, frame);
  return !answered && body_copy == body && barrel_copy == barrel;
}

}  // namespace sim::world::unit_post

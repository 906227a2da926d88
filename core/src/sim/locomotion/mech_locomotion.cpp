// Mech heads, steps and crushing.

#include "sim/locomotion/mech_locomotion.h"

#include <array>

#include "map/resolved_terrain/native_cell_query.h"
#include "rules/object_type.h"
#include "sim/game_entity/game_entity.h"
#include "sim/locomotion/drive_locomotion.h"
#include "sim/locomotion/runtime_payload.h"
#include "util/direction.h"
#include "util/direction_tables/native_angle.h"
#include "util/native_trig.h"
#include "util/native_x87/sqrt_approx.h"
#include "util/panic.h"
#include "util/wrapping.h"

namespace sim::locomotion::mech_locomotion {

namespace {

using ::map::resolved_terrain::native_cell::NativeCellQuery;
using movement::ground_pose::WorldXy;
using rules::locomotor_type::LocomotorKind;
using runtime_payload::HoverRuntime;
using runtime_payload::WalkRuntime;
using util::native_x87::NativeF32Bits;
using util::native_x87::X87Chop53;

// Walks a mech toward a head point, installs or clears that head, and slows the mech for a crush
// in the next cell. mech_set_head moves the raw occupation mark along with the head;
// process_mech_head reads the stored head and reports arrival, turns the body, or steps once no
// turn runs. The head lives in the locomotor's walk runtime, the turn's timing in the body facing,
// and the speed fraction and crush slowdown in the foot speed. Effects on the world go through
// MechHost.
constexpr std::uint32_t kStructuralBridge = 0x100;
constexpr std::int32_t kDeckStepLeptons = 312;
constexpr std::int32_t kDeckRiseLeptons = 416;
constexpr std::int32_t kArrivalLeptons = 16;
constexpr std::int32_t kFullSpeedFraction = 0x10000;
constexpr std::uint8_t kCrateTraceKind = 8;
constexpr std::int32_t kCrushedOverlay = 0;
// The bit pattern of the double 1.0, the factor used when no speed modifier applies.
constexpr std::uint64_t kF64One = 0x3FF0000000000000ull;

util::Error error(std::string_view text) { return util::Error(std::string(text)); }

WorldCoord location_of(const GameEntity& entity) {
  return movement::ground_pose::position_world_coord(entity.position);
}

// Walk and Mech locomotors share one runtime type, so mech_set_head works for both, while
// process_mech_head accepts Mech alone.
WalkRuntime* walk_runtime(movement::locomotor::LocomotorState& locomotor) {
  if (locomotor.kind != LocomotorKind::Walk && locomotor.kind != LocomotorKind::Mech) return nullptr;
  return locomotor.runtime_payload.get_if<WalkRuntime>();
}

// The head the locomotor holds now: a walker's or mech's, or a hover's.
std::optional<DriveCoord> held_head(movement::locomotor::LocomotorState& locomotor) {
  if (const WalkRuntime* walk = walk_runtime(locomotor)) return walk->head;
  if (locomotor.kind == LocomotorKind::Hover) {
    if (const auto* hover = locomotor.runtime_payload.get_if<HoverRuntime>()) return hover->head;
  }
  return std::nullopt;
}

// A conversion that fails cannot come from a 32-bit integer: every one has a
// finite single. Below 2^24 the single is exact, so one path serves both
// magnitudes.
NativeF32Bits single_of(std::int32_t value) {
  const auto stored = X87Chop53::store_f32(X87Chop53::load_i32(value));
  if (!stored) util::invariant_failed("every i32 fits finite f32");
  return NativeF32Bits::from_bits(*stored);
}

// Division rounds toward zero: 511 gives cell 1, and -1 gives cell 0 rather than -1.
std::int16_t cell_of(std::int32_t leptons) { return static_cast<std::int16_t>(leptons / 256); }

}  // namespace

bool body_turn_running(const movement::facing_class::FacingClass& facing, std::int32_t frame) {
  // A rate of 0x8000 or more reads as negative and so counts as no turn.
  if (static_cast<std::int16_t>(facing.rot_per_frame) < 1 || !facing.start_frame) return false;
  // The 64-bit difference cannot overflow. A turn of 8 frames started at frame 100 runs through
  // frame 107 and is over at 108.
  const std::int64_t passed = std::int64_t{frame} - std::int64_t{*facing.start_frame};
  return passed < facing.duration_frames;
}

util::Result<bool> mech_set_head(MechHost& host, const MechGrids& grids, std::uint64_t owner,
                                 const std::optional<DriveCoord>& head, bool trace_crates) {
  GameEntity* entity = host.entity(owner);
  if (entity == nullptr) return std::unexpected(error("retired Mech head owner"));
  const bool supplied = head && (head->x != 0 || head->y != 0 || head->z != 0);
  std::int32_t z = 0;
  if (supplied) {
    // Both errors are answered before any mark or head has changed, so a failed call leaves the
    // mech as it was.
    if (grids.terrain == nullptr) return std::unexpected(error("Mech head requires map cells"));
    const WorldXy xy{head->x, head->y};
    const std::int32_t ground = movement::ground_pose::supported_ground(
                                    movement::ground_pose::ground_at(xy, grids.terrain, grids.path_grid), xy)
                                    .value_or(0);
    const NativeCellQuery query = NativeCellQuery::canonical(*grids.terrain);
    const bool bridge = (query.flags(query.lookup_world(head->x, head->y)) & kStructuralBridge) != 0;
    const bool above_deck_step = std::int64_t{ground} + kDeckStepLeptons < location_of(*entity).z;
    // Over a bridge with ground at 100, a mech at z 413 is above 100 + 312, so the head goes to
    // 516; at z 412 it stays at 100.
    z = bridge && above_deck_step ? ground + kDeckRiseLeptons : ground;
  }
  if (entity->locomotor) {
    // The old mark has to go before the head is overwritten below, because the held head is what
    // tells where it was placed. A hover's head is withdrawn too, though only a walk runtime
    // receives a new one.
    if (const auto old = held_head(*entity->locomotor)) {
      host.object_raw_receiver_at(*entity, WorldCoord{old->x, old->y, old->z}, false);
    }
  }
  if (trace_crates) {
    // Without a supplied head, the trace looks at cell (0, 0).
    const std::int16_t cx = supplied ? cell_of(head->x) : std::int16_t{0};
    const std::int16_t cy = supplied ? cell_of(head->y) : std::int16_t{0};
    if (host.crate_mark_at(cx, cy)) host.append_trigger_trace(kCrateTraceKind, owner, cx, cy);
  }
  std::optional<DriveCoord> stored;
  if (entity->locomotor) {
    if (WalkRuntime* walk = walk_runtime(*entity->locomotor)) {
      // In limbo a supplied head is not stored, so the call clears the head and answers false.
      if (supplied && !entity->lifecycle.in_limbo) stored = DriveCoord{head->x, head->y, z};
      walk->head = stored;
    }
  }
  // An object in limbo that is no longer alive gets no new mark, although its old one has already
  // been withdrawn.
  if (entity->lifecycle.in_limbo && !entity->lifecycle.object_alive) return false;
  host.object_raw_receiver_at(*entity, stored ? WorldCoord{stored->x, stored->y, stored->z} : location_of(*entity),
                              true);
  return stored.has_value();
}

MechStep process_mech_head(MechHost& host, const MechGrids& grids, std::uint64_t owner, std::int32_t frame) {
  GameEntity* entity = host.entity(owner);
  if (entity == nullptr || !entity->locomotor || entity->locomotor->kind != LocomotorKind::Mech) {
    return mech_step::NotMech{};
  }
  // A running turn is answered before the head is looked at, so a turning mech without a head
  // still counts as walking.
  if (body_turn_running(entity->body_facing, frame)) return mech_step::Walking{};
  const WalkRuntime* walk = walk_runtime(*entity->locomotor);
  // A mech without a head gets the same answer as an entity that is no mech at all.
  if (walk == nullptr || !walk->head) return mech_step::NotMech{};
  const DriveCoord head = *walk->head;
  const WorldCoord at = location_of(*entity);
  // Only x and y count, so a height difference does not delay arrival. The test below is strict:
  // at exactly 16 the mech still steps.
  const std::int32_t distance = util::native_x87::sqrt_approx_length(
      std::array<std::int32_t, 2>{util::wrapping::sub(at.x, head.x), util::wrapping::sub(at.y, head.y)});
  if (distance < kArrivalLeptons) return mech_step::Arrived{head};

  const auto* type = host.object_type(*entity);
  // An unresolved type has no adjusted speed: the mech turns and steps 0.
  const std::int32_t speed = type != nullptr ? host.adjusted_speed(*entity, *type) : 0;
  // The fraction must be set first, because the step length below is computed from the applied
  // fraction.
  entity->foot_speed.set_speed_fraction(kFullSpeedFraction);
  const NativeF64Bits factor = host.speed_modifier(*entity).value_or(NativeF64Bits::from_bits(kF64One));
  const std::int32_t step = host.owner_current_speed_from_native_fraction(
      speed, NativeF64Bits::from_bits(entity->foot_speed.native_applied_fraction()), factor);

  // These differences run from the mech to the head, the reverse of those used for the distance.
  // The y part is negated again before the angle is taken.
  const std::int32_t h = util::wrapping::sub(head.x, at.x);
  const std::int32_t i = util::wrapping::sub(head.y, at.y);
  const auto facing = static_cast<std::uint16_t>(
      util::direction_tables::native_angle::facing16_from_f32_pair(single_of(util::wrapping::sub(0, i)), single_of(h)));
  drive_locomotion::drive_do_turn(*entity, facing, frame);
  // Asked again because drive_do_turn may just have started a turn. If none runs, the mech steps
  // in this same call.
  if (!body_turn_running(entity->body_facing, frame)) {
    if (host.foot_occupation_enabled(*entity)) {
      // The mark is withdrawn at the location read before the step, while the entity still stands
      // there.
      host.object_raw_receiver_at(*entity, at, false);
      host.suspend_foot_occupation(*entity);
      host.clear_blocked_delay_mark(*entity);
    }
    const auto xy = util::native_trig::facing_step_world_xy({at.x, at.y}, facing, step);
    const WorldCoord next{xy[0], xy[1], at.z};
    // The step is tried on a copy to see whether it leaves the cell. Inside the cell the entity is
    // moved here; otherwise its position is left alone and the boundary crossing takes over.
    movement::ground_pose::Position moved = entity->position;
    moved.put_world_xy(WorldXy{next.x, next.y});
    if (moved.rx == entity->position.rx && moved.ry == entity->position.ry) {
      // The marked byte is 0 only while the location and height change, and the old value is put
      // back at the end.
      const std::uint8_t marked = host.replace_foot_marked_byte(*entity, 0);
      host.foot_set_location(*entity, next);
      // The new location still carries the z from before the step, so the height is set after it.
      entity->position.set_height(entity->on_bridge.value, 0, grids.terrain, grids.path_grid);
      host.clear_ion_blast_lift(*entity);
      host.replace_foot_marked_byte(*entity, marked);
    } else {
      host.run_walk_boundary(*entity, next);
    }
  }
  return mech_step::Walking{};
}

void mech_crush_ahead(MechHost& host, const MechGrids& grids, std::uint64_t owner) {
  GameEntity* entity = host.entity(owner);
  if (entity == nullptr || grids.terrain == nullptr) return;
  // Only the first word of the path matters; a missing word, or one that is no direction, ends the
  // check.
  const auto word = track_fresh::path_word(entity->navigation.path_replay, 0);
  if (!word) return;
  const auto delta = util::direction::direction_delta(*word);
  if (!delta) return;
  // The sum is narrowed to a signed 16-bit cell, so stepping back from column 0 gives -1.
  const auto x = static_cast<std::int16_t>(static_cast<std::uint16_t>(entity->position.rx + (*delta)[0]));
  const auto y = static_cast<std::int16_t>(static_cast<std::uint16_t>(entity->position.ry + (*delta)[1]));
  if (track_fresh::track_overlay(grids.terrain, grids.overlays, x, y) != kCrushedOverlay) return;
  if (!host.is_crusher(track_fresh::veterancy_level(*entity), *entity)) return;
  // The slowdown is set before the type is looked up, so a crusher with an unresolved type still
  // slows but does not tilt.
  entity->foot_speed.crush_slowdown = true;
  const auto* type = host.object_type(*entity);
  if (type != nullptr && type->movement.tilts_when_crushes) host.tilt_forwards_for_crush(*entity);
}

}  // namespace sim::locomotion::mech_locomotion

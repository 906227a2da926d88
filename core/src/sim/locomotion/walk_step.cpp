// The pure walk step and the idle finish.

#include "sim/locomotion/walk_step.h"

#include <cstdint>

#include "sim/game_entity/game_entity.h"
#include "sim/locomotion/foot_speed.h"
#include "util/direction_tables/native_angle.h"
#include "util/native_trig.h"
#include "util/native_x87/masked.h"
#include "util/panic.h"
#include "util/wrapping.h"

namespace sim::locomotion::walk_step {
namespace {

using rules::locomotor_type::LocomotorKind;
using runtime_payload::HoverRuntime;
using runtime_payload::WalkRuntime;
using util::native_x87::MaskedX87Chop53;

constexpr std::uint64_t kF64One = 0x3FF0000000000000ull;

// Reads the low 16 bits as a signed value: 0x7FFF stays 32767 and 0xFFFF becomes -1.
std::int32_t sign_extend16(std::uint32_t value) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(value)); }

// Lifts the low word into the top half, so the sign of the result is the sign of that 16-bit word.
// The shift is done unsigned to avoid shifting a signed value.
std::int32_t low_shifted(std::int32_t value) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(value) << 16);
}

}  // namespace

std::int32_t step_length(const StepInputs& inputs) {
  // The owner's current speed at full fraction, with the modifier's native
  // double product.
  std::int32_t step = movement::foot_speed::owner_current_speed_from_native_fraction(
      inputs.speed, util::native_x87::NativeF64Bits::from_bits(kF64One), inputs.modifier);
  // An unset crawl returns the full 32-bit step; the paths below work on its low 16 bits only.
  if (inputs.crawl == kCrawlUnset) return step;

  const std::uint32_t w = static_cast<std::uint32_t>(step) & 0xFFFFu;
  // A low word that is zero or negative as a signed 16-bit value is returned without scaling.
  if (low_shifted(step) < 1) return sign_extend16(w);
  std::uint32_t reduced = 0;
  // Rate mode 1 is tested first, so it overrides both crawl values.
  if (inputs.rate_mode == 1) {
    reduced = static_cast<std::uint32_t>(MaskedX87Chop53::ftol_i32_low_masked(
        MaskedX87Chop53::mul(MaskedX87Chop53::load_f64(inputs.rate_factor.bits()),
                             MaskedX87Chop53::load_i32(static_cast<std::int32_t>(w)))));
  } else if (inputs.crawl == kCrawlTrue) {
    // This is two thirds rounded up: 10 gives 22 / 3 = 7 and 9 gives 20 / 3 = 6.
    reduced = (2 * w + 2) / 3;
  } else {
    // One and a half times the step with the half rounded down, so 9 gives 9 + 4 = 13.
    reduced = w + (w >> 1);
  }
  return sign_extend16(reduced);
}

PureWalkStep advance_pure(const game_entity::GameEntity& walker, const StepInputs& inputs, std::int32_t frame,
                          const movement::ground_pose::ResolvedTerrainGrid* terrain,
                          const movement::ground_pose::PathGrid* path_grid) {
  std::optional<components::DriveCoord> head;
  if (walker.locomotor) {
    const auto& payload = walker.locomotor->runtime_payload;
    const LocomotorKind kind = walker.locomotor->kind;
    if (kind == LocomotorKind::Hover) {
      if (const auto* hover = payload.get_if<HoverRuntime>()) head = hover->head;
    } else if (kind == LocomotorKind::Walk || kind == LocomotorKind::Mech) {
      if (const auto* walk = payload.get_if<WalkRuntime>()) head = walk->head;
    }
  }
  // A head is a precondition, not a case to recover from: another locomotor kind, a wrong payload
  // or an empty head all end here.
  if (!head) util::invariant_failed("paid Walk requires its admitted head");
  return advance_pure_toward(walker, *head, inputs, frame, terrain, path_grid);
}

// Faces the head directly and takes one full step along that facing, without shortening the step
// when the head is nearer than its length. The walker is only read; the new position and facing
// come back in the result for the caller to apply.
PureWalkStep advance_pure_toward(const game_entity::GameEntity& walker, const components::DriveCoord& head,
                                 const StepInputs& inputs, std::int32_t frame,
                                 const movement::ground_pose::ResolvedTerrainGrid* terrain,
                                 const movement::ground_pose::PathGrid* path_grid) {
  const std::int32_t step = step_length(inputs);
  const auto here = movement::ground_pose::position_world_xy(walker.position);
  const auto f = static_cast<std::uint16_t>(util::direction_tables::native_angle::facing16_from_delta(
      util::wrapping::sub(head.x, here.x), util::wrapping::sub(head.y, here.y)));
  const std::uint16_t c = game_entity::facing_at(walker.body_facing, frame);
  const auto next = util::native_trig::facing_step_world_xy({here.x, here.y}, f, step);

  PureWalkStep result;
  result.position = walker.position;
  // The offsets are measured from the origin of the walker's present cell. With rx = 10, a new x
  // of 2600 gives 40, and 2816 gives 256, which is already the next cell.
  const std::int32_t ox = util::wrapping::sub(next[0], std::int32_t{walker.position.rx} * 256);
  const std::int32_t oy = util::wrapping::sub(next[1], std::int32_t{walker.position.ry} * 256);
  // `rx` and `ry` keep the old cell even when the step leaves it, so the stored offsets may be
  // negative or above 255 while `same_cell` is false.
  result.position.sub_x = movement::ground_pose::FixedI32::from_int(ox);
  result.position.sub_y = movement::ground_pose::FixedI32::from_int(oy);
  result.same_cell = ox >= 0 && ox < 256 && oy >= 0 && oy < 256;
  // After a step out of the cell the copied height stays the old one.
  if (result.same_cell) result.position.set_height(walker.on_bridge.value, 0, terrain, path_grid);

  result.facing = walker.body_facing;
  // A zero duration from this frame means the body snaps to its facing instead of turning over
  // several frames.
  result.facing.start_frame = static_cast<std::uint32_t>(frame);
  result.facing.duration_frames = 0;
  // When the body already faces the head, the copied `current` and `prev` are left as they are.
  if (c != f) {
    result.facing.current = f;
    result.facing.prev = f;
  }
  result.moved = next[0] != here.x || next[1] != here.y;
  return result;
}

void finish_idle(game_entity::GameEntity& walker) {
  if (!walker.locomotor) return;
  const LocomotorKind kind = walker.locomotor->kind;
  if (kind != LocomotorKind::Walk && kind != LocomotorKind::Mech) return;
  if (const auto* walk = walker.locomotor->runtime_payload.get_if<WalkRuntime>()) {
    if (walk->head || walk->destination) return;
  }
  // The fraction is tested by its raw bits. Negative values, including negative zero, and NaN are
  // left alone; positive infinity is set to 0 like other positive values.
  const std::uint64_t bits = walker.foot_speed.native_applied_fraction();
  const bool negative = (bits & util::native_x87::kF64Sign) != 0;
  const bool nan = (bits & util::native_x87::kF64ExponentMask) == util::native_x87::kF64ExponentMask &&
                   (bits & util::native_x87::kF64FractionMask) != 0;
  if (!negative && !nan && bits != 0) walker.foot_speed.set_speed_fraction(0);
  walker.navigation.path_runtime.scold_latch = 0;
}

}  // namespace sim::locomotion::walk_step

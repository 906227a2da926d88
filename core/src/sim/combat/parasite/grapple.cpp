/*
 * Computes the numbers of a grapple from plain arguments: its timing, animation frame and roll,
 * and the suppression, exit and cull answers that hold.cpp asks for. phase_timing feeds both the
 * clock in tick_grapple and the frame in grapple_frame, so the two agree on a phase. Only
 * tick_grapple and clear_grapple write anything, and that is the GrappleState they are handed.
 * Integer sums that could overflow go through unsigned and wrap, and the angles use the x87
 * helpers and the retail sine table.
 */
#include "sim/combat/parasite/grapple.h"

#include "sim/rocking/rocking.h"
#include "util/direction_tables/native_angle.h"
#include "util/direction_tables/quantize.h"
#include "util/native_x87.h"
#include "util/panic.h"
#include "util/retail_trig.h"

namespace sim::combat::parasite {

using util::native_x87::X87Chop53;

namespace {

// The doubles and singles of the roll, as their bits.
constexpr std::uint64_t kTenthOfPi = 0x3FD41B2F769CF0E0ull;  // 0.3141592653589793
// Times 2 pi this is 16384, so a full turn spans 16384 table indices.
constexpr std::uint32_t kIndexPerRadian = 0x4522F983u;       // 2607.594482421875f
constexpr std::uint32_t kQuarterPi = 0x3F490FDBu;            // 0.7853981852531433f

util::native_x87::X87Value f64(std::uint64_t bits) {
  return util::native_x87::load_f64_or_stop(util::native_x87::NativeF64Bits::from_bits(bits),
                                            "a grapple constant is finite");
}

util::native_x87::X87Value f32(std::uint32_t bits) {
  const auto loaded = X87Chop53::load_f32(bits);
  if (!loaded) util::invariant_failed("a grapple constant is finite");
  return *loaded;
}

}  // namespace

// The bases lie 80 apart because a phase holds 8 directions of 10 stages each.
PhaseTiming phase_timing(std::int32_t phase) {
  if (phase <= 1) return {.base = 0, .frames_per_stage = 3};
  if (phase == 2) return {.base = 80, .frames_per_stage = 4};
  return {.base = 160, .frames_per_stage = 4};
}

// The phase is only read; moving to another one is the caller's job. At 4 frames per stage, a
// grapple starting with stage and delay 0 returns true on the 40th call.
bool tick_grapple(GrappleState& grapple) {
  const PhaseTiming timing = phase_timing(grapple.phase);
  grapple.delay = static_cast<std::int32_t>(static_cast<std::uint32_t>(grapple.delay) + 1u);
  if (grapple.delay < timing.frames_per_stage) return false;
  grapple.delay = 0;
  grapple.stage = static_cast<std::int32_t>(static_cast<std::uint32_t>(grapple.stage) + 1u);
  return grapple.stage > 9;
}

// Phase 2, direction 3, stage 5 gives 80 + 30 + 5 = 115. The stage must stay within 0 to 9, since
// stage 10 would land on the next direction's first frame.
std::int32_t grapple_frame(std::int32_t phase, std::uint8_t direction, std::int32_t stage) {
  const auto frame =
      static_cast<std::uint32_t>(phase_timing(phase).base) + 10u * direction + static_cast<std::uint32_t>(stage);
  return static_cast<std::int32_t>(frame);
}

void clear_grapple(GrappleState& grapple) { grapple = GrappleState{}; }

// Over ten stages the roll swings out and back: stage 5 is half of pi, where the sine is about 1
// and the roll about 0.785 radians, and stage 10 is close to zero again.
std::int32_t grapple_roll(std::int32_t stage, bool other_side) {
  // Negated through unsigned, so the lowest 32-bit stage cannot overflow.
  const std::int32_t a = other_side ? static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(stage)) : stage;
  const auto stored = X87Chop53::store_f64(X87Chop53::mul(X87Chop53::load_i32(a), f64(kTenthOfPi)));
  if (!stored) util::invariant_failed("a grapple angle is finite");
  const auto v = f64(*stored);
  const std::int32_t index = X87Chop53::ftol_i32_low_masked(X87Chop53::mul(v, f32(kIndexPerRadian)));
  const auto sine = util::retail_trig::table_value(util::retail_trig::TrigTable::embedded().sin(index));
  const auto roll = X87Chop53::store_f32(X87Chop53::mul(sine, f32(kQuarterPi)));
  if (!roll) util::invariant_failed("a grapple roll is finite");
  return rocking::fixed(util::native_x87::NativeF32Bits::from_bits(*roll));
}

std::array<std::int32_t, 2> rotate_grapple_offset(std::uint16_t facing, std::int32_t x, std::int32_t y) {
  const auto radians = util::native_x87::load_f64_or_stop(
      util::direction_tables::native_angle::radians_from_facing16(facing), "a facing's angle is finite");
  // The matrix below turns by the negated facing, so flipping this sign would mirror the offsets.
  const auto angle = X87Chop53::neg(radians);
  const auto& trig = util::retail_trig::TrigTable::embedded();
  const auto s = trig.sin_from_table(angle);
  const auto c = trig.cos_from_table(angle);
  const auto px = X87Chop53::load_i32(x);
  const auto py = X87Chop53::load_i32(y);
  const auto rx = X87Chop53::sub(X87Chop53::mul(px, c), X87Chop53::mul(py, s));
  const auto ry = X87Chop53::add(X87Chop53::mul(px, s), X87Chop53::mul(py, c));
  return {X87Chop53::ftol_i32_low_masked(rx), X87Chop53::ftol_i32_low_masked(ry)};
}

std::optional<timer::CdTimer> suppression_for_damage(std::int32_t damage, std::int32_t threshold, std::int32_t frame) {
  if (damage <= threshold) return std::nullopt;
  // Damage 30 against threshold 10 gives 50 frames. Damage equal to the threshold has already
  // returned none.
  const auto frames = 2u * static_cast<std::uint32_t>(damage) - static_cast<std::uint32_t>(threshold);
  return timer::CdTimer::started(frame, static_cast<std::int32_t>(frames));
}

std::uint16_t exit_facing(std::uint16_t body_facing) {
  const std::uint8_t direction = util::direction_tables::quantize::dir_from_facing16(body_facing);
  // The cast wraps the result to 16 bits. In direction 1, 0x2000 becomes 0x5FFF; in direction 6,
  // 0xC000 becomes 0x8001.
  return static_cast<std::uint16_t>(direction < 3 ? body_facing + 0x3FFFu : body_facing - 0x3FFFu);
}

std::array<std::int32_t, 2> direction_step(std::uint8_t direction) {
  static constexpr std::array<std::array<std::int32_t, 2>, 8> kSteps{
      {{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}}};
  // The mask keeps the index inside the table, so 10 reads as direction 2. Direction 4 is (0, 1),
  // so y grows southward.
  return kSteps[direction & 7u];
}

bool culls_by_health(std::uint8_t category, bool elite_parasite) {
  if (category == 0) return true;
  return category == 1 && elite_parasite;
}

}  // namespace sim::combat::parasite

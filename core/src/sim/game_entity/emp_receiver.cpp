/*
 * Holds the arithmetic and the decisions of EMP on one object, apart from their effects on the
 * world. A pulse's duration is scaled by `duration_delta` and merged into the frames left by
 * `accumulated_remaining`; `count_down` then takes off one frame per call and tells its caller
 * what to do. The floating-point steps go through a masked x87 emulation that chops, so fractions
 * are dropped towards zero.
 */
#include "sim/game_entity/emp_receiver.h"

#include <algorithm>

#include "util/ascii.h"
#include "util/native_x87/masked.h"

namespace sim::game_entity {

using rules::object_type::ObjectCategory;

// An explicit `immune` in the rules replaces the category's default. Veterancy is consulted only
// when that result is false, so a promotion can add immunity but never remove it.
bool GameEntity::onyx_emp_immune(const emp::ImmunityFacts& type) const {
  if (type.rules == nullptr) return true;
  bool immune = false;
  if (type.rules->immune) {
    immune = *type.rules->immune;
  } else {
    switch (type.category) {
      case ObjectCategory::Vehicle:
      case ObjectCategory::Aircraft:
        immune = type.organic;
        break;
      case ObjectCategory::Infantry:
        immune = !type.cyborg;
        break;
      case ObjectCategory::Building:
        immune = !type.building_emp_prone;
        break;
    }
  }
  if (immune) return true;
  if (!type.promotion_emp_immune) return false;
  const std::int32_t rank = veterancy_rank_value();
  // Ranks between the steps use the lower one: 150 reads entry 1.
  return (*type.promotion_emp_immune)[rank >= 200 ? 2 : rank >= 100 ? 1 : 0];
}

namespace emp::receiver {

namespace {

using util::native_x87::MaskedX87Chop53;
using X87 = MaskedX87Chop53;

// The double nearest to 0.99.
constexpr std::uint64_t kNearly1 = 0x3FEFAE147AE147AEull;
constexpr std::uint64_t kOne = 0x3FF0000000000000ull;

}  // namespace

std::int32_t duration_delta(std::int32_t duration, util::native_x87::NativeF64Bits modifier) {
  const auto d = X87::load_i32(duration);
  // Only positive durations are scaled: 5 with modifier 0.5 gives 2, while −5 is multiplied by one
  // and stays −5.
  const auto factor = X87::load_f64(duration > 0 ? modifier.bits() : kOne);
  return X87::fistp_i32_masked(X87::mul(d, factor));
}

std::int32_t accumulated_remaining(std::int32_t remaining, std::int32_t delta, std::int32_t cap) {
  // Sums are taken in 64 bits and saturate; the frames never come near.
  const auto sum = [&] {
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(static_cast<std::int64_t>(remaining) + delta, INT32_MIN, INT32_MAX));
  };
  // With a positive delta, a negative cap means the longer time wins, zero means unlimited adding,
  // and a positive cap limits the sum without shortening what is already there: 80 + 50 under cap
  // 100 gives 100, but 120 stays 120.
  if (delta > 0) {
    if (cap < 0) return std::max(remaining, delta);
    if (cap == 0) return sum();
    return std::max(remaining, std::min(sum(), cap));
  }
  if (cap < 0) return sum();
  // Here the cap does cut existing time: 120 − 10 under cap 100 gives 100. A cap of 0 leaves
  // nothing, even for a delta of 0.
  return std::min(sum(), cap);
}

std::int32_t spread_ring_count(util::native_x87::NativeF64Bits spread) {
  // Adding 0.99 before chopping rounds most fractions up but keeps whole numbers: 1.5 gives 2, and
  // 2.0 also gives 2.
  return X87::fistp_i32_masked(X87::add(X87::load_f64(spread.bits()), X87::load_f64(kNearly1)));
}

bool onyx_emp_threshold_exceeded(const GameEntity& entity, std::int32_t threshold, bool high_flying) {
  if (threshold == 0) return false;
  // Widened first, because the lowest 32-bit value has no positive counterpart.
  const std::int64_t limit = threshold < 0 ? -static_cast<std::int64_t>(threshold) : threshold;
  if (entity.emp->remaining <= limit) return false;
  if (threshold > 0) return true;
  // A negative threshold uses its magnitude as the limit and also demands a high-flying object
  // that is neither falling nor crashing.
  if (!high_flying || entity.fall->falling || entity.crash.crashing) return false;
  return entity.category == EntityCategory::Structure || (!entity.lift->may_end && !entity.lift->swap_active);
}

CountDown count_down(GameEntity& entity) {
  EmpState& state = entity.emp.write();
  const std::int32_t left = --state.remaining;
  if (left == 0) return CountDown::Disable;
  if (entity.deactivated.is_offline() || !entity.onyx_deactivation_advisable()) return CountDown::Wait;
  // Noted before the caller switches the object off, as the recovery may send it back to this
  // mission.
  state.last_mission = entity.mission.current;
  return CountDown::Deactivate;
}

std::optional<std::string> default_sparkle(const rules::onyx_emp::EmpTypeRules& type, std::string_view general) {
  if (type.sparkles) return *type.sparkles;
  return std::string(general);
}

std::optional<std::string> undeployed_sparkle(std::optional<std::string_view> old_sparkle_type,
                                              const std::optional<std::string>& old_default,
                                              const std::optional<std::string>& new_default) {
  if (!old_sparkle_type) return std::nullopt;
  if (old_default && util::ascii::equals_ignore_case(*old_sparkle_type, *old_default)) return new_default;
  return std::string(*old_sparkle_type);
}

}  // namespace emp::receiver

}  // namespace sim::game_entity

#include "sim/combat/object_health/commit.h"

#include <algorithm>

#include "sim/game_entity.h"
#include "util/native_x87/masked.h"

namespace sim::combat::object_health {

namespace {

using util::native_x87::MaskedX87Chop53;
using util::native_x87::MaskedX87Ordering;

inline constexpr NativeF64Bits kHalf = NativeF64Bits::from_bits(0x3FE0000000000000ull);

// Above the ratio (a zero full strength counts as not above).
bool above(std::int32_t strength, std::int32_t full, NativeF64Bits ratio) {
  return compare_ratio(strength, full, ratio) == 2;
}

}  // namespace

std::uint8_t compare_ratio(std::int32_t health, std::int32_t strength, NativeF64Bits ratio) {
  using X = MaskedX87Chop53;
  if (strength == 0) return 3;
  const auto share = X::div(X::load_i32(health), X::load_i32(strength));
  switch (X::compare(share, X::load_f64(ratio.bits()))) {
    case MaskedX87Ordering::Less:
      return 0;
    case MaskedX87Ordering::Equal:
      return 1;
    case MaskedX87Ordering::Greater:
      return 2;
    case MaskedX87Ordering::Unordered:
      break;
  }
  return 3;
}

std::uint8_t health_category(std::int32_t strength, std::int32_t full_strength, NativeF64Bits yellow,
                             NativeF64Bits red) {
  if (!above(strength, full_strength, red)) return 0;
  if (!above(strength, full_strength, yellow)) return 1;
  return 2;
}

std::uint8_t commit(ObjectHealthHost& host, std::int32_t& damage, const CommitInputs& inputs) {
  game_entity::GameEntity* victim = host.object();
  if (victim == nullptr) return kNothing;
  const std::int32_t before = victim->health.current;
  if (before <= 0 || !inputs.commit) return kNothing;
  if (inputs.minimum_damage && damage < 1) damage = 1;
  if (host.culls()) damage = before;
  damage = host.decide_damage(damage);
  const std::int64_t full = inputs.full_strength;
  std::int64_t after = 0;
  if (damage < 0) {
    const std::int64_t room = std::max<std::int64_t>(full - before, 0);
    const std::int64_t heal = std::min<std::int64_t>(-static_cast<std::int64_t>(damage), room);
    after = before + heal;
    damage = static_cast<std::int32_t>(-heal);
  } else {
    after = std::max<std::int64_t>(static_cast<std::int64_t>(before) - damage, 0);
  }
  victim->health.current = static_cast<std::int32_t>(after);
  const auto now = static_cast<std::int32_t>(after);
  if (damage > 0) host.invoke({HealthAction::Flash, 0, false});
  host.committed(damage);
  if (host.object() == nullptr) return kVictimGone;
  const auto tag = [&](std::uint32_t event) { host.invoke({HealthAction::TagInput, event, inputs.has_attacker}); };
  if (damage > 0) tag(kTagDamaged);
  const std::int32_t strength = inputs.full_strength;
  const bool half_before = above(before, strength, kHalf);
  const bool half_now = above(now, strength, kHalf);
  const bool ratio_before = above(before, strength, inputs.condition_ratio);
  const bool ratio_now = above(now, strength, inputs.condition_ratio);
  if (half_before && !half_now) tag(kTagHalfStrength);
  if (ratio_before && !ratio_now) tag(kTagConditionRatio);
  if (now == 0) {
    tag(kTagDestroyed);
    host.invoke({HealthAction::RecordKill, 0, inputs.has_attacker});
    host.invoke({HealthAction::Detach, 0, false});
    return kDestroyed;
  }
  if ((half_before && !half_now) || (ratio_before && !ratio_now)) return kStateLowered;
  if ((!half_before && half_now) || (!ratio_before && ratio_now)) return kStateRaised;
  return kDamaged;
}

}  // namespace sim::combat::object_health

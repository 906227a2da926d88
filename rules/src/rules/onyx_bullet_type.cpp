/*
 * Builds a projectile type's record from one INI section and answers two questions from it at run
 * time. from_section starts from the member defaults and lays the section's keys over them, and
 * the two const methods then compute an image frame and a pair of scatter bounds from the stored
 * values. Neither method changes the record, so they can be called in any order once it is loaded.
 */
#include "rules/onyx_bullet_type.h"

#include <limits>

#include "rules/onyx_switch.h"

namespace rules::onyx_bullet_type {

BulletTypeExtRules BulletTypeExtRules::from_section(const ini_parser::IniSection& s) {
  BulletTypeExtRules r;
  // Each read passes the field's current value as the default, so an absent key leaves the default
  // from the struct in place.
  r.subject_to_buildings = s.read_onyx_bool("SubjectToBuildings", r.subject_to_buildings);
  r.solid_level = s.read_onyx_int("SolidLevel", r.solid_level);
  r.subject_to_trenches = s.read_onyx_bool("SubjectToTrenches", r.subject_to_trenches);
  // The bounds stay unset when not given, which lets launch_scatter_bounds fall back on the
  // scatter of the individual launch.
  r.ballistic_scatter_min = s.read_onyx_nullable_leptons("BallisticScatter.Min", r.ballistic_scatter_min);
  r.ballistic_scatter_max = s.read_onyx_nullable_leptons("BallisticScatter.Max", r.ballistic_scatter_max);
  r.anim_length = s.read_onyx_int("AnimLength", r.anim_length);
  r.airburst_spread = s.read_onyx_double_bits("AirburstSpread", r.airburst_spread);
  r.retarget_accuracy = s.read_onyx_double_bits("RetargetAccuracy", r.retarget_accuracy);
  r.splits = s.read_onyx_bool("Splits", r.splits);
  r.retarget_self = s.read_onyx_bool("RetargetSelf", r.retarget_self);
  r.around_target = s.read_onyx_nullable_bool("AroundTarget", r.around_target);
  r.ignores_firestorm =
      onyx_switch::not_onyx_read([&] { return s.read_bool("IgnoresFirestorm", r.ignores_firestorm); });
  return r;
}

std::int32_t BulletTypeExtRules::rotating_frame(std::int32_t facing, std::int32_t elapsed, std::int32_t rate) const {
  if (anim_length <= 1) return facing;
  // Both cases would be undefined in signed division: a zero divisor, and the smallest value over
  // -1, whose quotient does not fit. They must be caught before the division below.
  const bool undefined = rate == 0 || (elapsed == std::numeric_limits<std::int32_t>::min() && rate == -1);
  const std::int32_t steps = undefined ? 0 : elapsed / rate;
  // The product is formed unsigned so that overflow wraps. With anim_length 4, facing 3, elapsed
  // 10 and rate 2, the base is 12, the steps are 5 and the frame is 12 + 1 = 13.
  const std::uint32_t base = static_cast<std::uint32_t>(facing) * static_cast<std::uint32_t>(anim_length);
  return static_cast<std::int32_t>(base + static_cast<std::uint32_t>(steps % anim_length));
}

std::pair<std::int32_t, std::int32_t> BulletTypeExtRules::launch_scatter_bounds(bool zero_minimum,
                                                                                std::int32_t scatter) const {
  // Each bound falls back on its own. With neither key given, a scatter of 5 yields (2, 5), or (0,
  // 5) when zero_minimum is set.
  const std::int32_t least = ballistic_scatter_min.value_or(zero_minimum ? 0 : scatter / 2);
  return {least, ballistic_scatter_max.value_or(scatter)};
}

}  // namespace rules::onyx_bullet_type

/*
 * Builds jumpjet parameters from an ini section, starting from the struct's defaults, and lays
 * optional overrides on them. Both paths send the speed through fixed_speed, since the section and
 * the override carry whole units while the parameters hold 16.16 fixed point.
 */
#include "rules/jumpjet_params.h"

#include "rules/ini_parser.h"

namespace rules::jumpjet_params {

std::int32_t fixed_speed(std::int32_t speed) {
  // 32768 * 65536 is 2^31, one past INT32_MAX, whereas -32768 * 65536 is exactly INT32_MIN and
  // needs no saturation.
  if (speed >= 32768) return INT32_MAX;
  if (speed < -32768) return INT32_MIN;
  return static_cast<std::int32_t>(static_cast<std::int64_t>(speed) * 65536);
}

JumpjetParams JumpjetParams::from_ini_section(const ini_parser::IniSection& section) {
  JumpjetParams p;
  p.turn_rate = section.read_int("JumpjetTurnRate", p.turn_rate);
  // The default is the unscaled 14, because p.speed already holds 917504 and scaling that again
  // would saturate.
  p.speed = fixed_speed(section.read_int("JumpjetSpeed", 14));
  p.climb = section.read_double_to_float("JumpjetClimb", p.climb);
  p.crash = section.read_double_to_float("JumpjetCrash", p.crash);
  p.height = section.read_int("JumpjetHeight", p.height);
  p.acceleration = section.read_double_to_float("JumpjetAccel", p.acceleration);
  p.wobbles = section.read_double_to_float("JumpjetWobbles", p.wobbles);
  p.deviation = section.read_int("JumpjetDeviation", p.deviation);
  p.no_wobbles = section.read_bool("JumpjetNoWobbles", p.no_wobbles);
  return p;
}

void JumpjetOverride::apply_to(JumpjetParams& params) const {
  if (turn_rate) params.turn_rate = *turn_rate;
  if (speed) params.speed = fixed_speed(*speed);
  if (climb) params.climb = *climb;
  if (crash) params.crash = *crash;
  if (height) params.height = *height;
  if (acceleration) params.acceleration = *acceleration;
  if (wobbles) params.wobbles = *wobbles;
  if (deviation) params.deviation = *deviation;
  if (no_wobbles) params.no_wobbles = *no_wobbles;
}

}  // namespace rules::jumpjet_params

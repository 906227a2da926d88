/*
 * Fills the radar event settings from one section, with the struct's initializers as defaults for
 * absent keys.
 */
#include "rules/radar_event_config.h"

namespace rules::radar_event_config {

RadarEventConfig RadarEventConfig::from_ini(const ini_parser::IniFile& rules) {
  const ini_parser::IniSection& general = rules.section_or_empty("General");
  RadarEventConfig config;
  config.min_radius = general.read_int("RadarEventMinRadius", config.min_radius);
  config.speed = general.read_double_to_float("RadarEventSpeed", config.speed);
  config.rotation_speed = general.read_double_to_float("RadarEventRotationSpeed", config.rotation_speed);
  config.color_speed = general.read_double_to_float("RadarEventColorSpeed", config.color_speed);
  // Copied only after the reads; done earlier, the second group would miss the section's values.
  // The speed has no second copy.
  config.second_min_radius = config.min_radius;
  config.second_rotation_speed = config.rotation_speed;
  config.second_color_speed = config.color_speed;
  return config;
}

}  // namespace rules::radar_event_config

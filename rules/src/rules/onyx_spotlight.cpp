/*
 * Reads a techno type's spotlight keys and packs its colour switches into one byte of flags.
 * read_pass passes the stored values in as the current ones, so passes build on one another, and
 * glow_flags computes its result afresh from the four switches on each call.
 */
#include "rules/onyx_spotlight.h"

#include "rules/ini_parser.h"
#include "rules/onyx_switch.h"
#include "util/ascii.h"

namespace rules::onyx_spotlight {

namespace {

// The casts keep the bit pattern: a stored -1 arrives as 4294967295, goes to the reader as -1, and
// becomes -1 again when assigned to the signed member.
std::uint32_t read_unsigned(const ini_parser::IniSection& section, std::string_view key, std::uint32_t current) {
  return static_cast<std::uint32_t>(section.read_onyx_int(key, static_cast<std::int32_t>(current)));
}

}  // namespace

void SpotlightTypeRules::read_pass(SpotlightTypeRules& spotlight, const ini_parser::IniSection& section) {
  onyx_switch::OnyxReads onyx;
  spotlight.start_height = read_unsigned(section, "Spotlight.StartHeight", spotlight.start_height);
  spotlight.distance = read_unsigned(section, "Spotlight.Distance", spotlight.distance);
  spotlight.attached_to = section.read_string_with(
      "Spotlight.AttachedTo", 2048, spotlight.attached_to, [](std::uint8_t running, std::string_view text) {
        // The position in this array is the stored value, so the order must match kBody, kTurret
        // and kBarrel; "Turret" gives 1.
        constexpr std::array<std::string_view, 3> kWords = {"body", "turret", "barrel"};
        for (std::size_t i = 0; i < kWords.size(); ++i) {
          if (util::ascii::equals_ignore_case(text, kWords[i])) return static_cast<std::uint8_t>(i);
        }
        return running;
      });
  spotlight.disable_red = section.read_onyx_bool("Spotlight.DisableRed", spotlight.disable_red);
  spotlight.disable_green = section.read_onyx_bool("Spotlight.DisableGreen", spotlight.disable_green);
  spotlight.disable_blue = section.read_onyx_bool("Spotlight.DisableBlue", spotlight.disable_blue);
  spotlight.disable_color = section.read_onyx_bool("Spotlight.DisableColor", spotlight.disable_color);
}

// Each switch owns one bit, so they combine freely: colour and green give 1 + 4 = 5, and no switch
// gives 0.
std::uint8_t SpotlightTypeRules::glow_flags() const {
  std::uint8_t flags = 0;
  if (disable_color) flags |= kGlowDisableColor;
  if (disable_red) flags |= kGlowDisableRed;
  if (disable_green) flags |= kGlowDisableGreen;
  if (disable_blue) flags |= kGlowDisableBlue;
  return flags;
}

}  // namespace rules::onyx_spotlight

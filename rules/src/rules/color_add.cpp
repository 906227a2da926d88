/*
 * Loads the colour-add slots by key position and packs a slot's colour into a 16-bit word. A later
 * pass overwrites slots from the first one on, so a pass with two keys replaces slots 0 and 1 and
 * leaves the rest as they were.
 */
#include "rules/color_add.h"

namespace rules::color_add {

void ColorAddTable::apply_pass(const ini_parser::IniFile& pass) {
  const ini_parser::IniSection* section = pass.section("ColorAdd");
  if (section == nullptr) return;
  // Shared by all keys of one pass to carry components forward, and zeroed again for the next
  // pass.
  std::array<std::int32_t, 3> scratch{0, 0, 0};
  std::size_t slot = 0;
  for (std::string_view key : section->keys()) {
    if (slot == slots.size()) break;
    const ini_value::Rgb rgb = section->read_color_rgb(key, ini_value::Rgb{}, &scratch);
    slots[slot].name = std::string(key);
    slots[slot].rgb = {rgb.red, rgb.green, rgb.blue};
    ++slot;
  }
}

std::uint16_t ColorAddTable::helios_word(std::uint32_t slot, bool eight_bit) const {
  if (slot >= slots.size()) return 0;
  const std::uint32_t r = slots[slot].rgb[0], g = slots[slot].rgb[1], b = slots[slot].rgb[2];
  // For example 255, 128, 0 becomes 31, 32, 0 and packs to 0xFC00.
  if (eight_bit) return static_cast<std::uint16_t>((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
  return static_cast<std::uint16_t>(r << 11 | g << 5 | b);
}

std::uint16_t ColorAddTable::rgb565_word(std::uint32_t slot) const {
  if (slot >= slots.size()) return 0;
  const std::uint32_t r = slots[slot].rgb[0], g = slots[slot].rgb[1], b = slots[slot].rgb[2];
  return static_cast<std::uint16_t>(r << 11 | r << 10 | g << 5 | (g >> 1) << 6 | (g >> 1) << 5 | b);
}

}  // namespace rules::color_add

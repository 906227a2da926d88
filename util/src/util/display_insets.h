#pragma once

// The usable area's inset on the display (a notch, rounded corners), from a
// hook the platform layer installs once. Without a hook the inset is zero.

#include <cstdint>

namespace util::display_insets {

struct Offset {
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const Offset&, const Offset&) = default;
};

struct Hooks {
  Offset (*insets)();  // horizontal and vertical inset, in the surface's pixels
};

// Installs the hook if none is installed yet; otherwise nothing.
void install(Hooks hooks);

// The inset scaled from the surface to the frame, rounded to the nearest
// integer with halves away from zero; a zero surface size keeps the inset.
// Touch positions are shifted by it into the rendered frame.
Offset frame_offset(std::uint32_t frame_width, std::uint32_t frame_height, std::uint32_t surface_width,
                    std::uint32_t surface_height);

// The scaling of one axis.
std::int32_t scale(std::int32_t inset, std::uint32_t frame, std::uint32_t surface);

}  // namespace util::display_insets

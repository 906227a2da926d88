#pragma once

// The window side of the platform bridge. When the platform layer attaches
// its window, the bridge installs the display-insets hook and the file
// picker hooks (no folder picker; the ZIP picker and the import's cancel of
// the import bridge), each once.

#include "util/display_insets.h"

namespace util::ios {

// The window's safe-area insets in points and its scale factor.
struct WindowMetrics {
  double left_points = 0;
  double top_points = 0;
  double scale = 1;
};

// The platform layer's window: gives its current metrics.
using Window = WindowMetrics (*)();

void attach(Window window);

// The left and top insets in pixels: points times the scale factor (at least
// 1), rounded to the nearest integer with halves away from zero; (0, 0)
// while no window is attached.
display_insets::Offset insets();

}  // namespace util::ios

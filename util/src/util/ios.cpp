/*
 * Keeps the platform's window function in one atomic pointer, which attach sets and insets reads
 * at each call, turning fresh metrics in points into whole pixels.
 */
#include "util/ios.h"

#include <atomic>
#include <cmath>
#include <limits>

#include "util/folder_picker.h"
#include "util/ios_pack_import.h"

namespace util::ios {
namespace {

std::atomic<Window>& attached() {
  static std::atomic<Window> window{nullptr};
  return window;
}

bool no_folder_picker() { return false; }

std::int32_t pixels(double points, double scale) {
  const double value = std::round(points * scale);  // halves away from zero
  // NaN must be caught first, as it passes neither bound check below and casting it would be
  // undefined; the bounds take care of infinities.
  if (!(value == value)) return 0;
  if (value <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) {
    return std::numeric_limits<std::int32_t>::min();
  }
  if (value >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
    return std::numeric_limits<std::int32_t>::max();
  }
  return static_cast<std::int32_t>(value);
}

}  // namespace

void attach(Window window) {
  // Stored before the hooks are installed, so that an insets hook called at once finds the window.
  attached().store(window);
  display_insets::install({insets});
  (void)folder_picker::install({no_folder_picker, ios_pack_import::pick, ios_pack_import::cancel});
}

display_insets::Offset insets() {
  const Window window = attached().load();
  if (window == nullptr) return {};
  const WindowMetrics metrics = window();
  const double scale = metrics.scale >= 1.0 ? metrics.scale : 1.0;  // NaN too
  return {pixels(metrics.left_points, scale), pixels(metrics.top_points, scale)};
}

}  // namespace util::ios

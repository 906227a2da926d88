/*
 * Passes window calls on to window_ when it is held and otherwise answers without one, so callers
 * need no check of their own.
 */
#include "app/state/platform_window.h"

namespace app::state::platform_window {

// No value means there is no window to ask, which callers can tell apart from false.
std::optional<bool> PlatformWindow::fullscreen() const {
  if (!window_) return std::nullopt;
  return window_->fullscreen();
}
std::optional<bool> PlatformWindow::is_visible() const {
  if (!window_) return std::nullopt;
  return window_->is_visible();
}
std::optional<bool> PlatformWindow::is_minimized() const {
  if (!window_) return std::nullopt;
  return window_->is_minimized();
}
// Without a window, the stored size_ answers.
Size PlatformWindow::outer_size() const { return window_ ? window_->outer_size() : size_; }
void PlatformWindow::set_visible(bool visible) {
  if (window_) window_->set_visible(visible);
}
void PlatformWindow::set_fullscreen(bool on) {
  if (window_) window_->set_fullscreen(on);
}
void PlatformWindow::request_redraw() {
  if (window_) window_->request_redraw();
}
util::Result<void> PlatformWindow::set_cursor_grab(bool grab) {
  // Having nothing to grab counts as success.
  if (!window_) return {};
  return window_->set_cursor_grab(grab);
}
void PlatformWindow::set_cursor_visible(bool visible) {
  if (window_) window_->set_cursor_visible(visible);
}
// Without a window the id is 0.
WindowId PlatformWindow::id() const { return window_ ? window_->id() : 0; }
bool PlatformWindow::has_focus() const { return window_ ? window_->has_focus() : false; }
std::optional<Size> PlatformWindow::request_inner_size(Size size) {
  if (!window_) return std::nullopt;
  return window_->request_inner_size(size);
}

}  // namespace app::state::platform_window

#pragma once

// The application's handle on its window: a window of the shell, or a
// headless stand-in of fixed size for a run without a visible window. Every
// window operation goes through it; the headless one answers each with its
// fixed answer and does nothing.

#include <memory>
#include <optional>

#include "app/platform/event_loop.h"
#include "util/error.h"

namespace app::state::platform_window {

using platform::event_loop::Size;
using platform::event_loop::WindowId;

class PlatformWindow {
 public:
  static PlatformWindow windowed(std::shared_ptr<platform::event_loop::ShellWindow> window) {
    return PlatformWindow(std::move(window), {});
  }
  static PlatformWindow headless(Size size) { return PlatformWindow(nullptr, size); }

  bool is_headless() const { return window_ == nullptr; }
  // Headless: none.
  std::optional<bool> fullscreen() const;
  std::optional<bool> is_visible() const;
  std::optional<bool> is_minimized() const;
  // Headless: the fixed size.
  Size outer_size() const;
  void set_visible(bool visible);
  void set_fullscreen(bool on);
  void request_redraw();
  // Headless: success.
  util::Result<void> set_cursor_grab(bool grab);
  void set_cursor_visible(bool visible);
  // Headless: 0.
  WindowId id() const;
  // Headless: false.
  bool has_focus() const;
  // Headless: none.
  std::optional<Size> request_inner_size(Size size);

 private:
  PlatformWindow(std::shared_ptr<platform::event_loop::ShellWindow> window, Size size)
      : window_(std::move(window)), size_(size) {}
  std::shared_ptr<platform::event_loop::ShellWindow> window_;
  Size size_;
};

}  // namespace app::state::platform_window

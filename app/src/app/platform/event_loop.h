#pragma once

// The window and event-loop shell: one event loop per process, its windows,
// a proxy through which any thread wakes it, and the notifications it gives
// the application (new events, resume, window events, user events, before
// waiting, exit) under a control flow of poll, wait or wait-until. The
// events come from a source: SDL2 on this platform, or a scripted source in
// tests. Asking the loop to exit ends it after the current iteration.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "util/error.h"

namespace app::platform::event_loop {

using Instant = std::chrono::steady_clock::time_point;
using WindowId = std::uint64_t;

struct Size {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

struct WindowAttributes {
  std::string title;
  Size inner_size{1024, 768};
  bool visible = true;
  bool fullscreen = false;
};

// A window of the shell; every call is made on the main thread.
class ShellWindow {
 public:
  virtual ~ShellWindow() = default;
  virtual WindowId id() const = 0;
  virtual Size outer_size() const = 0;
  virtual bool is_visible() const = 0;
  virtual void set_visible(bool visible) = 0;
  virtual bool is_minimized() const = 0;
  virtual bool has_focus() const = 0;
  virtual bool fullscreen() const = 0;
  virtual void set_fullscreen(bool on) = 0;
  virtual util::Result<void> set_cursor_grab(bool grab) = 0;
  virtual void set_cursor_visible(bool visible) = 0;
  virtual void request_redraw() = 0;
  virtual std::optional<Size> request_inner_size(Size size) = 0;
  virtual std::string title() const = 0;
};

struct CloseRequested {};
struct Resized {
  Size size;
};
struct Focused {
  bool focused = false;
};
struct Occluded {
  bool occluded = false;
};
struct RedrawRequested {};
struct CursorMoved {
  double x = 0;
  double y = 0;
};
using WindowEvent = std::variant<CloseRequested, Resized, Focused, Occluded, RedrawRequested, CursorMoved>;

struct Poll {};
struct Wait {};
struct WaitUntil {
  Instant deadline;
};
using ControlFlow = std::variant<Poll, Wait, WaitUntil>;

// What the application can ask of the loop inside a notification.
class ActiveEventLoop {
 public:
  virtual ~ActiveEventLoop() = default;
  virtual util::Result<std::shared_ptr<ShellWindow>> create_window(const WindowAttributes& attributes) = 0;
  virtual void set_control_flow(ControlFlow flow) = 0;
  virtual ControlFlow control_flow() const = 0;
  virtual void exit() = 0;
  virtual bool exiting() const = 0;
};

class ApplicationHandler {
 public:
  virtual ~ApplicationHandler() = default;
  virtual void new_events(ActiveEventLoop&) {}
  virtual void resumed(ActiveEventLoop& loop) = 0;
  virtual void suspended(ActiveEventLoop&) {}
  virtual void window_event(ActiveEventLoop& loop, WindowId window, const WindowEvent& event) = 0;
  virtual void user_event(ActiveEventLoop&) {}
  virtual void about_to_wait(ActiveEventLoop& loop) = 0;
  virtual void exited(ActiveEventLoop&) {}
};

// One event a source delivers.
struct WindowEventFor {
  WindowId window = 0;
  WindowEvent event;
};
struct UserEvent {};
using ShellEvent = std::variant<WindowEventFor, UserEvent>;

// Where events come from. `next` answers the next event without waiting
// beyond the control flow's deadline (nothing when it passed, or at once
// under Poll).
class EventSource {
 public:
  virtual ~EventSource() = default;
  virtual util::Result<std::shared_ptr<ShellWindow>> create_window(const WindowAttributes& attributes) = 0;
  virtual std::optional<ShellEvent> next(const ControlFlow& flow) = 0;
  // A further event waits without blocking.
  virtual std::optional<ShellEvent> poll() = 0;
  // Wakes a waiting `next` from any thread with a user event.
  virtual std::function<void()> proxy() = 0;
};

// Runs the loop until an exit is asked for: resume once, then iterations of
// new events, the delivered events, and before waiting; the exit
// notification ends it.
void run(EventSource& source, ApplicationHandler& handler);

// The SDL2 source; only one may exist in a process. Its windows are SDL
// windows (the video driver comes from SDL_VIDEODRIVER).
util::Result<std::unique_ptr<EventSource>> create_sdl_source();

}  // namespace app::platform::event_loop

// The SDL2 event source and its windows.

#include <SDL.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>

#include "app/platform/event_loop.h"

namespace app::platform::event_loop {
namespace {

// True from the moment the factory claims it until the source is destroyed or its start fails. It
// is atomic so that two threads cannot both claim it.
std::atomic<bool> g_source_exists = false;

class SdlWindow final : public ShellWindow {
 public:
  explicit SdlWindow(SDL_Window* window) : window_(window) {}
  ~SdlWindow() override { SDL_DestroyWindow(window_); }
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  WindowId id() const override { return SDL_GetWindowID(window_); }
  // SDL measures the client area here, so borders and title bar are not counted.
  Size outer_size() const override {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    return {static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h)};
  }
  bool is_visible() const override { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_SHOWN) != 0; }
  void set_visible(bool visible) override { visible ? SDL_ShowWindow(window_) : SDL_HideWindow(window_); }
  bool is_minimized() const override { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED) != 0; }
  bool has_focus() const override { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS) != 0; }
  // The desktop fullscreen flag contains this bit as well, so one test covers both kinds of
  // fullscreen.
  bool fullscreen() const override { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0; }
  void set_fullscreen(bool on) override { SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0); }
  util::Result<void> set_cursor_grab(bool grab) override {
    // The SDL call returns nothing, so a grab is confirmed by reading the state back. A release is
    // not checked.
    SDL_SetWindowGrab(window_, grab ? SDL_TRUE : SDL_FALSE);
    if (grab && SDL_GetWindowGrab(window_) != SDL_TRUE)
      return util::fail("the cursor cannot be confined: {}", SDL_GetError());
    return {};
  }
  void set_cursor_visible(bool visible) override { SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE); }
  // Only marks the window; the source later turns the mark into a redraw event. Several requests
  // made before then become one event.
  void request_redraw() override { redraw_requested = true; }
  std::optional<Size> request_inner_size(Size size) override {
    SDL_SetWindowSize(window_, static_cast<int>(size.width), static_cast<int>(size.height));
    // The size is read back after the request, so the caller sees what SDL holds now and not
    // merely what was asked for.
    return outer_size();
  }
  std::string title() const override { return SDL_GetWindowTitle(window_); }

  bool redraw_requested = false;

 private:
  SDL_Window* window_;
};

// Without a driver that blocks in its wait (offscreen, dummy), SDL's own
// wait polls every millisecond; the source then sleeps on its own wake-up
// and looks at SDL's queue this often.
constexpr std::chrono::milliseconds kQueueLook{50};

// Read in the source's constructor, after SDL has started its video driver. A null name counts as
// a driver that does not block.
bool driver_blocks_in_wait() {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver && (std::strcmp(driver, "x11") == 0 || std::strcmp(driver, "wayland") == 0);
}

// Shared with the proxies, which may outlive the source.
struct Wakeup {
  std::mutex mutex;
  std::condition_variable woken;
  // Remembers a wake that arrives before the sleep begins; a bare notification at that moment
  // would be lost. Guarded by the mutex.
  bool pending = false;
};

class SdlSource final : public EventSource {
 public:
  explicit SdlSource(Uint32 wake_event)
      : wake_event_(wake_event), blocking_(driver_blocks_in_wait()), wakeup_(std::make_shared<Wakeup>()) {}
  ~SdlSource() override {
    windows_.clear();
    SDL_Quit();
    // Released last, so that another source can start SDL only after this one has shut it down.
    g_source_exists = false;
  }

  util::Result<std::shared_ptr<ShellWindow>> create_window(const WindowAttributes& a) override {
    Uint32 flags = a.visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
    flags |= SDL_WINDOW_RESIZABLE;
    if (a.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_Window* raw =
        SDL_CreateWindow(a.title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                         static_cast<int>(a.inner_size.width), static_cast<int>(a.inner_size.height), flags);
    if (!raw) return util::fail("the window cannot be created: {}", SDL_GetError());
    auto window = std::make_shared<SdlWindow>(raw);
    // Held weakly, so the caller's pointer alone decides how long the window lives.
    windows_[window->id()] = window;
    return std::shared_ptr<ShellWindow>(window);
  }

  // Marked redraws go first, then SDL's queue is read in the way the control flow and driver call
  // for. An SDL event with no translation is dropped: under Wait and WaitUntil the loop goes on
  // waiting, while under Poll the call returns nothing.
  std::optional<ShellEvent> next(const ControlFlow& flow) override {
    if (auto pending = take_redraw()) return pending;
    SDL_Event event;
    for (;;) {
      int got = 0;
      if (std::holds_alternative<Poll>(flow)) {
        got = SDL_PollEvent(&event);
      } else if (!blocking_) {
        got = SDL_PollEvent(&event);
        if (!got) {
          const auto* until = std::get_if<WaitUntil>(&flow);
          // Tested only after the queue was found empty, so an event already queued is still
          // delivered once the deadline has passed.
          if (until && until->deadline <= Instant::clock::now()) return std::nullopt;
          sleep_until_woken(until ? std::optional<Instant>(until->deadline) : std::nullopt);
          // Whatever ended the sleep, the queue is looked at again before anything is answered.
          continue;
        }
      } else if (const auto* until = std::get_if<WaitUntil>(&flow)) {
        // Rounded up so that the wait does not end early: 0.4 ms left becomes 1 ms, where rounding
        // down would give 0 and report the deadline as passed.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(until->deadline - Instant::clock::now());
        if (left.count() <= 0) return std::nullopt;
        // The cap of 1 << 30 ms, about twelve days, keeps the count within an int. Should a capped
        // wait run out, the call returns nothing before the deadline.
        got = SDL_WaitEventTimeout(&event, static_cast<int>(std::min<std::int64_t>(left.count(), 1 << 30)));
      } else {
        got = SDL_WaitEvent(&event);
      }
      if (!got) return std::nullopt;
      if (auto translated = translate(event)) return translated;
      if (std::holds_alternative<Poll>(flow)) return std::nullopt;
    }
  }

  // Skips events without a translation until one has a meaning or the queue is empty. Redraws come
  // last here, after the queued input, the reverse of the order in next.
  std::optional<ShellEvent> poll() override {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
      if (auto translated = translate(event)) return translated;
    }
    return take_redraw();
  }

  // The function captures the event type and a share of the wake-up state, not the source itself,
  // so it holds no pointer to a source that may be gone.
  std::function<void()> proxy() override {
    const Uint32 type = wake_event_;
    std::shared_ptr<Wakeup> wakeup = wakeup_;
    return [type, wakeup] {
      SDL_Event event{};
      event.type = type;
      // Pushed before the flag is set, so a woken sleeper finds the event in the queue. In the
      // other order it could use up the flag, find nothing and sleep again.
      SDL_PushEvent(&event);
      {
        std::lock_guard lock(wakeup->mutex);
        wakeup->pending = true;
      }
      // Notified after the lock is released, so the woken thread does not have to wait for the
      // mutex.
      wakeup->woken.notify_one();
    };
  }

 private:
  // Sleeps until a wake, the deadline or the next queue look, whichever comes first: a deadline 20
  // ms away ends the sleep after 20 ms, one 200 ms away after 50 ms. The flag is cleared on the
  // way out, so one wake ends one sleep.
  void sleep_until_woken(std::optional<Instant> deadline) {
    Instant until = Instant::clock::now() + kQueueLook;
    if (deadline && *deadline < until) until = *deadline;
    std::unique_lock lock(wakeup_->mutex);
    wakeup_->woken.wait_until(lock, until, [&] { return wakeup_->pending; });
    wakeup_->pending = false;
  }

  // Answers one window per call, lowest id first. The mark is cleared before the event is handed
  // out, so a request made while handling it counts as a new one.
  std::optional<ShellEvent> take_redraw() {
    for (auto& [id, window] : windows_) {
      if (auto held = window.lock(); held && held->redraw_requested) {
        held->redraw_requested = false;
        return WindowEventFor{id, RedrawRequested{}};
      }
    }
    return std::nullopt;
  }

  // Maps an SDL event to a shell event, or to nothing when the shell has no counterpart. The
  // wake-up type is compared first because it is known only at run time and cannot be a switch
  // case.
  std::optional<ShellEvent> translate(const SDL_Event& event) {
    if (event.type == wake_event_) return UserEvent{};
    if (event.type == SDL_QUIT) {
      // The last window's close: SDL reports it for the whole program.
      const WindowId id = windows_.empty() ? 0 : windows_.begin()->first;
      return WindowEventFor{id, CloseRequested{}};
    }
    if (event.type == SDL_MOUSEMOTION) {
      return WindowEventFor{event.motion.windowID,
                            CursorMoved{static_cast<double>(event.motion.x), static_cast<double>(event.motion.y)}};
    }
    if (event.type != SDL_WINDOWEVENT) return std::nullopt;
    const WindowId id = event.window.windowID;
    switch (event.window.event) {
      case SDL_WINDOWEVENT_CLOSE:
        return WindowEventFor{id, CloseRequested{}};
      case SDL_WINDOWEVENT_SIZE_CHANGED:
        return WindowEventFor{id, Resized{{static_cast<std::uint32_t>(event.window.data1),
                                           static_cast<std::uint32_t>(event.window.data2)}}};
      case SDL_WINDOWEVENT_FOCUS_GAINED:
        return WindowEventFor{id, Focused{true}};
      case SDL_WINDOWEVENT_FOCUS_LOST:
        return WindowEventFor{id, Focused{false}};
      // Hiding and minimizing both count as occluded, and showing or restoring undoes either.
      case SDL_WINDOWEVENT_HIDDEN:
      case SDL_WINDOWEVENT_MINIMIZED:
        return WindowEventFor{id, Occluded{true}};
      case SDL_WINDOWEVENT_SHOWN:
      case SDL_WINDOWEVENT_RESTORED:
        return WindowEventFor{id, Occluded{false}};
      case SDL_WINDOWEVENT_EXPOSED:
        return WindowEventFor{id, RedrawRequested{}};
      default:
        return std::nullopt;
    }
  }

  Uint32 wake_event_;
  bool blocking_;
  std::shared_ptr<Wakeup> wakeup_;
  std::map<WindowId, std::weak_ptr<SdlWindow>> windows_;
};

}  // namespace

util::Result<std::unique_ptr<EventSource>> create_sdl_source() {
  // Claims the process-wide flag before SDL is touched. Each failure below gives it back, so a
  // later attempt can succeed.
  if (g_source_exists.exchange(true)) return util::fail("an event loop already runs in this process");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    g_source_exists = false;
    return util::fail("the event loop cannot start: {}", SDL_GetError());
  }
  const Uint32 wake = SDL_RegisterEvents(1);
  // SDL answers this value when it has no event number left to give.
  if (wake == static_cast<Uint32>(-1)) {
    SDL_Quit();
    g_source_exists = false;
    return util::fail("the event loop cannot register its wake-up event");
  }
  return std::unique_ptr<EventSource>(std::make_unique<SdlSource>(wake));
}

}  // namespace app::platform::event_loop

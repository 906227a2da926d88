/*
 * Runs the application's handler on events pulled from a source. Each iteration announces the
 * wait, takes one event under the handler's chosen control flow, then drains what else is queued.
 * The loop object passed to each notification carries the control flow and the exit flag between
 * them.
 */
#include "app/platform/event_loop.h"

namespace app::platform::event_loop {
namespace {

class Active final : public ActiveEventLoop {
 public:
  explicit Active(EventSource& source) : source_(source) {}
  util::Result<std::shared_ptr<ShellWindow>> create_window(const WindowAttributes& attributes) override {
    return source_.create_window(attributes);
  }
  void set_control_flow(ControlFlow flow) override { flow_ = flow; }
  ControlFlow control_flow() const override { return flow_; }
  void exit() override { exiting_ = true; }
  bool exiting() const override { return exiting_; }

 private:
  EventSource& source_;
  ControlFlow flow_ = Wait{};
  bool exiting_ = false;
};

void deliver(ApplicationHandler& handler, Active& loop, const ShellEvent& event) {
  if (const auto* window = std::get_if<WindowEventFor>(&event)) {
    handler.window_event(loop, window->window, window->event);
  } else {
    handler.user_event(loop);
  }
}

}  // namespace

void run(EventSource& source, ApplicationHandler& handler) {
  Active loop(source);
  handler.new_events(loop);
  handler.resumed(loop);
  while (!loop.exiting()) {
    handler.about_to_wait(loop);
    // An exit asked for just before waiting must be seen here, or the source could block with
    // nothing left to wake it.
    if (loop.exiting()) break;
    std::optional<ShellEvent> first = source.next(loop.control_flow());
    handler.new_events(loop);
    if (first) deliver(handler, loop, *first);
    // An exit during delivery leaves the remaining events undelivered.
    while (!loop.exiting()) {
      std::optional<ShellEvent> more = source.poll();
      if (!more) break;
      deliver(handler, loop, *more);
    }
  }
  handler.exited(loop);
}

}  // namespace app::platform::event_loop

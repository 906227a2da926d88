#pragma once

// An active event loop for tests: it keeps the control flow and the exit a
// handler sets, and makes no windows unless a test overrides `create_window`.

#include <memory>

#include "app/platform/event_loop.h"
#include "util/error.h"

namespace active_loop_fake {

namespace loop = app::platform::event_loop;

class ActiveLoop : public loop::ActiveEventLoop {
 public:
  util::Result<std::shared_ptr<loop::ShellWindow>> create_window(const loop::WindowAttributes&) override {
    return util::fail("no windows here");
  }
  void set_control_flow(loop::ControlFlow f) override { flow = f; }
  loop::ControlFlow control_flow() const override { return flow; }
  void exit() override { exiting_ = true; }
  bool exiting() const override { return exiting_; }

  loop::ControlFlow flow = loop::Wait{};
  bool exiting_ = false;
};

}  // namespace active_loop_fake

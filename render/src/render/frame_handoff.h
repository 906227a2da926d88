#pragma once

// The frame hand-off: the one point where a recorded frame is submitted and
// presented. Code that writes a GPU resource a handed-off frame may still use
// waits on a HandoffWaiter first; waiting time is added up for the frame loop.
// Jobs run to completion on the sending thread, so a wait finds nothing in
// flight unless a job failed, whose error then surfaces in the next waiter.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "render/gpu.h"
#include "util/error.h"

namespace render::frame_handoff {

struct Shared {
  std::mutex mutex;
  std::optional<util::Error> failure;
  std::condition_variable done;
  std::atomic<std::uint64_t> wait_nanoseconds{0};
  std::atomic<bool> in_flight{false};
};

class HandoffWaiter {
 public:
  explicit HandoffWaiter(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
  // Returns once no hand-off is in flight; a failed job's error is returned
  // here (once).
  util::Result<> wait() const;

 private:
  std::shared_ptr<Shared> shared_;
};

// The submission index of one handed-off frame, filled once.
class FrameSubmission {
 public:
  FrameSubmission(std::shared_ptr<std::optional<gpu::SubmissionIndex>> slot, HandoffWaiter waiter)
      : slot_(std::move(slot)), waiter_(std::move(waiter)) {}
  // Waits, then the index; an empty slot after the hand-off stops the program.
  util::Result<gpu::SubmissionIndex> index() const;

 private:
  std::shared_ptr<std::optional<gpu::SubmissionIndex>> slot_;
  HandoffWaiter waiter_;
};

class FrameHandoff {
 public:
  FrameHandoff() : shared_(std::make_shared<Shared>()) {}
  HandoffWaiter waiter() const { return HandoffWaiter(shared_); }
  // Waits for the previous hand-off, then runs the job.
  util::Result<> send(const std::function<util::Result<>()>& job);
  // The waiting time added up since the last call, exchanged with 0.
  std::chrono::nanoseconds take_wait();

 private:
  std::shared_ptr<Shared> shared_;
};

}  // namespace render::frame_handoff

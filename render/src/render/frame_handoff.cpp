/*
 * Tracks one hand-off at a time: send runs a job, and waiters learn through the shared state when
 * it is done or why it failed. A job's error is not returned by its own send but by the next wait,
 * which may be the one that opens the following send.
 */
#include "render/frame_handoff.h"

#include "util/panic.h"

namespace render::frame_handoff {

util::Result<> HandoffWaiter::wait() const {
  if (!shared_->in_flight.load()) return {};
  auto start = std::chrono::steady_clock::now();
  std::optional<util::Error> failure;
  {
    std::unique_lock lock(shared_->mutex);
    while (true) {
      // A failed job leaves in_flight set, so later waits skip the early return and get here. The
      // first one takes the error and clears the flag, so it is reported once.
      if (shared_->failure) {
        failure = std::move(shared_->failure);
        shared_->failure.reset();
        shared_->in_flight.store(false);
        break;
      }
      if (!shared_->in_flight.load()) break;
      shared_->done.wait(lock);
    }
  }
  auto waited = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start);
  shared_->wait_nanoseconds.fetch_add(static_cast<std::uint64_t>(waited.count()));
  if (failure) return std::unexpected(std::move(*failure));
  return {};
}

util::Result<gpu::SubmissionIndex> FrameSubmission::index() const {
  TILMARK_TRY_VOID(waiter_.wait());
  util::check_invariant(slot_->has_value(), "a finished hand-off has its submission");
  return **slot_;
}

util::Result<> FrameHandoff::send(const std::function<util::Result<>()>& job) {
  TILMARK_TRY_VOID(waiter().wait());
  shared_->in_flight.store(true);
  util::Result<> ran = job();
  {
    std::scoped_lock lock(shared_->mutex);
    if (ran) {
      shared_->in_flight.store(false);
    } else {
      shared_->failure = ran.error();
    }
  }
  shared_->done.notify_all();
  return {};
}

std::chrono::nanoseconds FrameHandoff::take_wait() {
  // The exchange reads and resets the total in one step, so no wait added meanwhile is lost.
  return std::chrono::nanoseconds(static_cast<std::int64_t>(shared_->wait_nanoseconds.exchange(0)));
}

}  // namespace render::frame_handoff

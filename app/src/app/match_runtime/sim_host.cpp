/*
 * Moves a match back and forth between the main thread and one worker through two one-slot
 * mailboxes, one for jobs and one for results. lend captures a frame and copies the world before
 * the match leaves, so sim and frame have something to read meanwhile; reclaim brings the match
 * home, drops that frame and raises any exception of the job. The host's own fields belong to the
 * main thread, and the worker touches only the message it was given. The world copy's storage
 * circulates between kept_copy_ and spare_world_.
 */
#include "app/match_runtime/sim_host.h"

#include <pthread.h>
#include <time.h>

#include <algorithm>
#include <cstring>

#include "app/match_runtime/handoff.h"
#include "sim/match/match.h"
#include "sim/parallel/worker_pool.h"
#include "util/log.h"
#include "util/panic.h"

namespace app::match_runtime::sim_host {
namespace {

constexpr std::string_view kTarget = "tilmark::app::match_runtime::sim_host";

using Clock = std::chrono::steady_clock;

struct JobMessage {
  MatchBox match;
  Job job;
  Wake wake;
};

double mean_ms(Duration total, std::uint32_t count) {
  // The divisor is at least 1, so no samples give a mean of 0 instead of a division by zero.
  return std::chrono::duration<double, std::milli>(total).count() / std::max<std::uint32_t>(count, 1);
}

std::optional<sim::intern::InternedId> viewing_house(const sim::match::Match& match) {
  const auto& house = match.world().session.view.current_house;
  if (!house) return std::nullopt;
  return sim::intern::InternedId{*house};
}

}  // namespace

struct SimHost::Result {
  MatchBox match;
  std::unique_ptr<JobValue> value;
  std::exception_ptr failure;
  std::optional<Duration> cpu;
};

struct SimHost::Worker {
  std::shared_ptr<handoff::Handoff<std::optional<JobMessage>>> jobs;
  std::shared_ptr<handoff::Handoff<Result>> results;

  ~Worker() {
    // An empty message ends the worker's loop. If the last job has not been picked up yet, this
    // put replaces it, and the match inside is destroyed on the calling thread.
    if (jobs) jobs->put(std::nullopt);
  }
};

namespace {

struct ThreadStart {
  std::shared_ptr<handoff::Handoff<std::optional<JobMessage>>> jobs;
  std::shared_ptr<handoff::Handoff<SimHost::Result>> results;
};

// Owns its start block, whose shared mailboxes keep existing after the host is gone; the detached
// thread may still be running a job then.
void* worker_main(void* argument) {
  std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(argument));
  util::set_current_thread_name("simulation");
  for (;;) {
    std::optional<JobMessage> message = start->jobs->wait();
    if (!message) break;
    SimHost::Result result;
    try {
      // An exception must not leave the thread function, as that would terminate the process; it
      // travels back in the result instead.
      result.value = message->job(*message->match);
    } catch (...) {
      result.failure = std::current_exception();
    }
    result.cpu = thread_cpu_time();
    result.match = std::move(message->match);
    // Destroys the job and what it captured on this thread before the result is posted, so the
    // main thread does not go on while captures are still alive.
    message->job = nullptr;
    start->results->put(std::move(result));
    // Called after the put, so a main thread woken by it finds the result in the mailbox. Both the
    // shared pointer and the function in it may be empty.
    if (message->wake && *message->wake) (*message->wake)();
  }
  return nullptr;
}

}  // namespace

std::optional<Duration> thread_cpu_time() {
  timespec now{};
  if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now) != 0) return std::nullopt;
  // This is the thread's total since it started, which is why the host replaces worker_cpu_ with
  // each new reading instead of adding it.
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

SimHost::SimHost(bool fixed_switch, std::unique_ptr<roles::presentation_capture::PresentationCapture> capture)
    : sidebar_types_(std::make_shared<const std::vector<sim::intern::InternedId>>()),
      fixed_switch_(fixed_switch),
      capture_(capture ? std::move(capture)
                       : std::make_unique<roles::presentation_capture::OpenPresentationCapture>()) {}

SimHost::~SimHost() {
  // The worker is told to stop and never joined; a lent match ends with it.
  worker_.reset();
}

void SimHost::install(MatchBox match) {
  // The returned box is discarded, which destroys the previous match. An exception left by its
  // last job comes out here, before the new match is stored.
  take_runtime();
  if (!match) return;
  match_ = std::move(match);
  spare_world_.emplace(match_->runtime().presentation_copy(viewing_house(*match_), std::nullopt));
}

MatchBox SimHost::take_runtime() {
  reclaim(1);
  // Comes before forget_frame: the report adds the pending capture time and clears it, so the same
  // capture is not counted twice.
  report_counters();
  last_output_.reset();
  handover_cost_.reset();
  forget_frame();
  sidebar_types_ = std::make_shared<const std::vector<sim::intern::InternedId>>();
  spare_world_.reset();
  return std::move(match_);
}

bool SimHost::lend(Job job) {
  reclaim(1);
  if (!match_) return false;
  // The current lend is counted first, so the report appears at 1024 lends and the count then
  // restarts from 0.
  if (++lends_ >= kReportEvery) report_counters();
  const auto started = Clock::now();
  // A frame already captured through frame() since the last change is reused.
  if (!captured_) capture_now();
  if (!kept_copy_) {
    capture_->prepare_display(*captured_);
    const auto copy_start = Clock::now();
    std::optional<sim::runtime::SimRuntime> spare = std::move(spare_world_);
    // A moved-from optional still holds a value, so it is emptied explicitly.
    spare_world_.reset();
    kept_copy_.emplace(match_->runtime().presentation_copy(viewing_house(*match_), std::move(spare)));
    copy_total_ += Clock::now() - copy_start;
    ++copies_;
  }
  lend_prep_ = Clock::now() - started;
  if (!worker_) {
    auto worker = std::make_unique<Worker>();
    worker->jobs = std::make_shared<handoff::Handoff<std::optional<JobMessage>>>();
    worker->results = std::make_shared<handoff::Handoff<Result>>();
    auto* start = new ThreadStart{worker->jobs, worker->results};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, kWorkerStackBytes);
    // Nobody joins this thread, so it must be detached for its resources to be released when it
    // ends.
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    const int failed = pthread_create(&thread, &attributes, worker_main, start);
    pthread_attr_destroy(&attributes);
    if (failed != 0) {
      // On success worker_main takes over the start block; after a failed create no thread exists
      // to free it.
      delete start;
      util::invariant_failed(fmt::format("start the simulation thread: {}", std::strerror(failed)));
    }
    worker_ = std::move(worker);
  }
  // The box moves out here, so installed() is false while the match is lent. The worker gets the
  // wake set at this moment; a later set_wake counts from the next lend.
  worker_->jobs->put(JobMessage{std::move(match_), std::move(job), wake_});
  lent_ = true;
  return true;
}

void SimHost::reclaim(std::uint32_t early) {
  if (!lent_) return;
  lent_ = false;
  early_returns_ += early;
  const auto started = Clock::now();
  util::check_invariant(worker_ != nullptr, "a lent runtime has a worker");
  Result result;
  // pass_may_run may already have taken the result out of the mailbox; waiting there again would
  // then block forever.
  if (finished_) {
    result = std::move(*finished_);
    finished_.reset();
  } else {
    result = worker_->results->wait();
  }
  const auto waited = Clock::now() - started;
  after_result(std::move(result));
  (void)waited;
  const auto forget_start = Clock::now();
  forget_frame();
  handover_cost_ = lend_prep_ + waited + (Clock::now() - forget_start);
  // Raised last, when the match is home and the old frame is gone, so a caller that catches it
  // finds a usable host. The exchange makes sure it is raised once.
  if (finished_failure_) std::rethrow_exception(std::exchange(finished_failure_, nullptr));
}

void SimHost::after_result(Result result) {
  if (result.cpu) worker_cpu_ = *result.cpu;
  match_ = std::move(result.match);
  if (result.failure) {
    finished_failure_ = result.failure;
  } else {
    last_output_ = std::move(result.value);
  }
}

bool SimHost::pass_may_run(bool otherwise) {
  // Collecting a result here leaves lent_ set: readers stay on the kept copy and the captured
  // frame until reclaim puts the match back.
  if (!lent_ || finished_) return true;
  std::optional<Result> result = worker_->results->try_take();
  if (!result) return otherwise;
  if (result->cpu) worker_cpu_ = *result->cpu;
  finished_ = std::make_unique<Result>(std::move(*result));
  return true;
}

sim::match::Match* SimHost::write_sim() {
  reclaim(1);
  // Needed for a match that was already home, where reclaim returns early and a frame captured by
  // frame() would show the world before the change.
  forget_frame();
  return match_.get();
}

const sim::world::Simulation* SimHost::sim() const {
  if (lent_) return kept_copy_ ? &kept_copy_->world() : nullptr;
  return match_ ? &match_->world() : nullptr;
}

const roles::presentation_capture::PresentationFrame* SimHost::frame() {
  if (lent_) return captured_.get();
  if (!match_) return nullptr;
  if (!captured_) capture_now();
  return captured_.get();
}

void SimHost::capture_now() {
  const auto started = Clock::now();
  const roles::presentation_capture::CaptureInputs inputs{.sidebar_types = *sidebar_types_,
                                                          .convenience_help = convenience_help_,
                                                          .module_marks = module_marks_,
                                                          .fixed_switch = fixed_switch_};
  captured_ = capture_->capture(match_->runtime(), inputs);
  capture_time_ = Clock::now() - started;
}

// Pointers obtained earlier from frame(), or from sim() during a lend, must not be used after this
// call.
void SimHost::forget_frame() {
  if (captured_) {
    if (capture_time_) {
      capture_total_ += *capture_time_;
      ++captures_;
    }
    capture_time_.reset();
    // Freeing a frame can be costly: the pool drops it.
    auto frame =
        std::make_shared<std::unique_ptr<roles::presentation_capture::PresentationFrame>>(std::move(captured_));
    // The shared holder keeps the lambda copyable although the frame has a single owner.
    sim::parallel::process_pool().spawn([frame]() mutable { frame->reset(); });
  }
  if (kept_copy_) {
    // The old copy becomes storage for the next lend.
    spare_world_ = std::move(kept_copy_);
    kept_copy_.reset();
  }
}

// The list stays sorted and without duplicates, as the binary search requires. With ids 3 and 7
// present, asking for 5 and 7 merges to 3, 7, 5, 7 and ends as 3, 5, 7. Ids accumulate until
// take_runtime empties the list.
void SimHost::ask_sidebar_types(std::span<const sim::intern::InternedId> ids) {
  const auto& current = *sidebar_types_;
  const bool all_present = std::all_of(ids.begin(), ids.end(), [&](sim::intern::InternedId id) {
    return current.size() == 1 ? current.front() == id : std::binary_search(current.begin(), current.end(), id);
  });
  if (all_present) return;
  std::vector<sim::intern::InternedId> merged = current;
  merged.insert(merged.end(), ids.begin(), ids.end());
  std::sort(merged.begin(), merged.end());
  merged.erase(std::unique(merged.begin(), merged.end()), merged.end());
  sidebar_types_ = std::make_shared<const std::vector<sim::intern::InternedId>>(std::move(merged));
  // A lent match cannot be captured again, so the current frame stays readable and the new ids
  // count from the first capture after the reclaim.
  if (!lent_) forget_frame();
}

void SimHost::set_convenience_help(bool on) {
  if (convenience_help_ == on) return;
  convenience_help_ = on;
  if (!lent_) forget_frame();
}

void SimHost::set_module_marks(bool on) {
  if (module_marks_ == on) return;
  module_marks_ = on;
  if (!lent_) forget_frame();
}

void SimHost::report_counters() {
  if (lends_ == 0) return;
  // Includes a frame that is still in use; clearing its time stops forget_frame from adding it
  // again.
  if (captured_ && capture_time_) {
    capture_total_ += *capture_time_;
    ++captures_;
    capture_time_.reset();
  }
  const Duration capture_total = std::exchange(capture_total_, Duration{});
  const Duration copy_total = std::exchange(copy_total_, Duration{});
  const std::uint32_t captures = std::exchange(captures_, 0);
  const std::uint32_t copies = std::exchange(copies_, 0);
  util::log::info(kTarget,
                  "Simulation thread: {} of the last {} ticks were taken back early; frame capture {:.3} ms mean over "
                  "{}, world copy {:.3} ms mean over {}",
                  early_returns_, lends_, mean_ms(capture_total, captures), captures, mean_ms(copy_total, copies),
                  copies);
  lends_ = 0;
  early_returns_ = 0;
}

}  // namespace app::match_runtime::sim_host

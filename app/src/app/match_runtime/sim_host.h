#pragma once

// The simulation host: owns the match on the main thread and lends it, one
// job at a time, to the worker thread "simulation". While it is lent, the
// main thread reads a frame captured just before the lend and a read-only
// copy of the world (the kept copy); every change to the world takes the
// match back first (write_sim), waiting for the worker if it is still busy.
//
// The match is lent whole (its world's hosts point into it, so the box moves,
// never the match). A job that throws is caught on the worker; the match still
// comes back and the exception is raised again at the reclaim on the main
// thread.

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "app/roles/presentation_capture.h"
#include "sim/intern/intern.h"
#include "sim/runtime/sim_runtime.h"

namespace sim::match {
class Match;
}
namespace sim::world {
class Simulation;
}

namespace app::match_runtime::sim_host {

using Duration = std::chrono::nanoseconds;

// What a job returns; the caller checks the kind it expects.
class JobValue {
 public:
  virtual ~JobValue() = default;
};

using MatchBox = std::unique_ptr<sim::match::Match>;
using Job = std::move_only_function<std::unique_ptr<JobValue>(sim::match::Match&)>;
using Wake = std::shared_ptr<std::function<void()>>;

// The counters written to the log every kReportEvery lends and when the
// match is taken out.
inline constexpr std::uint32_t kReportEvery = 1024;
inline constexpr std::size_t kWorkerStackBytes = 8u << 20;

class SimHost {
 public:
  // `fixed_switch` is passed unchanged to every capture.
  explicit SimHost(bool fixed_switch,
                   std::unique_ptr<roles::presentation_capture::PresentationCapture> capture = nullptr);
  ~SimHost();
  SimHost(const SimHost&) = delete;
  SimHost& operator=(const SimHost&) = delete;

  // Drops any installed match and installs this one (when given), making a
  // first presentation copy so that the first lend copies into ready storage.
  void install(MatchBox match);
  // Takes the match back and out; reports the counters.
  MatchBox take_runtime();

  // Lends the match with the job; false (the job dropped unrun) without one.
  bool lend(Job job);
  // Takes the match back when lent, waiting for the worker; `early` counts
  // a take-back before the result was collected.
  void reclaim(std::uint32_t early);
  // True when nothing is lent or the lent job has finished; `otherwise`
  // while the worker is busy. Never blocks.
  bool pass_may_run(bool otherwise);

  // Mutable access for a change to the world: reclaims and forgets the frame.
  sim::match::Match* write_sim();
  // The match while it is at home, without forgetting the frame; null while
  // lent or without one.
  sim::match::Match* home() { return lent_ ? nullptr : match_.get(); }
  // The world to read: the kept copy while lent, else the installed match's.
  const sim::world::Simulation* sim() const;
  // The captured frame; at home it is captured first when missing.
  const roles::presentation_capture::PresentationFrame* frame();
  void forget_frame();

  // The value the last job returned, taken out.
  std::unique_ptr<JobValue> take_last_output() { return std::move(last_output_); }

  void ask_sidebar_types(std::span<const sim::intern::InternedId> ids);
  void set_convenience_help(bool on);
  void set_module_marks(bool on);

  // The worker's wake-up after each result is handed back.
  void set_wake(Wake wake) { wake_ = std::move(wake); }

  bool lent() const { return lent_; }
  bool installed() const { return match_ != nullptr; }
  std::optional<Duration> handover_cost() const { return handover_cost_; }
  Duration worker_cpu() const { return worker_cpu_; }
  std::uint32_t lends() const { return lends_; }
  std::uint32_t early_returns() const { return early_returns_; }
  const std::vector<sim::intern::InternedId>& sidebar_types() const { return *sidebar_types_; }
  bool has_kept_copy() const { return kept_copy_.has_value(); }

  struct Worker;
  struct Result;

 private:
  void capture_now();
  void report_counters();
  void after_result(Result result);

  MatchBox match_;
  std::unique_ptr<Result> finished_;
  std::exception_ptr finished_failure_;
  std::optional<sim::runtime::SimRuntime> spare_world_;
  Duration worker_cpu_{};
  Duration lend_prep_{};
  std::optional<Duration> handover_cost_;
  std::shared_ptr<const std::vector<sim::intern::InternedId>> sidebar_types_;
  std::unique_ptr<JobValue> last_output_;
  std::unique_ptr<Worker> worker_;
  Wake wake_;
  Duration capture_total_{};
  Duration copy_total_{};
  std::uint32_t captures_ = 0;
  std::uint32_t copies_ = 0;
  std::optional<sim::runtime::SimRuntime> kept_copy_;
  std::unique_ptr<roles::presentation_capture::PresentationFrame> captured_;
  std::optional<Duration> capture_time_;
  std::uint32_t lends_ = 0;
  std::uint32_t early_returns_ = 0;
  bool lent_ = false;
  bool convenience_help_ = false;
  bool module_marks_ = false;
  bool fixed_switch_ = false;
  std::unique_ptr<roles::presentation_capture::PresentationCapture> capture_;
};

// The calling thread's processor time; nothing when the clock cannot be read.
std::optional<Duration> thread_cpu_time();

}  // namespace app::match_runtime::sim_host

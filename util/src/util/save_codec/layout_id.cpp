/*
 * Turns a layout description into a 32-bit id, preferably on a separate thread.
 * traced_on_a_game_stack lends its local TraceRun to trace_main, waits for the thread and takes
 * the id only if the run finished; otherwise it does the same work itself.
 */
#include "util/save_codec/layout_id.h"

#include <pthread.h>

#include <fmt/format.h>

#include "util/panic.h"
#include "util/sha256.h"

namespace util::save_codec::layout {

namespace {

struct TraceRun {
  const DescriptionRun* run;
  std::uint32_t id = 0;
  bool finished = false;
};

void* trace_main(void* argument) {
  auto* trace = static_cast<TraceRun*>(argument);
  util::set_current_thread_name(kTraceThreadName);
  // An exception leaving a thread's start function would end the process, so it is stopped here
  // and finished stays false.
  try {
    trace->id = traced_snapshot_layout(*trace->run);
    trace->finished = true;
  } catch (...) {
    // The caller runs it again on its own thread.
  }
  return nullptr;
}

bool run_on_a_thread(TraceRun& trace) {
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return false;
  bool started = pthread_attr_setstacksize(&attributes, kTraceStackBytes) == 0;
  pthread_t thread;
  started = started && pthread_create(&thread, &attributes, &trace_main, &trace) == 0;
  pthread_attr_destroy(&attributes);
  if (!started) return false;
  // The join must come before finished and id are read, and before the caller's TraceRun goes out
  // of scope.
  return pthread_join(thread, nullptr) == 0 && trace.finished;
}

}  // namespace

std::uint32_t layout_id(std::string_view description) {
  const util::sha256::Sha256Digest digest = util::sha256::sha256_bytes(
      std::span(reinterpret_cast<const std::uint8_t*>(description.data()), description.size()));
  // Digest bytes 01 02 03 04 give 0x04030201, and setting the top bit makes it 0x84030201.
  const std::uint32_t low = std::uint32_t{digest[0]} | std::uint32_t{digest[1]} << 8 | std::uint32_t{digest[2]} << 16 |
                            std::uint32_t{digest[3]} << 24;
  return low | 0x8000'0000u;
}

std::uint32_t traced_snapshot_layout(const DescriptionRun& run) {
  auto description = run();
  if (!description) {
    util::invariant_failed(fmt::format("cannot describe the snapshot layout: {}", description.error().message()));
  }
  return layout_id(*description);
}

std::uint32_t traced_on_a_game_stack(const DescriptionRun& run) {
  TraceRun trace{&run};
  if (run_on_a_thread(trace)) return trace.id;
  return traced_snapshot_layout(run);
}

}  // namespace util::save_codec::layout

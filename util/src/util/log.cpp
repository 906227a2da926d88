/*
 * Holds the process-wide logger and maximum level behind atomics, so records can be dispatched
 * from several threads without a lock here. The state moves from 0 through 1 to 2 and never back,
 * and the logger pointer is read only in state 2.
 */
#include "util/log.h"

#include <atomic>

namespace util::log {
namespace {

// Written once by set_logger (guarded by the state flag), then only read.
Logger* g_logger = nullptr;
std::atomic<int> g_state{0};  // 0 unset, 1 installing, 2 installed
std::atomic<std::uint8_t> g_max_level{0};

}  // namespace

std::string_view level_name(Level level) {
  switch (level) {
    case Level::Error:
      return "ERROR";
    case Level::Warn:
      return "WARN";
    case Level::Info:
      return "INFO";
    case Level::Debug:
      return "DEBUG";
    case Level::Trace:
      return "TRACE";
  }
  return "TRACE";
}

std::expected<void, SetLoggerError> set_logger(std::unique_ptr<Logger> logger) {
  int expected = 0;
  // Only one caller can win the step from 0 to 1; a loser's logger is destroyed with its
  // parameter.
  if (!g_state.compare_exchange_strong(expected, 1, std::memory_order_acq_rel)) {
    return std::unexpected(SetLoggerError{});
  }
  g_logger = logger.release();  // lives until the process ends
  // Pairs with the acquire loads, so a thread that sees 2 also sees the pointer.
  g_state.store(2, std::memory_order_release);
  return {};
}

bool logger_installed() { return g_state.load(std::memory_order_acquire) == 2; }

void set_max_level(LevelFilter filter) {
  g_max_level.store(static_cast<std::uint8_t>(filter), std::memory_order_relaxed);
}

LevelFilter max_level() { return static_cast<LevelFilter>(g_max_level.load(std::memory_order_relaxed)); }

void dispatch(Level level, std::string_view target, std::string_view message) {
  if (g_state.load(std::memory_order_acquire) != 2) return;
  if (!g_logger->enabled(level, target)) return;
  g_logger->log(Record{level, target, message});
}

void flush() {
  if (g_state.load(std::memory_order_acquire) == 2) g_logger->flush();
}

}  // namespace util::log

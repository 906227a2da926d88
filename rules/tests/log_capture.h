#pragma once

// A logger that keeps every record, installed once per test process (the
// facade takes one logger for the process's life).

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "util/log.h"

namespace rules_test {

struct LoggedLine {
  util::log::Level level;
  std::string target;
  std::string message;
};

class CaptureLogger final : public util::log::Logger {
 public:
  bool enabled(util::log::Level, std::string_view) const override { return true; }
  void log(const util::log::Record& record) override {
    std::lock_guard lock(mutex_);
    lines_.push_back({record.level, std::string(record.target), std::string(record.message)});
  }
  void flush() override {}

  std::vector<LoggedLine> take() {
    std::lock_guard lock(mutex_);
    return std::exchange(lines_, {});
  }

 private:
  std::mutex mutex_;
  std::vector<LoggedLine> lines_;
};

// The process's capture logger, installed on first use.
inline CaptureLogger& capture_logs() {
  static CaptureLogger* logger = [] {
    auto owned = std::make_unique<CaptureLogger>();
    CaptureLogger* raw = owned.get();
    if (!util::log::set_logger(std::move(owned))) return static_cast<CaptureLogger*>(nullptr);
    util::log::set_max_level(util::log::LevelFilter::Trace);
    return raw;
  }();
  if (logger == nullptr) std::abort();
  return *logger;
}

}  // namespace rules_test

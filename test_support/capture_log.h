#pragma once

// The one process-wide logger for tests that check log lines: installed on
// first use, it records every line at every level. Shared by every test
// binary so that two test files never install rival loggers.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "util/log.h"

namespace test_log {

struct Line {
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

  std::vector<Line> take() {
    std::lock_guard lock(mutex_);
    return std::exchange(lines_, {});
  }

  // The messages alone, in order.
  std::vector<std::string> take_messages() {
    std::vector<std::string> out;
    for (Line& line : take()) out.push_back(std::move(line.message));
    return out;
  }

 private:
  std::mutex mutex_;
  std::vector<Line> lines_;
};

inline CaptureLogger& capture() {
  static CaptureLogger* logger = [] {
    auto owned = std::make_unique<CaptureLogger>();
    CaptureLogger* raw = owned.get();
    if (!util::log::set_logger(std::move(owned))) return static_cast<CaptureLogger*>(nullptr);
    util::log::set_max_level(util::log::LevelFilter::Trace);
    return raw;
  }();
  if (logger == nullptr) std::abort();  // another logger was installed first
  return *logger;
}

}  // namespace test_log

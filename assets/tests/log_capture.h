#pragma once

// A logger for tests that records every message; installed once per test
// process, cleared by each test that reads it.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "util/log.h"

namespace test_support {

class CapturedLog : public util::log::Logger {
 public:
  bool enabled(util::log::Level, std::string_view) const override { return true; }
  void log(const util::log::Record& record) override {
    std::lock_guard lock(mutex_);
    messages_.emplace_back(record.message);
  }
  void flush() override {}

  std::vector<std::string> take() {
    std::lock_guard lock(mutex_);
    return std::exchange(messages_, {});
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> messages_;
};

// The process's capturing logger, installed on first use.
inline CapturedLog& captured_log() {
  static CapturedLog* log = [] {
    auto owned = std::make_unique<CapturedLog>();
    CapturedLog* raw = owned.get();
    if (!util::log::set_logger(std::move(owned))) std::abort();
    util::log::set_max_level(util::log::LevelFilter::Trace);
    return raw;
  }();
  return *log;
}

}  // namespace test_support

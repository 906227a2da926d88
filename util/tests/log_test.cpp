/*
 * Follows the process-wide log facade through its one life: messages are dropped before a logger
 * exists, a second logger is refused, and then both the maximum level and the logger itself
 * filter.
 */
#include "util/log.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Line {
  util::log::Level level;
  std::string target;
  std::string message;
};

class CaptureLogger final : public util::log::Logger {
 public:
  explicit CaptureLogger(std::vector<Line>* lines) : lines_(lines) {}
  bool enabled(util::log::Level, std::string_view target) const override { return target != "quiet"; }
  void log(const util::log::Record& r) override {
    // The record's texts are copied into strings because the captured lines are read after the
    // call has returned.
    lines_->push_back({r.level, std::string(r.target), std::string(r.message)});
  }
  void flush() override {}

 private:
  std::vector<Line>* lines_;
};

// The facade is process-wide and set once, so one test covers its life.
TEST(LogFacade, DropsUntilInstalledThenFiltersByMaxLevelAndLogger) {
  // Static, because the installed logger stays for the rest of the process and keeps a pointer to
  // it.
  static std::vector<Line> lines;
  util::log::warn("tilmark_util::test", "before {}", 1);
  EXPECT_FALSE(util::log::logger_installed());

  ASSERT_TRUE(util::log::set_logger(std::make_unique<CaptureLogger>(&lines)));
  auto second = util::log::set_logger(std::make_unique<CaptureLogger>(&lines));
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().message(), "attempted to set a logger after the logging system was already initialized");

  util::log::set_max_level(util::log::LevelFilter::Info);
  util::log::info("tilmark_util::test", "value {}", 7);
  util::log::debug("tilmark_util::test", "too verbose");
  util::log::warn("quiet", "refused by the logger");
  // One line in total also proves that the message sent before installation was dropped and not
  // kept for later.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, util::log::Level::Info);
  EXPECT_EQ(lines[0].target, "tilmark_util::test");
  EXPECT_EQ(lines[0].message, "value 7");
  EXPECT_EQ(util::log::level_name(util::log::Level::Warn), "WARN");
}

}  // namespace

#pragma once

// Helpers for tests that run their subject in a death-test child: process-
// wide state (the installed logger, the environment, the panic hook) is
// fresh in a "threadsafe" child, which re-runs the test from the start.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace test_support {

// Switches the death-test style for one scope.
class DeathTestStyle {
 public:
  explicit DeathTestStyle(const char* style) : previous_(GTEST_FLAG_GET(death_test_style)) {
    GTEST_FLAG_SET(death_test_style, style);
  }
  ~DeathTestStyle() { GTEST_FLAG_SET(death_test_style, previous_); }
  DeathTestStyle(const DeathTestStyle&) = delete;
  DeathTestStyle& operator=(const DeathTestStyle&) = delete;

 private:
  std::string previous_;
};

}  // namespace test_support

// In a death-test child: report and leave with a failure code.
#define CHILD_CHECK(condition)                                                     \
  do {                                                                             \
    if (!(condition)) {                                                            \
      std::fprintf(stderr, "check failed at line %d: %s\n", __LINE__, #condition); \
      std::_Exit(1);                                                               \
    }                                                                              \
  } while (false)

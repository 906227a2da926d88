#include "util/panic.h"

#include <gtest/gtest.h>

namespace {

TEST(PanicDeathTest, InvariantFailedNamesTheInvariantAndAborts) {
  EXPECT_DEATH(
      {
        util::set_current_thread_name("worker 1");
        util::invariant_failed("the cell index lies inside the map");
      },
      "thread 'worker 1' panicked at .*panic_test.cpp:[0-9]+:[0-9]+:\nthe cell index lies inside the map");
}

TEST(PanicDeathTest, HookRunsBeforeAbort) {
  EXPECT_DEATH(
      {
        util::set_panic_hook(
            [](const util::PanicInfo& info) { std::fprintf(stderr, "hooked: %s\n", info.message.c_str()); });
        util::check_invariant(false, "two plus two is four");
      },
      "hooked: two plus two is four");
}

TEST(Panic, CheckInvariantPassesWhenHeld) {
  util::check_invariant(true, "never printed");
  SUCCEED();
}

TEST(Panic, TakeHookLeavesDefault) {
  util::set_panic_hook([](const util::PanicInfo&) {});
  util::PanicHook previous = util::take_panic_hook();
  EXPECT_TRUE(static_cast<bool>(previous));
  util::PanicHook now = util::take_panic_hook();
  ASSERT_TRUE(static_cast<bool>(now));
  EXPECT_EQ(now.target<void (*)(const util::PanicInfo&)>() != nullptr, true);
}

}  // namespace

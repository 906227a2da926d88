/*
 * Checks what a broken invariant does: it reports the thread, the place and the sentence, then
 * aborts. The cases that abort run in child processes, so the thread name and hook they set do not
 * reach the other tests.
 */
#include "util/panic.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace {

// The reported place is the caller's file, line and column, not those of the panic code.
TEST(PanicDeathTest, InvariantFailedNamesTheInvariantAndAborts) {
  EXPECT_EXIT(
      {
        util::set_current_thread_name("worker 1");
        util::invariant_failed("the cell index lies inside the map");
      },
      testing::KilledBySignal(SIGABRT),
      "thread 'worker 1' panicked at .*panic_test.cpp:[0-9]+:[0-9]+:\nthe cell index lies inside the map");
}

TEST(PanicDeathTest, CheckInvariantStopsOnlyWhenBroken) {
  // A held check returns; a broken one names its sentence and aborts, so the
  // exit below is never reached.
  EXPECT_EXIT(
      {
        util::check_invariant(true, "the held invariant");
        std::fprintf(stderr, "past the held check\n");
        util::check_invariant(false, "the broken invariant");
        std::exit(0);
      },
      testing::KilledBySignal(SIGABRT), "past the held check\nthread '.*' panicked at .*\nthe broken invariant");
}

// A hook changes what is reported, not the outcome: the process still ends with SIGABRT.
TEST(PanicDeathTest, HookRunsBeforeAbort) {
  EXPECT_EXIT(
      {
        util::set_panic_hook(
            [](const util::PanicInfo& info) { std::fprintf(stderr, "hooked: %s\n", info.message.c_str()); });
        util::check_invariant(false, "two plus two is four");
      },
      testing::KilledBySignal(SIGABRT), "hooked: two plus two is four");
}

// Taking a hook hands it over and puts the default back, so the second take yields the default.
// target() returns null unless the default is held as a plain function pointer of exactly this
// type, so wrapping it in a lambda would fail here.
TEST(Panic, TakeHookLeavesDefault) {
  util::set_panic_hook([](const util::PanicInfo&) {});
  util::PanicHook previous = util::take_panic_hook();
  EXPECT_TRUE(static_cast<bool>(previous));
  util::PanicHook now = util::take_panic_hook();
  ASSERT_TRUE(static_cast<bool>(now));
  const auto* function = now.target<void (*)(const util::PanicInfo&)>();
  ASSERT_NE(function, nullptr);
  EXPECT_EQ(*function, &util::default_panic_hook);
}

}  // namespace

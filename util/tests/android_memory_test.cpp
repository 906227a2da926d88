/*
 * Checks when the memory watch reports a change in footprint and what it gathers for the report.
 * The fake probe holds hand-set figures and counts the GPU and malloc reads, so the test can step
 * the footprint and see what follows. The second test takes one reading from the host's own probe.
 */
#include "util/android_memory.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

namespace am = util::android_memory;
constexpr std::uint64_t kMiB = 1 << 20;

class FakeProbe final : public am::Probe {
 public:
  std::uint64_t footprint() const override { return footprint_; }
  std::uint64_t available() const override { return available_; }
  std::uint64_t gpu_allocated() const override { return ++gathered_, 12 * kMiB + 5; }
  // One byte short of 30 MiB prints as 29, so the figures in the message are rounded down.
  std::uint64_t malloc_in_use() const override { return ++gathered_, 30 * kMiB - 1; }

  std::uint64_t footprint_ = 0;
  std::uint64_t available_ = 900 * kMiB;
  mutable int gathered_ = 0;
};

TEST(AndroidMemory, WatchLogsMovesOf64MiB) {
  FakeProbe probe;
  am::Watch watch(probe);
  EXPECT_EQ(watch.check(true), std::nullopt);  // 0 to 0

  probe.footprint_ = 100 * kMiB;
  EXPECT_EQ(watch.check(true),
            "Memory: footprint 100 MiB (GPU 12 MiB, malloc 29 MiB), 900 MiB more before iOS ends the app");
  EXPECT_EQ(probe.gathered_, 2);

  // 50 MiB from the last noted 100 is under the step, so the base stays at 100 and 170 is then 70
  // away from it.
  probe.footprint_ = 150 * kMiB;
  EXPECT_EQ(watch.check(true), std::nullopt);
  EXPECT_EQ(watch.last_footprint(), 100 * kMiB);

  probe.footprint_ = 170 * kMiB;
  EXPECT_NE(watch.check(true), std::nullopt);
  EXPECT_EQ(watch.last_footprint(), 170 * kMiB);

  probe.footprint_ = 106 * kMiB;  // down by exactly 64 MiB
  probe.gathered_ = 0;
  EXPECT_EQ(watch.check(false), std::nullopt);  // info is off: noted, not logged, nothing gathered
  EXPECT_EQ(watch.last_footprint(), 106 * kMiB);
  EXPECT_EQ(probe.gathered_, 0);
}

TEST(AndroidMemory, LinuxProbe) {
  const am::Reading reading = am::read_all(am::system_probe());
  EXPECT_GT(reading.footprint, 0u);
  EXPECT_GT(reading.available, 0u);
  EXPECT_EQ(reading.gpu, 0u);
  am::release_free_memory();
  am::log_resident("a test");  // no logger: nothing to see, nothing to break
}

}  // namespace

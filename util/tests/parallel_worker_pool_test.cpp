/*
 * Checks a worker pool, the scopes that run jobs on it, and the arithmetic that splits an index
 * range into takes. The pool tests build a pool from a config, spawn jobs through a scope and read
 * the results after wait, from atomics or a mutex-guarded set that the jobs share by reference.
 * The takes tests spawn no jobs and compare chunk sizes, counts and claimed ranges with fixed
 * numbers.
 */
#include "sim/parallel/worker_pool.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <limits>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>

#include "sim/parallel/takes.h"
#include "util/panic.h"

namespace {

using sim::parallel::IndexRange;
using sim::parallel::Takes;

TEST(WorkerPool, ProductionConfigurationIsThreeNamedWorkersWithEightMebibyteStacks) {
  sim::parallel::PoolConfig config = sim::parallel::worker_pool();
  EXPECT_EQ(config.threads, 3u);
  EXPECT_EQ(config.stack_size, 8388608u);
  EXPECT_TRUE(config.named);

  auto pool = sim::parallel::WorkerPool::build(config);
  ASSERT_TRUE(pool);
  EXPECT_EQ((*pool)->thread_count(), 3u);

  std::mutex mutex;
  std::set<std::string> names;
  std::set<std::size_t> stacks;
  // A job spins until this reaches 3, so its worker cannot take a second job meanwhile. Without
  // that, one quick worker could run all three jobs and the sets would miss the others.
  std::atomic<int> arrived{0};
  {
    // Hold every worker until all three have one job, so each reports itself.
    sim::parallel::Scope scope(**pool);
    for (int i = 0; i < 3; ++i) {
      scope.spawn([&] {
        arrived.fetch_add(1);
        while (arrived.load() < 3) std::this_thread::yield();
        pthread_attr_t attributes;
        // Stays 0 if the attribute query fails, so the size checks after the wait fail instead of
        // reading an unset value.
        std::size_t stack = 0;
        if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
          pthread_attr_getstacksize(&attributes, &stack);
          pthread_attr_destroy(&attributes);
        }
        std::lock_guard lock(mutex);
        names.insert(util::current_thread_name());
        stacks.insert(stack);
        EXPECT_EQ(sim::parallel::WorkerPool::of_current_thread(), pool->get());
        // The answer depends on the calling thread: false inside a job here, true on the test
        // thread at the end.
        EXPECT_FALSE(sim::parallel::caller_takes());
      });
    }
    scope.wait();
  }
  EXPECT_EQ(names, (std::set<std::string>{"worker 0", "worker 1", "worker 2"}));
  // One entry means the three workers reported the same size. The next check is a lower bound, so
  // a larger reported stack still passes.
  ASSERT_EQ(stacks.size(), 1u);
  EXPECT_GE(*stacks.begin(), 8388608u);
  EXPECT_TRUE(sim::parallel::caller_takes());
}

TEST(WorkerPool, StartingTwiceBuildsOnceAndAnEarlierDefaultPoolOnlyWarns) {
  sim::parallel::PoolCell started;
  // An empty result means there is nothing to warn about. A stack size of 0 builds a pool, while
  // the system refuses 1 in a later test.
  EXPECT_EQ(started.start({2, 0, true}), std::nullopt);
  sim::parallel::WorkerPool* first = &started.get();
  EXPECT_EQ(first->thread_count(), 2u);
  EXPECT_EQ(started.start({2, 0, true}), std::nullopt);  // the once-flag returns at once
  EXPECT_EQ(&started.get(), first);

  sim::parallel::PoolCell used_first;
  // Calling get on a cell that was never started builds the default pool. A later start then
  // returns a warning and leaves that pool in place, whatever config it is given.
  sim::parallel::WorkerPool* fallback = &used_first.get();
  EXPECT_EQ(fallback->thread_count(), sim::parallel::default_pool().threads);
  EXPECT_EQ(used_first.start({3, 8388608, true}),
            "the worker pool keeps the thread pool's default stack size: the process-wide worker pool already exists");
  EXPECT_EQ(&used_first.get(), fallback);
}

TEST(WorkerPool, AStackTheSystemRefusesFailsTheBuildWithItsReason) {
  auto pool = sim::parallel::WorkerPool::build({1, 1, false});
  ASSERT_FALSE(pool);
  // The tail is the system's text for EINVAL, so the expected string depends on the platform's
  // wording.
  EXPECT_EQ(pool.error().message(), "cannot set a worker stack of 1 bytes: Invalid argument");
}

TEST(WorkerPool, MostHelpersFollowsTheCoreCount) {
  struct Case {
    std::size_t cores;
    std::size_t helpers;
  };
  // Helpers are the cores less one, capped at the second argument: 3 cores give 2, and 8 cores
  // give 3 rather than 7. Zero cores must give 0, not wrap around to the cap.
  const Case cases[] = {{0, 0}, {1, 0}, {2, 1}, {3, 2}, {4, 3}, {8, 3}, {std::numeric_limits<std::size_t>::max(), 3}};
  for (const Case& c : cases) EXPECT_EQ(sim::parallel::most_helpers_for(c.cores, 3), c.helpers) << c.cores;
  EXPECT_GE(sim::parallel::core_count(), 1u);
}

TEST(WorkerPool, ScopeRaisesTheFailureOfAJobAfterAllJobsFinished) {
  auto pool = sim::parallel::WorkerPool::build({2, 0, false});
  ASSERT_TRUE(pool);
  std::atomic<int> finished{0};
  sim::parallel::Scope scope(**pool);
  // The throwing job is queued ahead of the eight counting ones, so a wait that raised at once
  // could leave the count below 8.
  scope.spawn([] { throw std::runtime_error("first job failed"); });
  for (int i = 0; i < 8; ++i) scope.spawn([&] { finished.fetch_add(1); });
  try {
    scope.wait();
    FAIL() << "the failure was not raised";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "first job failed");
  }
  EXPECT_EQ(finished.load(), 8);
}

TEST(WorkerPool, AWaitingWorkerRunsQueuedJobsInsteadOfBlocking) {
  // One worker: a job that waits for jobs of its own must run them itself.
  auto pool = sim::parallel::WorkerPool::build({1, 0, false});
  ASSERT_TRUE(pool);
  std::atomic<int> inner{0};
  sim::parallel::Scope outer(**pool);
  outer.spawn([&] {
    sim::parallel::Scope nested(**pool);
    for (int i = 0; i < 4; ++i) nested.spawn([&] { inner.fetch_add(1); });
    nested.wait();
  });
  // Returns only after the outer job, which has itself waited for its four nested jobs, so the
  // count is final when read.
  outer.wait();
  EXPECT_EQ(inner.load(), 4);
}

TEST(WorkerPool, WorkersThatParkedAfterTheirJobsTakeTheNextRoundsJobs) {
  // Each round's jobs enlist a job of their own, as a pass's helpers do;
  // the gaps let the workers watch the queue, park, or be woken mid-watch.
  auto pool = sim::parallel::WorkerPool::build({3, 0, false});
  ASSERT_TRUE(pool);
  for (const auto gap :
       {std::chrono::microseconds{0}, std::chrono::microseconds{150}, std::chrono::microseconds{3000}}) {
    for (int round = 0; round < 12; ++round) {
      std::atomic<int> on_workers{0};
      sim::parallel::Scope scope(**pool);
      for (int i = 0; i < 3; ++i) {
        scope.spawn([&] {
          if (sim::parallel::WorkerPool::of_current_thread() == pool->get()) on_workers.fetch_add(1);
          // Added to the same scope while the test thread may already be in wait, so wait has to
          // cover jobs spawned by running jobs.
          scope.spawn([&] {
            if (sim::parallel::WorkerPool::of_current_thread() == pool->get()) on_workers.fetch_add(1);
          });
        });
      }
      scope.wait();
      // Three outer jobs and three inner ones make 6. A job run by the waiting test thread would
      // not count, as the pool lookup there does not match.
      EXPECT_EQ(on_workers.load(), 6) << "gap " << gap.count() << " us, round " << round;
      std::this_thread::sleep_for(gap);
    }
  }
}

TEST(Takes, ChunkSizesFollowThePoolThreadCount) {
  struct Case {
    std::size_t n;
    std::size_t chunk;
    std::size_t count;
  };
  // With 3 threads the chunks fit n / 64 rounded down, but at least 32: 2111 / 64 gives 32, 2112 /
  // 64 gives 33. The count rounds up, so 1000 indices in chunks of 32 need 32 takes, the last one
  // short.
  const Case cases[] = {{0, 32, 0},     {32, 32, 1},    {33, 32, 2},    {1000, 32, 32},
                        {2111, 32, 66}, {2112, 33, 64}, {6400, 100, 64}};
  for (const Case& c : cases) {
    Takes takes = Takes::chunked(c.n, 3);
    EXPECT_EQ(takes.len, c.n);
    EXPECT_EQ(takes.chunked_from, 0u);
    EXPECT_EQ(takes.chunk, c.chunk) << c.n;
    EXPECT_EQ(takes.count(), c.count) << c.n;
  }
  // With 1 thread the divisor is 32 instead of 64, hence 6400 / 32 = 200.
  EXPECT_EQ(Takes::chunked(6400, 1).chunk, 200u);
  EXPECT_EQ(sim::parallel::capacity_per_index(1000, 3), 250u);
  // The division by four rounds up here, 250.25 to 251, whereas 5000 / 16 = 312.5 rounds down to
  // 312 in the filtered case.
  EXPECT_EQ(sim::parallel::capacity_per_index(1001, 3), 251u);
  EXPECT_EQ(sim::parallel::capacity_filtered(5000, 3), 312u);
  EXPECT_EQ(sim::parallel::capacity_filtered(100000, 3), 512u);
}

TEST(Takes, ClaimsYieldSingleIndicesThenChunksThenNothing) {
  // Length 103, single indices below 3, then chunks of 32: three singles plus four chunks for the
  // remaining 100 make 7 takes, and the last chunk holds only 99 to 103.
  Takes takes{103, 3, 32};
  EXPECT_EQ(takes.count(), 7u);
  const IndexRange expected[] = {{0, 1}, {1, 2}, {2, 3}, {3, 35}, {35, 67}, {67, 99}, {99, 103}};
  for (std::size_t k = 0; k < 7; ++k) {
    EXPECT_EQ(takes.range(k), expected[k]) << k;
    EXPECT_TRUE(takes.left_from(k));
  }
  EXPECT_FALSE(takes.left_from(7));
  for (std::size_t k : {std::size_t{7}, std::size_t{8}, std::numeric_limits<std::size_t>::max()}) {
    EXPECT_EQ(takes.range(k), std::nullopt) << k;
  }
  Takes last = Takes::chunked(1000, 3);
  // Take 31 starts at 31 * 32 = 992 and its end is cut from 1024 to the length.
  EXPECT_EQ(last.range(31), (IndexRange{992, 1000}));
  EXPECT_EQ(last.range(32), std::nullopt);
  // A chunk start that overflows yields nothing instead of wrapping.
  Takes huge{std::numeric_limits<std::size_t>::max(), 0, std::size_t{1} << 40};
  // The start would be 2^30 * 2^40 = 2^70, which wraps to 0 in 64 bits and would look like a valid
  // first chunk.
  EXPECT_EQ(huge.range(std::size_t{1} << 30), std::nullopt);
}

}  // namespace

/*
 * Runs the parallel operations on pools of several shapes and compares each result with one
 * computed by a plain loop. The calling thread takes part in each pass, and an override decides
 * how many pool helpers may join it. The parameterized tests send passes to helpers however cheap
 * they are, while the dispatch tests leave that choice to the gate and feed it a counted clock, so
 * the machine's speed does not matter. Failures, nesting and thread placement are checked as well,
 * since a pass shares the caller's local variables with its helpers and must not return before
 * they are done.
 */
#include "sim/parallel/operations.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <future>
#include <memory>
#include <mutex>
#include <numeric>
#include <optional>
#include <set>
#include <span>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace parallel = sim::parallel;

// Pools of 1, 2, 3 and 4 threads with the helper count injected, so every
// operation is checked against its sequential result for several takers.
struct PoolShape {
  // Threads the pool is built with.
  std::size_t threads;
  // The most helpers a pass may enlist. It can be lower than the thread count, and 0 keeps the
  // work on the caller.
  std::size_t helpers;
};

// Test names may hold just letters, digits and underscores here, and each must be unique, hence
// forms such as 4Threads1Helpers.
std::string shape_name(const testing::TestParamInfo<PoolShape>& info) {
  return std::to_string(info.param.threads) + "Threads" + std::to_string(info.param.helpers) + "Helpers";
}

class ParallelOps : public testing::TestWithParam<PoolShape> {
 protected:
  void SetUp() override {
    auto built = parallel::WorkerPool::build({GetParam().threads, 0, true});
    ASSERT_TRUE(built);
    pool_ = std::move(*built);
    // Every pass goes to the helpers, however cheap, so their road is checked.
    override_.emplace(*pool_, GetParam().helpers, parallel::Dispatch::Always);
  }
  // The override refers to the pool, so it has to go before the pool does.
  void TearDown() override { override_.reset(); }

  std::unique_ptr<parallel::WorkerPool> pool_;
  // Declared after pool_, so it is also destroyed first if TearDown is not reached.
  std::optional<parallel::PoolOverride> override_;
};

// Sizes under and over the pool threshold and the chunking steps.
const std::size_t kSizes[] = {0, 1, 31, 32, 33, 255, 256, 257, 1000, 2111, 2112, 5000, 70000};

// Scatters neighbouring inputs over the whole 64-bit range, so a result that lands at the wrong
// index is very unlikely to match. The multiplication wraps, which is defined for unsigned types.
std::uint64_t mix(std::uint64_t x) {
  x ^= x >> 33;
  x *= 0xFF51AFD7ED558CCDull;
  x ^= x >> 29;
  return x;
}

TEST_P(ParallelOps, MappingOperationsGiveTheSequentialResult) {
  for (std::size_t n : kSizes) {
    // Inputs start at 7 rather than 0, so an operation that passed the index in place of the
    // element would be noticed.
    std::vector<std::uint64_t> input(n);
    std::iota(input.begin(), input.end(), 7);
    std::vector<std::uint64_t> mapped(n);
    std::vector<std::string> kept;
    std::vector<std::size_t> selected;
    // The expected results come from a plain loop. One filter keeps a regular seventh of the
    // indices, the other an irregular fifth, so the takers end up with uneven amounts to merge.
    for (std::size_t i = 0; i < n; ++i) {
      mapped[i] = mix(input[i]);
      if (i % 7 == 3) kept.push_back(std::to_string(i));
      if (mix(i) % 5 == 0) selected.push_back(i);
    }
    const auto by_value = [](std::uint64_t x) { return mix(x); };
    EXPECT_EQ(parallel::map(input, by_value), mapped) << n;
    EXPECT_EQ(parallel::map_indices(n, [&](std::size_t i) { return mix(input[i]); }), mapped) << n;
    EXPECT_EQ(parallel::filter_map_indices(n,
                                           [](std::size_t i) -> std::optional<std::string> {
                                             if (i % 7 != 3) return std::nullopt;
                                             return std::to_string(i);
                                           }),
              kept)
        << n;
    EXPECT_EQ(parallel::select_indices(n, [](std::size_t i) { return mix(i) % 5 == 0; }), selected) << n;
    const auto with_scratch = [](std::uint64_t& scratch, std::uint64_t x) { return mix(x) + scratch; };
    // The scratch value 3 is added to each result, so a taker that started with anything else
    // would show.
    std::vector<std::uint64_t> shifted = mapped;
    for (std::uint64_t& x : shifted) x += 3;
    EXPECT_EQ(parallel::map_with(std::span<const std::uint64_t>(input), std::uint64_t{3}, with_scratch), shifted) << n;
  }
}

TEST_P(ParallelOps, ResultsWithoutADefaultValueOrSharingWordsGiveTheSequentialResult) {
  // No default value: the takers' results are merged. Bits of a vector<bool>
  // share words: never written in place by several takers.
  struct Moved {
    // Declaring this constructor removes the default one, and the unique_ptr member makes the type
    // move-only, so results can neither be created in advance nor copied.
    explicit Moved(std::size_t v) : value(std::make_unique<std::size_t>(v)) {}
    std::unique_ptr<std::size_t> value;
  };
  for (std::size_t n : kSizes) {
    const auto moved = parallel::map_indices(n, [](std::size_t i) { return Moved(mix(i)); });
    const auto odd = parallel::map_indices(n, [](std::size_t i) { return mix(i) % 2 == 1; });
    // Checked first, since the loop below indexes both vectors up to n.
    ASSERT_EQ(moved.size(), n);
    ASSERT_EQ(odd.size(), n);
    for (std::size_t i = 0; i < n; ++i) {
      ASSERT_EQ(*moved[i].value, mix(i)) << n << " " << i;
      ASSERT_EQ(odd[i], mix(i) % 2 == 1) << n << " " << i;
    }
  }
}

TEST_P(ParallelOps, AResultTooLargeToMakeFailsBeforeAnyCall) {
  std::atomic<std::size_t> calls{0};
  // 2^60 values of 8 bytes are 2^63 bytes, one element beyond what a vector can address, so making
  // room for the result throws. That has to happen before the first call, and the failed pass must
  // not leave the calling thread marked as pulling.
  EXPECT_THROW(parallel::map_indices(std::size_t{1} << 60,
                                     [&](std::size_t i) {
                                       calls.fetch_add(1);
                                       return mix(i);
                                     }),
               std::length_error);
  EXPECT_EQ(calls.load(), 0u);
  EXPECT_FALSE(parallel::pulling());
}

TEST_P(ParallelOps, OnlyOneProducingIndexGivesOneResult) {
  // One taker finds the result and the others finish with nothing, so the merge meets empty
  // records.
  auto out = parallel::filter_map_indices(5000, [](std::size_t i) -> std::optional<std::size_t> {
    if (i == 1000) return i * 2;
    return std::nullopt;
  });
  EXPECT_EQ(out, std::vector<std::size_t>{2000});
}

// One pass covers two stages: a mapping of a elements and a filter over m indices. Either may be
// empty, and each result must keep its own order even though takers move from one stage to the
// other.
TEST_P(ParallelOps, TwoStagePassMergesEachStageInOrder) {
  for (std::size_t a : {std::size_t{0}, std::size_t{1}, std::size_t{5}, std::size_t{300}}) {
    for (std::size_t m : {std::size_t{0}, std::size_t{33}, std::size_t{5000}}) {
      std::vector<int> elements(a);
      std::iota(elements.begin(), elements.end(), 100);
      std::vector<std::string> firsts;
      for (int e : elements) firsts.push_back("e" + std::to_string(e));
      std::vector<std::size_t> seconds;
      for (std::size_t j = 0; j < m; ++j) {
        if (j % 3 == 0) seconds.push_back(j * 10);
      }
      auto [first, second] = parallel::map_in_order_then_filter_map_indices(
          std::span<const int>(elements), m, [](int e) { return "e" + std::to_string(e); },
          [](std::size_t j) -> std::optional<std::size_t> {
            if (j % 3 != 0) return std::nullopt;
            return j * 10;
          });
      EXPECT_EQ(first, firsts) << a << " " << m;
      EXPECT_EQ(second, seconds) << a << " " << m;
    }
  }
}

TEST_P(ParallelOps, AnyIndexFindsAPassingIndexAndTestsAllWhenNonePasses) {
  for (std::size_t n : {std::size_t{10}, std::size_t{300}, std::size_t{70000}}) {
    // The match sits at the very end and then in the middle, so a search that skipped the last
    // chunk would fail.
    EXPECT_TRUE(parallel::any_index(n, [&](std::size_t i) { return i == n - 1; })) << n;
    EXPECT_TRUE(parallel::any_index(n, [&](std::size_t i) { return i == n / 2; })) << n;
    // When no index passes, the count must be exactly n: fewer means an index was skipped, more
    // that one was tested twice. Relaxed counting is enough because the total is read after the
    // pass has returned.
    std::atomic<std::size_t> calls{0};
    EXPECT_FALSE(parallel::any_index(n, [&](std::size_t) {
      calls.fetch_add(1, std::memory_order_relaxed);
      return false;
    })) << n;
    EXPECT_EQ(calls.load(), n);
  }
  // With no indices the answer is false, even for a test that accepts everything.
  EXPECT_FALSE(parallel::any_index(0, [](std::size_t) { return true; }));
}

TEST_P(ParallelOps, TakersThatOutgrowTheirShareGiveTheSequentialResult) {
  // Helpers stall on their first index, so the calling thread claims far more
  // than its reserved share and the others far less.
  const std::thread::id caller = std::this_thread::get_id();
  std::mutex mutex;
  std::set<std::thread::id> stalled;
  // Each helper sleeps once per pass: insert reports whether the thread was new. The lock is
  // released before the sleep, so the helpers stall together instead of one after another.
  const auto stall_helpers = [&] {
    if (std::this_thread::get_id() == caller) return;
    {
      std::lock_guard lock(mutex);
      if (!stalled.insert(std::this_thread::get_id()).second) return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  };
  const std::size_t n = 70000;
  std::vector<std::string> all;
  std::vector<std::size_t> odd;
  for (std::size_t i = 0; i < n; ++i) {
    all.push_back(std::to_string(i));
    if (i % 2 == 1) odd.push_back(i);
  }
  EXPECT_EQ(parallel::map_indices(n,
                                  [&](std::size_t i) {
                                    stall_helpers();
                                    return std::to_string(i);
                                  }),
            all);
  // Emptied so that the helpers stall again in the next pass. No lock is needed, as the previous
  // pass is over.
  stalled.clear();
  EXPECT_EQ(parallel::filter_map_indices(n,
                                         [&](std::size_t i) -> std::optional<std::string> {
                                           stall_helpers();
                                           return std::to_string(i);
                                         }),
            all);
  stalled.clear();
  EXPECT_EQ(parallel::select_indices(n,
                                     [&](std::size_t i) {
                                       stall_helpers();
                                       return i % 2 == 1;
                                     }),
            odd);
}

TEST_P(ParallelOps, ForEachMutTouchesEveryElementOnce) {
  for (std::size_t n : {std::size_t{100}, std::size_t{1000}, std::size_t{70000}}) {
    std::vector<int> values(n);
    std::iota(values.begin(), values.end(), 0);
    // The update reveals miscounts: from 5, one touch gives 11, two give 23, none leaves 5.
    parallel::for_each_mut(values, [](int& v) { v = v * 2 + 1; });
    for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(values[i], static_cast<int>(i) * 2 + 1) << n;
  }
}

TEST_P(ParallelOps, EveryTakerStartsFromTheScratchValuePassedIn) {
  // A copy records how many calls its source had made: helpers must copy
  // the value passed in before any call used it.
  static std::atomic<int> calls_seen_by_copies;
  // The counter is static because a local class cannot use the function's ordinary variables. It
  // therefore survives from one pool shape to the next and has to be reset.
  calls_seen_by_copies = 0;
  struct Scratch {
    int base = 0;
    int calls = 0;
    Scratch() = default;
    explicit Scratch(int b) : base(b) {}
    // A copy starts with no calls of its own and adds the source's count to the total, which stays
    // 0 as long as each source was still unused.
    Scratch(const Scratch& other) : base(other.base), calls(0) { calls_seen_by_copies.fetch_add(other.calls); }
    Scratch& operator=(const Scratch&) = default;
  };
  std::vector<int> input(5000, 1);
  // Each result is 40 + 1 + 1 = 42: the base, the element, and one more because the call has
  // already been counted.
  auto out = parallel::map_with(std::span<const int>(input), Scratch(40), [](Scratch& s, int x) {
    ++s.calls;
    return s.base + x + (s.calls > 0 ? 1 : 0);
  });
  EXPECT_EQ(out, std::vector<int>(5000, 42));
  EXPECT_EQ(calls_seen_by_copies.load(), 0);
}

TEST_P(ParallelOps, SmallMapsRunOnTheCallingThreadInElementOrder) {
  const std::thread::id caller = std::this_thread::get_id();
  // 255 elements stay with the caller even though the fixture asks for helpers in any case, so
  // callbacks on small inputs may use unguarded state.
  std::vector<int> input(255);
  std::iota(input.begin(), input.end(), 0);
  std::vector<int> order;
  bool all_on_caller = true;
  auto out = parallel::map(std::span<const int>(input), [&](int x) {
    order.push_back(x);  // safe: everything runs on this thread
    all_on_caller = all_on_caller && std::this_thread::get_id() == caller;
    return x + 1;
  });
  EXPECT_TRUE(all_on_caller);
  EXPECT_EQ(order, input);
  EXPECT_EQ(out.size(), 255u);
  // An empty pass makes no call, or the exception would come out here.
  EXPECT_EQ(parallel::map_indices(0, [](std::size_t) -> int { throw std::logic_error("never called"); }),
            std::vector<int>{});
}

TEST_P(ParallelOps, NestedOperationsRunInlineOnTheCallingThreadAndGiveTheSameResults) {
  const std::thread::id caller = std::this_thread::get_id();
  std::vector<std::uint64_t> inner_expected(600);
  for (std::size_t j = 0; j < 600; ++j) inner_expected[j] = mix(j);
  std::atomic<int> strays{0};
  auto outer = parallel::map_indices(2000, [&](std::size_t i) {
    const bool on_caller = std::this_thread::get_id() == caller;
    // While helpers are allowed, the caller must be marked as pulling during its own calls. That
    // mark is what a nested operation can go by.
    if (on_caller && GetParam().helpers > 0 && !parallel::pulling()) strays.fetch_add(1);
    std::uint64_t sum = 0;
    // One outer index in a hundred starts inner passes of 600, a size that would be shared if it
    // were not nested.
    if (i % 100 == 0) {
      auto inner = parallel::map_indices(600, [&](std::size_t j) {
        if (on_caller && std::this_thread::get_id() != caller) strays.fetch_add(1);
        return mix(j);
      });
      if (inner != inner_expected) sum = 1;  // reported through the result
      auto kept = parallel::select_indices(600, [](std::size_t j) { return j % 2 == 0; });
      if (kept.size() != 300 || kept.back() != 598) sum = 1;
    }
    return sum;
  });
  EXPECT_EQ(outer, std::vector<std::uint64_t>(2000, 0));
  EXPECT_EQ(strays.load(), 0);
  // The mark has to be gone once the outermost pass returns, or later passes on this thread would
  // run inline too.
  EXPECT_FALSE(parallel::pulling());
}

TEST_P(ParallelOps, AFailureOnAHelperReachesTheCallerAfterEveryTakerFinished) {
  const std::thread::id caller = std::this_thread::get_id();
  // This case must leave early: with no helper to fail, the caller would wait in the loop below
  // for ever.
  if (GetParam().helpers == 0) {
    // Without helpers every call runs on the calling thread.
    auto out = parallel::map_indices(5000, [&](std::size_t) { return std::this_thread::get_id() == caller ? 1 : 0; });
    EXPECT_EQ(out, std::vector<int>(5000, 1));
    return;
  }
  std::atomic<bool> helper_failed{false};
  std::atomic<int> in_flight{0};
  try {
    parallel::map_indices(5000, [&](std::size_t i) -> std::size_t {
      in_flight.fetch_add(1);
      // The destructor lowers the count on a normal return and on a throw alike, so the count
      // shows how many calls are still running.
      struct Leave {
        std::atomic<int>& count;
        ~Leave() { count.fetch_sub(1); }
      } leave{in_flight};
      if (std::this_thread::get_id() != caller) {
        helper_failed.store(true);
        throw std::runtime_error("helper failed at " + std::to_string(i));
      }
      // The caller holds its first chunk until a helper has failed.
      while (!helper_failed.load()) std::this_thread::yield();
      return i;
    });
    FAIL() << "the failure was not raised";
  } catch (const std::runtime_error& e) {
    // The index differs from run to run, so just the start of the text is compared.
    EXPECT_EQ(std::string(e.what()).rfind("helper failed at ", 0), 0u);
  }
  // The callbacks refer to variables of this function. Were a helper still running after the
  // failure came out, it would use them after their end.
  EXPECT_EQ(in_flight.load(), 0);
  EXPECT_FALSE(parallel::pulling());
}

// The reverse of the test above: the caller fails while helpers are inside a call. It also works
// with no helpers, as the caller throws on its first index without waiting for anyone.
TEST_P(ParallelOps, AFailureOnTheCallersShareWaitsForTheHelpers) {
  const std::thread::id caller = std::this_thread::get_id();
  std::atomic<int> in_flight{0};
  std::atomic<bool> caller_failed{false};
  try {
    parallel::filter_map_indices(20000, [&](std::size_t i) -> std::optional<std::size_t> {
      in_flight.fetch_add(1);
      struct Leave {
        std::atomic<int>& count;
        ~Leave() { count.fetch_sub(1); }
      } leave{in_flight};
      if (std::this_thread::get_id() == caller) {
        caller_failed.store(true);
        throw std::invalid_argument("caller failed");
      }
      // Helpers hold their first chunk until the caller has failed.
      while (!caller_failed.load()) std::this_thread::yield();
      return i;
    });
    FAIL() << "the failure was not raised";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "caller failed");
  }
  // Zero means that the exception was held back until the waiting helpers had left their calls.
  EXPECT_EQ(in_flight.load(), 0);
  EXPECT_FALSE(parallel::pulling());
}

TEST_P(ParallelOps, AlongsideRunsBothActionsAndRaisesAFailureOfEither) {
  int left = 0;
  int right = 0;
  // Plain ints are enough because both actions are finished before alongside returns. 1 + 2 = 3
  // shows that both ran.
  parallel::alongside([&] { left = 1; }, [&] { right = 2; });
  EXPECT_EQ(left + right, 3);

  // Nested pairs, as the presentation copy runs them.
  std::atomic<int> parts{0};
  // Each outer action waits for a pair of its own. This must not deadlock even on a pool with a
  // single thread.
  parallel::alongside([&] { parallel::alongside([&] { parts.fetch_add(1); }, [&] { parts.fetch_add(1); }); },
                      [&] { parallel::alongside([&] { parts.fetch_add(1); }, [&] { parts.fetch_add(1); }); });
  EXPECT_EQ(parts.load(), 4);

  // A failure in one action does not cancel the other: it is raised after both have ended, so each
  // flag is already set when the exception arrives.
  std::atomic<bool> second_done{false};
  EXPECT_THROW(parallel::alongside([] { throw std::runtime_error("first failed"); }, [&] { second_done.store(true); }),
               std::runtime_error);
  EXPECT_TRUE(second_done.load());
  std::atomic<bool> first_done{false};
  EXPECT_THROW(parallel::alongside([&] { first_done.store(true); }, [] { throw std::out_of_range("second"); }),
               std::out_of_range);
  EXPECT_TRUE(first_done.load());
}

TEST_P(ParallelOps, DropOnPoolDestroysTheValueOnAWorker) {
  struct Tracker {
    std::promise<bool>* done = nullptr;
    // The destructor reports whether it ran on a pool worker. The null check covers a Tracker that
    // was given no promise.
    ~Tracker() {
      if (done) done->set_value(parallel::WorkerPool::of_current_thread() != nullptr);
    }
  };
  std::promise<bool> done;
  std::future<bool> on_worker = done.get_future();
  auto tracker = std::make_unique<Tracker>();
  tracker->done = &done;
  parallel::drop_on_pool(std::move(tracker));
  // Waits until the value has been destroyed, so the promise outlives its use by the worker.
  EXPECT_TRUE(on_worker.get());
}

// The shapes include pools where each thread may help, one with more threads than permitted
// helpers, and one where a pool exists but the caller may enlist none of it.
INSTANTIATE_TEST_SUITE_P(Shapes, ParallelOps,
                         testing::Values(PoolShape{1, 1}, PoolShape{2, 2}, PoolShape{4, 4}, PoolShape{4, 1},
                                         PoolShape{3, 3}, PoolShape{3, 0}),
                         shape_name);

// The dispatch gate's clock in these tests: the work done so far, each item
// adding its stated cost, so the decision does not hang on the machine's load.
std::atomic<std::int64_t> g_counted_ns{0};
std::int64_t counted_clock() { return g_counted_ns.load(std::memory_order_relaxed); }

TEST(ParallelDispatch, APassGoesToHelpersOnlyWhenItsWorkPaysForThem) {
  auto built = parallel::WorkerPool::build({3, 0, true});
  ASSERT_TRUE(built);
  // No dispatch mode is given, unlike in the fixture above, so the gate decides for itself.
  parallel::PoolOverride over(**built, 3);
  parallel::PaceClockOverride clock(&counted_clock);
  const std::thread::id caller = std::this_thread::get_id();
  // Runs the pass `times` times and counts the runs that left the caller.
  const auto runs_off_caller = [&](int times, std::int64_t item_ns, auto&& pass) {
    int off = 0;
    for (int run = 0; run < times; ++run) {
      std::atomic<bool> strayed{false};
      // The pass calls this once per index: it advances the clock by the item's stated cost and
      // records whether the index ran away from the caller.
      pass([&] {
        g_counted_ns.fetch_add(item_ns, std::memory_order_relaxed);
        if (std::this_thread::get_id() != caller) strayed.store(true, std::memory_order_relaxed);
      });
      off += strayed.load() ? 1 : 0;
    }
    return off;
  };
  // Cheap indices: the whole pass costs less than waking a helper.
  const int cheap = runs_off_caller(20, 5, [&](auto&& note) {
    auto out = parallel::map_indices(2000, [&](std::size_t i) {
      note();
      return mix(i);
    });
    EXPECT_EQ(out[1999], mix(1999));
    auto kept = parallel::select_indices(2000, [&](std::size_t i) {
      note();
      return i % 2 == 0;
    });
    EXPECT_EQ(kept.size(), 1000u);
  });
  EXPECT_EQ(cheap, 0);
  // Slow indices share the pass once the first few show the pace, on more
  // than one processor; the result is the sequential one either way.
  const int slow = runs_off_caller(3, 50'000, [&](auto&& note) {
    auto out = parallel::map_indices(400, [&](std::size_t i) {
      note();
      std::this_thread::sleep_for(std::chrono::microseconds(50));
      return mix(i);
    });
    for (std::size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], mix(i));
  });
  // With a second processor each of the three runs must have been shared.
  EXPECT_EQ(slow, parallel::core_count() > 1 ? 3 : 0);
  // A cheap pass whose first indices are slow, as on cold caches: the pace
  // is read only once enough time has passed to show the rest is cheap.
  const int cold_start = runs_off_caller(20, 5, [&](auto&& note) {
    auto out = parallel::map_indices(2000, [&](std::size_t i) {
      note();
      // The first 16 indices cost 40 ns and the rest 5, about 10.6 microseconds in all. Judged by
      // the first 16 alone, the pass would look like 80 microseconds and seem worth sharing.
      if (i < 16) g_counted_ns.fetch_add(35, std::memory_order_relaxed);
      return mix(i);
    });
    EXPECT_EQ(out[1999], mix(1999));
  });
  EXPECT_EQ(cold_start, 0);
}

// The gate prices each level of the enlist chain as a wake-up of its own,
// so a pass enlists only as many helpers as pay: none for a cheap pass, one
// for a small one, more as the rest grows dearer.
TEST(ParallelDispatch, TheGateEnlistsOnlyTheHelpersThatPay) {
  if (parallel::core_count() == 1) GTEST_SKIP() << "one processor: the gate never enlists";
  // Plays a pass to the gate without running one: the clock is set to done * pace_ns at 1, 2, 4
  // and so on, and the first answer other than 0 is returned. The clock goes back to 0 before the
  // gate is built, so elapsed time and finished indices match.
  const auto chosen = [](std::size_t n, std::int64_t pace_ns) {
    parallel::PaceClockOverride clock(&counted_clock);
    g_counted_ns.store(0);
    const parallel::PoolContext context{.pool = nullptr, .threads = 7, .most_helpers = 7};
    parallel::DispatchGate gate(context, n, 7, 0);
    for (std::size_t done = 1; done < n; done *= 2) {
      g_counted_ns.store(static_cast<std::int64_t>(done) * pace_ns);
      if (const std::size_t helpers = gate.helpers_wanted(done); helpers != 0) return helpers;
    }
    return std::size_t{0};
  };
  EXPECT_EQ(chosen(2000, 5), 0u);
  // 2,000 indices of 22 ns: one helper saves more than its wake-up, a chain
  // three wake-ups deep does not.
  EXPECT_EQ(chosen(2000, 22), 1u);
  // At 60 ns the pass is 120 microseconds of work and pays for three helpers. At 1,000 ns it is 2
  // ms and pays for all seven allowed.
  EXPECT_EQ(chosen(2000, 60), 3u);
  EXPECT_EQ(chosen(2000, 1000), 7u);

  // A pass whose gate chose one helper runs on at most two threads.
  auto built = parallel::WorkerPool::build({7, 0, true});
  ASSERT_TRUE(built);
  parallel::PoolOverride over(**built, 7);
  parallel::PaceClockOverride clock(&counted_clock);
  for (int run = 0; run < 10; ++run) {
    // Callbacks may run on two threads at once, so the set needs a lock.
    std::mutex seen_lock;
    std::set<std::thread::id> seen;
    auto out = parallel::map_indices(2000, [&](std::size_t i) {
      g_counted_ns.fetch_add(22, std::memory_order_relaxed);
      std::lock_guard lock(seen_lock);
      seen.insert(std::this_thread::get_id());
      return mix(i);
    });
    EXPECT_EQ(out[1999], mix(1999));
    // An upper bound, not an exact count: the helper may wake too late to claim anything, which
    // leaves the caller alone.
    EXPECT_LE(seen.size(), 2u);
  }
}

// On one processor no pass enlists a helper, whatever the override allows,
// since a helper would only take turns with the caller. The child process
// pins itself to one processor before the pool first counts them.
TEST(ParallelDispatchDeathTest, OnOneProcessorEveryPassRunsOnTheCaller) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Runs in the child and gives each failed step its own exit code, so the code tells where it
  // stopped. _Exit ends the process at once, without running destructors or waiting for pool
  // threads.
  const auto pinned_run = [] {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    // The pool is built after this, and on Linux new threads inherit the affinity, so its workers
    // are confined to the same processor.
    if (sched_setaffinity(0, sizeof one, &one) != 0) std::_Exit(2);
    if (parallel::core_count() != 1) std::_Exit(3);
    auto built = parallel::WorkerPool::build({3, 0, true});
    if (!built) std::_Exit(4);
    parallel::PoolOverride over(**built, 3);
    // The override permits three helpers, but the single processor outweighs it.
    if (parallel::PoolContext::current().most_helpers != 0) std::_Exit(5);
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<bool> strayed{false};
    const auto note = [&] {
      if (std::this_thread::get_id() != caller) strayed.store(true);
    };
    // Items slow enough to pay for helpers on more processors.
    auto slow = parallel::map_indices(200, [&](std::size_t i) {
      note();
      std::this_thread::sleep_for(std::chrono::microseconds(20));
      return mix(i);
    });
    if (slow.size() != 200 || slow[199] != mix(199)) std::_Exit(6);
    // The two-stage pass has no gate of its own.
    const std::vector<int> elements(300, 7);
    auto [first, second] = parallel::map_in_order_then_filter_map_indices(
        std::span<const int>(elements), 5000,
        [&](int e) {
          note();
          return e;
        },
        [&](std::size_t j) -> std::optional<std::size_t> {
          note();
          return j;
        });
    if (first.size() != 300 || second.size() != 5000 || second[4999] != 4999) std::_Exit(7);
    // Code 8 means that the results were right but some index ran on another thread.
    std::_Exit(strayed.load() ? 8 : 0);
  };
  EXPECT_EXIT(pinned_run(), testing::ExitedWithCode(0), "");
}

TEST(ParallelDispatch, AlongsideRunsTheFirstActionOnTheCallerWhenNoWorkerIsFree) {
  auto built = parallel::WorkerPool::build({1, 0, true});
  ASSERT_TRUE(built);
  // One helper is allowed, so what keeps the first action on the caller is that the single worker
  // is taken.
  parallel::PoolOverride over(**built, 1);
  std::atomic<bool> release{false};
  std::atomic<bool> busy{false};
  (*built)->spawn([&] {
    busy.store(true);
    while (!release.load()) std::this_thread::yield();
  });
  while (!busy.load()) std::this_thread::yield();
  const std::thread::id caller = std::this_thread::get_id();
  std::thread::id first_ran_on;
  bool second_ran = false;
  parallel::alongside([&] { first_ran_on = std::this_thread::get_id(); }, [&] { second_ran = true; });
  EXPECT_EQ(first_ran_on, caller);
  EXPECT_TRUE(second_ran);
  // The worker's loop ends on this flag alone, and the pool cannot wind down before it does.
  release.store(true);
}

TEST(ParallelDispatch, AlongsideEnlistsNoWorkerWhenTheCallerMayEnlistNone) {
  auto built = parallel::WorkerPool::build({2, 0, true});
  ASSERT_TRUE(built);
  // Two idle workers exist, but the caller may enlist none of them.
  parallel::PoolOverride over(**built, 0);
  const std::thread::id caller = std::this_thread::get_id();
  for (int round = 0; round < 10; ++round) {
    std::atomic<int> step{0};
    int first_step = 0;
    int second_step = 0;
    std::thread::id first_ran_on;
    parallel::alongside(
        [&] {
          first_ran_on = std::this_thread::get_id();
          // The shared counter records the order: the caller runs the second action first, then
          // the first, because no worker has been asked to take it.
          first_step = ++step;
        },
        [&] {
          // Long enough for an idle worker to take the first action.
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
          second_step = ++step;
        });
    ASSERT_EQ(first_ran_on, caller);
    ASSERT_EQ(second_step, 1);
    ASSERT_EQ(first_step, 2);
  }
}

TEST(ParallelProcessPool, OperationsRunOnTheProcessPoolAfterStartUp) {
  parallel::start_worker_pool();
  // The second call must be harmless, since the pool is already running.
  parallel::start_worker_pool();
  // No override is active here, so the limit has to follow from the processor count and the size
  // of the process pool.
  EXPECT_EQ(parallel::most_helpers(),
            parallel::most_helpers_for(parallel::core_count(), parallel::process_pool().thread_count()));
  auto out = parallel::map_indices(100000, [](std::size_t i) { return mix(i); });
  ASSERT_EQ(out.size(), 100000u);
  // Checks a sample of the results; the stride of 997 is no multiple of a power of two, so it
  // falls at varying places within the chunks.
  for (std::size_t i = 0; i < out.size(); i += 997) ASSERT_EQ(out[i], mix(i));
}

}  // namespace

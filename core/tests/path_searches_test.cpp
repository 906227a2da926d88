/*
 * Exercises batched path searches from filing a request to using its answer. Most tests build a
 * world on a small map, add walkers and switch batching on, which creates world.path_batch.
 * Requests registered there wait in pending until one pass answers them into ready, where a mover
 * later takes or claims its own answer. Batching must be on before requests are registered,
 * because the helpers dereference the batch directly. The budget test swaps the world-backed host
 * for one with fixed step counts, so that cuts can be traced by hand.
 */
#include "sim/world_movers/path_searches.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "path_search_world.h"
#include "sim/movement/path_batch.h"
#include "sim/parallel/operations.h"
#include "sim/parallel/worker_pool.h"

namespace {

namespace path_batch = sim::movement::path_batch;
namespace ps = sim::world::path_searches;
using path_search_world::add_walker;
using path_search_world::Services;
using path_search_world::walker_rules;
using path_search_world::world_on;
using sim::world::Simulation;

// Cells are written (column, row). The room at columns 3 to 6 of rows 2 and 3 opens only at (6,
// 4), and (7, 6) is the only way between row 5 and the bottom row. Cell (9, 7) is shut in by (8,
// 6), (9, 6) and (8, 7). Changing a character here can change which trips have a route.
const std::vector<std::string_view> kRows = {
    "..........",  //
    "..######..",  //
    "..#....#..",  //
    "..#....#..",  //
    "..####.#..",  //
    "..........",  //
    "#######.##",  //
    "........#.",  //
};

using Scans = sim::world::target_scans::ScanAnswers<int>;
using SideWork = sim::world::target_scans::BatchedWorkHost<int>::SideWork;

// Runs one pass with the default budget and returns what the side scans produced. In the tests
// below an empty result goes with a scan count of zero, so scans_run shows whether the side work
// was started at all.
std::optional<Scans> answer(Simulation& world, const rules::ruleset::RuleSet& rules, Services& services,
                            int* scans_run = nullptr) {
  // The scans run a parallel operation of their own beside the searches.
  const SideWork scans = [scans_run] {
    if (scans_run != nullptr) ++*scans_run;
    // Only indices 7 and 8 of the 300 yield a value, so a completed scan must give exactly {7, 8}.
    return sim::parallel::filter_map_indices(
        300, [](std::size_t i) { return i == 7 || i == 8 ? std::optional<int>(static_cast<int>(i)) : std::nullopt; });
  };
  return ps::answer_path_searches_within<int>(world, rules, ps::PathSearchBudget{}, scans, services);
}

// Walkers to cells around the map, some inside the walled room (entered
// through its gap), one to the sealed corner cell (9, 7).
void add_walkers(Simulation& world) {
  // The position in this list fixes the id, counting from 1. The third trip, to (9, 7), is
  // therefore walker 3, the id that the route check singles out.
  const std::vector<std::pair<path_search_world::Cell, path_search_world::Cell>> trips = {
      {{0, 0}, {4, 3}}, {{9, 0}, {0, 7}}, {{1, 5}, {9, 7}}, {{0, 7}, {5, 2}},
      {{3, 0}, {6, 5}}, {{8, 3}, {2, 7}}, {{6, 0}, {0, 4}}, {{5, 5}, {3, 3}},
  };
  std::uint64_t id = 1;
  for (const auto& [from, to] : trips) add_walker(world, id++, from, to);
}

// Needs the batch to exist and walkers 1 to 8 to be present. The ids mix the request kinds and
// urgencies: 6 becomes a kCode2Ladder at urgency 2, while 7 becomes a kNoQueue at urgency 1. Only
// the four even ids are urgent, too few to bring in the crowded limit.
void request_all(Simulation& world) {
  for (std::uint64_t id = 1; id <= 8; ++id) {
    const std::uint8_t kind = id % 3 == 0   ? path_batch::kCode2Ladder
                              : id % 3 == 1 ? path_batch::kNoQueue
                                            : path_batch::kRetryRecursion;
    path_batch::register_deferred_path_search(&*world.path_batch, id, kind, id % 2 == 0 ? 2 : 1);
  }
}

// Without a batch the pass must leave everything alone: no scan, no refresh, and no batch created
// as a side effect.
TEST(PathSearches, BatchingOffDeclinesAndDoesNothing) {
  Simulation world = world_on(kRows);
  const auto rules = walker_rules();
  add_walker(world, 1, {0, 0}, {4, 3});
  Services services(world);
  int scans = 0;
  EXPECT_FALSE(answer(world, rules, services, &scans));
  EXPECT_EQ(scans, 0);
  EXPECT_EQ(services.refreshes, 0);
  EXPECT_FALSE(world.path_batch);
  EXPECT_FALSE(ps::path_batch_stats(world));
  EXPECT_TRUE(ps::pending_path_search_actor_ids(world).empty());
  ps::WorldPathBatchHost host(world, rules, services);
  // A null batch makes the deferral return false, so nothing was queued for the mover. The same
  // call returns true below, once a batch exists.
  EXPECT_FALSE(path_batch::defer_path_search_in(nullptr, &host, 1, path_batch::kNoQueue, 0));

  // Switching on makes an empty batch once; a later call keeps it.
  ps::batch_path_searches(world);
  ASSERT_TRUE(world.path_batch);
  EXPECT_TRUE(path_batch::defer_path_search_in(&*world.path_batch, &host, 1, path_batch::kNoQueue, 0));
  ps::batch_path_searches(world);
  // Id 1 was queued before the second switch-on, so finding it here shows that the second call did
  // not replace the batch.
  EXPECT_EQ(ps::pending_path_search_actor_ids(world), std::vector<std::uint64_t>{1});
}

// The batch is part of the world's state. Even an empty one changes the hash, a single pending
// request changes it again, and a clone must carry the requests to hash the same.
TEST(PathSearches, TheWorldFoldsAndClonesItsBatch) {
  Simulation world = world_on(kRows);
  const std::uint64_t off = world.state_hash();
  ps::batch_path_searches(world);
  const std::uint64_t on = world.state_hash();
  EXPECT_NE(on, off);
  path_batch::register_deferred_path_search(&*world.path_batch, 4, path_batch::kCode2Ladder, 2);
  EXPECT_NE(world.state_hash(), on);
  const Simulation copy = world.clone();
  ASSERT_TRUE(copy.path_batch);
  EXPECT_EQ(copy.path_batch->pending, world.path_batch->pending);
  EXPECT_EQ(copy.state_hash(), world.state_hash());
}

// Results must not depend on the number of workers. The expected keys and answers come from direct
// calls on a separate world, and every thread count is compared with that one map.
TEST(PathSearches, BatchedAnswersEqualSerialSearchesOnOneTwoAndFourWorkers) {
  const auto rules = walker_rules();
  // The serial answers: each request searched alone on this thread.
  Simulation reference = world_on(kRows);
  add_walkers(reference);
  Services reference_services(reference);
  const ps::WorldPathBatchHost serial(reference, rules, reference_services);
  std::map<std::uint64_t, path_batch::BatchedSearch> expected;
  for (std::uint64_t id = 1; id <= 8; ++id) {
    // Every reference search uses NoQueue, whereas request_all mixes the kinds, so the comparison
    // below also requires that the kind leaves these keys and answers unchanged.
    const auto search = serial.batched_search(id, path_batch::NoQueue{}, path_batch::kSearchStepLimit);
    ASSERT_TRUE(search) << id;
    expected.emplace(id, *search);
  }
  // Every trip but the one into the sealed corner finds a route.
  for (const auto& [id, search] : expected) {
    const auto* route = std::get_if<path_batch::Route>(&search.answer);
    // Walker 3 may report its failure either as something other than a Route or as an empty Route;
    // both satisfy this check.
    EXPECT_EQ(route != nullptr && !route->empty(), id != 3) << id;
  }

  for (const std::size_t threads : {1u, 2u, 4u}) {
    auto pool = sim::parallel::WorkerPool::build({.threads = threads});
    ASSERT_TRUE(pool);
    sim::parallel::PoolOverride use(**pool, threads, sim::parallel::Dispatch::Always);
    // Each thread count gets a fresh world, so no answers or counters carry over from the round
    // before.
    Simulation world = world_on(kRows);
    add_walkers(world);
    ps::batch_path_searches(world);
    request_all(world);
    Services services(world);
    int scans = 0;
    const auto answers = answer(world, rules, services, &scans);
    ASSERT_TRUE(answers) << threads;
    EXPECT_EQ(*answers, (Scans{7, 8}));
    EXPECT_EQ(scans, 1);
    EXPECT_EQ(services.refreshes, 1);
    // All eight requests are filed, including walker 3's: a search that finds no route is still an
    // answer and still has a key.
    ASSERT_EQ(world.path_batch->ready.size(), 8u) << threads;
    for (const auto& [id, slot] : world.path_batch->ready) {
      ASSERT_TRUE(slot.key) << id;
      EXPECT_EQ(*slot.key, expected.at(id).key) << id << " on " << threads;
      EXPECT_EQ(slot.answer, expected.at(id).answer) << id << " on " << threads;
    }
    EXPECT_TRUE(world.path_batch->pending.empty());
    EXPECT_EQ(world.path_batch->stats.searched, 8u);
  }
}

// An answer belongs to one id, can be taken once, and is handed out only while the mover's present
// key equals the key stored with it.
TEST(PathSearches, AnAnswerIsTakenOnlyByItsOwnMoverWhileItsKeyHolds) {
  const auto rules = walker_rules();
  Simulation world = world_on(kRows);
  add_walkers(world);
  ps::batch_path_searches(world);
  request_all(world);
  Services services(world);
  ASSERT_TRUE(answer(world, rules, services));
  ps::WorldPathBatchHost host(world, rules, services);
  auto* batch = &*world.path_batch;

  // Copied before anything is taken, so the expected values do not depend on what taking does to
  // the slots.
  const auto first = batch->ready.at(1).answer;
  const auto second = batch->ready.at(2).answer;
  // If the two answers were equal, handing one mover the other's answer would go unnoticed.
  ASSERT_NE(first, second);
  EXPECT_EQ(path_batch::take_batched_search(batch, host, 2, false), second);
  EXPECT_EQ(path_batch::take_batched_search(batch, host, 1, false), first);
  // Taken once, and never by another mover.
  EXPECT_FALSE(path_batch::take_batched_search(batch, host, 1, false));
  EXPECT_FALSE(path_batch::take_batched_search(batch, host, 42, false));
  // A mover that moved on no longer matches its answer's key.
  world.substrate.store.get_mut(3)->position.put_location({path_search_world::centre(2), 1408, 0});
  // Walker 3 started at (1, 5) and has been placed in column 2, so its present key differs from
  // the stored one.
  EXPECT_FALSE(path_batch::take_batched_search(batch, host, 3, false));
  // A refused take leaves the slot and its key in place.
  EXPECT_TRUE(batch->ready.at(3).key);
  // A mover's answer can be claimed by deferring again, not by another.
  EXPECT_FALSE(path_batch::defer_path_search_in(batch, &host, 4, path_batch::kNoQueue, 0));
  // The deferral returned false because a matching answer was already there: the slot is marked as
  // claimed and no second request is needed.
  EXPECT_TRUE(batch->ready.at(4).claimed);
  EXPECT_FALSE(batch->ready.at(5).claimed);
}

// With no grid the pass still empties the waiting list into ready, but each slot has no key. The
// side scans are not started and the grid is not refreshed, so the caller gets no scan results.
TEST(PathSearches, WithoutAPathGridEveryTakenRequestIsAnsweredWithoutAPath) {
  const auto rules = walker_rules();
  Simulation world = world_on(kRows);
  add_walkers(world);
  ps::batch_path_searches(world);
  request_all(world);
  Services services(world);
  services.grid_present = false;
  int scans = 0;
  EXPECT_FALSE(answer(world, rules, services, &scans));
  EXPECT_EQ(scans, 0);
  EXPECT_EQ(services.refreshes, 0);
  ASSERT_EQ(world.path_batch->ready.size(), 8u);
  for (const auto& [id, slot] : world.path_batch->ready) EXPECT_FALSE(slot.key) << id;
}

TEST(PathSearches, AnEmptyListZeroesTheCountersAndStillRecordsASample) {
  const auto rules = walker_rules();
  Simulation world = world_on(kRows);
  ps::batch_path_searches(world);
  // Nonzero starting values make the reset visible: 5 and 99 must both read 0 afterwards, while
  // the sample count goes from 0 to 1.
  world.path_batch->stats.searched = 5;
  world.path_batch->stats.steps = 99;
  Services services(world);
  int scans = 0;
  EXPECT_FALSE(answer(world, rules, services, &scans));
  EXPECT_EQ(scans, 0);
  const auto stats = ps::path_batch_stats(world);
  ASSERT_TRUE(stats);
  EXPECT_EQ(stats->searched, 0u);
  EXPECT_EQ(stats->steps, 0u);
  EXPECT_EQ(stats->samples, 1u);
}

// A search stopped by its step limit leaves no answer in ready. It is counted as both capped and
// left out, and its mover's blocked timer starts at the world's frame, which is why the frame is
// set to 300 first.
TEST(PathSearches, ACappedSearchFilesNothingAndStartsTheBlockedTimer) {
  auto rules = walker_rules();
  Simulation world = world_on(kRows);
  world.session.binary_frame = 300;
  add_walkers(world);
  ps::batch_path_searches(world);
  // Eight urgent re-paths make a crowded frame; a limit of one step caps
  // every one of them.
  for (std::uint64_t id = 1; id <= 8; ++id) {
    path_batch::register_deferred_path_search(&*world.path_batch, id, path_batch::kCode2Ladder, 2);
  }
  Services services(world);
  ps::PathSearchBudget budget;
  budget.crowded_limit = 1;
  const SideWork none;
  // Default-constructed side work is accepted, and the pass still returns a value.
  ASSERT_TRUE(ps::answer_path_searches_within<int>(world, rules, budget, none, services));
  const auto stats = ps::path_batch_stats(world);
  EXPECT_EQ(stats->capped, 8u);
  EXPECT_EQ(stats->left_out, 8u);
  EXPECT_TRUE(world.path_batch->ready.empty());
  const auto& timer = world.substrate.store.get(1)->navigation.path_runtime.blocked_timer;
  EXPECT_EQ(timer, sim::timer::CdTimer::started(300, 45));

  // Seven urgent re-paths are no crowd: none is capped.
  for (std::uint64_t id = 1; id <= 7; ++id) {
    path_batch::register_deferred_path_search(&*world.path_batch, id, path_batch::kCode2Ladder, 2);
  }
  // The budget still holds the limit of one step, so it is the count of seven that keeps it from
  // applying. Finding seven answers rather than eight also shows that walker 8's request was not
  // carried over from the first pass.
  ASSERT_TRUE(ps::answer_path_searches_within<int>(world, rules, budget, none, services));
  EXPECT_EQ(ps::path_batch_stats(world)->capped, 0u);
  EXPECT_EQ(world.path_batch->ready.size(), 7u);
}

// The figures are derived when read. The number left out is waiting minus answered, held at zero
// when more were answered than waited, and the last sample is the one just before next_sample.
TEST(PathSearches, TheStatisticsReadOut) {
  Simulation world = world_on(kRows);
  ps::batch_path_searches(world);
  auto& batch = *world.path_batch;
  struct Case {
    std::size_t waiting;
    std::size_t answered;
    std::vector<double> ring;
    std::size_t next;
    std::size_t left_out;
    double last, mean, peak;
  };
  // A full ring of 64 samples: one 9, one 3 and 62 ones, giving a mean of 74 / 64 = 1.15625.
  std::vector<double> full(path_batch::kStatSamples, 1.0);
  full[0] = 9.0;
  full[5] = 3.0;
  // In the first case 5 - 3 leaves 2, and the empty ring reads as zeros. In the second 3 - 5 must
  // give 0 instead of wrapping round, and next 3 points back to the 6.0 at index 2. In the third
  // next 1 points back to the 9.0 at index 0.
  const Case cases[] = {
      {5, 3, {}, 0, 2, 0, 0, 0},
      {3, 5, {2.0, 4.0, 6.0}, 3, 0, 6.0, 4.0, 6.0},
      {4, 4, full, 1, 0, 9.0, (9.0 + 3.0 + 62.0) / 64.0, 9.0},
  };
  for (const Case& c : cases) {
    batch.stats.waiting = c.waiting;
    batch.stats.answered = c.answered;
    // A decoy: the result must come from waiting and answered, never from this stored value.
    batch.stats.left_out = 77;
    batch.samples_ms = c.ring;
    batch.next_sample = c.next;
    const auto stats = ps::path_batch_stats(world);
    ASSERT_TRUE(stats);
    EXPECT_EQ(stats->left_out, c.left_out) << c.waiting;
    EXPECT_EQ(stats->samples, c.ring.size()) << c.waiting;
    EXPECT_DOUBLE_EQ(stats->last_ms, c.last) << c.waiting;
    EXPECT_DOUBLE_EQ(stats->mean_ms, c.mean) << c.waiting;
    EXPECT_DOUBLE_EQ(stats->peak_ms, c.peak) << c.waiting;
  }
}

// The key decides whether a stored answer still applies, so it must change with the inputs listed
// here. It must also ignore health, or a mover would lose its answer whenever it was damaged.
TEST(PathSearches, TheSearchKeyFollowsWhatTheSearchReads) {
  const auto rules = walker_rules();
  using sim::game_entity::GameEntity;
  struct Case {
    const char* name;
    void (*change)(GameEntity&);
    bool same;
  };
  // Health is the one change expected to keep the key. The veterancy bits 0x40000000 are the
  // single-precision value 2.0.
  const Case cases[] = {
      {"health", [](GameEntity& e) { e.health.current = 3; }, true},
      {"owner", [](GameEntity& e) { e.owner = sim::intern::InternedId{9}; }, false},
      {"mission", [](GameEntity& e) { e.mission.queued = 5; }, false},
      {"attack target", [](GameEntity& e) { e.attack_target.target = sim::combat::attack_target::EntityTarget{4}; },
       false},
      {"fine position",
       [](GameEntity& e) {
         e.position.put_location({140, 128, 0});
       },
       false},
      {"goal cell",
       [](GameEntity& e) {
         // The result of get_if is dereferenced unchecked, so add_walker has to give the entity a
         // walk payload.
         e.locomotor->runtime_payload.get_if<sim::locomotion::runtime_payload::WalkRuntime>()->destination =
             sim::components::DriveCoord{900, 900, 0};
       },
       false},
      {"veterancy", [](GameEntity& e) { e.veterancy.raw = util::native_x87::NativeF32Bits::from_bits(0x40000000); },
       false},
      {"radio contact", [](GameEntity& e) { e.seldom->radio_contacts.write().slots = {std::uint64_t{6}}; }, false},
      {"on a bridge", [](GameEntity& e) { e.on_bridge.value = true; }, false},
  };
  for (const Case& c : cases) {
    // A fresh world per case keeps one change from hiding the effect of another. The host works
    // from the live entity on each call, so editing the store between the two calls is enough.
    Simulation world = world_on(kRows);
    add_walker(world, 1, {0, 0}, {4, 3});
    Services services(world);
    const ps::WorldPathBatchHost host(world, rules, services);
    const auto before = host.foot_search_key(1);
    ASSERT_TRUE(before) << c.name;
    c.change(*world.substrate.store.get_mut(1));
    const auto after = host.foot_search_key(1);
    ASSERT_TRUE(after) << c.name;
    EXPECT_EQ(*after == *before, c.same) << c.name;
  }
  // No key for a mover that is missing or whose type the rules lack.
  Simulation world = world_on(kRows);
  add_walker(world, 1, {0, 0}, {4, 3});
  // The name is interned but has no entry in the rules, which is enough to leave the mover without
  // a key. Id 2, checked last, was never added.
  world.substrate.store.get_mut(1)->type_ref = world.interner.intern("Nobody");
  Services services(world);
  const ps::WorldPathBatchHost host(world, rules, services);
  EXPECT_FALSE(host.foot_search_key(1));
  EXPECT_FALSE(host.foot_search_key(2));
}

// Every search takes the steps set for its id and records the limit it got.
class StepHost final : public path_batch::PathBatchHost {
 public:
  bool heads_for_own_cell(std::uint64_t, std::uint8_t) const override { return false; }
  std::optional<path_batch::FootSearchKey> foot_search_key(std::uint64_t) const override {
    return path_batch::FootSearchKey{};
  }
  std::optional<path_batch::BatchedSearch> batched_search(std::uint64_t id, const path_batch::WaitingRequest&,
                                                          std::uint64_t step_limit) const override {
    // The method is const and may be called from several workers at once, so the mutable map is
    // written under the lock.
    const std::lock_guard lock(mutex);
    limits[id] = step_limit;
    path_batch::BatchedSearch search;
    // Steps are charged only up to the limit, and needing exactly the limit already counts as
    // capped. With a limit of 4096, a search set to 100 steps reports 100 and Done, while one set
    // to 5000 would report 4096 and AtLimit.
    search.steps = std::min(steps.at(id), step_limit);
    search.end = steps.at(id) >= step_limit ? path_batch::SearchEnd::AtLimit : path_batch::SearchEnd::Done;
    search.answer = path_batch::Route{2};
    return search;
  }
  void start_blocked_timer(std::uint64_t) override {}

  // Must be filled for every registered id before the pass, since at() throws for an id that is
  // missing.
  std::map<std::uint64_t, std::uint64_t> steps;
  mutable std::map<std::uint64_t, std::uint64_t> limits;
  mutable std::mutex mutex;
};

// Drives the pass directly with a batch and StepHost, without a world. Urgent requests and the
// others are charged to separate budgets, and a crowd of urgent ones also lowers the limit of each
// search.
TEST(PathSearches, TheFramesBudgetsCutAndLimitTheRepaths) {
  const auto budgets = ps::pass_budgets(ps::PathSearchBudget{});
  struct Case {
    const char* name;
    std::vector<std::uint64_t> urgent_steps;  // ids 1, 2, ...
    std::vector<std::uint64_t> other_steps;   // ids 101, 102, ...
    std::set<std::uint64_t> answered;
    // The limit walker 1 must have been given; 0 marks a case without urgent requests and skips
    // the check.
    std::uint64_t urgent_limit;
  };
  // A request is answered while the steps spent before it are still under the budget, so the one
  // that crosses the line is kept. 20000 + 12000 = 32000 leaves room for the third search; 20000 +
  // 13000 = 33000 exceeds 32768, so the third is cut though it needs only 5 steps.
  const Case cases[] = {
      {"two of 10000 survive, a third is cut", {10000, 10000, 10}, {}, {1, 2}, path_batch::kSearchStepLimit},
      {"other urgencies share 32768", {}, {20000, 12000, 5}, {101, 102, 103}, 0},
      {"other urgencies cut past 32768", {}, {20000, 13000, 5}, {101, 102}, 0},
      {"seven urgent get no limit",
       std::vector<std::uint64_t>(7, 100),
       {},
       {1, 2, 3, 4, 5, 6, 7},
       path_batch::kSearchStepLimit},
      {"eight urgent get 4096 each", std::vector<std::uint64_t>(8, 100), {}, {1, 2, 3, 4, 5, 6, 7, 8}, 4096},
  };
  for (const Case& c : cases) {
    StepHost host;
    path_batch::PathBatch batch;
    for (std::size_t i = 0; i < c.urgent_steps.size(); ++i) {
      host.steps[i + 1] = c.urgent_steps[i];
      path_batch::register_deferred_path_search(&batch, i + 1, path_batch::kCode2Ladder, 2);
    }
    for (std::size_t i = 0; i < c.other_steps.size(); ++i) {
      // Starting these ids at 101 keeps them apart from the urgent ones, which the check on limits
      // below relies on.
      host.steps[i + 101] = c.other_steps[i];
      path_batch::register_deferred_path_search(&batch, i + 101, path_batch::kCode2Ladder, 1);
    }
    path_batch::answer_path_searches(batch, host, budgets);
    std::set<std::uint64_t> answered;
    for (const auto& [id, slot] : batch.ready) answered.insert(id);
    EXPECT_EQ(answered, c.answered) << c.name;
    if (c.urgent_limit != 0) {
      EXPECT_EQ(host.limits.at(1), c.urgent_limit) << c.name;
    }
    for (const auto& [id, limit] : host.limits) {
      if (id > 100) {
        // The shared budget drops whole requests; it does not shorten the searches that do run.
        EXPECT_EQ(limit, path_batch::kSearchStepLimit) << c.name;
      }
    }
  }
}

TEST(PathSearches, ThePassLimitsAreTheBudgetInOrder) {
  const sim::world::target_scans::PathSearchLimits limits;
  EXPECT_EQ(ps::budget_of(limits), ps::PathSearchBudget{});
  // Four different values would expose two swapped fields. The 256 beside them has no place in the
  // budget.
  EXPECT_EQ(ps::budget_of({{1, 2, 3, 4}, 256}), (ps::PathSearchBudget{1, 2, 3, 4}));
}

}  // namespace

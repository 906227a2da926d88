/*
 * Checks how answer_batched_work gathers one answer per logic entry and hands the list to its
 * host. A scripted host derives its answers from the entry ids, and the tests compare the
 * installed list with one built directly from the logic order. The scans run either as side work
 * inside the path search call or outside it when that call declines them, and both ways must
 * install the same list.
 */
#include "sim/world_movers/target_scans.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "sim/parallel/worker_pool.h"
#include "sim/world/simulation.h"

namespace {

using sim::world::Simulation;
namespace ts = sim::world::target_scans;

struct Answer {
  std::uint64_t id = 0;
  std::uint64_t scan = 0;
  friend bool operator==(const Answer&, const Answer&) = default;
};

// The flags script the host's replies, and the other members record what it was asked. With
// installed as an optional, an empty list, as for 0 entries, differs from no install at all.
struct FakeBatch : ts::BatchedWorkHost<Answer> {
  bool batch = true;
  bool cells = true;
  // The path searches run the side work.
  bool side = true;
  bool taken = false;
  int released = 0;
  std::optional<ts::PathSearchLimits> limits;
  std::optional<std::vector<Answer>> installed;

  bool has_scan_batch(const Simulation&) const override { return batch; }
  bool take_shared_cell_dummy(Simulation&) override { return taken = cells; }
  void release_shared_cell_dummy(Simulation&) override { ++released; }
  // Every third entry yields nothing.
  std::optional<Answer> answer_scan(const Simulation& world, std::size_t index) const override {
    // The gaps must close up in the result: 7 entries skip indexes 2 and 5 and leave 5 answers.
    if (index % 3 == 2) return std::nullopt;
    const std::uint64_t id = world.logic.ids()[index];
    return Answer{id, id * 11};
  }
  std::optional<std::vector<Answer>> answer_path_searches_within(Simulation&, const ts::PathSearchLimits& l,
                                                                 const SideWork& work) override {
    limits = l;
    // Returning without calling work leaves the scans undone, so the caller has to run them
    // itself.
    if (!side) return std::nullopt;
    return work();
  }
  void install_scan_answers(Simulation&, std::vector<Answer> answers) override { installed = std::move(answers); }
};

Simulation world_of(std::uint64_t entries) {
  Simulation world = Simulation::construct({.seed = 3});
  // Ids fall from 1000 as entries join, so a list sorted by id would not match the join order.
  for (std::uint64_t i = 0; i < entries; ++i) world.logic.join(1000 - i);
  return world;
}

std::vector<Answer> expected_answers(const Simulation& world) {
  std::vector<Answer> out;
  for (std::size_t i = 0; i < world.logic.size(); ++i) {
    if (i % 3 != 2) out.push_back({world.logic.ids()[i], world.logic.ids()[i] * 11});
  }
  return out;
}

TEST(TargetScans, AnswersAreInstalledInLogicOrderInlineOrOnThePool) {
  auto pool = sim::parallel::WorkerPool::build({.threads = 4});
  ASSERT_TRUE(pool);
  sim::parallel::PoolOverride use(**pool, 4, sim::parallel::Dispatch::Always);
  for (const std::uint64_t entries : {0u, 7u, 255u, 256u, 700u}) {
    for (const bool side : {true, false}) {
      SCOPED_TRACE(testing::Message() << entries << " entries, side work " << side);
      Simulation world = world_of(entries);
      FakeBatch host;
      host.side = side;
      ts::answer_batched_work(world, host);
      ASSERT_TRUE(host.installed);
      EXPECT_EQ(*host.installed, expected_answers(world));
      // One release per run, whichever way the scans ran.
      EXPECT_EQ(host.released, 1);
      EXPECT_EQ(host.limits, (ts::PathSearchLimits{{16384, 32768, 4096, 8}, 256}));
    }
  }
}

TEST(TargetScans, NoBatchOrNoCellsInstallsNothing) {
  struct Case {
    bool batch;
    bool cells;
  };
  for (const Case c : {Case{false, true}, Case{true, false}}) {
    Simulation world = world_of(300);
    FakeBatch host;
    host.batch = c.batch;
    host.cells = c.cells;
    ts::answer_batched_work(world, host);
    EXPECT_FALSE(host.installed);
    EXPECT_EQ(host.released, 0);
    // The path searches are still answered.
    EXPECT_TRUE(host.limits);
  }
}

}  // namespace

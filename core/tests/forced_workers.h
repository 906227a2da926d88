#pragma once

// For a test's scope: every parallel dispatch goes to a pool of `workers`
// helpers; with 0, nothing changes and the passes run on the caller.

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <optional>

#include "sim/parallel/worker_pool.h"

class ForcedWorkers {
 public:
  explicit ForcedWorkers(std::size_t workers) {
    if (workers == 0) return;
    auto built = sim::parallel::WorkerPool::build({.threads = workers});
    EXPECT_TRUE(built);
    if (!built) return;
    pool_ = std::move(*built);
    use_.emplace(*pool_, workers, sim::parallel::Dispatch::Always);
  }
  ForcedWorkers(const ForcedWorkers&) = delete;
  ForcedWorkers& operator=(const ForcedWorkers&) = delete;

 private:
  std::unique_ptr<sim::parallel::WorkerPool> pool_;
  std::optional<sim::parallel::PoolOverride> use_;
};

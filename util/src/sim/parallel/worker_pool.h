#pragma once

// The process's worker threads. One pool of 3 threads ("worker 0" to
// "worker 2", 8 MiB stacks) is started once by the program's entry and never
// stopped; every parallel operation of sim::parallel runs on it. Jobs come
// from one shared queue. A thread that waits for a scope blocks, unless it is
// one of the pool's own workers: a waiting worker runs queued jobs meanwhile,
// so jobs that start parallel work of their own never starve the pool.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <pthread.h>

#include "util/error.h"

namespace sim::parallel {

struct PoolConfig {
  std::size_t threads = 0;
  std::size_t stack_size = 0;  // 0: the platform's default
  bool named = false;          // "worker 0", "worker 1", ...
};

// The configuration of the process's pool: 3 named threads with 8 MiB stacks.
PoolConfig worker_pool();

// The configuration a pool gets when parallel work runs before
// start_worker_pool: one thread per available processor, default stacks.
PoolConfig default_pool();

class WorkerPool {
 public:
  using Job = std::move_only_function<void()>;

  // Starts the threads and returns once every one of them runs; the error is
  // the system's description of a thread that could not be created.
  static util::Result<std::unique_ptr<WorkerPool>> build(const PoolConfig& config);

  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;
  // Runs every queued job, then joins the threads.
  ~WorkerPool();

  std::size_t thread_count() const { return threads_.size(); }

  // Queues a job that nobody waits for. It must not throw.
  void spawn(Job job);

  // The pool whose worker the calling thread is, or null.
  static WorkerPool* of_current_thread();

 private:
  friend class Scope;
  explicit WorkerPool(std::size_t threads);
  static void* thread_main(void* argument);
  void work(std::size_t index, bool named);
  void push(Job job);
  // Returns once `pending` is 0; a worker of this pool runs queued jobs meanwhile.
  void wait_for(const std::atomic<std::size_t>& pending);
  void wake_waiters();

  std::mutex mutex_;
  std::condition_variable work_ready_;  // a job was queued, a scope finished, or stop
  std::condition_variable scope_done_;  // a scope finished (waiters outside the pool)
  std::deque<Job> queue_;
  std::atomic<std::size_t> queued_{0};  // queue_.size(), read without the lock by idle workers
  bool stop_ = false;
  std::size_t started_ = 0;
  std::vector<pthread_t> threads_;
};

// Counts the jobs handed to it; the opening thread waits until they are all
// done and then raises again the first failure caught in any of them.
class Scope {
 public:
  explicit Scope(WorkerPool& pool) : pool_(pool) {}
  Scope(const Scope&) = delete;
  Scope& operator=(const Scope&) = delete;
  // Waits for outstanding jobs (without raising) when wait() was not reached.
  ~Scope();

  WorkerPool& pool() const { return pool_; }

  // Hands a job to the pool; a failure it throws is recorded, not propagated.
  void spawn(WorkerPool::Job job);
  // As spawn, for a job the opening thread may take back with reclaim until
  // a worker starts it. A job taken back counts as done and never runs on
  // the pool; what it holds is released whenever the pool gets to it.
  std::shared_ptr<std::atomic<bool>> spawn_reclaimable(WorkerPool::Job job);
  // Counts `count` jobs ahead, each handed later with spawn_expected or
  // taken back with reclaim first: each counts once either way, so a job
  // may be taken back before whoever hands it has done so.
  void expect(std::size_t count);
  // Hands a reclaimable job counted by expect, `started` its flag.
  void spawn_expected(std::shared_ptr<std::atomic<bool>> started, WorkerPool::Job job);
  // True when the job was taken back: the caller runs it itself.
  bool reclaim(std::atomic<bool>& started);
  // Keeps the first failure of the scope.
  void record_failure(std::exception_ptr failure);
  // Waits for every job handed to the scope, then rethrows the first failure.
  void wait();

 private:
  void finish_one();

  WorkerPool& pool_;
  std::atomic<std::size_t> pending_{0};
  std::mutex failure_mutex_;
  std::exception_ptr failure_;
};

// The process-wide pool cell: the pool of start_worker_pool, or the default
// one created by the first parallel work that runs before it.
class PoolCell {
 public:
  // Builds the pool from `config` at most once per cell. Returns the warning
  // to log when the cell already holds a pool or the threads cannot be created.
  std::optional<std::string> start(const PoolConfig& config);
  // The cell's pool, creating the default one on first use.
  WorkerPool& get();

 private:
  std::once_flag started_;
  std::mutex mutex_;
  std::atomic<WorkerPool*> pool_{nullptr};
  std::unique_ptr<WorkerPool> owned_;
};

// Starts the process's pool with worker_pool(), once; later calls return at
// once. When parallel work already created the default pool, or the threads
// cannot be created, logs a warning and goes on.
void start_worker_pool();

// The process's pool (the default one when start_worker_pool has not run).
WorkerPool& process_pool();

// Processors available to the process, built once; the largest size value
// when the system cannot report it.
std::size_t core_count();

// min(threads, cores - 1): none on one processor.
std::size_t most_helpers_for(std::size_t cores, std::size_t threads);

// The largest number of workers one operation on the process's pool enlists.
std::size_t most_helpers();

// False on a worker thread of any pool: there an operation runs as pool tasks
// instead of taking chunks itself and enlisting helpers.
bool caller_takes();

// When an operation hands the rest of its indices to helpers: once the
// calling thread's pace shows that sharing them pays for waking the helpers
// (never on one processor), or at once, before any index runs.
enum class Dispatch : std::uint8_t { WhenItPays, Always };

// Runs the operations started on this thread on `pool`, enlisting at most
// `most_helpers` of its workers (none on one processor unless the dispatch
// is Always), until destroyed. For tests and benchmarks; overrides nest.
class PoolOverride {
 public:
  PoolOverride(WorkerPool& pool, std::size_t most_helpers, Dispatch dispatch = Dispatch::WhenItPays);
  PoolOverride(const PoolOverride&) = delete;
  PoolOverride& operator=(const PoolOverride&) = delete;
  ~PoolOverride();

 private:
  const PoolOverride* outer_;
  WorkerPool* pool_;
  std::size_t most_helpers_;
  Dispatch dispatch_;
  friend struct PoolContext;
};

// One step of a busy wait: tells the processor the thread is spinning.
inline void spin_pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// Where an operation started on the calling thread runs.
struct PoolContext {
  WorkerPool* pool = nullptr;
  std::size_t threads = 0;       // T: the pool's thread count
  std::size_t most_helpers = 0;  // 0 on a worker
  bool on_worker = false;        // the calling thread is a worker of `pool`
  Dispatch dispatch = Dispatch::WhenItPays;

  static PoolContext current();
};

}  // namespace sim::parallel

#include "sim/parallel/worker_pool.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <limits>
#include <utility>

#include <fmt/format.h>

#include "util/log.h"
#include "util/panic.h"

namespace sim::parallel {
namespace {

constexpr std::string_view kLogTarget = "tilmark_util::sim::parallel";
constexpr std::size_t kWorkerThreads = 3;
constexpr std::size_t kWorkerStack = 8 * 1024 * 1024;

constexpr std::chrono::microseconds kWaitSpin{50};
constexpr std::chrono::microseconds kWaitYield{2000};
constexpr std::chrono::microseconds kIdleSpin{100};

thread_local WorkerPool* t_worker_of = nullptr;
thread_local const PoolOverride* t_override = nullptr;

struct ThreadStart {
  WorkerPool* pool;
  std::size_t index;
  bool named;
};

// Takes the job at the front of the queue and runs it with the lock
// released; the job is destroyed before the lock is taken again.
void run_front(std::deque<WorkerPool::Job>& queue, std::atomic<std::size_t>& queued,
               std::unique_lock<std::mutex>& lock) {
  WorkerPool::Job job = std::move(queue.front());
  queue.pop_front();
  queued.store(queue.size(), std::memory_order_relaxed);
  lock.unlock();
  job();
  job = nullptr;
  lock.lock();
}

PoolCell& process_cell() {
  // Never destroyed: the pool lives until the process ends.
  static PoolCell* cell = new PoolCell;
  return *cell;
}

}  // namespace

PoolConfig worker_pool() { return {kWorkerThreads, kWorkerStack, true}; }

PoolConfig default_pool() {
  const std::size_t cores = core_count();
  const std::size_t threads = cores == std::numeric_limits<std::size_t>::max() ? 1 : std::max<std::size_t>(1, cores);
  return {threads, 0, false};
}

WorkerPool::WorkerPool(std::size_t threads) { threads_.reserve(threads); }

util::Result<std::unique_ptr<WorkerPool>> WorkerPool::build(const PoolConfig& config) {
  std::unique_ptr<WorkerPool> pool(new WorkerPool(config.threads));
  pthread_attr_t attributes;
  if (int rc = pthread_attr_init(&attributes); rc != 0) return std::unexpected(util::Error(std::strerror(rc)));
  if (config.stack_size != 0) {
    if (int rc = pthread_attr_setstacksize(&attributes, config.stack_size); rc != 0) {
      pthread_attr_destroy(&attributes);
      return util::fail("cannot set a worker stack of {} bytes: {}", config.stack_size, std::strerror(rc));
    }
  }
  for (std::size_t i = 0; i < config.threads; ++i) {
    auto* start = new ThreadStart{pool.get(), i, config.named};
    pthread_t thread;
    if (int rc = pthread_create(&thread, &attributes, &WorkerPool::thread_main, start); rc != 0) {
      delete start;
      pthread_attr_destroy(&attributes);
      // The destructor stops and joins the threads already running.
      return util::fail("cannot create worker thread {}: {}", i, std::strerror(rc));
    }
    pool->threads_.push_back(thread);
  }
  pthread_attr_destroy(&attributes);
  std::unique_lock lock(pool->mutex_);
  pool->scope_done_.wait(lock, [&] { return pool->started_ == pool->threads_.size(); });
  return pool;
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  work_ready_.notify_all();
  for (pthread_t thread : threads_) pthread_join(thread, nullptr);
}

void* WorkerPool::thread_main(void* argument) {
  ThreadStart start = *static_cast<ThreadStart*>(argument);
  delete static_cast<ThreadStart*>(argument);
  start.pool->work(start.index, start.named);
  return nullptr;
}

void WorkerPool::work(std::size_t index, bool named) {
  t_worker_of = this;
  if (named) util::set_current_thread_name(fmt::format("worker {}", index));
  std::unique_lock lock(mutex_);
  ++started_;
  scope_done_.notify_all();
  // Set once the thread has run a job, until it is woken again.
  bool ran = false;
  for (;;) {
    if (!queue_.empty()) {
      run_front(queue_, queued_, lock);
      ran = true;
      continue;
    }
    if (stop_) return;
    if (!ran && core_count() > 1) {
      // Woken with nothing left to take: the helpers of a pass enlist each
      // other, so the job meant for this thread is likely on its way, and
      // watching the queue a little while is cheaper than being woken
      // again. A thread that has just run its job parks at once: its pass
      // is ending, and the caller's serial stage after it needs the
      // processors. On one processor the watch would only hold up the
      // thread that queues.
      lock.unlock();
      const auto until = std::chrono::steady_clock::now() + kIdleSpin;
      do {
        for (int round = 0; round < 64 && queued_.load(std::memory_order_relaxed) == 0; ++round) spin_pause();
      } while (queued_.load(std::memory_order_relaxed) == 0 && std::chrono::steady_clock::now() < until);
      lock.lock();
      if (!queue_.empty() || stop_) continue;
    }
    work_ready_.wait(lock);
    ran = false;
  }
}

void WorkerPool::push(Job job) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(job));
    queued_.store(queue_.size(), std::memory_order_relaxed);
  }
  // Every sleeping worker wakes, not only the one that takes this job: the
  // helpers of a pass enlist each other, and workers already awake (watching
  // the queue) take those jobs without waiting to be woken one by one.
  work_ready_.notify_all();
}

void WorkerPool::spawn(Job job) {
  push([job = std::move(job)]() mutable {
    try {
      job();
      job = nullptr;
    } catch (...) {
      util::invariant_failed("a detached pool job does not throw");
    }
  });
}

WorkerPool* WorkerPool::of_current_thread() { return t_worker_of; }

void WorkerPool::wait_for(const std::atomic<std::size_t>& pending) {
  if (pending.load(std::memory_order_acquire) == 0) return;
  if (t_worker_of != this && core_count() > 1) {
    // Helpers that share a pass end within about one chunk of the caller:
    // watching the count that long is cheaper than being woken, and after a
    // short spin the thread yields between looks so the helpers get the
    // processor when it is shared. On one processor the thread blocks at
    // once: the helpers need its processor to finish.
    const auto start = std::chrono::steady_clock::now();
    auto now = start;
    do {
      for (int round = 0; round < 64; ++round) {
        if (pending.load(std::memory_order_acquire) == 0) return;
        spin_pause();
      }
      if (now - start >= kWaitSpin) sched_yield();
      now = std::chrono::steady_clock::now();
    } while (now - start < kWaitYield);
  }
  std::unique_lock lock(mutex_);
  if (t_worker_of != this) {
    scope_done_.wait(lock, [&] { return pending.load(std::memory_order_acquire) == 0; });
    return;
  }
  while (pending.load(std::memory_order_acquire) != 0) {
    if (queue_.empty()) {
      work_ready_.wait(lock);
      continue;
    }
    run_front(queue_, queued_, lock);
  }
  // The wake-up that ended the wait may have been meant for an idle worker.
  if (!queue_.empty()) work_ready_.notify_one();
}

void WorkerPool::wake_waiters() {
  // Taking the lock orders the wake-up after a waiter's last check.
  { std::lock_guard lock(mutex_); }
  work_ready_.notify_all();
  scope_done_.notify_all();
}

Scope::~Scope() { pool_.wait_for(pending_); }

void Scope::spawn(WorkerPool::Job job) {
  pending_.fetch_add(1, std::memory_order_relaxed);
  pool_.push([this, job = std::move(job)]() mutable {
    try {
      job();
    } catch (...) {
      record_failure(std::current_exception());
    }
    // The job's own state goes before the scope learns it is done.
    try {
      job = nullptr;
    } catch (...) {
      record_failure(std::current_exception());
    }
    finish_one();
  });
}

std::shared_ptr<std::atomic<bool>> Scope::spawn_reclaimable(WorkerPool::Job job) {
  auto started = std::make_shared<std::atomic<bool>>(false);
  expect(1);
  spawn_expected(started, std::move(job));
  return started;
}

void Scope::expect(std::size_t count) { pending_.fetch_add(count, std::memory_order_relaxed); }

void Scope::spawn_expected(std::shared_ptr<std::atomic<bool>> started, WorkerPool::Job job) {
  pool_.push([this, started = std::move(started), job = std::move(job)]() mutable {
    // Taken back: the scope may be gone already.
    if (started->exchange(true, std::memory_order_acq_rel)) return;
    try {
      job();
    } catch (...) {
      record_failure(std::current_exception());
    }
    try {
      job = nullptr;
    } catch (...) {
      record_failure(std::current_exception());
    }
    finish_one();
  });
}

bool Scope::reclaim(std::atomic<bool>& started) {
  if (started.exchange(true, std::memory_order_acq_rel)) return false;
  finish_one();
  return true;
}

void Scope::record_failure(std::exception_ptr failure) {
  std::lock_guard lock(failure_mutex_);
  if (!failure_) failure_ = std::move(failure);
}

void Scope::wait() {
  pool_.wait_for(pending_);
  std::exception_ptr failure;
  {
    std::lock_guard lock(failure_mutex_);
    failure = std::exchange(failure_, nullptr);
  }
  if (failure) std::rethrow_exception(failure);
}

void Scope::finish_one() {
  // Nothing of the scope may be touched once the count reaches 0: the
  // waiting thread may already have destroyed it.
  WorkerPool& pool = pool_;
  if (pending_.fetch_sub(1, std::memory_order_acq_rel) == 1) pool.wake_waiters();
}

std::optional<std::string> PoolCell::start(const PoolConfig& config) {
  std::optional<std::string> warning;
  std::call_once(started_, [&] {
    std::lock_guard lock(mutex_);
    std::string reason;
    if (pool_.load(std::memory_order_acquire) != nullptr) {
      reason = "the process-wide worker pool already exists";
    } else if (auto built = WorkerPool::build(config)) {
      owned_ = std::move(*built);
      pool_.store(owned_.get(), std::memory_order_release);
      return;
    } else {
      reason = built.error().message();
    }
    warning = fmt::format("the worker pool keeps the thread pool's default stack size: {}", reason);
  });
  return warning;
}

WorkerPool& PoolCell::get() {
  if (WorkerPool* pool = pool_.load(std::memory_order_acquire)) return *pool;
  std::lock_guard lock(mutex_);
  if (WorkerPool* pool = pool_.load(std::memory_order_acquire)) return *pool;
  auto built = WorkerPool::build(default_pool());
  if (!built) util::invariant_failed("the default worker pool starts its threads");
  owned_ = std::move(*built);
  pool_.store(owned_.get(), std::memory_order_release);
  return *owned_;
}

void start_worker_pool() {
  if (auto warning = process_cell().start(worker_pool())) util::log::warn(kLogTarget, "{}", *warning);
}

WorkerPool& process_pool() { return process_cell().get(); }

std::size_t core_count() {
  static const std::size_t cores = [] {
#ifdef __linux__
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
      if (int count = CPU_COUNT(&set); count > 0) return static_cast<std::size_t>(count);
    }
#endif
    long online = sysconf(_SC_NPROCESSORS_ONLN);
    if (online > 0) return static_cast<std::size_t>(online);
    return std::numeric_limits<std::size_t>::max();
  }();
  return cores;
}

std::size_t most_helpers_for(std::size_t cores, std::size_t threads) {
  // On one processor a helper would only take turns with the caller.
  if (cores <= 1) return 0;
  return std::min(threads, cores - 1);
}

std::size_t most_helpers() { return most_helpers_for(core_count(), process_pool().thread_count()); }

bool caller_takes() { return WorkerPool::of_current_thread() == nullptr; }

PoolOverride::PoolOverride(WorkerPool& pool, std::size_t most_helpers, Dispatch dispatch)
    : outer_(t_override), pool_(&pool), most_helpers_(most_helpers), dispatch_(dispatch) {
  t_override = this;
}

PoolOverride::~PoolOverride() { t_override = outer_; }

PoolContext PoolContext::current() {
  if (WorkerPool* own = WorkerPool::of_current_thread()) return {own, own->thread_count(), 0, true};
  if (const PoolOverride* over = t_override) {
    // On one processor only a forced dispatch enlists helpers.
    const bool may_enlist = over->dispatch_ == Dispatch::Always || core_count() > 1;
    return {over->pool_, over->pool_->thread_count(), may_enlist ? over->most_helpers_ : 0, false, over->dispatch_};
  }
  WorkerPool& pool = process_pool();
  return {&pool, pool.thread_count(), most_helpers_for(core_count(), pool.thread_count()), false};
}

}  // namespace sim::parallel

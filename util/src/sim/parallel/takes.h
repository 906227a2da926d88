#pragma once

// The chunk hand-out of one parallel operation: the index range is cut into
// chunks, the calling thread and the helpers enlisted for this operation
// claim chunk numbers from one shared counter until none are left, and each
// taker keeps its own record. Which taker ran which chunk never shows in the
// result: the records are merged in index order afterwards.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "sim/parallel/worker_pool.h"
#include "util/panic.h"

namespace sim::parallel {

// A half-open range of indices.
struct IndexRange {
  std::size_t begin = 0;
  std::size_t end = 0;

  friend bool operator==(const IndexRange&, const IndexRange&) = default;
};

// The chunk plan: claims below `chunked_from` yield one index each, later
// claims yield chunks of `chunk` indices.
struct Takes {
  std::size_t len = 0;
  std::size_t chunked_from = 0;
  std::size_t chunk = 0;

  // The plan for n indices on a pool of `threads` threads: chunks of
  // max(32, n / (16 * threads + 16)) indices, about 16 per taker.
  static Takes chunked(std::size_t n, std::size_t threads);
  // The same on the pool the calling thread's operations run on.
  static Takes chunked(std::size_t n);

  // The number of claims that yield indices.
  std::size_t count() const;
  // The indices of claim k, or nothing past the end.
  std::optional<IndexRange> range(std::size_t k) const;
  bool left_from(std::size_t k) const { return k < count(); }
};

// max(32, n / (16 * threads + 16)).
std::size_t chunk_size(std::size_t n, std::size_t threads);

// The size each taker reserves: ceil(n / P) for one result per index, and
// min(n / (4 * P), 512) for filtering operations, with P = threads + 1.
std::size_t capacity_per_index(std::size_t n, std::size_t threads);
std::size_t capacity_filtered(std::size_t n, std::size_t threads);

// True while the calling thread takes chunks alongside its helpers; a
// parallel operation started then runs on this thread alone.
bool pulling();

// The helpers an operation of `claims` claims started outside the pool
// enlists: none while the thread is pulling, else min(most_helpers, claims - 1).
inline std::size_t helpers_for(const PoolContext& context, std::size_t claims) {
  if (pulling()) return 0;
  return std::min(context.most_helpers, claims == 0 ? 0 : claims - 1);
}

// Sets the calling thread's pulling flag for its lifetime.
class Pulling {
 public:
  Pulling();
  Pulling(const Pulling&) = delete;
  Pulling& operator=(const Pulling&) = delete;
  ~Pulling();
};

// Claim numbers from one shared counter, in increasing order.
class Claims {
 public:
  explicit Claims(const Takes& takes) : takes_(takes) {}

  std::optional<IndexRange> next() { return takes_.range(counter_.fetch_add(1, std::memory_order_relaxed)); }
  // A stale answer only enlists a helper that finds nothing.
  bool left() const { return takes_.left_from(counter_.load(std::memory_order_relaxed)); }
  std::size_t count() const { return takes_.count(); }

 private:
  Takes takes_;
  std::atomic<std::size_t> counter_{0};
};

// Claims of `chunk` indices over begin..len from one shared counter: the
// hand-out of what is left of a pass once the calling thread has run its
// first indices alone.
class RestClaims {
 public:
  RestClaims(std::size_t begin, std::size_t len, std::size_t chunk);

  std::optional<IndexRange> next() {
    const std::size_t k = counter_.fetch_add(1, std::memory_order_relaxed);
    if (k >= count_) return std::nullopt;
    const std::size_t start = begin_ + k * chunk_;  // below len: k < count_
    return IndexRange{start, len_ - start < chunk_ ? len_ : start + chunk_};
  }
  bool left() const { return counter_.load(std::memory_order_relaxed) < count_; }
  std::size_t count() const { return count_; }

 private:
  std::size_t begin_;
  std::size_t len_;
  std::size_t chunk_;
  std::size_t count_;
  std::atomic<std::size_t> counter_{0};
};

// The clock the dispatch gate reads on the thread that holds the override,
// in nanoseconds; by default the steady clock. A clock of counted work makes
// the gate's decision independent of the machine's load.
using PaceClock = std::int64_t (*)();
class PaceClockOverride {
 public:
  explicit PaceClockOverride(PaceClock clock);
  ~PaceClockOverride();
  PaceClockOverride(const PaceClockOverride&) = delete;
  PaceClockOverride& operator=(const PaceClockOverride&) = delete;

 private:
  PaceClock previous_;
};

// Watches the calling thread run a pass alone and tells when the indices
// left are worth handing to helpers, and to how many: the most helpers, up
// to the takers the pass can have, for which, at its pace so far, sharing
// the rest saves the calling thread more than waking them and making the
// result (`made_bytes` per index) cost it. Each level of the enlist chain
// (one helper, then up to two more, then up to four, ...) is one more
// wake-up the calling thread waits through, so each is priced as a dispatch
// of its own. The clock is read at 1, 2, 4, 8 ... indices done, so a cheap
// pass pays a few reads. With Dispatch::Always every taker is enlisted at
// once. Never on one processor, where a helper only takes turns with the
// caller.
class DispatchGate {
 public:
  DispatchGate(const PoolContext& context, std::size_t n, std::size_t extra_takers, std::size_t made_bytes);

  // 0 while the rest is better run alone; else the helpers that pay.
  std::size_t helpers_wanted(std::size_t done) { return done >= next_probe_ ? probe(done) : 0; }

 private:
  std::size_t probe(std::size_t done);

  std::size_t n_;
  std::size_t extra_;
  std::size_t made_bytes_;
  std::size_t next_probe_;
  std::size_t probed_ = 0;     // indices done at the last reading of the pace
  std::int64_t start_ns_ = 0;  // the time the pass started
  std::int64_t probe_ns_ = 0;  // the time of the last reading
};

// Learns from the pass the calling thread's gate last handed to helpers, now
// that its takers have finished: the time it took beyond an even share of
// its work prices the gate's later decisions. Nothing when that gate chose
// no helper.
void settle_dispatch();
// Forgets that pass unsettled: its helpers never ran.
void forget_dispatch();

// An operation's scratch when it has none.
struct NoScratch {};

// One taker's claiming loop from its first record. `visit(scratch, range,
// record)` handles one claim; `visit.done()` ends the loop before the next
// claim.
template <class Record, class ClaimSource, class Scratch, class Visit>
Record pulled(ClaimSource& claims, Scratch& scratch, Record record, const Visit& visit) {
  while (!visit.done()) {
    std::optional<IndexRange> range = claims.next();
    if (!range) break;
    visit(scratch, *range, record);
  }
  return record;
}

// Runs on the calling thread once the helpers are enlisted, before its own
// share: an operation's serial set-up overlaps with the helpers' start.
struct NothingFirst {
  void operator()() const {}
};

namespace detail {

template <class Record, class ClaimSource, class Scratch, class NewRecord, class Visit, class First>
struct Takers {
  ClaimSource& claims;
  const NewRecord& new_record;
  const Visit& visit;
  const First& first;

  using Slot = std::optional<Record>;

  using Started = std::shared_ptr<std::atomic<bool>>;

  // Hands one helper job for the first slot of the run; that helper enlists
  // the rest of the run, half each to two more jobs, while chunks are left.
  // Each helper starts from its own copy of `seed`. Every slot's job is
  // counted by the scope ahead and may be taken back until it starts.
  void enlist(Scope& scope, Slot* slots, const Started* started, std::size_t count, const Scratch& seed) const {
    if (count == 0) return;
    scope.spawn_expected(started[0], [this, &scope, slots, started, count, own = Scratch(seed)]() mutable {
      const std::size_t rest = count - 1;
      if (claims.left()) {
        const std::size_t first = rest - rest / 2;
        enlist(scope, slots + 1, started + 1, first, own);
        enlist(scope, slots + 1 + first, started + 1 + first, rest / 2, own);
      }
      slots[0] = pulled<Record>(claims, own, new_record(), visit);
    });
  }

  // The calling thread takes chunks, going on from its record `mine`, while
  // the helpers do; the first failure of any taker is raised again once all
  // of them have finished. Once the calling thread finds no chunk left, it
  // takes back the helper jobs no worker has started (they would find none
  // either), so it waits only for the helpers still running chunks.
  std::vector<Record> side_by_side(WorkerPool& pool, std::size_t helpers, Scratch& scratch, const Scratch& seed,
                                   Record mine) const {
    std::vector<Slot> slots(helpers);
    std::vector<Started> started(helpers);
    for (Started& flag : started) flag = std::make_shared<std::atomic<bool>>(false);
    std::optional<Record> own;
    {
      Scope scope(pool);
      scope.expect(helpers);
      try {
        enlist(scope, slots.data(), started.data(), slots.size(), seed);
        first();
        Pulling guard;
        own = pulled<Record>(claims, scratch, std::move(mine), visit);
      } catch (...) {
        scope.record_failure(std::current_exception());
      }
      for (const Started& flag : started) scope.reclaim(*flag);
      scope.wait();
    }
    std::vector<Record> records;
    records.reserve(helpers + 1);
    records.push_back(std::move(*own));
    for (Slot& slot : slots) {
      if (slot) records.push_back(std::move(*slot));
    }
    return records;
  }

  // On a pool worker: min(T, claims) takers as pool tasks, the first on this
  // thread going on from `mine`, the others each from a copy of `seed`.
  std::vector<Record> as_pool_tasks(WorkerPool& pool, std::size_t tasks, Scratch& scratch, const Scratch& seed,
                                    Record mine) const {
    if (tasks == 0) {
      first();
      std::vector<Record> records;
      records.push_back(std::move(mine));
      return records;
    }
    std::vector<Slot> slots(tasks - 1);
    std::optional<Record> own;
    {
      Scope scope(pool);
      for (std::size_t i = 0; i < slots.size(); ++i) {
        scope.spawn([this, slot = &slots[i], copy = Scratch(seed)]() mutable {
          *slot = pulled<Record>(claims, copy, new_record(), visit);
        });
      }
      try {
        first();
        own = pulled<Record>(claims, scratch, std::move(mine), visit);
      } catch (...) {
        scope.record_failure(std::current_exception());
      }
      scope.wait();
    }
    std::vector<Record> records;
    records.reserve(tasks);
    records.push_back(std::move(*own));
    for (Slot& slot : slots) {
      if (slot) records.push_back(std::move(*slot));
    }
    return records;
  }
};

}  // namespace detail

// The takers a pass of `claims` claims can have beside the calling thread:
// the helpers it enlists from outside the pool, or on a pool worker the
// pool tasks beside the first.
inline std::size_t extra_takers(const PoolContext& context, std::size_t claims) {
  if (context.on_worker) return std::min(context.threads, claims) == 0 ? 0 : std::min(context.threads, claims) - 1;
  return helpers_for(context, claims);
}

// Runs the rest of an operation's takers: the calling thread's record first,
// going on from `mine`, then the helpers' records in slot order, each helper
// starting from a copy of `seed` and a new record. `first` runs on the
// calling thread before its own share, after the helpers are enlisted; a
// failure in it is raised once every helper has finished.
// At most `most` takers beside the calling thread run (the dispatch gate's
// choice); by default every one the pass can have.
template <class Record, class ClaimSource, class Scratch, class NewRecord, class Visit, class First = NothingFirst>
std::vector<Record> take_rest(const PoolContext& context, ClaimSource& claims, Scratch& scratch, const Scratch& seed,
                              Record mine, const NewRecord& new_record, const Visit& visit, const First& first = {},
                              std::size_t most = std::numeric_limits<std::size_t>::max()) {
  detail::Takers<Record, ClaimSource, Scratch, NewRecord, Visit, First> takers{claims, new_record, visit, first};
  const std::size_t count = claims.count();
  if (context.on_worker) {
    const std::size_t tasks = std::min(context.threads, count);
    std::vector<Record> records = takers.as_pool_tasks(*context.pool, tasks == 0 ? 0 : std::min(tasks - 1, most) + 1,
                                                       scratch, seed, std::move(mine));
    settle_dispatch();
    return records;
  }
  const std::size_t helpers = std::min(helpers_for(context, count), most);
  if (helpers == 0) {
    forget_dispatch();
    first();
    std::vector<Record> records;
    records.push_back(pulled<Record>(claims, scratch, std::move(mine), visit));
    return records;
  }
  std::vector<Record> records = takers.side_by_side(*context.pool, helpers, scratch, seed, std::move(mine));
  settle_dispatch();
  return records;
}

// Runs all of an operation's takers from new records, as take_rest.
template <class Record, class ClaimSource, class Scratch, class NewRecord, class Visit, class First = NothingFirst>
std::vector<Record> take_all(const PoolContext& context, ClaimSource& claims, Scratch& scratch,
                             const NewRecord& new_record, const Visit& visit, const First& first = {}) {
  forget_dispatch();
  const Scratch seed(scratch);
  Record mine = new_record();
  if (!context.on_worker && helpers_for(context, claims.count()) == 0) {
    if constexpr (requires { mine.alone = true; }) mine.alone = true;
  }
  return take_rest<Record>(context, claims, scratch, seed, std::move(mine), new_record, visit, first);
}

}  // namespace sim::parallel

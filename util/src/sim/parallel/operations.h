#pragma once

// The parallel operations. Each runs the caller's function for every input on
// the worker pool and returns what one thread visiting the inputs in index
// order would have returned. The function must be callable from several
// threads at once: it reads shared state nobody writes meanwhile and returns
// its result. A failure (an exception) thrown by it is raised again on the
// calling thread once every taker has finished; no partial result remains.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <ranges>
#include <span>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "sim/parallel/in_index_order.h"
#include "sim/parallel/takes.h"
#include "sim/parallel/worker_pool.h"
#include "util/panic.h"

namespace sim::parallel {

// Inputs below this size never touch the pool (except map_indices and
// map_in_order_then_filter_map_indices, which have no such threshold).
inline constexpr std::size_t kPoolThreshold = 256;

// A read-only contiguous array: a vector, an array or a span.
template <class Items>
concept InputArray = std::ranges::contiguous_range<Items> && std::ranges::sized_range<Items>;

namespace detail {

template <class Items>
auto as_span(const Items& items) {
  return std::span<const std::ranges::range_value_t<Items>>(std::ranges::data(items), std::ranges::size(items));
}

struct NoRecord {};

struct NeverDone {
  bool done() const { return false; }
};

// How far the calling thread got alone, and the helpers the gate chose for
// the rest (0 when it ran every index).
struct AloneRun {
  std::size_t done = 0;
  std::size_t helpers = 0;
};

// Runs `step(i)` on the calling thread for the indices from 0 on until the
// gate finds the rest worth helpers or none is left. The gate is read only
// at its own reading points (1, 2, 4, ... indices done), so the loop between
// them is a plain one.
template <class Step>
AloneRun run_alone(DispatchGate& gate, std::size_t n, const Step& step) {
  if (const std::size_t helpers = gate.helpers_wanted(0); helpers != 0) return {0, helpers};
  std::size_t done = 0;
  for (std::size_t stop = 1;; stop = done > std::numeric_limits<std::size_t>::max() / 2 ? n : 2 * done) {
    const std::size_t end = std::min(n, stop);
    for (; done < end; ++done) step(done);
    if (done == n) return {done, 0};
    if (const std::size_t helpers = gate.helpers_wanted(done); helpers != 0) return {done, helpers};
  }
}

// One taker's record of a one-stage operation. A taker that runs the whole
// operation alone grows its array in place, since its array becomes the
// result; any other keeps what it produced where it is until the merge.
template <class Item>
struct Share {
  Taken<Item> taken;
  bool alone = false;
};

template <class Item>
struct NewTaken {
  std::size_t capacity;
  Share<Item> operator()() const {
    Share<Item> share;
    share.taken.items = SpareBlocks<Item>::take(capacity);
    return share;
  }
};

// Runs `step(scratch, index, out)` for every index of a claim and records
// the run when it produced items. With `PerIndex` every index appends one
// item, so the room for the claim is found once.
template <class Step, bool PerIndex>
struct VisitSteps : NeverDone {
  Step step;
  template <class Scratch, class Item>
  void operator()(Scratch& scratch, IndexRange range, Share<Item>& share) const {
    Taken<Item>& taken = share.taken;
    if constexpr (PerIndex) {
      std::vector<Item>& out = room_for(taken, range.end - range.begin, share.alone);
      const std::size_t before = out.size();
      for (std::size_t i = range.begin; i < range.end; ++i) step(scratch, i, out);
      if (out.size() != before) taken.runs.push_back({range.begin, out.size() - before});
    } else {
      Appender<Item> out(taken, share.alone);
      for (std::size_t i = range.begin; i < range.end; ++i) step(scratch, i, out);
      if (out.appended() != 0) taken.runs.push_back({range.begin, out.appended()});
    }
  }
};

// The one-stage operations. The calling thread runs the indices alone,
// appending to what becomes the result, until the gate finds the rest worth
// helpers; then the rest goes to the takers in chunks and the records are
// merged. A pass that can enlist no helper is a plain loop.
template <class Item, bool Filtered, class Scratch, class Step>
std::vector<Item> take_and_merge(std::size_t n, Scratch& scratch, const Step& step) {
  const PoolContext context = PoolContext::current();
  const Takes takes = Takes::chunked(n, context.threads);
  const std::size_t extra = extra_takers(context, takes.count());
  const std::size_t reserved = Filtered ? capacity_filtered(n, context.threads) : n;
  if (extra == 0) {
    std::vector<Item> out;
    out.reserve(reserved);
    for (std::size_t i = 0; i < n; ++i) step(scratch, i, out);
    return out;
  }
  const Scratch seed(scratch);
  Share<Item> mine;
  mine.alone = true;
  mine.taken.items.reserve(reserved);
  AloneRun alone;
  {
    DispatchGate gate(context, n, extra, sizeof(Item));
    std::optional<Pulling> guard;
    if (!context.on_worker) guard.emplace();
    alone = run_alone(gate, n, [&](std::size_t i) { step(scratch, i, mine.taken.items); });
  }
  const std::size_t done = alone.done;
  if (done == n) return std::move(mine.taken.items);
  if (!mine.taken.items.empty()) mine.taken.runs.push_back({0, mine.taken.items.size()});
  RestClaims claims(done, n, takes.chunk);
  const NewTaken<Item> new_record{Filtered ? capacity_filtered(n, context.threads)
                                           : capacity_per_index(n, context.threads)};
  const VisitSteps<const Step&, !Filtered> visit{{}, step};
  std::vector<Share<Item>> shares =
      take_rest<Share<Item>>(context, claims, scratch, seed, std::move(mine), new_record, visit, {}, alone.helpers);
  std::vector<Taken<Item>> records;
  records.reserve(shares.size());
  for (Share<Item>& share : shares) records.push_back(std::move(share.taken));
  return in_index_order(std::move(records));
}

// Results that takers may assign straight into their place in a result of
// default values made without a failure of their own: not the bit-packed
// vector<bool>, whose elements share words.
template <class Item>
concept AssignedInPlace =
    std::is_nothrow_default_constructible_v<Item> && std::is_move_assignable_v<Item> && !std::is_same_v<Item, bool>;

// The result of a one-result-per-index pass: the calling thread's array,
// holding the results it made alone, grown to all n once it has enlisted
// the helpers, so that growing it overlaps with their start.
template <class Item>
class InPlaceResult {
 public:
  explicit InPlaceResult(std::vector<Item>& out) : result_(out) {}
  // Grows the result to n items and hands it to the takers; when that fails
  // the takers stop and the failure goes on.
  void make(std::size_t n) {
    try {
      result_.resize(n);
    } catch (...) {
      abandoned_.store(true, std::memory_order_release);
      throw;
    }
    out_.store(result_.data(), std::memory_order_release);
  }
  // The result's items, or null while it is not grown yet.
  Item* ready() const { return out_.load(std::memory_order_acquire); }
  bool abandoned() const { return abandoned_.load(std::memory_order_relaxed); }
  // The result's items once grown, or null when growing failed. Growing
  // it takes about as long as writing it once, so a taker watches for it
  // without giving up its processor for the first milliseconds.
  Item* await() const {
    if (Item* out = ready()) [[likely]]
      return out;
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
      for (int round = 0; round < 64; ++round) {
        if (Item* out = ready()) return out;
        if (abandoned_.load(std::memory_order_acquire)) return nullptr;
        spin_pause();
      }
      if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(2)) std::this_thread::yield();
    }
  }

 private:
  std::vector<Item>& result_;
  std::atomic<Item*> out_{nullptr};
  std::atomic<bool> abandoned_{false};
};

// Writes `result_of(scratch, i)` to position i of the result; a taker that
// claims before the result is grown waits for it.
template <class Item, class ResultOf>
struct VisitInPlace {
  const ResultOf& result_of;
  const InPlaceResult<Item>& result;

  bool done() const { return result.abandoned(); }
  template <class Scratch>
  void operator()(Scratch& scratch, IndexRange range, NoRecord&) const {
    Item* const out = result.await();
    if (out == nullptr) return;  // the result could not be grown: done() ends the loop
    for (std::size_t i = range.begin; i < range.end; ++i) out[i] = result_of(scratch, i);
  }
};

// Results cheap to make in advance and to overwrite: the whole result is
// made before the first call and every index is written in place.
template <class Item>
concept MadeFirst = AssignedInPlace<Item> && std::is_trivially_copyable_v<Item>;

// Writes `result_of(scratch, i)` to position i of a result made in advance.
template <class Item, class ResultOf>
struct VisitMade : NeverDone {
  const ResultOf& result_of;
  Item* out;

  template <class Scratch>
  void operator()(Scratch& scratch, IndexRange range, NoRecord&) const {
    for (std::size_t i = range.begin; i < range.end; ++i) out[i] = result_of(scratch, i);
  }
};

// The one-result-per-index operations: `result_of(scratch, i)` for every i of
// 0..n. The calling thread writes results alone until the gate finds the
// rest worth helpers; then each taker writes its results straight into
// their place in the result, so nothing is merged. A result made first is
// written in place from the start; any other is appended to alone and grown
// to all n once the helpers are enlisted. A pass that can enlist no helper
// is a plain loop.
template <class Item, class Scratch, class ResultOf>
std::vector<Item> map_each(std::size_t n, Scratch& scratch, const ResultOf& result_of) {
  if constexpr (MadeFirst<Item>) {
    const PoolContext context = PoolContext::current();
    const Takes takes = Takes::chunked(n, context.threads);
    const std::size_t extra = extra_takers(context, takes.count());
    std::vector<Item> out(n);
    Item* const data = out.data();
    if (extra == 0) {
      for (std::size_t i = 0; i < n; ++i) data[i] = result_of(scratch, i);
      return out;
    }
    const Scratch seed(scratch);
    AloneRun alone;
    {
      DispatchGate gate(context, n, extra, 0);
      std::optional<Pulling> guard;
      if (!context.on_worker) guard.emplace();
      alone = run_alone(gate, n, [&](std::size_t i) { data[i] = result_of(scratch, i); });
    }
    if (alone.done == n) return out;
    RestClaims claims(alone.done, n, takes.chunk);
    const VisitMade<Item, ResultOf> visit{{}, result_of, data};
    auto new_record = [] { return NoRecord{}; };
    take_rest<NoRecord>(context, claims, scratch, seed, NoRecord{}, new_record, visit, {}, alone.helpers);
    return out;
  } else if constexpr (AssignedInPlace<Item>) {
    const PoolContext context = PoolContext::current();
    const Takes takes = Takes::chunked(n, context.threads);
    const std::size_t extra = extra_takers(context, takes.count());
    std::vector<Item> out;
    out.reserve(n);
    if (extra == 0) {
      for (std::size_t i = 0; i < n; ++i) out.push_back(result_of(scratch, i));
      return out;
    }
    const Scratch seed(scratch);
    AloneRun alone;
    {
      DispatchGate gate(context, n, extra, sizeof(Item));
      std::optional<Pulling> guard;
      if (!context.on_worker) guard.emplace();
      alone = run_alone(gate, n, [&](std::size_t i) { out.push_back(result_of(scratch, i)); });
    }
    if (alone.done == n) return out;
    InPlaceResult<Item> result(out);
    RestClaims claims(alone.done, n, takes.chunk);
    const VisitInPlace<Item, ResultOf> visit{result_of, result};
    auto new_record = [] { return NoRecord{}; };
    take_rest<NoRecord>(
        context, claims, scratch, seed, NoRecord{}, new_record, visit, [&] { result.make(n); }, alone.helpers);
    return out;
  } else {
    auto step = [&](Scratch& own, std::size_t i, auto& out) { out.push_back(result_of(own, i)); };
    return take_and_merge<Item, false>(n, scratch, step);
  }
}

inline void check_element(std::size_t index, std::size_t len) {
  util::check_invariant(index < len, "a parallel map's index lies inside its input");
}

}  // namespace detail

// One result per element, in element order.
template <InputArray Items, class F, class T = std::ranges::range_value_t<Items>>
auto map(const Items& input, const F& f) -> std::vector<std::invoke_result_t<const F&, const T&>> {
  using R = std::invoke_result_t<const F&, const T&>;
  const std::span<const T> items = detail::as_span(input);
  if (items.size() < kPoolThreshold) {
    std::vector<R> out;
    out.reserve(items.size());
    for (const T& item : items) out.push_back(std::invoke(f, item));
    return out;
  }
  NoScratch scratch;
  auto result_of = [&](NoScratch&, std::size_t i) -> R {
    detail::check_element(i, items.size());
    return std::invoke(f, items[i]);
  };
  return detail::map_each<R>(items.size(), scratch, result_of);
}

// As map, each taker passing its own scratch value to every call it makes:
// the calling thread the value given, each helper a copy of it made before
// any call ran.
template <InputArray Items, class S, class F, class T = std::ranges::range_value_t<Items>>
auto map_with(const Items& input, S scratch, const F& f) -> std::vector<std::invoke_result_t<const F&, S&, const T&>> {
  using R = std::invoke_result_t<const F&, S&, const T&>;
  const std::span<const T> items = detail::as_span(input);
  if (items.size() < kPoolThreshold) {
    std::vector<R> out;
    out.reserve(items.size());
    for (const T& item : items) out.push_back(std::invoke(f, scratch, item));
    return out;
  }
  auto result_of = [&](S& own, std::size_t i) -> R {
    detail::check_element(i, items.size());
    return std::invoke(f, own, items[i]);
  };
  return detail::map_each<R>(items.size(), scratch, result_of);
}

// One result per index of 0..n, in index order. No small-input route: up to
// 32 indices are one chunk, which enlists no helper.
template <class F>
auto map_indices(std::size_t n, const F& f) -> std::vector<std::invoke_result_t<const F&, std::size_t>> {
  using R = std::invoke_result_t<const F&, std::size_t>;
  NoScratch scratch;
  auto result_of = [&](NoScratch&, std::size_t i) -> R { return std::invoke(f, i); };
  return detail::map_each<R>(n, scratch, result_of);
}

// The results present for the indices of 0..n, in increasing index order.
template <class F>
auto filter_map_indices(std::size_t n, const F& f)
    -> std::vector<typename std::invoke_result_t<const F&, std::size_t>::value_type> {
  using R = typename std::invoke_result_t<const F&, std::size_t>::value_type;
  if (n < kPoolThreshold) {
    std::vector<R> out;
    for (std::size_t i = 0; i < n; ++i) {
      if (auto result = std::invoke(f, i)) out.push_back(std::move(*result));
    }
    return out;
  }
  NoScratch scratch;
  auto step = [&](NoScratch&, std::size_t i, auto& out) {
    if (auto result = std::invoke(f, i)) out.push_back(std::move(*result));
  };
  return detail::take_and_merge<R, true>(n, scratch, step);
}

// The indices of 0..n whose flag is true, increasing.
template <class F>
std::vector<std::size_t> select_indices(std::size_t n, const F& f) {
  if (n < kPoolThreshold) {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < n; ++i) {
      if (std::invoke(f, i)) out.push_back(i);
    }
    return out;
  }
  NoScratch scratch;
  auto step = [&](NoScratch&, std::size_t i, auto& out) {
    if (std::invoke(f, i)) out.push_back(i);
  };
  return detail::take_and_merge<std::size_t, true>(n, scratch, step);
}

// Two stages in one hand-out: the elements of `items` one claim each, in
// element order of claim, then the indices 0..m in chunks. Returns one
// first-stage result per element and the present second-stage results.
template <InputArray Items, class F1, class F2, class T = std::ranges::range_value_t<Items>>
auto map_in_order_then_filter_map_indices(const Items& input, std::size_t m, const F1& first, const F2& second)
    -> std::pair<std::vector<std::invoke_result_t<const F1&, const T&>>,
                 std::vector<typename std::invoke_result_t<const F2&, std::size_t>::value_type>> {
  const std::span<const T> items = detail::as_span(input);
  using A = std::invoke_result_t<const F1&, const T&>;
  using B = typename std::invoke_result_t<const F2&, std::size_t>::value_type;
  struct Record {
    Taken<A> first;
    Taken<B> second;
    bool alone = false;
  };
  const std::size_t a = items.size();
  const PoolContext context = PoolContext::current();
  util::check_invariant(a <= std::numeric_limits<std::size_t>::max() - m,
                        "a two-stage parallel pass counts its indices in a size value");
  Claims claims(Takes{a + m, a, chunk_size(m, context.threads)});
  const std::size_t first_capacity = capacity_per_index(a, context.threads);
  const std::size_t second_capacity = capacity_filtered(m, context.threads);
  auto new_record = [&] {
    Record record;
    record.first.items.reserve(first_capacity);
    record.second.items.reserve(second_capacity);
    return record;
  };
  struct Visit : detail::NeverDone {
    std::span<const T> items;
    const F1& first;
    const F2& second;
    void operator()(NoScratch&, IndexRange range, Record& record) const {
      const std::size_t a = items.size();
      if (range.begin < a) {
        std::vector<A>& out = room_for(record.first, range.end - range.begin, record.alone);
        for (std::size_t k = range.begin; k < range.end; ++k) {
          detail::check_element(k, a);
          out.push_back(std::invoke(first, items[k]));
        }
        record.first.runs.push_back({range.begin, range.end - range.begin});
        return;
      }
      Appender<B> out(record.second, record.alone);
      for (std::size_t j = range.begin - a; j < range.end - a; ++j) {
        if (auto result = std::invoke(second, j)) out.push_back(std::move(*result));
      }
      if (out.appended() != 0) record.second.runs.push_back({range.begin - a, out.appended()});
    }
  };
  const Visit visit{{}, items, first, second};
  NoScratch scratch;
  std::vector<Record> records = take_all<Record>(context, claims, scratch, new_record, visit);
  std::vector<Taken<A>> firsts;
  std::vector<Taken<B>> seconds;
  firsts.reserve(records.size());
  seconds.reserve(records.size());
  for (Record& record : records) {
    firsts.push_back(std::move(record.first));
    seconds.push_back(std::move(record.second));
  }
  return {in_index_order(std::move(firsts)), in_index_order(std::move(seconds))};
}

// Whether the flag is true for some index of 0..n. From 256 indices on the
// function may also run for indices past the first that passes.
template <class F>
bool any_index(std::size_t n, const F& f) {
  const PoolContext context = PoolContext::current();
  const Takes takes = Takes::chunked(n, context.threads);
  const std::size_t extra = n < kPoolThreshold ? 0 : extra_takers(context, takes.count());
  std::size_t done = 0;
  std::size_t helpers = 0;
  {
    DispatchGate gate(context, n, extra, 0);
    std::optional<Pulling> guard;
    if (extra != 0 && !context.on_worker) guard.emplace();
    helpers = gate.helpers_wanted(0);
    if (helpers == 0) {
      for (std::size_t stop = 1;; stop = done > std::numeric_limits<std::size_t>::max() / 2 ? n : 2 * done) {
        for (const std::size_t end = std::min(n, stop); done < end; ++done) {
          if (std::invoke(f, done)) return true;
        }
        if (done == n) break;
        helpers = gate.helpers_wanted(done);
        if (helpers != 0) break;
      }
    }
  }
  if (done == n) return false;
  RestClaims claims(done, n, takes.chunk);
  std::atomic<bool> found{false};
  struct Visit {
    const F& f;
    std::atomic<bool>& found;
    bool done() const { return found.load(std::memory_order_relaxed); }
    void operator()(NoScratch&, IndexRange range, detail::NoRecord&) const {
      for (std::size_t i = range.begin; i < range.end; ++i) {
        if (std::invoke(f, i)) {
          found.store(true, std::memory_order_relaxed);
          return;
        }
      }
    }
  };
  const Visit visit{f, found};
  NoScratch scratch;
  auto new_record = [] { return detail::NoRecord{}; };
  take_rest<detail::NoRecord>(context, claims, scratch, scratch, detail::NoRecord{}, new_record, visit, {}, helpers);
  return found.load(std::memory_order_relaxed);
}

namespace detail {

// Consecutive chunks of an array handed out under one lock.
class LockedChunks {
 public:
  LockedChunks(std::size_t begin, std::size_t len, std::size_t chunk) : chunks_(begin, len, chunk) {}
  std::optional<IndexRange> next() {
    std::lock_guard lock(mutex_);
    return chunks_.next();
  }
  bool left() {
    std::lock_guard lock(mutex_);
    return chunks_.left();
  }
  std::size_t count() const { return chunks_.count(); }

 private:
  RestClaims chunks_;
  std::mutex mutex_;
};

}  // namespace detail

// Calls the function once on every element; it writes only the element it
// is given.
template <std::ranges::contiguous_range Items, class F>
  requires std::ranges::sized_range<Items>
void for_each_mut(Items& input, const F& f) {
  const std::span items(std::ranges::data(input), std::ranges::size(input));
  using T = typename decltype(items)::element_type;
  if (items.size() < kPoolThreshold) {
    for (T& item : items) std::invoke(f, item);
    return;
  }
  const PoolContext context = PoolContext::current();
  const Takes takes = Takes::chunked(items.size(), context.threads);
  const std::size_t extra = extra_takers(context, takes.count());
  detail::AloneRun alone;
  {
    DispatchGate gate(context, items.size(), extra, 0);
    std::optional<Pulling> guard;
    if (extra != 0 && !context.on_worker) guard.emplace();
    alone = detail::run_alone(gate, items.size(), [&](std::size_t i) { std::invoke(f, items[i]); });
  }
  if (alone.done == items.size()) return;
  detail::LockedChunks chunks(alone.done, items.size(), takes.chunk);
  struct Visit : detail::NeverDone {
    std::span<T> items;
    const F& f;
    void operator()(NoScratch&, IndexRange range, detail::NoRecord&) const {
      for (std::size_t i = range.begin; i < range.end; ++i) {
        detail::check_element(i, items.size());
        std::invoke(f, items[i]);
      }
    }
  };
  const Visit visit{{}, items, f};
  NoScratch scratch;
  auto new_record = [] { return detail::NoRecord{}; };
  take_rest<detail::NoRecord>(context, chunks, scratch, scratch, detail::NoRecord{}, new_record, visit, {},
                              alone.helpers);
}

// Runs the first action on the pool and the second on the calling thread,
// returns when both are done and raises again a failure of either. When no
// worker has started the first by the time the second is done, the calling
// thread runs it itself; on one processor, or when the caller may enlist no
// helper, it runs both, the second first.
template <class A, class B>
void alongside(A&& first, B&& second) {
  const PoolContext context = PoolContext::current();
  if (!context.on_worker && (core_count() <= 1 || context.most_helpers == 0)) {
    std::exception_ptr failure;
    try {
      std::invoke(second);
    } catch (...) {
      failure = std::current_exception();
    }
    try {
      std::invoke(first);
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
    if (failure) std::rethrow_exception(failure);
    return;
  }
  Scope scope(*context.pool);
  const auto started = scope.spawn_reclaimable([&first] { std::invoke(first); });
  try {
    std::invoke(second);
  } catch (...) {
    scope.record_failure(std::current_exception());
  }
  if (scope.reclaim(*started)) {
    try {
      std::invoke(first);
    } catch (...) {
      scope.record_failure(std::current_exception());
    }
  }
  scope.wait();
}

// Destroys the value on the pool and returns at once.
template <class T>
void drop_on_pool(T value) {
  PoolContext::current().pool->spawn([held = std::optional<T>(std::move(value))]() mutable { held.reset(); });
}

}  // namespace sim::parallel

#include "sim/parallel/takes.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <limits>

namespace sim::parallel {
namespace {

thread_local bool t_pulling = false;

// What each level of the enlist chain costs the calling thread when it hands
// the rest of a pass to helpers: its wake-ups, and waiting at the end for the
// helper that finishes last. On an idle machine; the price the gate uses is
// learned from the passes that ran (see settle_dispatch).
constexpr double kDispatchNs = 20'000.0;
// The learned price stays within these bounds.
constexpr std::int64_t kLeastLevelNs = 5'000;
constexpr std::int64_t kMostLevelNs = 2'000'000;
// Making the result of the rest before helpers write into it (or merging
// theirs), per byte.
constexpr double kMadeNsPerByte = 0.25;
// Below this much time run alone the pace is not read: the clock's own
// cost and the first indices' cold caches would weigh in it.
constexpr std::int64_t kShortestSampleNs = 2'000;

std::int64_t steady_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

thread_local PaceClock t_clock = &steady_ns;

std::int64_t now_ns() { return t_clock(); }

// The learned price of one level of the enlist chain, shared by every
// thread: how much longer than an even share of the work the passes that
// enlisted helpers took, per level. It follows the machine's load: where
// wake-ups are slow, helpers are taken away by other processes or the
// pass is bound by memory rather than by its work, the gate enlists fewer
// helpers or none. Each pass the gate watches draws it back a little
// toward the idle price, so that a price learned in a busy stretch does
// not keep later passes alone for good.
std::atomic<std::int64_t> g_level_ns{static_cast<std::int64_t>(kDispatchNs)};

// A pass the calling thread handed to helpers, waiting to be settled.
struct Dispatched {
  bool armed = false;
  std::int64_t start_ns = 0;
  double even_share_ns = 0.0;  // the rest's work over the takers
  std::size_t levels = 0;
};
thread_local Dispatched t_dispatched;

// Learning only reads the steady clock: a clock of counted work keeps the
// idle price, so that the decisions made under it stay fixed.
bool learns() { return t_clock == &steady_ns; }

double level_ns() { return learns() ? static_cast<double>(g_level_ns.load(std::memory_order_relaxed)) : kDispatchNs; }

std::size_t takers_of(std::size_t threads) {
  const std::size_t takers = threads + 1;
  return takers <= 1 ? 1 : takers;
}

}  // namespace

PaceClockOverride::PaceClockOverride(PaceClock clock) : previous_(t_clock) { t_clock = clock; }

PaceClockOverride::~PaceClockOverride() { t_clock = previous_; }

std::size_t chunk_size(std::size_t n, std::size_t threads) {
  const std::size_t divisor = 16 * threads + 16;
  util::check_invariant(divisor != 0, "a chunk plan divides by a non-zero taker share");
  return std::max<std::size_t>(32, n / divisor);
}

Takes Takes::chunked(std::size_t n, std::size_t threads) { return {n, 0, chunk_size(n, threads)}; }

Takes Takes::chunked(std::size_t n) { return chunked(n, PoolContext::current().threads); }

std::size_t Takes::count() const {
  util::check_invariant(chunk != 0, "a chunk plan has chunks of at least one index");
  if (len <= chunked_from) return len;
  const std::size_t chunked = len - chunked_from;
  return chunked_from + chunked / chunk + (chunked % chunk != 0 ? 1 : 0);
}

std::optional<IndexRange> Takes::range(std::size_t k) const {
  if (k < chunked_from) return IndexRange{k, k + 1};
  std::size_t offset = 0;
  std::size_t start = 0;
  if (__builtin_mul_overflow(k - chunked_from, chunk, &offset)) return std::nullopt;
  if (__builtin_add_overflow(chunked_from, offset, &start)) return std::nullopt;
  if (start >= len) return std::nullopt;
  return IndexRange{start, len - start < chunk ? len : start + chunk};
}

std::size_t capacity_per_index(std::size_t n, std::size_t threads) {
  const std::size_t takers = takers_of(threads);
  return n / takers + (n % takers != 0 ? 1 : 0);
}

std::size_t capacity_filtered(std::size_t n, std::size_t threads) {
  return std::min<std::size_t>(n / (4 * takers_of(threads)), 512);
}

RestClaims::RestClaims(std::size_t begin, std::size_t len, std::size_t chunk)
    : begin_(begin), len_(len), chunk_(chunk) {
  util::check_invariant(chunk != 0, "a chunk plan has chunks of at least one index");
  count_ = begin >= len ? 0 : (len - begin) / chunk + ((len - begin) % chunk != 0 ? 1 : 0);
}

DispatchGate::DispatchGate(const PoolContext& context, std::size_t n, std::size_t extra_takers, std::size_t made_bytes)
    : n_(n), extra_(extra_takers), made_bytes_(made_bytes), next_probe_(std::numeric_limits<std::size_t>::max()) {
  t_dispatched.armed = false;
  if (extra_takers == 0) return;
  if (context.dispatch == Dispatch::Always) {
    next_probe_ = 0;
  } else if (core_count() > 1) {
    next_probe_ = 1;
    start_ns_ = now_ns();
    probe_ns_ = start_ns_;
    if (learns()) {
      const std::int64_t price = g_level_ns.load(std::memory_order_relaxed);
      const auto idle = static_cast<std::int64_t>(kDispatchNs);
      if (price > idle) g_level_ns.store(price - (price - idle) / 64, std::memory_order_relaxed);
    }
  }
}

std::size_t DispatchGate::probe(std::size_t done) {
  if (next_probe_ == 0) return extra_;
  const std::int64_t now = now_ns();
  next_probe_ = done > std::numeric_limits<std::size_t>::max() / 2 ? std::numeric_limits<std::size_t>::max() : 2 * done;
  const std::int64_t since = now - probe_ns_;
  if (since < kShortestSampleNs || done >= n_) return 0;
  // The lower of the pace since the start and the pace since the last
  // reading: the first indices pay for cold caches and fresh pages, and any
  // stretch may have lost the processor for a while.
  const double pace = std::min(static_cast<double>(now - start_ns_) / static_cast<double>(done),
                               static_cast<double>(since) / static_cast<double>(done - probed_));
  probe_ns_ = now;
  probed_ = done;
  const double rest = static_cast<double>(n_ - done);
  const double made = rest * static_cast<double>(made_bytes_) * kMadeNsPerByte;
  // The helper counts that fill a level of the enlist chain: 1, 3, 7, ...,
  // and the pass's own limit; a count between two of them pays the deeper
  // level's wake-ups for fewer takers.
  const double price = level_ns();
  std::size_t best = 0;
  std::size_t best_levels = 0;
  double best_gain = 0.0;
  std::size_t levels = 0;
  for (std::size_t helpers = 1;; helpers = std::min(extra_, 2 * helpers + 1)) {
    ++levels;
    const double takers = static_cast<double>(helpers + 1);
    const double saved = pace * rest * (takers - 1.0) / takers;
    const double gain = saved - price * static_cast<double>(levels) - made;
    if (gain > best_gain) {
      best = helpers;
      best_levels = levels;
      best_gain = gain;
    }
    if (helpers >= extra_) break;
  }
  if (best != 0 && learns()) {
    t_dispatched = {true, now, pace * rest / static_cast<double>(best + 1), best_levels};
  }
  return best;
}

void forget_dispatch() { t_dispatched.armed = false; }

void settle_dispatch() {
  if (!t_dispatched.armed) return;
  t_dispatched.armed = false;
  const double took = static_cast<double>(now_ns() - t_dispatched.start_ns);
  const double over = std::max(0.0, took - t_dispatched.even_share_ns) / static_cast<double>(t_dispatched.levels);
  const std::int64_t price = g_level_ns.load(std::memory_order_relaxed);
  const std::int64_t learned = price + (std::min(over, static_cast<double>(kMostLevelNs)) - price) / 4;
  g_level_ns.store(std::clamp(learned, kLeastLevelNs, kMostLevelNs), std::memory_order_relaxed);
}

bool pulling() { return t_pulling; }

Pulling::Pulling() { t_pulling = true; }

Pulling::~Pulling() { t_pulling = false; }

}  // namespace sim::parallel

#include "sim/parallel/takes.h"

namespace sim::parallel {
namespace {

thread_local bool t_pulling = false;

std::size_t takers_of(std::size_t threads) {
  const std::size_t takers = threads + 1;
  return takers <= 1 ? 1 : takers;
}

}  // namespace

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

bool pulling() { return t_pulling; }

Pulling::Pulling() { t_pulling = true; }

Pulling::~Pulling() { t_pulling = false; }

}  // namespace sim::parallel

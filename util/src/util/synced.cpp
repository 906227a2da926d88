/*
 * Hands out process-wide distinct numbers from one atomic counter.
 */
#include "util/synced.h"

#include <atomic>

namespace util::synced {
namespace {

std::atomic<std::uint64_t> next_identity{1};

}  // namespace

// Relaxed order suffices because only distinctness matters.
std::uint64_t next_id() { return next_identity.fetch_add(1, std::memory_order_relaxed); }

}  // namespace util::synced

#pragma once

// Counts every allocation of the process. Include it in the one source file
// of a benchmark executable: it replaces the global operator new.

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace bench_alloc {

inline std::atomic<std::uint64_t> allocations{0};

inline std::uint64_t count() { return allocations.load(std::memory_order_relaxed); }

}  // namespace bench_alloc

// The matching deletes free what these news took from malloc.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
  bench_alloc::allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

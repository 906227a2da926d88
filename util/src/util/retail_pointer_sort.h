#pragma once

// The retail C runtime's quicksort, step for step. It is not stable, and the
// order in which it leaves equal elements is part of its contract: the
// middle element is the pivot, swapped to the front; two cursors partition;
// the smaller part is sorted first while the larger waits on a short stack;
// runs of up to 8 elements are finished by selection of the largest.

#include <cstddef>
#include <span>
#include <utility>

#include "util/panic.h"

namespace util::retail_pointer_sort {

namespace detail {

// Sorts positions 0..n-1 through `less(i, j)` and `swap(i, j)` on positions.
template <class Less, class Swap>
void sort_positions(std::ptrdiff_t n, const Less& less, const Swap& swap) {
  if (n < 2) return;
  constexpr std::ptrdiff_t kSelectionRun = 8;
  constexpr int kStackDepth = 64;  // the smaller part is continued, so log2(n) suffices
  std::ptrdiff_t stack_lo[kStackDepth];
  std::ptrdiff_t stack_hi[kStackDepth];
  int depth = 0;
  std::ptrdiff_t lo = 0;
  std::ptrdiff_t hi = n - 1;
  for (;;) {
    const std::ptrdiff_t size = hi - lo + 1;
    bool continued = false;
    if (size <= kSelectionRun) {
      for (std::ptrdiff_t h = hi; h > lo; --h) {
        std::ptrdiff_t m = lo;
        for (std::ptrdiff_t p = lo + 1; p <= h; ++p) {
          if (less(m, p)) m = p;
        }
        swap(m, h);
      }
    } else {
      swap(lo + size / 2, lo);
      std::ptrdiff_t up = lo;
      std::ptrdiff_t down = hi + 1;
      for (;;) {
        do {
          ++up;
        } while (up <= hi && !less(lo, up));
        do {
          --down;
        } while (down > lo && !less(down, lo));
        if (down < up) break;
        swap(up, down);
      }
      swap(lo, down);
      if (down - 1 - lo >= hi - up) {
        if (lo + 1 < down) {
          util::check_invariant(depth < kStackDepth, "the retail sort's pending ranges fit its stack");
          stack_lo[depth] = lo;
          stack_hi[depth] = down - 1;
          ++depth;
        }
        if (up < hi) {
          lo = up;
          continued = true;
        }
      } else {
        if (up < hi) {
          util::check_invariant(depth < kStackDepth, "the retail sort's pending ranges fit its stack");
          stack_lo[depth] = up;
          stack_hi[depth] = hi;
          ++depth;
        }
        if (lo + 1 < down) {
          hi = down - 1;
          continued = true;
        }
      }
    }
    if (continued) continue;
    if (depth == 0) return;
    --depth;
    lo = stack_lo[depth];
    hi = stack_hi[depth];
  }
}

}  // namespace detail

// Sorts the elements in place; `before(a, b)` is true when a sorts before b.
template <class T, class Before>
void sort_by(std::span<T> elements, const Before& before) {
  detail::sort_positions(
      static_cast<std::ptrdiff_t>(elements.size()),
      [&](std::ptrdiff_t i, std::ptrdiff_t j) { return before(elements[i], elements[j]); },
      [&](std::ptrdiff_t i, std::ptrdiff_t j) {
        using std::swap;
        swap(elements[i], elements[j]);
      });
}

// Sorts row indices by the rows they designate, with the same steps.
template <class Index, class Row, class Before>
void sort_indices_by(std::span<Index> indices, std::span<const Row> rows, const Before& before) {
  for (const Index& index : indices) {
    util::check_invariant(static_cast<std::size_t>(index) < rows.size(), "a sorted index designates a row");
  }
  detail::sort_positions(
      static_cast<std::ptrdiff_t>(indices.size()),
      [&](std::ptrdiff_t i, std::ptrdiff_t j) {
        return before(rows[static_cast<std::size_t>(indices[i])], rows[static_cast<std::size_t>(indices[j])]);
      },
      [&](std::ptrdiff_t i, std::ptrdiff_t j) { std::swap(indices[i], indices[j]); });
}

}  // namespace util::retail_pointer_sort

/*
 * Sorts labels in place by key with a loop that partitions a range around a pivot, sorts the
 * smaller side by a recursive call and goes on with the larger one. Ranges of 32 or fewer elements
 * end in insertion sort, and longer ones whose budget has run out end in heap sort. Positions are
 * indices into one shared span, and a label's value travels with its key without being compared.
 * Equal keys may change places, so their final order hangs on the exact thresholds, swaps and tie
 * rules.
 */
#include "assets/onyx_labels.h"

namespace assets::onyx_labels {
namespace {

using Index = std::size_t;

struct Range {
  std::span<Label> labels;

  bool less(Index a, Index b) const { return labels[a].first < labels[b].first; }
  bool less_than_value(Index a, const Label& v) const { return labels[a].first < v.first; }
  bool equal(Index a, Index b) const { return labels[a].first == labels[b].first; }
  void swap(Index a, Index b) const {
    if (a != b) std::swap(labels[a], labels[b]);
  }

  void median(Index a, Index b, Index c) const {
    if (less(b, a)) swap(a, b);
    if (less(c, b)) {
      swap(b, c);
      if (less(b, a)) swap(a, b);
    }
  }

  // Partitions [first, last) around a guessed median; gives the bounds of
  // the run of keys equal to the pivot.
  std::pair<Index, Index> partition(Index first, Index last) const {
    const Index n = last - first;
    const Index mid = first + n / 2;
    // From 42 elements up the pivot is a median of medians. For n = 48, step is 6, the triples sit
    // at offsets 0, 6, 12, then 18, 24, 30, then 35, 41, 47, and their middles 6, 24, 41 give the
    // pivot at mid.
    if (n - 1 > 40) {
      const Index step = n / 8;
      median(first, first + step, first + 2 * step);
      median(mid - step, mid, mid + step);
      median(last - 1 - 2 * step, last - 1 - step, last - 1);
      median(first + step, mid, last - 1 - step);
    } else {
      median(first, mid, last - 1);
    }

    Index pfirst = mid;
    Index plast = mid + 1;
    while (pfirst > first && equal(pfirst - 1, pfirst)) --pfirst;
    while (plast < last && equal(plast, pfirst)) ++plast;

    Index gfirst = plast;
    Index glast = pfirst;
    // Between passes [glast, pfirst) holds smaller keys, [pfirst, plast) the pivot run and [plast,
    // gfirst) larger keys; the two outer ends are still unscanned.
    for (;;) {
      for (; gfirst < last; ++gfirst) {
        if (less(pfirst, gfirst)) continue;
        if (less(gfirst, pfirst)) break;
        swap(plast, gfirst);
        ++plast;
      }
      for (; glast > first; --glast) {
        if (less(glast - 1, pfirst)) continue;
        if (less(pfirst, glast - 1)) break;
        --pfirst;
        swap(pfirst, glast - 1);
      }
      if (glast == first && gfirst == last) return {pfirst, plast};
      // No room is left below, so the pivot run slides up one place for the small key at gfirst: B
      // B D A becomes D B B A, then A B B D.
      if (glast == first) {
        if (plast != gfirst) swap(pfirst, plast);
        ++plast;
        swap(pfirst, gfirst);
        ++pfirst;
        ++gfirst;
      } else if (gfirst == last) {
        --glast;
        --pfirst;
        swap(glast, pfirst);
        --plast;
        swap(pfirst, plast);
      } else {
        swap(gfirst, glast - 1);
        ++gfirst;
        --glast;
      }
    }
  }

  // Sifts `value` into `hole` of the heap of `n` elements at `base`.
  void adjust_heap(Index base, Index hole, Index n, Label value) const {
    const Index top = hole;
    // The hole sinks to the bottom along the larger child, the right one on a tie, and after that
    // value climbs back up from there.
    Index i = 2 * hole + 2;
    while (i < n) {
      if (less(base + i, base + i - 1)) --i;
      labels[base + hole] = std::move(labels[base + i]);
      hole = i;
      i = 2 * hole + 2;
    }
    if (i == n) {
      labels[base + hole] = std::move(labels[base + n - 1]);
      hole = n - 1;
    }
    while (hole > top) {
      const Index parent = (hole - 1) / 2;
      if (!less_than_value(base + parent, value)) break;
      labels[base + hole] = std::move(labels[base + parent]);
      hole = parent;
    }
    labels[base + hole] = std::move(value);
  }

  void heap_sort(Index first, Index last) const {
    const Index count = last - first;
    for (Index hole = count / 2; hole > 0;) {
      --hole;
      adjust_heap(first, hole, count, std::move(labels[first + hole]));
    }
    for (Index n = count; n >= 2; --n) {
      Label value = std::move(labels[first + n - 1]);
      labels[first + n - 1] = std::move(labels[first]);
      adjust_heap(first, 0, n - 1, std::move(value));
    }
  }

  void insertion_sort(Index first, Index last) const {
    for (Index i = first + 1; i < last; ++i) {
      Label value = std::move(labels[i]);
      Index hole = i;
      while (hole > first && value.first < labels[hole - 1].first) {
        labels[hole] = std::move(labels[hole - 1]);
        --hole;
      }
      labels[hole] = std::move(value);
    }
  }

  void sort(Index first, Index last, std::size_t budget) const {
    while (last - first > 32 && budget > 0) {
      const auto [pfirst, plast] = partition(first, last);
      budget = budget / 2 + budget / 4;
      if (pfirst - first < last - plast) {
        sort(first, pfirst, budget);
        first = plast;
      } else {
        sort(plast, last, budget);
        last = pfirst;
      }
    }
    if (last - first > 32) {
      heap_sort(first, last);
    } else if (last - first > 1) {
      insertion_sort(first, last);
    }
  }
};

}  // namespace

void sort(std::span<Label> labels, std::size_t budget) { Range{labels}.sort(0, labels.size(), budget); }

}  // namespace assets::onyx_labels

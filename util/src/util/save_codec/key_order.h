#pragma once

// Ordering map entries by a 64-bit key: a most-significant-first radix sort
// that skips a digit which never differs and hands small runs, and runs of
// equal keys, to a comparison sort. The writer orders
// entries by their leading key bytes (read as a big-endian number), the
// reader orders integer keys by their value.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

namespace util::save_codec::detail {

inline constexpr std::size_t kSmallRun = 32;

template <class Item, class Less>
void insertion_sort(Item* items, std::size_t n, const Less& less) {
  for (std::size_t i = 1; i < n; ++i) {
    const Item item = items[i];
    std::size_t j = i;
    for (; j > 0 && less(item, items[j - 1]); --j) items[j] = items[j - 1];
    items[j] = item;
  }
}

// Sorts the items by the `remaining` low bits of their keys (the higher bits
// being equal), taking about log2(n) - 2 bits per level (at least 4, at most
// 16) so that a level leaves runs of a few items.
template <class Item, class Less>
void radix_sort_by_key(Item* items, Item* scratch, std::size_t n, unsigned remaining, const Less& less) {
  static_assert(std::is_trivially_copyable_v<Item>);
  if (n > kSmallRun) {
    // Bits above the highest one that differs decide nothing.
    std::uint64_t differ = 0;
    for (std::size_t i = 1; i < n; ++i) differ |= items[i].key ^ items[0].key;
    if (remaining < 64) differ &= (std::uint64_t{1} << remaining) - 1;
    remaining = static_cast<unsigned>(std::bit_width(differ));
  }
  std::vector<std::size_t> counts;
  while (n > kSmallRun && remaining > 0) {
    const unsigned bits = std::min<unsigned>(remaining, std::clamp<unsigned>(std::bit_width(n / 4), 4, 16));
    const unsigned low = remaining - bits;
    const std::uint64_t mask = (std::uint64_t{1} << bits) - 1;
    auto digit = [&](const Item& item) { return static_cast<std::size_t>((item.key >> low) & mask); };
    counts.assign(std::size_t{1} << bits, 0);
    for (std::size_t i = 0; i < n; ++i) ++counts[digit(items[i])];
    remaining = low;
    if (std::ranges::find(counts, n) != counts.end()) continue;  // one digit for all: the next bits decide
    std::size_t offset = 0;
    for (std::size_t& count : counts) {
      const std::size_t here = count;
      count = offset;
      offset += here;
    }
    for (std::size_t i = 0; i < n; ++i) scratch[counts[digit(items[i])]++] = items[i];
    std::memcpy(static_cast<void*>(items), scratch, n * sizeof(Item));
    // counts[d] is now the end of run d.
    std::size_t start = 0;
    for (std::size_t end : counts) {
      const std::size_t run = end - start;
      if (run > kSmallRun) {
        radix_sort_by_key(items + start, scratch + start, run, remaining, less);
      } else if (run > 1) {
        insertion_sort(items + start, run, less);
      }
      start = end;
    }
    return;
  }
  if (n > kSmallRun) {
    std::sort(items, items + n, less);  // equal keys
  } else {
    insertion_sort(items, n, less);
  }
}

template <class Item, class Less>
void sort_by_key(std::vector<Item>& items, const Less& less) {
  if (std::is_sorted(items.begin(), items.end(), less)) return;
  if (items.size() <= kSmallRun) {
    std::sort(items.begin(), items.end(), less);
    return;
  }
  // Every scratch item is written before it is read.
  const auto scratch = std::make_unique_for_overwrite<Item[]>(items.size());
  radix_sort_by_key(items.data(), scratch.get(), items.size(), 64, less);
}

// One map entry with its ordering key; `tag` tells entries apart (an
// address or a position) and orders entries with equal keys.
struct KeyOrder {
  std::uint64_t key;
  std::uintptr_t tag;
};

// By key, then by tag.
void sort_key_order(std::vector<KeyOrder>& order);

}  // namespace util::save_codec::detail

#pragma once

// The in-order merge of a parallel pass: each taker hands back the items it
// produced with one run per chunk that produced any, and the merge returns
// exactly what one thread visiting the indices 0, 1, ... in order would have
// produced, whichever taker claimed which chunk and whatever the order of
// the records.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <utility>
#include <vector>

#include "util/panic.h"

namespace sim::parallel {

// One claimed chunk that produced items: its first input index and how many
// items it appended.
struct Run {
  std::uint64_t start = 0;
  std::uint64_t count = 0;

  friend bool operator==(const Run&, const Run&) = default;
};

// One taker's share of a pass. The items are the runs' items back to back,
// run after run; starts strictly increase within one record and no two runs
// of one pass share a start.
template <class T>
struct Taken {
  std::vector<T> items;
  std::vector<Run> runs;
};

// The taker records' items in index order. Items are only moved; when at most
// one record holds items its own array is returned as it is.
template <class T>
std::vector<T> in_index_order(std::vector<Taken<T>> records) {
  std::erase_if(records, [](const Taken<T>& r) { return r.items.empty(); });
  if (records.empty()) return {};
  if (records.size() == 1) return std::move(records.front().items);

  // Run entries first, then one cursor entry per record (its `count` holds
  // the position of the next unread item), so the table is the only block
  // besides the result.
  struct Entry {
    std::uint64_t start;
    std::uint64_t position;
    std::uint64_t count;
  };
  std::size_t run_total = 0;
  std::size_t item_total = 0;
  for (const Taken<T>& r : records) {
    run_total += r.runs.size();
    item_total += r.items.size();
  }
  std::vector<Entry> table;
  table.reserve(run_total + records.size());
  for (std::size_t position = 0; position < records.size(); ++position) {
    for (const Run& run : records[position].runs) table.push_back({run.start, position, run.count});
  }
  if (run_total >= 2) {
    std::sort(table.begin(), table.end(), [](const Entry& a, const Entry& b) { return a.start < b.start; });
  }
  for (std::size_t position = 0; position < records.size(); ++position) {
    table.push_back({0, position, 0});
    std::vector<Run>().swap(records[position].runs);
  }

  std::vector<T> result;
  result.reserve(item_total);
  for (std::size_t e = 0; e < run_total; ++e) {
    const Entry& entry = table[e];
    util::check_invariant(entry.position < records.size(), "a merge run designates an existing taker record");
    std::vector<T>& items = records[entry.position].items;
    std::uint64_t& cursor = table[run_total + entry.position].count;
    const std::uint64_t left = items.size() - cursor;
    const std::uint64_t moved = std::min(entry.count, left);
    const auto from = items.begin() + static_cast<std::ptrdiff_t>(cursor);
    result.insert(result.end(), std::make_move_iterator(from),
                  std::make_move_iterator(from + static_cast<std::ptrdiff_t>(moved)));
    cursor += moved;
  }
  return result;
}

}  // namespace sim::parallel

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
#include <mutex>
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
// of one pass share a start. A taker whose array filled up goes on in `more`
// instead of moving what it holds to a larger array: the record's items are
// then `items` followed by each block of `more`.
template <class T>
struct Taken {
  std::vector<T> items;
  std::vector<Run> runs;
  std::vector<std::vector<T>> more;
};

// Spare taker arrays of one item type, emptied by earlier merges and kept
// with their storage, so that passes run one after another do not hand
// their arrays back to the system and fault in fresh ones. Holds a few
// arrays of at most kKeptBytes together (the oldest go first); the
// first-fit one is taken only when its capacity is at most twice what is
// asked for.
template <class T>
class SpareBlocks {
 public:
  static constexpr std::size_t kKept = 8;
  static constexpr std::size_t kKeptBytes = std::size_t{32} << 20;

  // An empty array with room for at least `capacity` items.
  static std::vector<T> take(std::size_t capacity) {
    std::vector<T> block;
    {
      SpareBlocks& spares = instance();
      std::lock_guard lock(spares.mutex_);
      for (std::size_t k = 0; k < spares.blocks_.size(); ++k) {
        const std::size_t have = spares.blocks_[k].capacity();
        if (have >= capacity && have / 2 <= capacity) {
          block = std::move(spares.blocks_[k]);
          spares.bytes_ -= have * sizeof(T);
          spares.blocks_.erase(spares.blocks_.begin() + static_cast<std::ptrdiff_t>(k));
          break;
        }
      }
    }
    if (block.capacity() < capacity) block.reserve(capacity);
    return block;
  }

  // Keeps `block` for a later pass, emptied, or releases it when enough are kept.
  static void give(std::vector<T>&& block) {
    block.clear();
    const std::size_t bytes = block.capacity() * sizeof(T);
    if (bytes == 0 || bytes > kKeptBytes) return;
    std::vector<std::vector<T>> released;
    SpareBlocks& spares = instance();
    std::lock_guard lock(spares.mutex_);
    while (!spares.blocks_.empty() && (spares.blocks_.size() == kKept || spares.bytes_ + bytes > kKeptBytes)) {
      spares.bytes_ -= spares.blocks_.front().capacity() * sizeof(T);
      released.push_back(std::move(spares.blocks_.front()));
      spares.blocks_.erase(spares.blocks_.begin());
    }
    spares.bytes_ += bytes;
    spares.blocks_.push_back(std::move(block));
  }

 private:
  static SpareBlocks& instance() {
    // Never destroyed: merges may run while the process exits.
    static SpareBlocks* spares = new SpareBlocks;
    return *spares;
  }

  std::mutex mutex_;
  std::vector<std::vector<T>> blocks_;
  std::size_t bytes_ = 0;
};

// The number of items a taker record holds.
template <class T>
std::size_t held(const Taken<T>& taken) {
  std::size_t count = taken.items.size();
  for (const std::vector<T>& block : taken.more) count += block.size();
  return count;
}

// The block of a taker record that takes the next `count` items without
// moving what it holds: the last block when it has room for them (or holds
// nothing yet), otherwise a new one. A taker that runs the whole pass alone
// (`in_place`) always takes its own array, which grows: that array becomes
// the result.
template <class T>
std::vector<T>& room_for(Taken<T>& taken, std::size_t count, bool in_place = false) {
  if (in_place) return taken.items;
  std::vector<T>& last = taken.more.empty() ? taken.items : taken.more.back();
  if (last.empty() || last.capacity() - last.size() >= count) return last;
  const std::size_t capacity = std::max({held(taken), last.capacity(), count});
  return taken.more.emplace_back(SpareBlocks<T>::take(capacity));
}

// Appends items one at a time to a taker record, opening a new block when
// the last one is full (growing its own array when `in_place`, as room_for).
template <class T>
class Appender {
 public:
  explicit Appender(Taken<T>& taken, bool in_place = false)
      : taken_(taken), in_place_(in_place), block_(&room_for(taken, 0, in_place)), before_(held(taken)) {}

  void push_back(const T& item) { room().push_back(item); }
  void push_back(T&& item) { room().push_back(std::move(item)); }
  // The items appended since construction.
  std::uint64_t appended() const { return held(taken_) - before_; }

 private:
  std::vector<T>& room() {
    if (!in_place_ && block_->size() == block_->capacity()) [[unlikely]] {
      block_ = &room_for(taken_, std::max<std::size_t>(block_->size(), 16));
    }
    return *block_;
  }

  Taken<T>& taken_;
  bool in_place_;
  std::vector<T>* block_;
  std::size_t before_;
};

// The taker records' items in index order. Items are only moved; when at most
// one record holds items and it kept them in one array, that array is
// returned as it is.
template <class T>
std::vector<T> in_index_order(std::vector<Taken<T>> records) {
  std::erase_if(records, [](const Taken<T>& r) { return held(r) == 0; });
  if (records.empty()) return {};
  if (records.size() == 1 && records.front().more.empty()) return std::move(records.front().items);

  std::size_t item_total = 0;
  for (const Taken<T>& r : records) item_total += held(r);
  std::vector<T> result;
  result.reserve(item_total);
  const auto take_block = [&](std::vector<T>& block, std::size_t from, std::size_t count) {
    const auto first = block.begin() + static_cast<std::ptrdiff_t>(from);
    result.insert(result.end(), std::make_move_iterator(first),
                  std::make_move_iterator(first + static_cast<std::ptrdiff_t>(count)));
  };
  if (records.size() == 1) {
    Taken<T>& only = records.front();
    take_block(only.items, 0, only.items.size());
    for (std::vector<T>& block : only.more) take_block(block, 0, block.size());
    SpareBlocks<T>::give(std::move(only.items));
    for (std::vector<T>& block : only.more) SpareBlocks<T>::give(std::move(block));
    return result;
  }

  // Run entries first, then one cursor entry per record (its `start` holds
  // the block being read, 0 for `items`, and its `count` the position of the
  // next unread item in it), so the table is the only block besides the
  // result.
  struct Entry {
    std::uint64_t start;
    std::uint64_t position;
    std::uint64_t count;
  };
  std::size_t run_total = 0;
  for (const Taken<T>& r : records) run_total += r.runs.size();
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

  for (std::size_t e = 0; e < run_total; ++e) {
    const Entry& entry = table[e];
    util::check_invariant(entry.position < records.size(), "a merge run designates an existing taker record");
    Taken<T>& record = records[entry.position];
    Entry& cursor = table[run_total + entry.position];
    std::uint64_t wanted = entry.count;
    while (wanted != 0 && cursor.start <= record.more.size()) {
      std::vector<T>& block = cursor.start == 0 ? record.items : record.more[cursor.start - 1];
      const std::uint64_t moved = std::min(wanted, block.size() - cursor.count);
      take_block(block, cursor.count, moved);
      wanted -= moved;
      cursor.count += moved;
      if (cursor.count == block.size()) {
        ++cursor.start;
        cursor.count = 0;
      }
    }
  }
  for (Taken<T>& record : records) {
    SpareBlocks<T>::give(std::move(record.items));
    for (std::vector<T>& block : record.more) SpareBlocks<T>::give(std::move(block));
  }
  return result;
}

}  // namespace sim::parallel

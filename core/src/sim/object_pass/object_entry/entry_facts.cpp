/*
 * Marks slots in a two-level atomic bit set, packs the facts of a cell into one word for quick
 * tests, and works out the frames a countdown has left.
 */
#include "sim/object_pass/object_entry/entry_facts.h"

namespace sim::world::object_entry::entry_facts {

bool KeptBits::claim(std::size_t index) {
  const std::size_t w = index / 64;
  const std::uint64_t bit = std::uint64_t{1} << (index % 64);
  if ((words_[w].load(std::memory_order_relaxed) & bit) != 0) return false;
  const std::uint64_t before = words_[w].fetch_or(bit);
  // Only the claim that found the word at 0 sets its summary bit. Slot 4100 is bit 4 of word 64,
  // which is bit 0 of summary word 1.
  if (before == 0) summary_[index / 4096].fetch_or(std::uint64_t{1} << (w % 64));
  return (before & bit) == 0;
}

bool KeptBits::marked(std::size_t index) const {
  return (words_[index / 64].load(std::memory_order_relaxed) & (std::uint64_t{1} << (index % 64))) != 0;
}

void KeptBits::resize(std::size_t length) {
  const std::size_t words = (length + 63) / 64;
  const std::size_t summary = (words + 63) / 64;
  if (words != word_count_) {
    // The new array starts zeroed; with an unchanged word count the old one is reused, which is
    // why every mark must already be clear.
    words_ = std::make_unique<std::atomic<std::uint64_t>[]>(words);
    word_count_ = words;
  }
  if (summary != summary_count_) {
    summary_ = std::make_unique<std::atomic<std::uint64_t>[]>(summary);
    summary_count_ = summary;
  }
  length_ = length;
}

std::uint32_t plain_cell_word(const PlainCellInputs& cell) {
  const std::uint32_t level = cell.level;
  if (cell.high_bridge_or_tube) return kPlainComputed | level;
  if (cell.raw_ground_taken || cell.ground_occupant || cell.terrain_object || !cell.in_playfield) {
    return kPlainComputed | kPlainSimple | level;
  }
  if (cell.wall_crate_or_unregistered_overlay)
    return kPlainComputed | kPlainSimple | kPlainClear | kPlainWallOrCrate | level;
  std::uint32_t word = kPlainComputed | kPlainSimple | kPlainClear | level;
  for (std::size_t s = 0; s < kSpeedTypes; ++s) {
    if (!cell.speed_rows[s]) continue;
    word |= 1u << (8 + s);
    // A level 3 cell whose row for speed type 2 has a nonzero cost gets bits 10 and 18 besides the
    // level.
    if (*cell.speed_rows[s]) word |= 1u << (16 + s);
  }
  return word;
}

std::int32_t countdown_left(std::int32_t start, std::int32_t duration, std::int32_t frame) {
  if (start == -1) return duration;
  const std::int64_t left = std::int64_t{duration} - (std::int64_t{frame} - start);
  return left < 0 ? 0 : static_cast<std::int32_t>(left);
}

}  // namespace sim::world::object_entry::entry_facts

#pragma once

// The per-cell and per-blocker facts the cell entry checks read, and the
// marks that let a cache of them be emptied in time proportional to what was
// filled. Every fact is a plain value copied out of the world; nothing here
// changes the world.

#include <array>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

namespace sim::world::object_entry::entry_facts {

// A two-level bit set over slot indices: one bit per slot in `words`, one
// bit per word of `words` in `summary`. Every word with a bit set has its
// summary bit set, so emptying skips unmarked words 64 at a time. Claims may
// race on any number of workers; resizing and emptying run on one thread
// while no worker reads.
class KeptBits {
 public:
  KeptBits() = default;
  explicit KeptBits(std::size_t length) { resize(length); }

  // Marks the slot; true only for the caller that set the bit. A set bit is
  // answered without a read-modify-write.
  bool claim(std::size_t index);
  bool marked(std::size_t index) const;
  std::size_t length() const { return length_; }

  // Applies empty_slot to every marked slot (summary words in order, lowest
  // bit first), clears every mark and resizes the set for the new length.
  template <class EmptySlot>
  void empty_marked(std::size_t new_length, EmptySlot&& empty_slot) {
    for (std::size_t s = 0; s < summary_count_; ++s) {
      std::uint64_t summary = summary_[s].exchange(0);
      while (summary != 0) {
        const auto bit = static_cast<std::size_t>(std::countr_zero(summary));
        summary &= summary - 1;
        const std::size_t w = s * 64 + bit;
        std::uint64_t word = words_[w].exchange(0);
        while (word != 0) {
          const auto b = static_cast<std::size_t>(std::countr_zero(word));
          word &= word - 1;
          empty_slot(w * 64 + b);
        }
      }
    }
    resize(new_length);
  }

 private:
  // Only called with every mark clear.
  void resize(std::size_t length);

  std::size_t length_ = 0;
  std::size_t word_count_ = 0;
  std::size_t summary_count_ = 0;
  std::unique_ptr<std::atomic<std::uint64_t>[]> words_;
  std::unique_ptr<std::atomic<std::uint64_t>[]> summary_;
};

// The bits of a cell's plain word, the foot entry's fast-path summary. The
// low byte is the cell's level; bits 8 + s and 16 + s tell, for speed type s,
// that the speed profile has a row and that its cost is not zero.
inline constexpr std::uint32_t kPlainWallOrCrate = 1u << 28;
inline constexpr std::uint32_t kPlainClear = 1u << 29;
inline constexpr std::uint32_t kPlainSimple = 1u << 30;
inline constexpr std::uint32_t kPlainComputed = 1u << 31;
inline constexpr std::size_t kSpeedTypes = 8;

// What a cell's plain word is made from, read from the live world.
struct PlainCellInputs {
  std::uint8_t level = 0;
  // A high bridge on the cell, or (when tubes count) a tube has a cell here.
  bool high_bridge_or_tube = false;
  // The raw occupation's ground byte is set or names an infantry owner.
  bool raw_ground_taken = false;
  // An object occupies the ground layer (deck occupants do not count).
  bool ground_occupant = false;
  bool terrain_object = false;
  // Inside the playfield bounds, height-aware; false without bounds.
  bool in_playfield = false;
  // A present overlay that is a wall or a crate, or whose type the overlay
  // registry has no flags for.
  bool wall_crate_or_unregistered_overlay = false;
  // Per speed type: none without a row, else whether its cost is not zero.
  std::array<std::optional<bool>, kSpeedTypes> speed_rows{};
};

// The plain word of a cell: never 0, so a stored 0 means not computed.
std::uint32_t plain_cell_word(const PlainCellInputs& cell);

// One object that may stand in a mover's way, copied out of the world.
struct BlockerFacts {
  std::uint64_t id = 0;
  std::int32_t owner = -1;
  std::uint32_t type_ref = 0;
  std::int32_t x = 0;  // leptons: cell x 256 plus the sub-cell offset
  std::int32_t y = 0;
  std::int32_t height = 0;
  // 0 unit, 1 infantry, 2 structure, 3 aircraft.
  std::uint8_t category = 0;
  bool crushable = false;
  bool crush_immune = false;
  bool store_flag = false;
  bool invulnerable = false;
  std::uint16_t cell_x = 0;
  std::uint16_t facing = 0;
  bool moving = false;
  bool has_destination = false;
  bool rotating = false;
  bool being_warped_out = false;
  bool cloaked = false;
  bool disguised = false;
  // Whether the disguise holds for the mover's owner.
  bool disguised_to_mover = false;
  bool open_gate = false;
  bool bunkered = false;
  std::uint8_t store_kind = 0;
  bool track_slot_answers = false;
  // Type flags the entry rules read.
  bool gate = false;
  bool bridge_repair_hut = false;
  bool invisible_in_game = false;
};

// The frames a countdown has left: d - (frame - s) when running (never
// below 0), d when stopped (start -1).
std::int32_t countdown_left(std::int32_t start, std::int32_t duration, std::int32_t frame);

}  // namespace sim::world::object_entry::entry_facts

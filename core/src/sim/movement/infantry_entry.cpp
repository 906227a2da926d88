/*
 * Decides whether a step between two cells is allowed by comparing the level walked at with the
 * ground and deck levels of both cells. Deck cases are settled first; what is left falls through
 * to a plain level difference of 0, 1 or 4. The walking level may already be set when the answer
 * is false.
 */
#include "sim/movement/infantry_entry.h"

namespace sim::movement::infantry_entry {

namespace {

constexpr bool both_bridge_bits(std::uint32_t flags) {
  return (flags & (kBridgeFlag | kSecondBridgeFlag)) == (kBridgeFlag | kSecondBridgeFlag);
}

}  // namespace

bool adjust_height_and_list(const EntryCellQuery& cells, EntryCell a, std::int32_t direction,
                            std::optional<EntryCell> b, std::int32_t& walking_level, std::uint8_t& bridge_step) {
  const EntryCellFacts first = cells.facts(a);
  const std::int32_t l1 = first.level;
  const std::uint32_t f1 = first.flags;
  std::int32_t& w = walking_level;

  std::optional<std::int32_t> deck1;
  if ((f1 & kBridgeFlag) != 0) {
    deck1 = cells.deck_level(a);
    if (direction == -1) {
      // Without a known deck level the deck counts as four levels above the ground: ground 2 gives
      // 6.
      if (w == -1) w = deck1 ? *deck1 : l1 + 4;
      return true;
    }
  } else if (direction == -1) {
    return true;
  }

  const EntryCell from =
      b ? *b : cells.neighbour(a, static_cast<std::int32_t>((static_cast<std::uint32_t>(direction) & 7u) ^ 4u));
  const EntryCellFacts second = cells.facts(from);
  std::int32_t l2 = second.level;
  std::uint8_t s2 = second.slope;
  const std::uint32_t f2 = second.flags;

  std::optional<std::int32_t> deck2;
  bool match = false;
  if ((f2 & kBridgeFlag) != 0) {
    deck2 = cells.deck_level(from);
    const std::int32_t h2 = deck2 ? *deck2 : l2 + 4;
    if (w == -1) {
      w = h2;
      if ((f1 & kSecondBridgeFlag) == 0) return false;
    }
    match = w == h2;
  }

  if (deck1) {
    // True when B is a bridge cell but the walker is not at its deck height, as when it passes
    // underneath.
    const bool onto_other_deck = (f2 & kBridgeFlag) != 0 && !match;
    if (!onto_other_deck) {
      if (w != *deck1) {
        if (match) return false;
      } else {
        if (!both_bridge_bits(f1)) return false;
        bridge_step = 1;
        return true;
      }
    }
  } else if (match && deck2) {
    // The walker leaves B's deck, so B counts as flat and four below the deck: deck 4 over a level
    // 4 cell gives delta -4, allowed because w equals l1.
    l2 = *deck2 - 4;
    s2 = 0;
  }

  // The level compared with A's: B's for a step from a bridge cell, else the
  // step's own level.
  const std::int64_t t = (f2 & kBridgeFlag) != 0 ? l2 : w;
  const std::int64_t delta = t - l1;
  const std::int64_t magnitude = delta < 0 ? -delta : delta;
  if (magnitude == 4) {
    if (l2 == l1 - 4 && ((f2 & kBridgeFlag) == 0 || w != l1)) return false;
    if (l1 == l2 - 4) {
      if (!(both_bridge_bits(f1) && !deck1)) return false;
      bridge_step = 1;
      return true;
    }
    return true;
  }
  // The lower of the two cells must have the slope: going from 3 down to 2 needs A sloped, going
  // up needs B sloped.
  if (magnitude == 1) return delta > 0 ? first.slope != 0 : s2 != 0;
  if (delta == 0) {
    if (both_bridge_bits(f1) && (f2 & kBridgeFlag) != 0) return true;
    return w == -1 || w == l1;
  }
  return false;
}

}  // namespace sim::movement::infantry_entry

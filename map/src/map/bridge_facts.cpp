/*
 * Works out which cells a high-bridge stamp touches and how each slot changes a cell's flag word
 * and recorded relation. BridgeFlagStamp::slots gives the cells in slot order, and
 * apply_bridge_fact_slot then takes the same slot numbers one cell at a time, so array index and
 * BridgeStampSlot value must stay equal. The functions keep no state of their own: what a stamp
 * leaves behind is in the BridgeCellFacts passed in. near_bridge reads such flag words back, using
 * the axis bit to tell which neighbours count.
 */
#include "map/bridge_facts.h"

#include <fmt/format.h>

#include "util/direction.h"

namespace map::bridge_facts {

namespace {

// Wraps modulo 65536 through unsigned arithmetic, then reads the result as signed: base 0 with
// delta -1 gives 0xFFFF, which is -1.
std::int16_t add16(std::uint16_t base, std::int64_t delta) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(base + static_cast<std::uint64_t>(delta)));
}

template <class T, class F>
std::string optional_debug(const std::optional<T>& value, F&& show) {
  return value ? fmt::format("Some({})", show(*value)) : std::string("None");
}

}  // namespace

// The enum value is the index into kVariants, so a new family needs its string at the same
// position. The index is not range checked.
std::string_view name(BridgeStampFamily family) {
  return util::save_codec::EnumForm<BridgeStampFamily>::kVariants[static_cast<std::size_t>(family)];
}

std::string_view name(BridgeStampSlot slot) {
  return util::save_codec::EnumForm<BridgeStampSlot>::kVariants[static_cast<std::size_t>(slot)];
}

std::string BridgeAnchorRelation::debug() const {
  return fmt::format("BridgeAnchorRelation {{ anchor: ({}, {}), slot: {}, family: {}, direction: {} }}", anchor.first,
                     anchor.second, name(slot), name(family), direction);
}

std::string BridgeCellFacts::debug() const {
  return fmt::format(
      "BridgeCellFacts {{ raw_flags: {}, family: {}, direction: {}, anchor: {}, native_anchor: {}, "
      "fixed_deck_level: {} }}",
      raw_flags, name(family), optional_debug(direction, [](std::uint8_t d) { return int{d}; }),
      optional_debug(anchor, [](const BridgeAnchorRelation& r) { return r.debug(); }),
      optional_debug(native_anchor, [](NativeCellIdentity id) { return id.debug(); }),
      optional_debug(fixed_deck_level, [](std::int16_t level) { return int{level}; }));
}

std::optional<std::array<std::optional<PackedCell>, 6>> BridgeFlagStamp::slots() const {
  const auto delta = util::direction::direction_delta(direction);
  const auto opposite = util::direction::opposite_direction(direction);
  if (!delta || !opposite) return std::nullopt;
  const auto back = *util::direction::direction_delta(*opposite);
  const auto at = [this](std::int64_t dx, std::int64_t dy) { return PackedCell{add16(x, dx), add16(y, dy)}; };
  const std::int64_t dx = (*delta)[0];
  const std::int64_t dy = (*delta)[1];
  std::array<std::optional<PackedCell>, 6> cells;
  cells[0] = at(0, 0);
  cells[1] = at(dx, dy);
  cells[2] = at(2 * dx, 2 * dy);
  cells[3] = at(3 * dx, 3 * dy);
  cells[4] = at(back[0], back[1]);
  // For other directions the sixth entry stays empty rather than being dropped, so every entry
  // keeps its slot's index.
  if (direction == 6) cells[5] = at(std::int64_t{back[0]} + 1, back[1]);
  return cells;
}

void apply_bridge_fact_slot(BridgeCellFacts& facts, BridgeStampSlot slot, const BridgeAnchorRelation& relation,
                            bool set) {
  const std::uint32_t f = facts.raw_flags;
  // The axis bit comes from the relation's direction on a clear as well, so a clearing caller must
  // pass the stamp's direction too.
  const std::uint32_t axis = relation.direction == 0 ? kAxisFlag : 0;
  // Returns before the family, direction and anchor are touched, so a cell reached through
  // Forward3 keeps the relation another stamp gave it.
  if (slot == BridgeStampSlot::Forward3) {
    facts.raw_flags = set ? f | 0x1000 : f & ~std::uint32_t{0x1000};
    return;
  }
  if (set) {
    switch (slot) {
      case BridgeStampSlot::Anchor:
        // The old axis bit is cleared before the new one is added, or it would survive a stamp of
        // another direction. Flags 0x400 with direction 0 become 0x11b80.
        facts.raw_flags = (f & ~std::uint32_t{0x1c00}) | 0x11380 | axis;
        break;
      case BridgeStampSlot::Forward1:
        facts.raw_flags = ((f | 0x1100) & ~std::uint32_t{0xc00}) | 0x10200 | axis;
        break;
      case BridgeStampSlot::Forward2:
        // Unlike Forward1, the mask also takes out 0x200, so only the anchor, Forward1 and
        // Opposite end up as transition cells.
        facts.raw_flags = ((f | 0x1100) & ~std::uint32_t{0xe00}) | 0x10000 | axis;
        break;
      case BridgeStampSlot::Opposite:
        facts.raw_flags = (f & ~std::uint32_t{0x11f00}) | 0x10300 | axis;
        break;
      case BridgeStampSlot::ExtraDir6:
        facts.raw_flags = f | 0x10000;
        break;
      case BridgeStampSlot::Forward3:
        break;
    }
    facts.family = relation.family;
    facts.direction = relation.direction;
    facts.anchor = relation;
    return;
  }
  switch (slot) {
    case BridgeStampSlot::Anchor:
      // Only the anchor's clear drops the deck-owner bit 0x80. Flags 0x11b80 with direction 0
      // become 0xc00, while bits outside the mask, such as 0x2000, stay.
      facts.raw_flags = (f & ~std::uint32_t{0x11f80}) | 0x400 | axis;
      break;
    case BridgeStampSlot::Forward1:
    case BridgeStampSlot::Forward2:
    case BridgeStampSlot::Opposite:
      facts.raw_flags = (f & ~std::uint32_t{0x11f00}) | 0x400 | axis;
      break;
    case BridgeStampSlot::ExtraDir6:
      // Does not write 0x400, since setting this slot never made the cell structural.
      facts.raw_flags = f & ~std::uint32_t{0x10000};
      break;
    case BridgeStampSlot::Forward3:
      break;
  }
  facts.family = BridgeStampFamily::None;
  facts.direction.reset();
  facts.anchor.reset();
}

std::optional<std::pair<BridgeStampFamily, std::uint8_t>> high_bridge_stamp_for_overlay(std::uint8_t overlay) {
  switch (overlay) {
    case 24:
      return std::pair{BridgeStampFamily::Nesw, std::uint8_t{0}};
    case 25:
      return std::pair{BridgeStampFamily::Nesw, std::uint8_t{6}};
    case 237:
      return std::pair{BridgeStampFamily::Nwse, std::uint8_t{0}};
    case 238:
      return std::pair{BridgeStampFamily::Nwse, std::uint8_t{6}};
    default:
      return std::nullopt;
  }
}

bool near_bridge(std::uint32_t own_flags, const NeighbourFlags& neighbours, std::uint32_t mask) {
  if ((own_flags & mask) != 0) return true;
  // An absent neighbour never counts. With mask 0x100, a neighbour along y counts with flags 0x900
  // but not with 0x100; along x it is the reverse.
  const auto marks = [mask](const std::optional<std::uint32_t>& flags, bool axis) {
    return flags && (*flags & mask) != 0 && ((*flags & kAxisFlag) != 0) == axis;
  };
  if (marks(neighbours[0], true) || marks(neighbours[1], true)) return true;
  return marks(neighbours[2], false) || marks(neighbours[3], false);
}

}  // namespace map::bridge_facts

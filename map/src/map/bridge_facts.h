#pragma once

// The bridge record of one cell around the engine's 32-bit cell flag word,
// the geometry of one high-bridge stamp and the rule that sets or clears one
// of its slots. Pure: no grid, no world.
//
// Flag bits: 0x80 deck owner, 0x100 structural high-bridge cell, 0x200 bridge
// transition, 0x400 written when a structural slot is cleared, 0x800 axis
// marker (stamp direction 0), 0x1000 forward marker, 0x2000 pavement
// connected, 0x10000 set by every slot but Forward3. Other bits are carried.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "map/cell_grid.h"
#include "util/save_codec/forms.h"

namespace map::bridge_facts {

using cell_grid::NativeCellIdentity;
using cell_grid::PackedCell;

inline constexpr std::uint32_t kDeckOwnerFlag = 0x80;
inline constexpr std::uint32_t kStructuralBridgeFlag = 0x100;
inline constexpr std::uint32_t kBridgeTransitionFlag = 0x200;
inline constexpr std::uint32_t kClearedStructureFlag = 0x400;
inline constexpr std::uint32_t kAxisFlag = 0x800;
inline constexpr std::uint32_t kForwardFlag = 0x1000;
inline constexpr std::uint32_t kPavementConnectedFlag = 0x2000;
inline constexpr std::uint32_t kSlotFlag = 0x10000;
// Deck owner, structural and forward: the real-cell bridge flags.
inline constexpr std::uint32_t kRealCellBridgeFlags = 0x1180;
// Those and 0x400 and 0x800: what copies of bridge flags carry.
inline constexpr std::uint32_t kRetainedBridgeFlags = 0x1D80;

// Which pair of high-bridge overlays a stamp came from.
enum class BridgeStampFamily : std::uint8_t { None = 0, Nesw = 1, Nwse = 2 };

enum class BridgeStampSlot : std::uint8_t {
  Anchor = 0,
  Forward1 = 1,
  Forward2 = 2,
  Forward3 = 3,
  Opposite = 4,
  ExtraDir6 = 5,
};
inline constexpr std::array<BridgeStampSlot, 6> kBridgeStampSlots = {
    BridgeStampSlot::Anchor,   BridgeStampSlot::Forward1, BridgeStampSlot::Forward2,
    BridgeStampSlot::Forward3, BridgeStampSlot::Opposite, BridgeStampSlot::ExtraDir6};

std::string_view name(BridgeStampFamily family);
std::string_view name(BridgeStampSlot slot);

// The stamp that marked a cell, and through which slot.
struct BridgeAnchorRelation {
  std::pair<std::uint16_t, std::uint16_t> anchor;
  BridgeStampSlot slot = BridgeStampSlot::Anchor;
  BridgeStampFamily family = BridgeStampFamily::None;
  std::uint8_t direction = 0;

  friend bool operator==(const BridgeAnchorRelation&, const BridgeAnchorRelation&) = default;
  std::string debug() const;

  static constexpr std::string_view kSavedName = "BridgeAnchorRelation";
  template <class V>
  void fields(V& v) {
    v.field("anchor", anchor);
    v.field("slot", slot);
    v.field("family", family);
    v.field("direction", direction);
  }
};

struct BridgeCellFacts {
  std::uint32_t raw_flags = 0;
  // Of the last stamp that set a slot here; None after a clear.
  BridgeStampFamily family = BridgeStampFamily::None;
  std::optional<std::uint8_t> direction;
  std::optional<BridgeAnchorRelation> anchor;
  // The anchor cell's engine identity, kept by the grid for the slots
  // Forward1, Forward2, Opposite and ExtraDir6.
  std::optional<NativeCellIdentity> native_anchor;
  // The deck level of the bridge over a deck-owner cell.
  std::optional<std::int16_t> fixed_deck_level;

  bool has_structural_bridge() const { return (raw_flags & kStructuralBridgeFlag) != 0; }
  // Any bit of the mask.
  bool has_flag(std::uint32_t mask) const { return (raw_flags & mask) != 0; }

  friend bool operator==(const BridgeCellFacts&, const BridgeCellFacts&) = default;
  std::string debug() const;

  static constexpr std::string_view kSavedName = "BridgeCellFacts";
  template <class V>
  void fields(V& v) {
    v.field("raw_flags", raw_flags);
    v.field("family", family);
    v.field("direction", direction);
    v.field("anchor", anchor);
    v.field("native_anchor", native_anchor);
    v.field("fixed_deck_level", fixed_deck_level);
  }
};

// One stamp: its anchor, its direction (0 to 7) and whether it sets or
// clears its slots.
struct BridgeFlagStamp {
  std::uint16_t x = 0;
  std::uint16_t y = 0;
  std::uint8_t direction = 0;
  bool set = false;

  static constexpr BridgeFlagStamp make(std::uint16_t x, std::uint16_t y, std::uint8_t direction, bool set) {
    return BridgeFlagStamp{x, y, direction, set};
  }

  // The cell of each slot in slot order: the anchor A, A + d, A + 2d, A + 3d,
  // A + o and, for direction 6 only, A + o + (1, 0), with d the direction's
  // delta and o its opposite's, in 16-bit wrapping sums (so a cell left of
  // the map comes out negative). Nothing for a direction above 7.
  std::optional<std::array<std::optional<PackedCell>, 6>> slots() const;

  friend bool operator==(const BridgeFlagStamp&, const BridgeFlagStamp&) = default;
};

// Sets or clears one slot in a cell's facts. A setting slot other than
// Forward3 records the relation; a clearing one other than Forward3 forgets
// it. native_anchor and fixed_deck_level are never touched. Callers apply
// the six slots of a stamp in slot order.
void apply_bridge_fact_slot(BridgeCellFacts& facts, BridgeStampSlot slot, const BridgeAnchorRelation& relation,
                            bool set);

// The (family, direction) of a high-bridge overlay: 24 and 25 Nesw, 237 and
// 238 Nwse, the first of each pair direction 0, the second 6.
std::optional<std::pair<BridgeStampFamily, std::uint8_t>> high_bridge_stamp_for_overlay(std::uint8_t overlay);

// The overlay state that marking a high-bridge overlay writes into the
// overlay cells of its structural slots.
constexpr std::uint8_t bridge_setter_state(std::uint8_t direction) { return direction != 0 ? 9 : 0; }

// The flag words of the cells (x, y + 1), (x, y - 1), (x + 1, y), (x - 1, y).
using NeighbourFlags = std::array<std::optional<std::uint32_t>, 4>;

// The own flags share a bit with the mask; or a neighbour along y does and
// has the axis marker; or a neighbour along x does and lacks it.
bool near_bridge(std::uint32_t own_flags, const NeighbourFlags& neighbours, std::uint32_t mask);

}  // namespace map::bridge_facts

template <>
struct util::save_codec::EnumForm<map::bridge_facts::BridgeStampFamily> {
  static constexpr std::string_view kName = "BridgeStampFamily";
  static constexpr std::array<std::string_view, 3> kVariants = {"None", "Nesw", "Nwse"};
};

template <>
struct util::save_codec::EnumForm<map::bridge_facts::BridgeStampSlot> {
  static constexpr std::string_view kName = "BridgeStampSlot";
  static constexpr std::array<std::string_view, 6> kVariants = {"Anchor",   "Forward1", "Forward2",
                                                                "Forward3", "Opposite", "ExtraDir6"};
};

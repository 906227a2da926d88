#pragma once

// Whether an infantryman may step between two adjacent cells, from their
// height levels, slopes and bridge flags, and the level it walks at on a
// bridge.

#include <cstddef>
#include <cstdint>
#include <optional>

namespace sim::movement::infantry_entry {

// A cell as the pair (is the out-of-map dummy, cell index).
struct EntryCell {
  bool dummy = false;
  std::size_t index = 0;
  friend bool operator==(EntryCell, EntryCell) = default;
};

struct EntryCellFacts {
  std::int8_t level = 0;
  // 0 for a flat cell.
  std::uint8_t slope = 0;
  std::uint32_t flags = 0;
};

// Bit 8 marks a bridge cell; bit 9 is the second bridge bit.
inline constexpr std::uint32_t kBridgeFlag = 0x100;
inline constexpr std::uint32_t kSecondBridgeFlag = 0x200;

// The cells as the height check reads them: the entry's prepared facts for a
// map cell when the caller has them, the dummy cell's for the dummy, else the
// terrain grid's. Reads only.
class EntryCellQuery {
 public:
  virtual ~EntryCellQuery() = default;
  virtual EntryCellFacts facts(EntryCell cell) const = 0;
  // The corrected high-bridge deck level of a bridge cell; none without one.
  virtual std::optional<std::int32_t> deck_level(EntryCell cell) const = 0;
  // The neighbour in a direction (0 north, clockwise); the dummy outside the
  // map.
  virtual EntryCell neighbour(EntryCell cell, std::int32_t direction) const = 0;
};

// Answers whether the step into cell A is allowed. Cell B, when not given, is
// the neighbour of A in the direction (direction AND 7) XOR 4: the cell the
// step comes from. A direction of -1 means no move: only the walking level is
// settled. The walking level is the step's level (-1 unset) and may be set; the bridge-step flag is
// set to 1 in the two bridge cases and never cleared.
bool adjust_height_and_list(const EntryCellQuery& cells, EntryCell a, std::int32_t direction,
                            std::optional<EntryCell> b, std::int32_t& walking_level, std::uint8_t& bridge_step);

}  // namespace sim::movement::infantry_entry

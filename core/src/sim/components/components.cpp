/*
 * Maintains a foot unit's queue of direction bytes and its speed fraction. The queue is read from
 * the cursor up to the first end marker and can be turned into the cells it passes through. The
 * speed is stored as the bits of a double but set and read in units of 1/65536, using integer
 * operations alone.
 */
#include "sim/components/components.h"

#include <algorithm>
#include <bit>

namespace sim::components {

namespace {

constexpr std::uint64_t kF64SignificandMask = (std::uint64_t{1} << 52) - 1;
constexpr std::uint64_t kF64ImplicitBit = std::uint64_t{1} << 52;

}  // namespace

void FootPathQueue::install_directions(std::span<const std::int32_t> steps, bool keep_live_head) {
  // Read before the clear, which would destroy it; with no live step the end marker stands in.
  const std::uint8_t head = cursor < directions.size() ? directions[cursor] : kEnd;
  directions.clear();
  std::size_t limit = kMaxSteps;
  if (keep_live_head) {
    directions.push_back(head);
    limit = kMaxSteps - 1;
  }
  for (const std::int32_t step : steps.first(std::min(limit, steps.size()))) {
    // Keeps the low byte, so a step of -1 becomes 255, where walk_words stops.
    directions.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(step) & 0xFFu));
  }
  cursor = 0;
}

void FootPathQueue::clear_live_head() {
  if (cursor < directions.size()) {
    // Overwriting leaves the later steps stored, but remaining_cells_from no longer reaches them.
    directions[cursor] = kEnd;
  } else {
    directions.push_back(kEnd);
  }
}

std::vector<FootPathQueue::CellXY> FootPathQueue::remaining_cells_from(std::int16_t rx, std::int16_t ry) const {
  const std::span<const std::uint8_t> all(directions);
  // The cursor is clamped because subspan must not start past the end.
  const auto live = all.subspan(std::min<std::size_t>(cursor, all.size()));
  const auto end = std::ranges::find(live, kEnd);
  return walk_words(live.first(static_cast<std::size_t>(end - live.begin())), rx, ry);
}

std::vector<FootPathQueue::CellXY> FootPathQueue::walk_words(std::span<const std::uint8_t> words, std::int16_t rx,
                                                             std::int16_t ry) {
  std::vector<CellXY> cells;
  // Unsigned 16-bit sums wrap without overflow: 32767 plus 1 comes back as -32768. The start cell
  // itself is not in the result.
  auto x = static_cast<std::uint16_t>(rx);
  auto y = static_cast<std::uint16_t>(ry);
  for (const std::uint8_t word : words) {
    if (word > 7) break;
    const auto [dx, dy] = kDirectionOffsets[word];
    x = static_cast<std::uint16_t>(x + static_cast<std::uint16_t>(dx));
    y = static_cast<std::uint16_t>(y + static_cast<std::uint16_t>(dy));
    cells.emplace_back(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y));
  }
  return cells;
}

std::uint32_t FootSpeedState::applied_fraction() const {
  const std::uint64_t bits = applied_fraction_.bits();
  if (bits == kF64One) return 65536;
  const auto e = static_cast<std::int32_t>((bits >> 52) & 0x7FF);
  // Smaller exponents would need a shift of 64 or more, which is undefined, and their result is 0
  // anyway.
  if (e < 996) return 0;
  const std::uint64_t significand = (bits & kF64SignificandMask) | kF64ImplicitBit;
  // The value times 65536 is significand × 2^(e - 1059). For 0.5, e is 1022, and 2^52 shifted
  // right by 37 gives 32768.
  if (e <= 1059) return static_cast<std::uint32_t>(significand >> (1059 - e));
  // Beyond the setters' range (a restored value): the low 32 bits of the
  // whole product, 0 once the shift leaves nothing.
  const std::int32_t left = e - 1059;
  return left >= 64 ? 0 : static_cast<std::uint32_t>(significand << left);
}

void FootSpeedState::set_speed_fraction(std::int32_t n) {
  if (n <= 0) {
    applied_fraction_ = util::native_x87::NativeF64Bits::from_bits(0);
    return;
  }
  // m × 2^-16, exact: m has at most 17 significant bits.
  const auto m = static_cast<std::uint64_t>(std::min<std::int32_t>(n, 65536));
  // For n = 49152, top is 15, the exponent is 1022 and the fraction is 2^51, which encodes 0.75.
  // The mask drops the leading 1, which the format implies.
  const int top = std::bit_width(m) - 1;
  const std::uint64_t exponent = static_cast<std::uint64_t>(1023 + top - 16);
  const std::uint64_t fraction = (m << (52 - top)) & kF64SignificandMask;
  applied_fraction_ = util::native_x87::NativeF64Bits::from_bits((exponent << 52) | fraction);
}

void FootSpeedState::set_speed_fraction_native_bits(std::uint64_t bits) {
  // Positive doubles sort like their bit patterns, so an integer min caps the value at 1.0. Zero,
  // negative values and NaNs all store 0.
  const bool positive = bits >= 1 && bits <= kF64PositiveInfinity;
  applied_fraction_ = util::native_x87::NativeF64Bits::from_bits(positive ? std::min(bits, kF64One) : 0);
}

}  // namespace sim::components

/*
 * Turns the bits of DCT and residue blocks into coefficients, from the top bit plane down. Both
 * readers seed a work list and call walk once per plane; it finds the coefficients that start in
 * that plane and hands their numbers to a callback that stores them. A DCT value arrives whole in
 * the plane where it starts, while a residue value starts as one bit and may grow in later planes.
 * Dequantising must follow read_dct_coeffs, because it uses the numbers and count recorded there.
 */
#include "assets/bink_coeffs.h"

#include <utility>

namespace assets::bink_coeffs {
namespace {

// The work list: a coefficient number and a mode per entry. Mode 3 entries
// go in before the start, mode 2 entries after the end; both start at 64.
struct WorkList {
  // A coefficient is inserted at most once, so 64 inserts bring start down to 0 at the lowest;
  // seeds and appended entries take at most 15 slots from 64 up.
  std::array<std::uint8_t, 128> coef{};
  std::array<std::uint8_t, 128> mode{};
  std::size_t start = 64;
  std::size_t end = 64;

  void append(unsigned c, unsigned m) {
    coef[end] = static_cast<std::uint8_t>(c);
    mode[end] = static_cast<std::uint8_t>(m);
    ++end;
  }
  void insert(unsigned c) {
    --start;
    coef[start] = static_cast<std::uint8_t>(c);
    mode[start] = 3;
  }
  // Number 0 with mode 0 can mark a removed entry because the mode 0 seeds are 4, 24 and 44; a
  // live entry for coefficient 0 has mode 2 or 3.
  bool dead(std::size_t at) const { return coef[at] == 0 && mode[at] == 0; }
  void kill(std::size_t at) { coef[at] = mode[at] = 0; }
};

// Reads a value whose highest set bit is bit b: the b lower bits, then the sign. With b = 3, low
// bits 5 and sign 1 give 5 | 8 = 13, so -13. For b = 0 the magnitude must be 1 and only the sign
// is read.
std::expected<std::int32_t, AssetError> plane_value(BitReader& reader, unsigned b) {
  if (b == 0) {
    auto bit = reader.read_bit();
    if (!bit) return std::unexpected(std::move(bit.error()));
    return *bit ? -1 : 1;
  }
  auto magnitude = reader.read_bits(b);
  if (!magnitude) return std::unexpected(std::move(magnitude.error()));
  auto sign = reader.read_bit();
  if (!sign) return std::unexpected(std::move(sign.error()));
  const auto v = static_cast<std::int32_t>(*magnitude | (1u << b));
  return *sign ? -v : v;
}

// Walks one plane of the list. `single` handles a selected mode-3 entry and
// `group_member` each coefficient of an examined group whose bit is 0; both
// return false to stop the whole reader with success.
template <class Single, class Member>
std::expected<bool, AssetError> walk(BitReader& reader, WorkList& list, Single&& single, Member&& group_member) {
  // A 1 bit postpones the coefficient: it goes in before the walk's position and is first visited
  // in the next plane. A 0 bit means its value starts in this plane.
  auto examine = [&](unsigned c) -> std::expected<bool, AssetError> {
    for (unsigned k = c; k < c + 4; ++k) {
      auto bit = reader.read_bit();
      if (!bit) return std::unexpected(std::move(bit.error()));
      if (*bit) {
        list.insert(k);
        continue;
      }
      auto go_on = group_member(k);
      if (!go_on || !*go_on) return go_on;
    }
    return true;
  };
  std::size_t at = list.start;
  while (at < list.end) {
    if (list.dead(at)) {
      ++at;
      continue;
    }
    auto bit = reader.read_bit();
    if (!bit) return std::unexpected(std::move(bit.error()));
    if (!*bit) {
      ++at;
      continue;
    }
    const unsigned c = list.coef[at];
    std::expected<bool, AssetError> go_on = true;
    switch (list.mode[at]) {
      case 0:
        // The position stays put, so the entry is tested again at once as mode 1. Seed 4 covers 4
        // to 7 here, then 8 to 11 as mode 2 and 12 to 23 through three appended groups, which this
        // same walk still reaches.
        list.coef[at] = static_cast<std::uint8_t>(c + 4);
        list.mode[at] = 1;
        go_on = examine(c);
        break;
      case 2:
        list.kill(at);
        ++at;
        go_on = examine(c);
        break;
      case 1:
        list.mode[at] = 2;
        list.append(c + 4, 2);
        list.append(c + 8, 2);
        list.append(c + 12, 2);
        break;
      default:
        list.kill(at);
        ++at;
        go_on = single(c);
        break;
    }
    if (!go_on || !*go_on) return go_on;
  }
  return true;
}

}  // namespace

const std::array<std::uint8_t, 64> kScanOrder{0,  1,  8,  9,  2,  3,  10, 11, 4,  5,  12, 13, 6,  7,  14, 15,
                                              20, 21, 28, 29, 22, 23, 30, 31, 16, 17, 24, 25, 32, 33, 40, 41,
                                              34, 35, 42, 43, 48, 49, 56, 57, 50, 51, 58, 59, 18, 19, 26, 27,
                                              36, 37, 44, 45, 38, 39, 46, 47, 52, 53, 60, 61, 54, 55, 62, 63};

std::expected<CoeffResult, AssetError> read_dct_coeffs(BitReader& reader, CoefficientBlock& block,
                                                       std::array<std::uint8_t, 64>& set) {
  if (reader.bits_left() < 4) return std::unexpected(AssetError::BinkError{"read_dct_coeffs EOF"});
  WorkList list;
  constexpr std::array<std::pair<unsigned, unsigned>, 6> kStart{{{4, 0}, {24, 0}, {44, 0}, {1, 3}, {2, 3}, {3, 3}}};
  for (const auto& [c, m] : kStart) list.append(c, m);
  CoeffResult result;
  const unsigned planes = *reader.read_bits(4);
  for (unsigned p = planes; p-- > 0;) {
    auto assign = [&](unsigned c) -> std::expected<bool, AssetError> {
      auto v = plane_value(reader, p);
      if (!v) return std::unexpected(std::move(v.error()));
      // Each number from 1 to 63 comes up at most once, so count stays within set, and element 0,
      // the caller's DC value, is left alone.
      block[kScanOrder[c]] = *v;
      set[result.count++] = static_cast<std::uint8_t>(c);
      return true;
    };
    auto walked = walk(reader, list, assign, assign);
    if (!walked) return std::unexpected(std::move(walked.error()));
  }
  auto q = reader.read_bits(4);
  if (!q) return std::unexpected(std::move(q.error()));
  result.quantiser = *q;
  return result;
}

std::expected<void, AssetError> read_residue(BitReader& reader, ResidueBlock& block, int budget) {
  WorkList list;
  constexpr std::array<std::pair<unsigned, unsigned>, 4> kStart{{{4, 0}, {24, 0}, {44, 0}, {0, 2}}};
  for (const auto& [c, m] : kStart) list.append(c, m);
  std::array<std::uint8_t, 64> touched{};
  std::size_t touched_count = 0;
  auto shift = reader.read_bits(3);
  if (!shift) return std::unexpected(std::move(shift.error()));
  for (int mask = 1 << *shift; mask >= 1; mask >>= 1) {
    // Only values from higher planes are refined, since the walk adds new ones afterwards. A value
    // stored as -4 at mask 4 becomes -6 if its bit at mask 2 is 1.
    for (std::size_t i = 0; i < touched_count; ++i) {
      auto bit = reader.read_bit();
      if (!bit) return std::unexpected(std::move(bit.error()));
      if (!*bit) continue;
      std::int16_t& v = block[touched[i]];
      v = static_cast<std::int16_t>(v < 0 ? v - mask : v + mask);
      // The change that takes the budget below 0 is kept and then ends the block with success, so
      // a budget of 0 still lets one change through.
      if (--budget < 0) return {};
    }
    auto store = [&](unsigned c) -> std::expected<bool, AssetError> {
      const std::uint8_t at = kScanOrder[c];
      touched[touched_count++] = at;
      auto sign = reader.read_bit();
      if (!sign) return std::unexpected(std::move(sign.error()));
      block[at] = static_cast<std::int16_t>(*sign ? -mask : mask);
      return --budget >= 0;
    };
    auto walked = walk(reader, list, store, store);
    if (!walked) return std::unexpected(std::move(walked.error()));
    if (!*walked) return {};
  }
  return {};
}

void unquantize_dct_coeffs(CoefficientBlock& block, const QuantRow& row, unsigned count,
                           std::span<const std::uint8_t, 64> set) {
  // The unsigned product wraps instead of overflowing, and the shift rounds towards minus
  // infinity: 3 * 1000 gives 1, but -3 * 1000 gives -2.
  auto scale = [](std::int32_t v, std::uint32_t q) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(v) * q) >> 11;
  };
  block[0] = scale(block[0], row[0]);
  for (unsigned i = 0; i < count; ++i) {
    const unsigned c = set[i];
    block[kScanOrder[c]] = scale(block[kScanOrder[c]], row[c]);
  }
}

void dequantize(CoefficientBlock& block, bool intra, const CoeffResult& coeffs, std::span<const std::uint8_t, 64> set) {
  // The quantiser number is a 4-bit field, so it always names a row.
  const auto& table = intra ? kIntraQuant : kInterQuant;
  unquantize_dct_coeffs(block, table[coeffs.quantiser & 15u], coeffs.count, set);
}

}  // namespace assets::bink_coeffs

/*
 * Supplies seeded and restored generators and the draws made from them. The modulo and range draws
 * all go through next_u32, which steps the side stream when one is set and otherwise rewrites a
 * table word and moves both indices. One range call may use several raw draws or none, so two
 * generators stay in step only when they get the same calls with the same arguments. next_u32
 * indexes the table unchecked and relies on from_parts refusing bad indices.
 */
#include "sim/rng/sim_rng.h"

#include <algorithm>
#include <bit>

#include <fmt/format.h>

namespace sim::rng {
namespace {

constexpr std::int32_t kTableSize = static_cast<std::int32_t>(native_random::kTableWords);
constexpr std::uint32_t kWidestSpan = 0x7FFFFFFEu;

constexpr bool index_in_table(std::int32_t index) { return index >= 0 && index < kTableSize; }

// Wraps 249 to 0, so an index that starts inside the table stays inside it.
constexpr std::int32_t advanced(std::int32_t index) { return index == kTableSize - 1 ? 0 : index + 1; }

constexpr std::uint64_t kFnvOffset = 0xCBF29CE484222325ull;
constexpr std::uint64_t kFnvPrime = 0x100000001B3ull;

// Takes the bytes by shifting, lowest first, so the hash is the same on hosts of either byte
// order.
constexpr std::uint64_t fnv_u64(std::uint64_t hash, std::uint64_t value) {
  for (int byte = 0; byte < 8; ++byte) {
    hash ^= (value >> (8 * byte)) & 0xFFu;
    hash *= kFnvPrime;
  }
  return hash;
}

}  // namespace

std::string SimRngStateError::message() const {
  return fmt::format("the random number {} {} lies outside 0..{}", field, value, kTableSize - 1);
}

namespace {

// Seed 0 is what every default-constructed generator starts from; its table
// is computed once.
const RngTable& seed_zero_words() {
  static const RngTable words = native_random::seeded_words(0);
  return words;
}

}  // namespace

SimRng::SimRng(std::uint32_t seed) : state_(seed == 0 ? seed_zero_words() : native_random::seeded_words(seed)) {}

SimRng::SimRng(std::uint8_t disabled, std::int32_t index_a, std::int32_t index_b, const RngTable& table)
    : disabled_(disabled), index_a_(index_a), index_b_(index_b), state_(table) {}

std::expected<SimRng, SimRngStateError> SimRng::from_parts(std::uint8_t disabled, std::int32_t index_a,
                                                           std::int32_t index_b, const RngTable& table) {
  if (!index_in_table(index_a)) return std::unexpected(SimRngStateError{"index_a", index_a});
  if (!index_in_table(index_b)) return std::unexpected(SimRngStateError{"index_b", index_b});
  return SimRng(disabled, index_a, index_b, table);
}

std::uint32_t SimRng::next_u32() {
  if (disabled_ != 0) return 0;
  if (side_stream_) {
    // SplitMix64; the generator uses the upper half of each output.
    std::uint64_t z = *side_stream_ + 0x9E3779B97F4A7C15ull;
    side_stream_ = z;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return static_cast<std::uint32_t>((z ^ (z >> 31)) >> 32);
  }
  // The reference makes the exclusive-or change the table itself, and the return still reads that
  // word after the indices have moved. Indices 249 and 102 rewrite word 249, then become 0 and
  // 103.
  std::uint32_t& word = state_[static_cast<std::size_t>(index_a_)];
  word ^= state_[static_cast<std::size_t>(index_b_)];
  index_a_ = advanced(index_a_);
  index_b_ = advanced(index_b_);
  return word;
}

std::int32_t SimRng::next_raw_abs_modulo(std::int32_t m) {
  const std::int32_t remainder = next_raw_modulo_signed(m);
  // |remainder| < |m|, so the negation cannot overflow.
  return remainder < 0 ? -remainder : remainder;
}

std::int32_t SimRng::next_raw_modulo_signed(std::int32_t m) {
  if (m == 0) return 0;
  // Drawn before the test for -1, so that m = -1 still uses up a draw. The word is read as signed:
  // 0xFFFFFFF9 is -7, and with m = 3 gives -1, which next_raw_abs_modulo turns into 1.
  const auto r = static_cast<std::int32_t>(next_u32());
  // The retail engine's -1 gives 0; it also keeps INT32_MIN % -1 away.
  if (m == -1) return 0;
  return r % m;
}

std::uint32_t SimRng::pick_within(std::uint32_t span) {
  // The mask is the smallest all-ones value covering span: for span 5 it is 7, and picks of 6 or 7
  // are drawn again. span must not be 0, since a shift by 32 is undefined; both callers return
  // early when a equals b.
  const std::uint32_t mask = 0xFFFFFFFFu >> std::countl_zero(span);
  for (;;) {
    const std::uint32_t pick = next_u32() & mask;
    if (pick <= span) return pick;
  }
}

std::int32_t SimRng::next_range_i32_inclusive(std::int32_t a, std::int32_t b) {
  const std::int32_t lo = std::min(a, b);
  const std::int32_t hi = std::max(a, b);
  if (a == b) return lo;
  // Unsigned arithmetic keeps a wide range from overflowing: -3 to 2 gives span 5, and a pick of 4
  // added back to -3 gives 1.
  const std::uint32_t span = static_cast<std::uint32_t>(hi) - static_cast<std::uint32_t>(lo);
  // Tested before disabled_, so a disabled generator gives this value too. The full range from
  // INT32_MIN to INT32_MAX gives 0.
  if (span > kWidestSpan) return static_cast<std::int32_t>(static_cast<std::uint32_t>(lo) ^ 0x80000000u);
  if (disabled_ != 0) return lo;
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(lo) + pick_within(span));
}

std::uint32_t SimRng::next_range_u32_inclusive(std::uint32_t a, std::uint32_t b) {
  const std::uint32_t lo = std::min(a, b);
  const std::uint32_t hi = std::max(a, b);
  if (a == b) return lo;
  const std::uint32_t span = hi - lo;
  if (span > kWidestSpan) return lo ^ 0x80000000u;
  if (disabled_ != 0) return lo;
  return lo + pick_within(span);
}

std::uint64_t SimRng::state() const {
  std::uint64_t hash = kFnvOffset;
  hash = fnv_u64(hash, disabled_);
  hash = fnv_u64(hash, static_cast<std::uint32_t>(index_a_));
  hash = fnv_u64(hash, static_cast<std::uint32_t>(index_b_));
  for (std::uint32_t word : state_) hash = fnv_u64(hash, word);
  // An absent stream adds nothing, while a stream at 0 still adds eight bytes.
  if (side_stream_) hash = fnv_u64(hash, *side_stream_);
  return hash;
}

SimRngLogicalState SimRng::logical_state() const { return SimRngLogicalState{state_, index_a_, index_b_, disabled_}; }

bool SimRng::same_state_as(const SimRng& other) const {
  return disabled_ == other.disabled_ && index_a_ == other.index_a_ && index_b_ == other.index_b_ &&
         side_stream_ == other.side_stream_ && state_ == other.state_;
}

}  // namespace sim::rng

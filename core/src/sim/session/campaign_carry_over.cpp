/*
 * Checks and reads what houses take from one campaign stage to the next, and does the money
 * arithmetic for it. Text passes a size limit, the parser and then validate, so a caller of the
 * reader receives only records that keep the rules. The two money functions are independent of
 * that record and hold their results to a range instead of wrapping.
 */
#include "sim/session/campaign_carry_over.h"

#include <algorithm>
#include <limits>

#include "util/save_codec/json.h"

namespace sim::session {

std::string StageCarryOverError::message() const {
  switch (kind) {
    case Kind::InvalidHouse:
      return "stage carry-over House " + house + " has an empty or noncanonical entry";
    case Kind::NoncanonicalOrder:
      return "stage carry-over House " + house + " is out of canonical order";
    case Kind::NegativeCredits:
      return "stage carry-over House " + house + " carries negative credits";
    case Kind::TooManyHouses:
      // Leaves the switch for the shared return below, as this message names no house.
      break;
  }
  return "a stage carry-over carries at most 256 houses";
}

// Stops at the first broken rule, going through the houses in order. An empty list is valid.
std::expected<void, StageCarryOverError> StageCarryOver::validate() const {
  using Kind = StageCarryOverError::Kind;
  if (houses.size() > kMaxCarriedHouses) return std::unexpected(StageCarryOverError{Kind::TooManyHouses, {}});
  for (std::size_t i = 0; i < houses.size(); ++i) {
    const StageHouseCarryOver& h = houses[i];
    const auto trimmed_at = h.house.find_first_not_of(" \t\r\n\f\v");
    const bool trimmed =
        !h.house.empty() && trimmed_at == 0 && h.house.find_last_not_of(" \t\r\n\f\v") == h.house.size() - 1;
    // Only the ASCII letters a to z are refused: "EAST 1" passes, while "East" and " EAST" do not.
    const bool lower = std::ranges::any_of(h.house, [](char c) { return c >= 'a' && c <= 'z'; });
    // An entry with neither credits nor difficulty carries nothing and counts as empty.
    if (!trimmed || lower || (!h.credits && !h.difficulty)) {
      return std::unexpected(StageCarryOverError{Kind::InvalidHouse, h.house});
    }
    if (h.credits && *h.credits < 0) return std::unexpected(StageCarryOverError{Kind::NegativeCredits, h.house});
    // Names must strictly ascend, which also refuses duplicates. The comparison is by character,
    // so "HOUSE10" comes before "HOUSE2".
    if (i > 0 && !(houses[i - 1].house < h.house)) {
      return std::unexpected(StageCarryOverError{Kind::NoncanonicalOrder, h.house});
    }
  }
  return {};
}

util::Result<StageCarryOver> stage_carry_over_from_json(std::string_view text) {
  constexpr std::string_view kContext = "cannot read the stage carry-over";
  // Larger texts are refused before they are parsed.
  if (text.size() > (std::size_t{1} << 20)) {
    return std::unexpected(util::Error("the text holds more than the 1048576 bytes a stage carry-over may")
                               .context(std::string(kContext)));
  }
  auto read = util::save_codec::from_json_text<StageCarryOver>(text);
  if (!read) return std::unexpected(util::Error(read.error()).context(std::string(kContext)));
  if (auto valid = read->validate(); !valid) {
    return std::unexpected(util::Error(valid.error()).context(std::string(kContext)));
  }
  return std::move(*read);
}

// Without a fraction the product stays 0. An amount of 1001 with a fraction of 0.5 gives 500.5,
// which becomes 500, or 400 under a cap of 400.
std::int32_t carried_money(std::int32_t amount, std::optional<util::native_x87::NativeF64Bits> fraction,
                           std::optional<std::int32_t> cap) {
  using util::native_x87::X87Chop53;
  util::native_x87::X87Value product = X87Chop53::load_i32(0);
  if (fraction) {
    const auto loaded = X87Chop53::load_f64(fraction->bits());
    // A fraction that is not finite carries nothing.
    if (loaded) product = X87Chop53::mul(X87Chop53::load_i32(amount), *loaded);
  }
  // The cap applies before truncation and only limits from above, so a negative product below it
  // passes through.
  if (cap && X87Chop53::compare(product, X87Chop53::load_i32(*cap)) != std::strong_ordering::less) {
    product = X87Chop53::load_i32(*cap);
  }
  // Truncated, held to the 32-bit range instead of keeping its low bits.
  const auto whole = X87Chop53::ftol_i64(product);
  // No 64-bit result means the product is out of that range too, so its sign picks the end of the
  // 32-bit range.
  if (!whole)
    return product.negative ? std::numeric_limits<std::int32_t>::min() : std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(*whole, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

std::int32_t add_carried_credits(std::int32_t credits, std::int32_t money) {
  // Added in 64 bits, so the sum cannot overflow before it is clamped. Credits of 100 with money
  // of -250 give 0, not -150.
  const std::int64_t total = std::int64_t{credits} + money;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(total, 0, std::numeric_limits<std::int32_t>::max()));
}

}  // namespace sim::session

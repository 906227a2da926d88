/*
 * Prices a house's stored tiberium and removes it to pay for spending. The house totals and the
 * buildings' own stores are separate records, so drain_for_spend lowers both with each piece it
 * takes, while available_money reads the house totals alone. Amounts pass through masked x87
 * arithmetic that truncates at each conversion to an integer, so the order and grouping of the
 * steps affect the result.
 */
#include "sim/components/onyx_tiberium_storage.h"

#include "util/native_x87/masked.h"

namespace sim::onyx_tiberium_storage {

namespace {

using util::native_x87::MaskedX87Ordering;
using util::native_x87::MaskedX87Value;
using util::native_x87::NativeF32Bits;
using X = util::native_x87::MaskedX87Chop53;

MaskedX87Value load(NativeF32Bits v) { return X::load_f32(v.bits()); }
NativeF32Bits store(const MaskedX87Value& v) { return NativeF32Bits::from_bits(X::store_f32_masked_chop(v)); }
bool positive(NativeF32Bits v) { return X::compare(load(v), X::load_i32(0)) == MaskedX87Ordering::Greater; }
bool less(const MaskedX87Value& a, const MaskedX87Value& b) { return X::compare(a, b) == MaskedX87Ordering::Less; }

// The truncating running sum of the four amounts.
std::int32_t total_amount(const TiberiumStore& store) {
  // The total is truncated after each addition, so fractions of different kinds do not add up: 0.6
  // and 0.6 give 0, not 1.
  std::int32_t total = 0;
  for (const NativeF32Bits amount : store.amounts)
    total = X::ftol_i32_low_masked(X::add(X::load_i32(total), load(amount)));
  return total;
}

bool all_zero(const TiberiumStore& store) {
  for (const NativeF32Bits amount : store.amounts) {
    if (X::compare(load(amount), X::load_i32(0)) != MaskedX87Ordering::Equal) return false;
  }
  return true;
}

}  // namespace

std::int32_t OnyxTiberiumStorage::available_money(std::int32_t credits) const {
  if (all_zero(house)) return credits;
  std::int32_t worth = 0;
  for (std::size_t k = 0; k < 4; ++k) {
    if (!positive(house.amounts[k])) continue;
    worth = X::ftol_i32_low_masked(
        X::add(X::mul(X::load_i32(pricing.values[k]), load(house.amounts[k])), X::load_i32(worth)));
  }
  // Income is applied once to the summed worth here but to each piece in drain_for_spend, so the
  // two can differ: three units of value 25 at income 0.5 are worth 37 here and 3 × 12 = 36 when
  // drained.
  return X::ftol_i32_low_masked(X::add(X::mul(X::load_i32(worth), X::load_f32(pricing.income)), X::load_i32(credits)));
}

std::pair<std::int32_t, std::int32_t> OnyxTiberiumStorage::drain_for_spend(std::int32_t amount) {
  if (amount < 1 || total_amount(house) < 1 || buildings.empty()) return {0, 0};
  const MaskedX87Value whole = X::load_i32(1);
  std::int32_t taken = 0;
  for (StoredBuilding& entry : buildings) {
    if (amount == 0) break;
    while (total_amount(entry.store) >= 1) {
      std::size_t k = 0;
      while (k < 4 && !positive(entry.store.amounts[k])) ++k;
      if (k == 4) break;
      while (positive(entry.store.amounts[k])) {
        const MaskedX87Value held = load(entry.store.amounts[k]);
        const MaskedX87Value chunk = less(held, whole) ? held : whole;
        entry.store.amounts[k] = store(X::sub(held, chunk));
        const MaskedX87Value in_house = load(house.amounts[k]);
        // The house total is lowered by no more than it holds, so it stops at zero if a building
        // held more than the house record.
        house.amounts[k] = store(X::sub(in_house, less(in_house, chunk) ? in_house : chunk));
        const std::int32_t worth =
            X::ftol_i32_low_masked(X::mul(X::mul(X::load_i32(pricing.values[k]), X::load_f32(pricing.income)), chunk));
        // The last piece is taken whole and its surplus returned as change: at a worth of 25 each,
        // a shortfall of 30 takes two pieces and returns (30, 20).
        if (worth > amount) return {taken + amount, worth - amount};
        taken += worth;
        amount -= worth;
        if (amount == 0) break;
      }
      if (total_amount(entry.store) >= 1 && amount <= 0) return {taken, 0};
    }
  }
  return {taken, 0};
}

}  // namespace sim::onyx_tiberium_storage

#pragma once

// The money record of one house: credits, the scenario's credit figure, the
// money spent, the score, and the house's Onyx tiberium storage, whose
// stored tiberium counts as money.

#include <concepts>
#include <cstdint>
#include <string_view>
#include <utility>

#include "sim/components/onyx_tiberium_storage.h"
#include "util/native_x87.h"
#include "util/native_x87/masked.h"
#include "util/wrapping.h"

namespace sim::economy {

// What spending asks of the storage.
template <class S>
concept SpendStorage = requires(S& storage, const S& held, std::int32_t n) {
  { held.available_money(n) } -> std::same_as<std::int32_t>;
  { storage.drain_for_spend(n) } -> std::same_as<std::pair<std::int32_t, std::int32_t>>;
};

template <SpendStorage Storage>
class BasicEconomy {
 public:
  std::int32_t credits() const { return credits_; }
  std::int32_t scenario_credits() const { return scenario_credits_; }
  std::int32_t spent_credits() const { return spent_credits_; }
  std::int32_t score() const { return score_; }
  void set_credits(std::int32_t credits) { credits_ = credits; }
  void set_scenario_credits(std::int32_t credits) { scenario_credits_ = credits; }
  void set_spent_credits(std::int32_t credits) { spent_credits_ = credits; }
  void set_score(std::int32_t score) { score_ = score; }

  // The money the house can spend: the credits with the stored tiberium.
  std::int32_t available_money() const { return storage.available_money(credits_); }

  // Takes the amount from the credits, and what they lack from the storage;
  // only what was there counts as spent. Sums wrap.
  void spend_money(std::int32_t amount) {
    if (amount <= credits_) {
      credits_ = util::wrapping::sub(credits_, amount);
      spent_credits_ = util::wrapping::add(spent_credits_, amount);
      return;
    }
    const std::int32_t had = credits_;
    credits_ = 0;
    const auto [covered, change] = storage.drain_for_spend(util::wrapping::sub(amount, had));
    credits_ = change;
    spent_credits_ = util::wrapping::add(spent_credits_, util::wrapping::add(had, covered));
  }

  // Harvested tiberium paid as credits, in the engine's 53-bit truncating
  // x87 arithmetic: the score gains amount × 5, the credits value ×
  // multiplier × amount. Answers the new credits.
  std::int32_t add_tiberium_credits(std::int32_t value, util::native_x87::NativeF32Bits amount,
                                    util::native_x87::NativeF32Bits income_multiplier) {
    using util::native_x87::MaskedX87Chop53;
    const auto loaded = MaskedX87Chop53::load_f32(amount.bits());
    score_ = MaskedX87Chop53::ftol_i32_low_masked(MaskedX87Chop53::add(
        MaskedX87Chop53::mul(loaded, MaskedX87Chop53::load_i32(5)), MaskedX87Chop53::load_i32(score_)));
    const auto worth =
        MaskedX87Chop53::mul(MaskedX87Chop53::load_i32(value), MaskedX87Chop53::load_f32(income_multiplier.bits()));
    credits_ = MaskedX87Chop53::ftol_i32_low_masked(
        MaskedX87Chop53::add(MaskedX87Chop53::mul(worth, loaded), MaskedX87Chop53::load_i32(credits_)));
    return credits_;
  }

  Storage storage;

  friend bool operator==(const BasicEconomy&, const BasicEconomy&) = default;

  static constexpr std::string_view kSavedName = "Economy";
  template <class V>
  void fields(V& v) {
    v.field("credits", credits_);
    v.field("scenario_credits", scenario_credits_);
    v.field("spent_credits", spent_credits_);
    v.field("score", score_);
    v.field("storage", storage);
  }

 private:
  std::int32_t credits_ = 0;
  std::int32_t scenario_credits_ = 0;
  std::int32_t spent_credits_ = 0;
  std::int32_t score_ = 0;
};

// A house's economy with its Onyx tiberium storage.
using Economy = BasicEconomy<onyx_tiberium_storage::OnyxTiberiumStorage>;

}  // namespace sim::economy

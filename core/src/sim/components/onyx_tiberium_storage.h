#pragma once

// A house's Onyx tiberium storage: the stored tiberium per kind, the ledger
// of storage buildings and the pricing that turns tiberium into money.

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "util/native_x87.h"
#include "util/save_codec/forms.h"
#include "util/save_codec/native_float_forms.h"

namespace sim::onyx_tiberium_storage {

// Four amounts, one per tiberium kind, each an f32 kept as its bits.
struct TiberiumStore {
  std::array<util::native_x87::NativeF32Bits, 4> amounts{};
  friend bool operator==(const TiberiumStore&, const TiberiumStore&) = default;
};

// One ledger entry: a storage building and what it holds.
struct StoredBuilding {
  std::uint64_t id = 0;
  TiberiumStore store;
  friend bool operator==(const StoredBuilding&, const StoredBuilding&) = default;

  static constexpr std::string_view kSavedName = "StoredBuilding";
  template <class V>
  void fields(V& v) {
    v.field("id", id);
    v.field("store", store);
  }
};

struct StoragePricing {
  // The value of tiberium types 0 to 3.
  std::array<std::int32_t, 4> values{};
  // The owner's income multiplier as f32 bits.
  std::uint32_t income = 0;
  friend bool operator==(const StoragePricing&, const StoragePricing&) = default;

  static constexpr std::string_view kSavedName = "StoragePricing";
  template <class V>
  void fields(V& v) {
    v.field("values", values);
    v.field("income", income);
  }
};

struct OnyxTiberiumStorage {
  TiberiumStore house;
  std::vector<StoredBuilding> buildings;
  StoragePricing pricing;

  // The credits in hand, plus the worth of the stored tiberium when any is
  // stored.
  std::int32_t available_money(std::int32_t credits) const;
  // Takes stored tiberium to cover a shortfall: (money covered, change left
  // over from the last tiberium taken); (0, 0) when nothing is stored or
  // the shortfall is not positive.
  std::pair<std::int32_t, std::int32_t> drain_for_spend(std::int32_t shortfall);

  friend bool operator==(const OnyxTiberiumStorage&, const OnyxTiberiumStorage&) = default;

  static constexpr std::string_view kSavedName = "OnyxTiberiumStorage";
  template <class V>
  void fields(V& v) {
    v.field("house", house);
    v.field("buildings", buildings);
    v.field("pricing", pricing);
  }
};

}  // namespace sim::onyx_tiberium_storage

template <>
struct util::save_codec::NewtypeForm<sim::onyx_tiberium_storage::TiberiumStore> {
  static constexpr std::string_view kName = "TiberiumStore";
  using Inner = std::array<util::native_x87::NativeF32Bits, 4>;
  static Inner get(const sim::onyx_tiberium_storage::TiberiumStore& v) { return v.amounts; }
  static void set(sim::onyx_tiberium_storage::TiberiumStore& v, Inner inner) { v.amounts = inner; }
};

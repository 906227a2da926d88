#pragma once

// The retired driver policy of a house. Saves keep its place: a `Discarded`
// field writes the retired type's fixed default and reads a value of it,
// with all of its checks, then drops it. It holds nothing in memory and
// adds nothing to the layout description beyond the retired type itself.

#include <cstdint>
#include <optional>
#include <string_view>

#include "util/native_x87.h"
#include "util/save_codec/forms.h"
#include "util/save_codec/native_float_forms.h"

namespace sim::snapshot::retired_driver {

struct CreditDrip {
  std::int32_t amount = 0;
  std::uint32_t interval_ticks = 0;

  friend bool operator==(const CreditDrip&, const CreditDrip&) = default;

  static constexpr std::string_view kSavedName = "CreditDrip";
  template <class V>
  void fields(V& v) {
    v.field("amount", amount);
    v.field("interval_ticks", interval_ticks);
  }
};

// Saved under the record name "DriverPolicy".
struct SavedDriverPolicy {
  bool native_hard_grant = false;
  std::optional<CreditDrip> credit_drip;
  std::optional<util::native_x87::NativeF32Bits> build_time_scale;
  std::optional<std::int32_t> wallet_floor;

  friend bool operator==(const SavedDriverPolicy&, const SavedDriverPolicy&) = default;

  static constexpr std::string_view kSavedName = "DriverPolicy";
  template <class V>
  void fields(V& v) {
    v.field("native_hard_grant", native_hard_grant);
    v.field("credit_drip", credit_drip);
    v.field("build_time_scale", build_time_scale);
    v.field("wallet_floor", wallet_floor);
  }
};

template <class T>
struct Discarded {
  friend bool operator==(Discarded, Discarded) = default;
};

}  // namespace sim::snapshot::retired_driver

template <class T>
struct util::save_codec::ProxyForm<sim::snapshot::retired_driver::Discarded<T>> {
  using Proxy = T;
  static Proxy to_proxy(const sim::snapshot::retired_driver::Discarded<T>&) { return T{}; }
  static void from_proxy(sim::snapshot::retired_driver::Discarded<T>&, Proxy&&) {}
};

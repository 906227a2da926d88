#pragma once

// The saved and JSON forms of SimRng: the record "SimRng" with "disabled"
// (u8), "index_a" and "index_b" (i32) and "state" (the 250 words as a list,
// its count first), each left out where an older layout lacks it. The side
// streams are never saved and come back absent. Reading refuses a table of
// any other length, then indices outside the table. The saved-id walk is
// offered only the first word of the table.

#include <cstdint>
#include <expected>
#include <span>
#include <string_view>
#include <vector>

#include "sim/rng/sim_rng.h"
#include "sim/rng/table.h"
#include "util/save_codec/forms.h"

namespace sim::rng {

namespace table {

// The "state" field: written as its words, read as a list of any length of
// which only 250 words make a table.
struct SavedTable {
  native_random::Words words{};
};

}  // namespace table

// A generator's fields in the order of its saved form.
struct SavedSimRng {
  std::uint8_t disabled = 0;
  std::int32_t index_a = 0;
  std::int32_t index_b = 0;
  table::SavedTable state;

  static constexpr std::string_view kSavedName = "SimRng";
  static constexpr bool kJsonSkipUnknownKeys = true;
  template <class V>
  void fields(V& v) {
    v.field("disabled", disabled);
    v.field("index_a", index_a);
    v.field("index_b", index_b);
    if constexpr (V::kKind == util::save_codec::VisitKind::Walk) {
      v.field("state", state.words[0]);
    } else {
      v.field("state", state);
    }
  }
};

}  // namespace sim::rng

template <>
struct util::save_codec::ProxyForm<sim::rng::table::SavedTable> {
  using Proxy = std::vector<std::uint32_t>;
  static std::span<const std::uint32_t> to_proxy(const sim::rng::table::SavedTable& table) { return table.words; }
  static std::expected<void, sim::rng::table::TableLengthError> from_proxy(sim::rng::table::SavedTable& table,
                                                                           Proxy&& words) {
    auto read = sim::rng::table::deserialize(words);
    if (!read) return std::unexpected(read.error());
    table.words = *read;
    return {};
  }
};

template <>
struct util::save_codec::ProxyForm<sim::rng::SimRng> {
  using Proxy = sim::rng::SavedSimRng;
  static Proxy to_proxy(const sim::rng::SimRng& rng) {
    return Proxy{rng.disabled(), rng.index_a(), rng.index_b(), {rng.table()}};
  }
  static std::expected<void, sim::rng::SimRngStateError> from_proxy(sim::rng::SimRng& rng, Proxy&& saved) {
    auto restored = sim::rng::SimRng::from_parts(saved.disabled, saved.index_a, saved.index_b, saved.state.words);
    if (!restored) return std::unexpected(restored.error());
    rng = *restored;
    return {};
  }
};

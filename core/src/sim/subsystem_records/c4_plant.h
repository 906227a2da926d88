#pragma once

// A pending C4 detonation on a building.

#include <cstdint>
#include <optional>
#include <string_view>

#include "sim/components/timer.h"
#include "util/save_codec/forms.h"

namespace sim::c4_plant {

// A planted charge: the countdown to its detonation and who planted it.
struct PendingC4Detonation {
  timer::CdTimer timer;
  std::optional<std::uint64_t> source_entity_id;

  friend bool operator==(const PendingC4Detonation&, const PendingC4Detonation&) = default;

  static constexpr std::string_view kSavedName = "PendingC4Detonation";
  template <class V>
  void fields(V& v) {
    v.field("timer", timer);
    v.field("source_entity_id", source_entity_id);
  }
};

// A building's planted charge, none when nothing is planted. Saved as the
// option itself.
struct C4Detonation {
  std::optional<PendingC4Detonation> pending;
  friend bool operator==(const C4Detonation&, const C4Detonation&) = default;
};

}  // namespace sim::c4_plant

template <>
struct util::save_codec::ProxyForm<sim::c4_plant::C4Detonation> {
  using Proxy = std::optional<sim::c4_plant::PendingC4Detonation>;
  static const Proxy& to_proxy(const sim::c4_plant::C4Detonation& v) { return v.pending; }
  static void from_proxy(sim::c4_plant::C4Detonation& v, Proxy&& pending) { v.pending = std::move(pending); }
};

// Reads arbitrary bytes as each of the snapshot's presentation and store
// records: the local view (with its cursor modes, power bar and radar), the
// sidebar order, the tactical view, the map continuation, the manager stores
// and the scenario resources. Whatever reads must write again, and what that
// writes must read back and write the same bytes (values are not compared: a not-a-number
// single never equals itself). The load checks of the sidebar order and the
// tactical view run on whatever reads.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "sim/snapshot/continuation.h"
#include "sim/snapshot/manager_stores.h"
#include "sim/snapshot/saved_local_view.h"
#include "sim/snapshot/saved_sidebar.h"
#include "sim/snapshot/scenario_resources.h"
#include "util/save_codec/entry_points.h"

namespace {

template <class T>
void round_trip(std::span<const std::uint8_t> input) {
  auto read = util::save_codec::deserialize<T>(input);
  if (!read) {
    static_cast<void>(read.error().message());
    return;
  }
  auto bytes = util::save_codec::serialize(read->value);
  if (!bytes) std::abort();
  auto again = util::save_codec::deserialize<T>(*bytes);
  if (!again) std::abort();
  auto rewritten = util::save_codec::serialize(again->value);
  if (!rewritten || *rewritten != *bytes) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> input(data, size);
  round_trip<sim::snapshot::saved_local_view::SavedLocalView>(input);
  round_trip<sim::snapshot::SavedSidebarOrder>(input);
  round_trip<sim::snapshot::SavedTacticalView>(input);
  round_trip<sim::snapshot::SnapshotContinuation>(input);
  round_trip<sim::snapshot::manager_stores::ManagerStores>(input);
  round_trip<sim::snapshot::scenario_resources::SavedScenarioResources>(input);
  if (auto order = util::save_codec::deserialize<sim::snapshot::SavedSidebarOrder>(input)) {
    static_cast<void>(sim::snapshot::check_saved_order(order->value, false));
  }
  if (auto view = util::save_codec::deserialize<sim::snapshot::SavedTacticalView>(input)) {
    static_cast<void>(sim::snapshot::check_saved_tactical_view(view->value));
  }
  return 0;
}

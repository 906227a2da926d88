// Reads arbitrary bytes as a whole saved game over a small world record.
// Whatever reads must write again, and what that writes must read back and
// write the same bytes; the load's header and admission checks run on the
// same input, and a read snapshot's admission checks run whatever its
// header says.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "sim/snapshot/game_snapshot.h"
#include "snapshot_fixture_world.h"
#include "util/save_codec/entry_points.h"

namespace {

namespace gs = sim::snapshot::game_snapshot;
using Snapshot = gs::GameSnapshot<snapshot_fixture::FixtureWorld>;

void round_trip(std::span<const std::uint8_t> input) {
  auto read = util::save_codec::deserialize<Snapshot>(input);
  if (!read) {
    static_cast<void>(read.error().message());
    return;
  }
  auto bytes = util::save_codec::serialize(read->value);
  if (!bytes) std::abort();
  auto again = util::save_codec::deserialize<Snapshot>(*bytes);
  if (!again || !again->rest.empty()) std::abort();
  auto rewritten = util::save_codec::serialize(again->value);
  if (!rewritten || *rewritten != *bytes) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> input(data, size);
  round_trip(input);
  auto loaded = gs::load_with_resources<snapshot_fixture::FixtureWorld>(
      input, [](snapshot_fixture::FixtureWorld&, sim::snapshot::manager_stores::ManagerStores&&) {});
  if (!loaded) static_cast<void>(loaded.error().message());
  if (auto read = gs::read_snapshot<snapshot_fixture::FixtureWorld>(input)) {
    static_cast<void>(gs::validate_admitted(*read));
  }
  return 0;
}

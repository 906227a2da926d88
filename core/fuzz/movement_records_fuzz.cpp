// Reads arbitrary bytes as one of the movement records (the first byte
// picks the family); whatever loads must save again, and what that writes
// must read back and write the same bytes.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <vector>

#include "sim/game_entity/motion/locomotor.h"
#include "sim/game_entity/motion/navcom.h"
#include "sim/movement/path_batch.h"
#include "sim/occupancy/air_slot_grid.h"
#include "sim/occupancy/cell_reservations.h"
#include "sim/occupancy/occupancy_grid.h"
#include "sim/occupancy/raw_occupation.h"
#include "sim/pathfinding/zone_grid.h"
#include "sim/pathfinding/zone_hierarchy.h"
#include "sim/subsystem_records/onyx_tunnel.h"
#include "sim/terrain/bridge_state.h"
#include "util/save_codec/entry_points.h"

namespace {

// Loads, saves, loads and saves again, then compares the two saved forms. The input itself is
// never compared with a saved form, so T needs no equality operator and input that isn't in the
// writer's own form can still pass.
template <class T>
void round_trip(std::span<const std::uint8_t> data) {
  auto loaded = util::save_codec::deserialize<T>(data);
  if (!loaded) return;
  auto bytes = util::save_codec::serialize(loaded->value);
  if (!bytes) return;  // a value the writer refuses (a reservation cell past 1023)
  auto again = util::save_codec::deserialize<T>(*bytes);
  // Bytes left over after the first load are accepted, but the writer's own output must be
  // consumed to the end.
  if (!again || !again->rest.empty()) std::abort();
  auto rewritten = util::save_codec::serialize(again->value);
  if (!rewritten || *rewritten != *bytes) std::abort();
}

// The zone plane's own checks run on whatever reads.
void zone_grid(std::span<const std::uint8_t> data) {
  // Deserializes afresh, because from_saved takes the value by move and round_trip keeps its own
  // copy to itself. The result of from_saved is dropped, so a refusal there counts as a normal
  // end.
  auto loaded = util::save_codec::deserialize<sim::pathfinding::zone_map::RetainedZoneGrid>(data);
  if (!loaded) return;
  (void)sim::pathfinding::zone_map::ZoneGrid::from_saved(std::move(loaded->value));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // An empty input has no picking byte, and size - 1 below would wrap around.
  if (size == 0) return 0;
  const std::span<const std::uint8_t> body(data + 1, size - 1);
  // The remainder picks the family, so first bytes 5, 17 and 29 all reach case 5. Changing the
  // divisor or the case order gives existing inputs a different family.
  switch (data[0] % 12) {
    case 0:
      round_trip<sim::occupancy::OccupancyGrid>(body);
      break;
    case 1:
      round_trip<sim::occupancy::RawCellOccupationGrid>(body);
      break;
    case 2:
      round_trip<sim::occupancy::HiddenOccupationGrid>(body);
      break;
    case 3:
      round_trip<sim::occupancy::AirSlotGrid>(body);
      break;
    case 4:
      round_trip<sim::occupancy::CellReservationGrid>(body);
      break;
    case 5:
      round_trip<sim::pathfinding::zone_map::RetainedZoneGrid>(body);
      zone_grid(body);
      break;
    case 6:
      round_trip<std::optional<std::array<sim::pathfinding::zone_hierarchy::ZoneLevelGraph, 3>>>(body);
      break;
    case 7:
      round_trip<std::optional<sim::movement::path_batch::PathBatch>>(body);
      break;
    case 8:
      round_trip<std::optional<sim::movement::locomotor::LocomotorState>>(body);
      break;
    case 9:
      round_trip<sim::movement::navcom::NavigationState>(body);
      break;
    case 10:
      round_trip<std::optional<sim::bridge_state::BridgeRuntimeState>>(body);
      break;
    // Only remainder 11 lands here.
    default:
      round_trip<sim::onyx_tunnel::OnyxTunnels>(body);
      break;
  }
  return 0;
}

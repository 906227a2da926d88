// Seeds for the snapshot records target: a full local view, a sidebar order,
// a tactical view, a map continuation, manager stores and scenario
// resources, written by the system's own writers.

#include <cstdint>
#include <vector>

#include "sim/snapshot/continuation.h"
#include "sim/snapshot/manager_stores.h"
#include "sim/snapshot/saved_local_view.h"
#include "sim/snapshot/saved_sidebar.h"
#include "sim/snapshot/scenario_resources.h"
#include "test_support/fuzz_seeds.h"
#include "util/save_codec/entry_points.h"

namespace {

using test_support::fuzz_seeds::Register;
using test_support::fuzz_seeds::Seed;
namespace snapshot = sim::snapshot;

// A value that fails to serialize is skipped without a word, so the seed list just comes out
// shorter.
template <class T>
void add(std::vector<Seed>& seeds, const char* name, const T& value) {
  if (auto bytes = util::save_codec::serialize(value)) seeds.push_back({name, *bytes});
}

// Builds one valid record for each of the six types that the target tries on its input, so each
// round trip has a seed it can get past the first read with. Most records get a few values other
// than their defaults, to give their nested parts some content.
std::vector<Seed> snapshot_records_seeds() {
  using namespace snapshot::saved_local_view;
  using namespace snapshot::saved_radar;
  std::vector<Seed> seeds;
  SavedLocalView view;
  view.view_bookmarks[1] = {30, 41};
  view.selection_order = {256, 1};
  view.follow_target = 1;
  view.modes.targeting = BuildingPlacement{"PLANTX", 5, "Player"};
  view.modes.foundation = std::pair{std::pair<std::uint16_t, std::uint16_t>{3, 4}, true};
  view.power_bar = SavedPowerBar{};
  // The events and the housing are filled first and then assigned into the view; a change made to
  // either local after its assignment would not reach the seed.
  SavedRadarEvents events;
  events.events.emplace_back().phase_started_frame = 9;
  events.last_advanced_frame = 10;
  view.radar_events = events;
  SavedRadarHousing housing;
  housing.movie = SavedRadarMovie::Playback;
  view.radar_housing = housing;
  view.credits_counter = 500;
  view.lighting = map::lighting::SavedCellLighting{{{{1, 2}, 3, 4, 5}}};
  add(seeds, "local_view.record", view);

  // Four strips are passed and only the first has a cameo. The cameo's variant alternative is
  // picked by index, not left to be deduced from the type of its value.
  snapshot::SavedSidebarOrder order = snapshot::SavedSidebarOrder::with_strips(
      snapshot::InternedId{1}, {std::vector<snapshot::SavedCameoId>{snapshot::SavedCameoId(
                                    std::in_place_index<snapshot::kSuperWeaponCameo>, snapshot::InternedId{2})},
                                {},
                                {},
                                {}});
  order.prediction_categories = {snapshot::ProductionCategory::Ship};
  add(seeds, "sidebar_order.record", order);
  add(seeds, "tactical_view.record", snapshot::SavedTacticalView{});

  snapshot::SnapshotContinuation continuation;
  // 3 sets the two lowest bits of the mask.
  continuation.reservation_mask = 3;
  add(seeds, "continuation.record", continuation);

  snapshot::manager_stores::ManagerStores stores;
  stores.bombs[256].end_frame = 4;
  stores.miners[3].capacity_bales = 2;
  add(seeds, "manager_stores.record", stores);

  namespace scenario_resources = snapshot::scenario_resources;
  scenario_resources::SavedScenarioResources resources;
  resources.fixed_art_hash = 5;
  resources.scheduler_anim_roots = {"FLAME"};
  // Selects the LegacyFallback alternative of the map source, with its text.
  resources.map.source.source.value = map::source::LoadedMapSource::LegacyFallback{"plain"};
  resources.map.source.bundled_ice = true;
  resources.map.house_colors["North"] = {3};
  resources.map.local_player_name = "Ana";
  // The negative middle number puts a signed value into the record.
  resources.map.static_sounds = {{"HUM", {256, -512, 0}}};
  add(seeds, "scenario_resources.record", resources);
  return seeds;
}

const Register kSnapshotRecords("snapshot_records_fuzz", snapshot_records_seeds);

}  // namespace

#pragma once

// A whole saved game: the header's ten fields, the world, two presentation
// tables (the sinking objects' waterlines and the animations' intensities),
// the optional sidebar order, tactical view, local view, scenario resources
// and map continuation, and the manager stores beside the world. One field
// list drives the bytes, the layout and the saved-id walk; the header's
// readers read the first ten fields of the same bytes.
//
// The world record is a parameter (SnapshotWorld says what the snapshot
// reads of it), so that the record, its save and its load with every check
// stand on their own while the world's own saved form grows.

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sim/game_entity/legacy_bomb_wire.h"
#include "sim/intern/intern.h"
#include "sim/rng/sim_rng.h"
#include "sim/session/scenario_session.h"
#include "sim/snapshot/admission.h"
#include "sim/snapshot/continuation.h"
#include "sim/snapshot/header.h"
#include "sim/snapshot/manager_stores.h"
#include "sim/snapshot/saved_ids.h"
#include "sim/snapshot/saved_local_view.h"
#include "sim/snapshot/saved_sidebar.h"
#include "sim/snapshot/scenario_resources.h"
#include "util/save_codec/entry_points.h"
#include "util/save_codec/layout_id.h"
#include "util/save_codec/previous_layout.h"

namespace sim::snapshot::game_snapshot {

using header::SnapshotError;
using header::SnapshotResult;

// What the snapshot reads of the world: its name table, its session (tick,
// map name, rules and control grants) and its two generators, whether its
// saved module projectile paths are valid, and the planning reset a player
// load makes.
template <class W>
concept SnapshotWorld = requires(W& world, const W& read) {
  { read.interner } -> std::convertible_to<const intern::StringInterner&>;
  { read.session } -> std::convertible_to<const scenario_session::ScenarioSession&>;
  { world.scenario_rng } -> std::convertible_to<rng::SimRng&>;
  { world.mapgen_rng } -> std::convertible_to<rng::SimRng&>;
  { read.module_projectile_paths_valid() } -> std::same_as<bool>;
  world.reset_planning_after_load();
};

// For each sinking object, by id, the waterline it is drawn at; for each
// animation, by id, its intensity.
using SinkingWaterlines = std::vector<std::pair<std::uint64_t, std::int16_t>>;
using AnimIntensities = std::vector<std::pair<std::uint64_t, std::int32_t>>;

template <class World>
struct GameSnapshot {
  // Fields 1 to 10.
  header::GameSnapshotHeader header;
  World sim;
  SinkingWaterlines sinking_waterlines;
  AnimIntensities anim_intensities;
  std::optional<SavedSidebarOrder> sidebar_order;
  std::optional<SavedTacticalView> tactical_view;
  // Required by the load.
  std::optional<saved_local_view::SavedLocalView> local_view;
  std::optional<scenario_resources::SavedScenarioResources> scenario_resources;
  // Present exactly when the world retains a map continuation.
  std::optional<SnapshotContinuation> continuation;
  // While the codec's legacy mode is on (an older save that kept the
  // manager caches in its object records) nothing is written or read here
  // and the stores read empty.
  manager_stores::ManagerStores manager_stores;

  static constexpr std::string_view kSavedName = "GameSnapshot";
  template <class V>
  void fields(V& v) {
    header.fields(v);
    v.field("sim", sim);
    v.field("sinking_waterlines", sinking_waterlines);
    v.field("anim_intensities", anim_intensities);
    v.field("sidebar_order", sidebar_order);
    v.field("tactical_view", tactical_view);
    v.field("local_view", local_view);
    v.field("scenario_resources", scenario_resources);
    v.field("continuation", continuation);
    if (util::save_codec::historical_layout()) {
      if constexpr (V::kKind == util::save_codec::VisitKind::Read ||
                    V::kKind == util::save_codec::VisitKind::JsonRead) {
        manager_stores = {};
      }
      return;
    }
    v.field("manager_stores", manager_stores);
  }
};

// The layout id of a build whose saved world is World.
template <SnapshotWorld World>
std::uint32_t build_layout_id() {
  return util::save_codec::layout::kept_layout_id<GameSnapshot<World>>();
}

// What the saving application gives the header.
struct SaveMetadata {
  std::string description;
  std::uint64_t map_hash = 0;
  std::uint64_t rules_hash = 0;
  std::uint64_t save_timestamp = 0;
};

namespace detail {

// The error of a read that left bytes after the snapshot.
SnapshotError trailing_bytes();
// The saved-id walk's error over the manager stores, when it fails.
std::optional<std::string> unknown_saved_id(const manager_stores::ManagerStores& stores, std::size_t name_count);
// The first spawn manager record that breaks its slots' rules: a slot has
// no spawn exactly while it regenerates, and no slot holds its own owner.
std::optional<std::string> broken_spawn_manager(const manager_stores::ManagerStores& stores);
// The load's last checks: the scenario resources present and of the
// snapshot's map, then the local view present.
SnapshotResult<void> check_resources_and_view(
    std::uint64_t map_hash, const std::optional<scenario_resources::SavedScenarioResources>& resources,
    bool local_view_present);

}  // namespace detail

// Fills the header (magic, envelope version 2, this build's layout, the
// metadata, the session's tick and map name, the rules compatibility of the
// scenario resources, retail without them) and the continuation, which
// `make_continuation` builds exactly when the world retains one, then
// writes the snapshot in the current layout.
template <SnapshotWorld World, class MakeContinuation>
std::expected<std::vector<std::uint8_t>, util::save_codec::Error> save_validated_with_presentation(
    GameSnapshot<World>& snapshot, SaveMetadata metadata, MakeContinuation&& make_continuation) {
  header::GameSnapshotHeader& h = snapshot.header;
  h = header::GameSnapshotHeader{};
  h.layout = build_layout_id<World>();
  h.description = std::move(metadata.description);
  h.map_hash = metadata.map_hash;
  h.rules_hash = metadata.rules_hash;
  h.save_timestamp = metadata.save_timestamp;
  h.tick = snapshot.sim.session.tick;
  h.map_name = snapshot.sim.session.map_name;
  if (snapshot.scenario_resources) h.compatibility = snapshot.scenario_resources->processed_rules.compatibility();
  snapshot.continuation.reset();
  if (admission::retains_snapshot_continuation(snapshot.sim.session)) snapshot.continuation = make_continuation();
  auto guard = util::save_codec::HistoricalLayoutGuard::enter(false);
  return util::save_codec::serialize(snapshot);
}

// Reads a whole snapshot of the current layout: the decoded legacy bombs
// are emptied first, no byte may follow it, and a world that retains no
// continuation takes both generators fresh from seed 0.
template <SnapshotWorld World>
SnapshotResult<GameSnapshot<World>> read_snapshot(std::span<const std::uint8_t> body) {
  game_entity::legacy_bomb_wire::clear_decoded();
  auto guard = util::save_codec::HistoricalLayoutGuard::enter(false);
  auto read = util::save_codec::deserialize<GameSnapshot<World>>(body);
  if (!read) return std::unexpected(SnapshotError::deserialize_failed(read.error()));
  if (!read->rest.empty()) return std::unexpected(detail::trailing_bytes());
  World& world = read->value.sim;
  admission::apply_generator_rule(admission::retains_snapshot_continuation(world.session), world.scenario_rng,
                                  world.mapgen_rng);
  return std::move(read->value);
}

// The admission checks of a fully read snapshot, in their order; a world
// that retains no continuation then has its planning reset.
template <SnapshotWorld World>
SnapshotResult<void> validate_admitted(GameSnapshot<World>& snapshot) {
  World& world = snapshot.sim;
  admission::AdmissionInputs inputs;
  inputs.module_projectile_paths_valid = world.module_projectile_paths_valid();
  inputs.header_tick = snapshot.header.tick;
  inputs.header_map_name = snapshot.header.map_name;
  inputs.session = &world.session;
  inputs.continuation_present = snapshot.continuation.has_value();
  inputs.unknown_saved_id = detail::unknown_saved_id(snapshot.manager_stores, world.interner.size());
  inputs.scenario_cursors = {world.scenario_rng.index_a(), world.scenario_rng.index_b()};
  inputs.mapgen_cursors = {world.mapgen_rng.index_a(), world.mapgen_rng.index_b()};
  if (auto admitted = admission::validate_admitted(inputs); !admitted) return admitted;
  if (const std::optional<std::string> broken = detail::broken_spawn_manager(snapshot.manager_stores)) {
    return std::unexpected(SnapshotError::deserialize_failed(util::save_codec::Error::custom(*broken)));
  }
  if (!admission::retains_snapshot_continuation(world.session)) world.reset_planning_after_load();
  return {};
}

// A saved game of this build: the header (magic, envelope version, layout,
// rules), the whole snapshot, the admission checks; then
// `install_manager_stores(world, stores)` moves the stores into the read
// world, and the scenario resources (of the snapshot's map) and the local
// view must be present. Any failure drops what was read.
template <SnapshotWorld World, class InstallManagerStores>
SnapshotResult<GameSnapshot<World>> load_with_resources(std::span<const std::uint8_t> body,
                                                        InstallManagerStores&& install_manager_stores) {
  if (auto h = header::read_header(body, build_layout_id<World>()); !h) return std::unexpected(std::move(h.error()));
  auto snapshot = read_snapshot<World>(body);
  if (!snapshot) return snapshot;
  if (auto admitted = validate_admitted(*snapshot); !admitted) return std::unexpected(std::move(admitted.error()));
  install_manager_stores(snapshot->sim, std::move(snapshot->manager_stores));
  snapshot->manager_stores = {};
  if (auto checked = detail::check_resources_and_view(snapshot->header.map_hash, snapshot->scenario_resources,
                                                      snapshot->local_view.has_value());
      !checked) {
    return std::unexpected(std::move(checked.error()));
  }
  return snapshot;
}

}  // namespace sim::snapshot::game_snapshot

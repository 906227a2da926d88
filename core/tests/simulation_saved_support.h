#pragma once

// A running match's world saved as a whole game and read back, for the
// world's saved-form tests: the crowd a save starts from, and the save and
// load of a world through the snapshot.

#include <cstdint>
#include <expected>
#include <utility>
#include <vector>

#include "frame_match_support.h"
#include "mixed_crowd_support.h"
#include "sim/snapshot/game_snapshot.h"
#include "sim/snapshot/simulation_saved.h"
#include "sim/snapshot/world_snapshot.h"
#include "util/save_codec/entry_points.h"
#include "wall_field_support.h"

namespace simulation_saved_support {

namespace gs = sim::snapshot::game_snapshot;
namespace sc = util::save_codec;
using frame_match::Match;
using rules::locomotor_type::LocomotorKind;
using sim::world::Simulation;
using Snapshot = gs::GameSnapshot<Simulation>;
using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint64_t kMapHash = 0x5A;

// The crowd with every other locomotor standing by, and control grants, so
// that the saved generators are kept.
inline void start(Match& match) {
  mixed_crowd::start(match);
  sim::world::frame_inputs::FrameInputs inputs{match.rules, {}, 0, {}};
  const std::vector<std::pair<LocomotorKind, frame_match::Cell>> others = {
      {LocomotorKind::Ship, {8, 8}},    {LocomotorKind::Teleport, {9, 8}}, {LocomotorKind::Rocket, {10, 8}},
      {LocomotorKind::Tunnel, {11, 8}}, {LocomotorKind::Mech, {8, 9}},
  };
  std::uint64_t id = 600;
  for (const auto& [kind, at] : others) {
    wall_field::add_vehicle(match.world, inputs, match.movement, id, at, "ROVER", 300, kind);
    match.world.logic.join(id++);
  }
  match.world.session.control_authority.delegated = sim::session::ControlGrantTable{{}, 2};
}

inline Snapshot snapshot_of(const Simulation& world) {
  Snapshot s;
  s.sim = world.clone();
  s.local_view.emplace();
  s.scenario_resources.emplace().map.map_hash = kMapHash;
  return s;
}

inline std::expected<Bytes, sc::Error> save(const Simulation& world) {
  Snapshot s = snapshot_of(world);
  return gs::save_validated_with_presentation(s, {"Crowd", kMapHash, 0x22, 7},
                                              [] { return sim::snapshot::SnapshotContinuation{}; });
}

inline gs::SnapshotResult<Snapshot> load(const Bytes& bytes) {
  return gs::load_with_resources<Simulation>(bytes, [](Simulation&, sim::snapshot::manager_stores::ManagerStores&&) {});
}

}  // namespace simulation_saved_support

#pragma once

// The composition root of the production world: from a rule set, a map (read
// through the asset store) and a launch description it builds the world and
// its runtime with every store, the resolved terrain, the path and zone
// grids, the logic-step and late-stage hosts and the movement and object-pass
// wiring. What a subsystem not built yet would answer comes from the open
// questions (sim/match/open_questions.h). Nothing else assembles a world;
// tests build theirs here too and override single roles where they watch
// them.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "sim/match/launch.h"
#include "sim/roles/frame_roles.h"
#include "sim/runtime/sim_runtime.h"
#include "util/error.h"

namespace assets::asset_manager {
class AssetStore;
}
namespace map::resolved_terrain::grid {
struct ResolvedTerrainGrid;
}
namespace map::playfield {
struct PlayfieldBounds;
}
namespace sim::pathfinding::core {
class PathGrid;
}
namespace sim::world::movement_wiring {
class MovementNeighbours;
}
namespace sim::world::frame_wiring {
class WorldLogicSteps;
}
namespace sim::world::lifecycle {
class RevealIdle;
}
namespace sim::session {
struct LaunchHouses;
}  // namespace sim::session
namespace sim::match::open_questions {
class OpenMovementAnswers;
}
namespace sim::house::score {
struct TerminalScoreSnapshot;
}
namespace sim::combat::shot_sink {
class ShotSink;
}
namespace sim::combat::world_damage {
struct AreaDamageServices;
}

namespace sim::match {

// Roles a caller answers itself instead of the open questions; a null role
// keeps the match's own answer. The roles must outlive the match's frames.
struct RoleOverrides {
  world::movement_wiring::MovementNeighbours* movement = nullptr;
  // The roles of the object pass, the logic steps, the strike steps and the
  // owner change.
  roles::FrameRoles frame{};
  // Where the match's shots become projectiles.
  combat::shot_sink::ShotSink* shots = nullptr;
};

// One match: its runtime with the world, and the hosts the world's frames
// run over. It never moves (the world's hosts point into it).
class Match {
 public:
  struct Parts;
  explicit Match(std::unique_ptr<Parts> parts);
  ~Match();
  Match(const Match&) = delete;
  Match& operator=(const Match&) = delete;

  runtime::SimRuntime& runtime();
  world::Simulation& world();
  const world::Simulation& world() const;
  const rules::ruleset::RuleSet& rules() const;
  // The world's path grid as it is now: rebuilds replace it.
  const pathfinding::core::PathGrid* path_grid() const;

  // The roles the frames run over: the overrides where set, else the open
  // questions' answers.
  world::movement_wiring::MovementNeighbours& movement();
  // Every pointer set.
  const roles::FrameRoles& frame_roles() const;
  // The logic steps the world's frames run, over the roles above.
  world::frame_wiring::WorldLogicSteps& logic();
  // The idle entry of an object a reveal places, over the roles above.
  world::lifecycle::RevealIdle& reveal_idle();
  // What the match's area damage asks of its neighbours.
  const combat::world_damage::AreaDamageServices& area_damage_services() const;
  // The houses the launch record staged; empty without a record.
  const session::LaunchHouses& launch_houses() const;
  // The score frozen when the match's outcome was requested; null before.
  const house::score::TerminalScoreSnapshot* terminal_score_snapshot() const;
  // The scenario's light and scripted services, read from the map by
  // build_match (defaults for a match on a resolved terrain).
  // The world's state hash (its houses included).
  std::uint64_t state_hash() const;
  // Replaces the roles the overrides name; the others stay as they are.
  void override_roles(const RoleOverrides& overrides);

  // The client the match's frames run over when the caller brings none.
  world::frame_effects::FrameClient& client();

  // One frame under the match's rules, over the match's client.
  std::expected<world::SimFrameOutput, world::FrameAdvanceError> advance(
      std::span<const world::EncodedCommand> commands = {}, std::uint32_t tick_ms = 0);

 private:
  std::unique_ptr<Parts> parts_;
};

// The match on the map the asset store holds under the name: the map's
// theater loads from the store, its terrain is resolved with the rules'
// terrain and overlay types, and the playfield is the map's LocalSize. With
// a launch record the launch houses are staged on the map's waypoints. The
// map's, the theater's and the launch's errors come back with the map's
// name as context; a map name that is not one file name is refused.
util::Result<std::unique_ptr<Match>> build_match(std::shared_ptr<const rules::ruleset::RuleSet> rules,
                                                 assets::asset_manager::AssetStore& store, std::string_view map_name,
                                                 const LaunchDescription& launch);

// The match on the bytes of a map file named by its logical name (a map
// beside a replay, say); its theater loads from the store.
util::Result<std::unique_ptr<Match>> build_match_from_bytes(std::shared_ptr<const rules::ruleset::RuleSet> rules,
                                                            assets::asset_manager::AssetStore& store,
                                                            std::string_view map_name,
                                                            std::span<const std::uint8_t> bytes,
                                                            const LaunchDescription& launch);

// The match on an already resolved terrain with the playfield bounds. A
// launch record needs its map's waypoints: only build_match stages one.
std::unique_ptr<Match> build_match_on_terrain(std::shared_ptr<const rules::ruleset::RuleSet> rules,
                                              map::resolved_terrain::grid::ResolvedTerrainGrid terrain,
                                              const map::playfield::PlayfieldBounds& bounds,
                                              const LaunchDescription& launch);

}  // namespace sim::match

#include "sim/match/match.h"

#include <string>
#include <utility>

#include "assets/asset_manager/asset_store.h"
#include "map/map_error.h"
#include "map/map_file.h"
#include "map/playfield.h"
#include "map/resolved_terrain/grid_build.h"
#include "rules/ruleset/rule_set.h"
#include "sim/match/open_questions.h"
#include "sim/pathfinding/core.h"
#include "sim/pathfinding/zone_grid.h"
#include "sim/world/frame_wiring.h"
#include "sim/world/late_stages.h"
#include "sim/world/simulation.h"
#include "util/rect.h"

namespace sim::match {

struct Match::Parts {
  Parts(std::shared_ptr<const rules::ruleset::RuleSet> shared_rules, world::Simulation built,
        pathfinding::core::PathGrid path)
      : rules(*shared_rules),
        runtime(std::move(built), std::move(shared_rules)),
        grid(std::move(path)),
        open_movement(runtime.world(), rules, grid) {}

  const rules::ruleset::RuleSet& rules;
  runtime::SimRuntime runtime;
  pathfinding::core::PathGrid grid;
  // The open questions' answers.
  open_questions::OpenMovementAnswers open_movement;
  open_questions::OpenTurnAnswers open_turns;
  open_questions::OpenStepAnswers open_steps;
  open_questions::OpenStrikeAnswers open_strikes;
  // The roles in use.
  world::movement_wiring::MovementNeighbours* movement = &open_movement;
  world::object_pass_wiring::TurnNeighbours* turns = &open_turns;
  world::frame_wiring::StepNeighbours* steps = &open_steps;
  world::strike_services::StrikeServices* strikes = &open_strikes;
  // The hosts of the world's frames.
  std::unique_ptr<world::frame_wiring::WorldLogicSteps> logic;
  world::late_stages::LateStages late{{}};

  void install_hosts() {
    logic = std::make_unique<world::frame_wiring::WorldLogicSteps>(*movement, *turns, *steps, *strikes);
    runtime.world().hosts.steps = logic.get();
    runtime.world().hosts.late = &late;
  }
};

Match::Match(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) { parts_->install_hosts(); }
Match::~Match() = default;

runtime::SimRuntime& Match::runtime() { return parts_->runtime; }
world::Simulation& Match::world() { return parts_->runtime.world(); }
const world::Simulation& Match::world() const { return parts_->runtime.world(); }
const rules::ruleset::RuleSet& Match::rules() const { return parts_->rules; }
const pathfinding::core::PathGrid& Match::path_grid() const { return parts_->grid; }
world::movement_wiring::MovementNeighbours& Match::movement() { return *parts_->movement; }
world::object_pass_wiring::TurnNeighbours& Match::turns() { return *parts_->turns; }
world::frame_wiring::StepNeighbours& Match::steps() { return *parts_->steps; }
world::strike_services::StrikeServices& Match::strikes() { return *parts_->strikes; }
world::frame_wiring::WorldLogicSteps& Match::logic() { return *parts_->logic; }

void Match::override_roles(const RoleOverrides& overrides) {
  if (overrides.movement != nullptr) parts_->movement = overrides.movement;
  if (overrides.turns != nullptr) parts_->turns = overrides.turns;
  if (overrides.steps != nullptr) parts_->steps = overrides.steps;
  if (overrides.strikes != nullptr) parts_->strikes = overrides.strikes;
  parts_->install_hosts();
}

std::expected<world::SimFrameOutput, world::FrameAdvanceError> Match::advance(
    std::span<const world::CommandEnvelope> commands, std::uint32_t tick_ms) {
  return parts_->runtime.advance_frame(commands, tick_ms, false, {});
}

namespace {

// The world with the rules bound and the terrain, its zones and bounds
// installed; the path grid of the terrain beside it.
std::unique_ptr<Match> assemble(std::shared_ptr<const rules::ruleset::RuleSet> rules,
                                map::resolved_terrain::grid::ResolvedTerrainGrid terrain,
                                const map::playfield::PlayfieldBounds& bounds,
                                scenario_session::ScenarioSession session,
                                const pathfinding::zone_map::NativeSourceSize& native_size) {
  if (!rules) util::invariant_failed("a match is built with its rules");
  world::Simulation built = world::Simulation::construct(std::move(session));
  built.intern_rule_type_ids(*rules);
  auto path = pathfinding::core::PathGrid::from_resolved_terrain_with_bridges(terrain, nullptr);
  auto zones = pathfinding::zone_map::ZoneGrid::build_with_native_map_context(path, terrain, {}, native_size, bounds);
  if (!zones) util::invariant_failed("the zones of a resolved terrain build");
  built.zone_grid = std::move(*zones);
  built.install_resolved_terrain_for_new_map(std::move(terrain));
  built.playfield_bounds = bounds;
  return std::make_unique<Match>(std::make_unique<Match::Parts>(std::move(rules), std::move(built), std::move(path)));
}

}  // namespace

std::unique_ptr<Match> build_match_on_terrain(std::shared_ptr<const rules::ruleset::RuleSet> rules,
                                              map::resolved_terrain::grid::ResolvedTerrainGrid terrain,
                                              const map::playfield::PlayfieldBounds& bounds,
                                              const LaunchDescription& launch) {
  return assemble(std::move(rules), std::move(terrain), bounds,
                  scenario_session::ScenarioSession{.seed = launch.seed, .game_mode = launch.game_mode}, std::nullopt);
}

util::Result<std::unique_ptr<Match>> build_match(std::shared_ptr<const rules::ruleset::RuleSet> rules,
                                                 assets::asset_manager::AssetStore& store, std::string_view map_name,
                                                 const LaunchDescription& launch) {
  if (!rules) util::invariant_failed("a match is built with its rules");
  const std::string context = "cannot load the map " + std::string(map_name);
  const auto bytes = store.get_ref(map_name);
  if (!bytes) return std::unexpected(util::Error("no asset of that name").context(context));
  auto ini = map::map_file::ini_from_file_bytes(*bytes);
  if (!ini) return std::unexpected(map::map_error::to_error(ini.error()).context(context));
  auto map = map::map_file::MapFile::from_ini(std::move(*ini));
  if (!map) return std::unexpected(map::map_error::to_error(map.error()).context(context));
  map::resolved_terrain::grid_build::GridBuildInputs inputs;
  inputs.terrain_rules = &rules->land;
  inputs.overlay_types = rules->retain_overlay_registry().get();
  auto terrain = map::resolved_terrain::grid_build::load_match_terrain(store, *map, std::move(inputs));
  if (!terrain) return std::unexpected(std::move(terrain.error()).context(context));
  const auto& header = map->header;
  const util::rect::Rect local{header.local_size[0], header.local_size[1], header.local_size[2], header.local_size[3]};
  const auto bounds = map::playfield::PlayfieldBounds::from_raw_local_size(header.width, header.height, local);
  scenario_session::ScenarioSession session{.seed = launch.seed,
                                            .map_width = static_cast<std::uint16_t>(header.width),
                                            .map_height = static_cast<std::uint16_t>(header.height),
                                            .game_mode = launch.game_mode,
                                            .map_name = std::string(map_name)};
  return assemble(std::move(rules), std::move(terrain->grid), bounds, std::move(session), std::nullopt);
}

}  // namespace sim::match

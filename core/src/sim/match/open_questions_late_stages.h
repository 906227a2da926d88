#pragma once

// Open answers of the frame's late stages, the bridges and the cliffs that
// no built subsystem gives yet; included from open_questions.h. Each class
// names the owner that will answer it.

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "sim/combat/destruction_effects.h"
#include "sim/movement/foot_coordinate.h"
#include "sim/pathfinding/core.h"
#include "sim/world/cliff_collapse.h"
#include "sim/world/frame_hosts.h"

namespace sim::match::open_questions {

using components::DriveCoord;
using world::Simulation;
using world::frame_hosts::StepResult;
using world::frame_inputs::FrameInputs;

// --- map substrate (the bridges' runtime state) ---
// No bridge runtime state is kept: every deck that is not structural
// reads as broken, as the path grid has it without a state.
class OpenBridgeStates final : public pathfinding::core::BridgeRenderStateHost {
 public:
  std::uint32_t cell_render_state(std::uint16_t, std::uint16_t, std::uint32_t) const override {
    return pathfinding::core::kBrokenDeckRenderState;
  }
};

// --- the airborne, teleport, rocket and tunnel processes (ground pose) ---
// Navigation puts nothing on a bridge deck, as the locomotor processes'
// open answer has it.
class OpenBridgeVerdict final : public movement::foot_coordinate::BridgeVerdictHost {
 public:
  util::Result<bool> navigation_should_be_on_bridge(const DriveCoord&, const DriveCoord&, bool, bool) override {
    return false;
  }
};

// --- player commands and the command queue (the late schedule) ---
// The do-list holds nothing, nothing is dispatched or published, the match
// never ends by the session's flags and no deletion waits on the schedule.
class OpenCommandSchedule final : public world::frame_hosts::CommandScheduleHost {
 public:
  void transfer_local_commands(Simulation&, bool) override {}
  std::vector<world::frame_hosts::QueuedCommandFacts> queued_command_facts(const Simulation&) const override {
    return {};
  }
  std::optional<world::frame_hosts::CommandAdmission> carried_admission(const Simulation&) const override {
    return std::nullopt;
  }
  world::frame_hosts::DispatchResult dispatch_due_commands(Simulation&, FrameInputs&, std::uint8_t) override {
    return {};
  }
  std::vector<std::vector<std::uint8_t>> take_pending_publications(Simulation&) override { return {}; }
  std::optional<std::uint32_t> frame_send_rate(const Simulation&) const override { return std::nullopt; }
  void admit_queued_command(Simulation&, std::span<const std::uint8_t>, std::uint32_t, std::uint64_t) override {}
  void issue_generated_frame_commands(Simulation&, std::vector<world::frame_completion::CommandEnvelope>) override {}
  void prune_invalid_planning_nodes(Simulation&) override {}
  bool match_ended(const Simulation&) const override { return false; }
  StepResult<bool> drain_pending_deletes(Simulation&, FrameInputs&) override { return false; }
};

// --- extension modules and the computer players (orders for later frames) ---
// No module is loaded and no house thinks: nothing is ordered or spawned.
class OpenComputerPlayers final : public world::frame_hosts::ComputerPlayerHost {
 public:
  bool has_extension_modules(const Simulation&) const override { return false; }
  StepResult<bool> apply_due_module_orders(Simulation&, FrameInputs&, std::uint32_t, std::uint64_t) override {
    return false;
  }
  std::vector<std::size_t> thinking_houses(const Simulation&) const override { return {}; }
  StepResult<std::int32_t> think(Simulation&, FrameInputs&, std::size_t, std::uint32_t) override { return 0; }
  world::frame_hosts::CommanderSchedule schedule(const Simulation&, std::size_t) const override { return {}; }
  void set_schedule(Simulation&, std::size_t, world::frame_hosts::CommanderSchedule) override {}
  bool base_building(const Simulation&, std::size_t) const override { return false; }
  void forgive_failed_sites(Simulation&, std::size_t) override {}
  StepResult<bool> finish_think(Simulation&, FrameInputs&, std::size_t) override { return false; }
  void return_profiles(Simulation&) override {}
};

// --- projectiles, animations and particles (destruction explosions) ---
// The animation store is not built: an admitted explosion shows nothing.
class OpenExplosionAdmission final : public combat::destruction_effects::ExplosionAdmission {
 public:
  void admit(const combat::destruction_effects::ExplosionRequest&) override {}
};

// --- map substrate (cliff collapses) ---
// The terrain never collapses, so nothing is lit, rebuilt, untargeted or
// spawned for it.
class OpenCliffCollapse final : public world::cliff_collapse::CliffCollapseHost {
 public:
  std::optional<world::cliff_collapse::CollapsedCliff> collapse_terrain(Simulation&, std::uint16_t,
                                                                        std::uint16_t) override {
    return std::nullopt;
  }
  void queue_lighting_event(std::uint8_t,
                            std::span<const std::pair<world::cliff_collapse::Cell, std::uint8_t>>) override {}
  void rebuild_dynamic_navigation(Simulation&) override {}
  void stop_all_targeting_cell(Simulation&, world::cliff_collapse::Cell) override {}
  void spawn_debris_anim(Simulation&, intern::InternedId, const world::cliff_collapse::Coord&, std::uint32_t,
                         std::int32_t) override {}
};

}  // namespace sim::match::open_questions

/*
 * Gates an object's AI turn and turns its outcome into a result. visit_techno looks the object up,
 * drops out for one that is missing, not alive, dying or inside a tunnel, and otherwise hands over
 * to techno_ai_shell, which writes into the shared VisitReport. object_ai_visit owns that report
 * for a single visit and returns either its stop as the error or its change flags.
 */
#include "sim/unit_ai/object_visit.h"

#include "sim/unit_ai/shell.h"
#include "sim/unit_ai/visit_report.h"
#include "sim/world/simulation.h"

namespace sim::unit_ai {

namespace {

using game_entity::GameEntity;
using map::entities::EntityCategory;

constexpr std::uint8_t kRestMark = 0x01;
// A tube cursor below this is still inside the tunnel.
constexpr std::uint8_t kTubeCursorOut = 128;

}  // namespace

void VisitReport::set_stop(const world::Simulation& world, std::uint64_t id, std::string cause) {
  stop = world::frame_error::FrameAdvanceError{std::move(cause), world.session.tick, id, world.session.binary_frame};
}

void visit_techno(Simulation& world, FrameInputs& inputs, std::uint64_t id, VisitReport& report,
                  AiNeighbours& neighbours) {
  const auto looked = world.substrate.store.get_and_quiet(id);
  if (!looked) return;
  const GameEntity& e = *looked->first;
  const bool rest_mark = (looked->second & kRestMark) != 0;
  if (!e.lifecycle.object_alive) return;
  // A dying object's death animation and its uninit are the lifecycle's;
  // the shell never runs for it.
  if (e.death.dying) return;
  const bool foot = e.category == EntityCategory::Unit || e.category == EntityCategory::Infantry;
  // Tube id 0 counts as no tube. A cursor of 127 still skips the turn and 128 lets it run; a set
  // rest mark lets it run even inside the tube.
  if (foot && !rest_mark && e.low_bridge_tube_state && e.low_bridge_tube_state->tube_id != 0 &&
      e.low_bridge_tube_state->cursor < kTubeCursorOut) {
    return;
  }
  techno_ai_shell(world, inputs, id, rest_mark, report, neighbours);
}

StepResult<world::object_turn::ChangeFlags> object_ai_visit(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                                            AiNeighbours& neighbours) {
  VisitReport report;
  visit_techno(world, inputs, id, report, neighbours);
  if (report.stop) return std::unexpected(std::move(*report.stop));
  return report.change_flags();
}

}  // namespace sim::unit_ai

/*
 * Checks how a tunnelling unit is drawn and how a unit's slope phase changes when it reaches a new
 * ramp. The tunnel cases set a state and a dig timer by hand, then read shadow, height adjust and
 * tilt back as pure queries. The slope cases feed ramp samples into an entity and ask for its
 * phase at a given frame. A sample has to come before the query that depends on it, since the
 * phase is worked out from the stored sample and the frame asked for.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "sim/game_entity/game_entity.h"
#include "sim/locomotion/slope_transition.h"
#include "sim/locomotion/tunnel_movement.h"

namespace {

using rules::locomotor_type::LocomotorKind;
using sim::locomotion::runtime_payload::LocomotorRuntimePayload;
using sim::locomotion::slope_transition::phase_for_entity;
using sim::locomotion::slope_transition::sample_process_entry;
using sim::locomotion::slope_transition::Settled;
using sim::locomotion::slope_transition::SlopePhase;
using sim::locomotion::slope_transition::Transitioning;
using sim::locomotion::tunnel_movement::beyond_cell_diagonal;
using sim::locomotion::tunnel_movement::TunnelRuntime;
using sim::locomotion::tunnel_movement::TunnelState;

TEST(TunnelDrawing, ShadowAdjustAndTilt) {
  TunnelRuntime t;
  t.state = TunnelState::DiggingIn;
  // A rate of 0 counts as full progress.
  EXPECT_EQ(t.draw_z_adjust(0, 0, 10), 55);
  // Full progress gives a height adjust of 45 plus the third argument, here 45 + 10 = 55, and a
  // tilt of a quarter turn, pi / 2.
  EXPECT_FLOAT_EQ(*t.draw_tilt(0), 1.5707964f);
  // Facings d = 71 to 139 (in 256 steps) draw the full adjust at once.
  t.dig_timer_rate = 10;
  // Started at frame 100 for 10 frames, so frame 104 is 4 / 10 = 0.4 of the way.
  t.dig_timer = sim::timer::CdTimer::started(100, 10);
  // 0x4680 rounds up to step 71 and gets the full 45 + 3, while 0x4600 is step 70 and still
  // follows the timer.
  EXPECT_EQ(t.draw_z_adjust(104, 0x4680, 3), 48);
  EXPECT_EQ(t.draw_z_adjust(104, 0x4600, 3), 21);  // trunc(0.4 x 45 + 3)
  EXPECT_FLOAT_EQ(*t.draw_tilt(104), 0.4f * 1.5707964f);
  t.state = TunnelState::DiggingOut;
  // Digging out runs the progress backwards: 1 - 0.4 = 0.6.
  EXPECT_EQ(t.draw_z_adjust(104, 0, 3), 30);  // trunc(0.6 x 45 + 3)

  struct Case {
    TunnelState state;
    bool shadow;
    std::int32_t adjust;
    std::optional<float> tilt;
  };
  // States under the ground give the full 45 + 7 = 52. Those with a shadow give 0 and drop the 7
  // as well. Idle has no tilt at all, which is not the same as a tilt of 0.
  const Case cases[] = {
      {TunnelState::Idle, true, 0, std::nullopt},       {TunnelState::PreDigIn, true, 0, 0.0f},
      {TunnelState::DugIn, false, 52, 1.5707964f},      {TunnelState::Digging, false, 52, 0.0f},
      {TunnelState::PreDigOut, false, 52, -1.5707964f}, {TunnelState::DugOut, true, 0, 0.0f},
  };
  for (const Case& c : cases) {
    TunnelRuntime r;
    r.state = c.state;
    EXPECT_EQ(r.has_shadow(), c.shadow) << static_cast<int>(c.state);
    EXPECT_EQ(r.draw_z_adjust(0, 0, 7), c.adjust) << static_cast<int>(c.state);
    EXPECT_EQ(r.draw_tilt(0), c.tilt) << static_cast<int>(c.state);
  }
}

TEST(TunnelDrawing, BeyondOneCellDiagonal) {
  // The limit is the diagonal of a 256-lepton cell, about 362. The third pair lies exactly one
  // diagonal apart (256 by 256) and does not count as beyond.
  EXPECT_FALSE(beyond_cell_diagonal({0, 0}, {300, 0}));
  EXPECT_TRUE(beyond_cell_diagonal({0, 0}, {0, 400}));
  EXPECT_FALSE(beyond_cell_diagonal({1000, 1000}, {744, 744}));
  EXPECT_TRUE(beyond_cell_diagonal({-300, 0}, {100, 0}));
}

sim::game_entity::GameEntity unit(LocomotorKind kind) {
  sim::game_entity::GameEntity e;
  e.category = sim::game_entity::EntityCategory::Unit;
  // Kind and payload must agree, so both come from the same argument.
  e.locomotor = sim::movement::locomotor::LocomotorState{.kind = kind,
                                                         .runtime_payload = LocomotorRuntimePayload::for_kind(kind, 0)};
  return e;
}

TEST(SlopeTransition, ARampChangeTakesThreeFrames) {
  auto e = unit(LocomotorKind::Drive);
  sample_process_entry(e, 0, 90);
  EXPECT_EQ(phase_for_entity(e, 90), std::optional<SlopePhase>(Settled{0}));
  sample_process_entry(e, 5, 100);
  // The fields read from ramp, to ramp, length and frames elapsed. Only the frame asked for moves
  // the phase on; no new sample is needed at 101 or 102.
  EXPECT_EQ(phase_for_entity(e, 100), std::optional<SlopePhase>(Transitioning{0, 5, 3, 0}));
  EXPECT_EQ(phase_for_entity(e, 101), std::optional<SlopePhase>(Transitioning{0, 5, 3, 1}));
  EXPECT_EQ(phase_for_entity(e, 102), std::optional<SlopePhase>(Transitioning{0, 5, 3, 2}));
  EXPECT_EQ(phase_for_entity(e, 103), std::optional<SlopePhase>(Settled{5}));
  // The same ramp again starts nothing.
  sample_process_entry(e, 5, 103);
  EXPECT_EQ(phase_for_entity(e, 103), std::optional<SlopePhase>(Settled{5}));

  auto ship = unit(LocomotorKind::Ship);
  // Snapping settles on ramp 7 in the same frame, with no transition from the ramp before.
  sim::locomotion::slope_transition::snap_after_successful_unlimbo(ship, 7, 50);
  EXPECT_EQ(phase_for_entity(ship, 50), std::optional<SlopePhase>(Settled{7}));
}

TEST(SlopeTransition, BridgesStructuresAndOtherLocomotors) {
  auto e = unit(LocomotorKind::Drive);
  sample_process_entry(e, 5, 100);
  e.on_bridge.value = true;
  EXPECT_EQ(phase_for_entity(e, 101), std::optional<SlopePhase>(Settled{0}));
  // A sample taken on a bridge does not record ramp 9: once off the bridge, the phase is settled
  // on 0, not on its way to 9.
  sample_process_entry(e, 9, 102);
  e.on_bridge.value = false;
  EXPECT_EQ(phase_for_entity(e, 102), std::optional<SlopePhase>(Settled{0}));

  auto hover = unit(LocomotorKind::Hover);
  sample_process_entry(hover, 5, 0);
  EXPECT_FALSE(phase_for_entity(hover, 0));
  auto building = unit(LocomotorKind::Drive);
  building.category = sim::game_entity::EntityCategory::Structure;
  EXPECT_FALSE(phase_for_entity(building, 0));
  // A drive kind without its payload has no slope state.
  auto mismatched = unit(LocomotorKind::Walk);
  // Only the kind changes here; the payload is still the one made for Walk.
  mismatched.locomotor->kind = LocomotorKind::Drive;
  EXPECT_FALSE(phase_for_entity(mismatched, 0));
}

}  // namespace

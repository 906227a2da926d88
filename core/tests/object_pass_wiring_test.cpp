/*
 * Checks how the object pass reads an entity's turn facts from the world, and how it behaves when
 * no phase has a plan to apply. The tests build small worlds, store entities under chosen ids and
 * hand them to the facts, duties or pass under test, together with neutral roles and a quiet or
 * counting movement neighbour. The last test follows four candidates through the movement batch
 * into the post-move step, where the processed and gone marks decide which visits, body frames and
 * sounds follow.
 */
#include "sim/object_pass/object_pass_wiring.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <set>
#include <string_view>
#include <vector>

#include "live_object_support.h"
#include "movement_neighbours_fake.h"
#include "neutral_roles.h"
#include "path_search_world.h"
#include "sim/locomotion/runtime_payload.h"
#include "sim/world/simulation.h"

namespace {

using rules::locomotor_type::LocomotorKind;
using sim::entity_store::EntityCategory;
using sim::entity_store::GameEntity;
using sim::locomotion::runtime_payload::LocomotorRuntimePayload;
using sim::locomotion::teleport_movement::TeleportPhase;
using sim::locomotion::teleport_movement::TeleportRuntime;
using sim::locomotion::teleport_movement::TeleportState;
using sim::movement::locomotor::LocomotorState;
using sim::world::Simulation;
using sim::world::frame_inputs::FrameInputs;
namespace fh = sim::world::frame_hosts;
namespace mw = sim::world::movement_wiring;
namespace opw = sim::world::object_pass_wiring;

constexpr std::uint64_t kId = 7;
// Timers in the cases start relative to this frame, so it has to be the world's binary frame
// before the facts are asked.
constexpr std::int32_t kFrame = 100;

// The movement neighbours' fake reads a map.
Simulation small_world() { return path_search_world::world_on(std::vector<std::string_view>{"....", "...."}); }

// The payload is built for the same kind as the locomotor, which lets teleport_of() find a
// TeleportRuntime in it.
void teleporter(GameEntity& e) {
  LocomotorState loco;
  loco.kind = LocomotorKind::Teleport;
  loco.runtime_payload = LocomotorRuntimePayload::for_kind(LocomotorKind::Teleport, 0);
  e.locomotor = std::move(loco);
}
// Dereferences both the locomotor and the payload lookup unchecked, so teleporter() must have run
// on the entity first.
TeleportRuntime& teleport_of(GameEntity& e) { return *e.locomotor->runtime_payload.get_if<TeleportRuntime>(); }
// Leaves the temporal part alone, so a case can have a chrono state without it. With temporal
// written, state 1 is expected to freeze a unit and state 2 to leave an aircraft free.
void chrono(GameEntity& e, std::uint8_t state) {
  teleporter(e);
  teleport_of(e).chrono.emplace().state = state;
}

// Each row shapes one entity and gives the three answers expected for it. Rows stand beside
// counterparts that must answer otherwise, so the name of a failing row points at the condition
// that went wrong.
TEST(ObjectPassWiring, TheTurnFactsComeFromTheEntity) {
  struct Case {
    std::string_view name;
    EntityCategory category;
    std::function<void(GameEntity&)> shape;
    bool tube;
    bool frozen;
    bool locomotor;
  };
  // Captures the id by value because the returned function outlives this call. The cases put the
  // limit between 127, which still counts as a tube, and 128, which does not.
  const auto tube = [](std::uint16_t id) {
    return [id](GameEntity& e) { e.low_bridge_tube_state.emplace().tube_id = id; };
  };
  // The cases expect a freeze only in the ChronoDelay phase with the timer still running. At frame
  // 100 a start of 95 has used 5 of its 10 frames and freezes; a start of 90 has used all 10 and
  // does not.
  const auto running_warp = [](TeleportPhase phase, std::int32_t start) {
    return [phase, start](GameEntity& e) {
      teleporter(e);
      e.temporal.write();
      TeleportState warp;
      warp.phase = phase;
      warp.delay_timer = sim::timer::CdTimer::started(start, 10);
      teleport_of(e).warp = warp;
    };
  };
  const Case cases[] = {
      {"plain", EntityCategory::Unit, [](GameEntity&) {}, false, false, false},
      {"in a tube", EntityCategory::Unit, tube(3), true, false, false},
      {"infantry in a tube", EntityCategory::Infantry, tube(127), true, false, false},
      {"past the tubes", EntityCategory::Unit, tube(128), false, false, false},
      {"structure in a tube", EntityCategory::Structure, tube(3), false, false, false},
      {"dying in a tube", EntityCategory::Unit,
       [&](GameEntity& e) {
         // The entity is put in tube 3 like the travelling unit above, so the false answer comes
         // from the dying mark alone.
         tube(3)(e);
         e.death.dying = true;
       },
       false, false, false},
      {"warped out", EntityCategory::Infantry, [](GameEntity& e) { e.being_warped_out = true; }, false, true, false},
      {"chrono under way", EntityCategory::Unit,
       [](GameEntity& e) {
         chrono(e, 1);
         e.temporal.write();
       },
       false, true, true},
      {"chrono done", EntityCategory::Aircraft,
       [](GameEntity& e) {
         chrono(e, 2);
         e.temporal.write();
       },
       false, false, true},
      {"chrono without temporal", EntityCategory::Unit, [](GameEntity& e) { chrono(e, 1); }, false, false, true},
      {"infantry chrono", EntityCategory::Infantry,
       [](GameEntity& e) {
         // Same chrono state and temporal part as the frozen unit above; only the category makes
         // the difference.
         chrono(e, 1);
         e.temporal.write();
       },
       false, false, true},
      {"warp counting down", EntityCategory::Unit, running_warp(TeleportPhase::ChronoDelay, kFrame - 5), false, true,
       true},
      {"warp run out", EntityCategory::Unit, running_warp(TeleportPhase::ChronoDelay, kFrame - 10), false, false, true},
      {"warp relocating", EntityCategory::Unit, running_warp(TeleportPhase::Relocate, kFrame - 5), false, false, true},
  };
  // A fresh world for each row lets all rows use the same id without carrying state over.
  for (const Case& c : cases) {
    Simulation world = Simulation::construct(sim::scenario_session::ScenarioSession{.seed = 1});
    world.session.binary_frame = kFrame;
    c.shape(live_object::add(world, kId, c.category));
    neutral_roles::NeutralRoles neutral;
    const opw::WorldTurnFacts facts(neutral.roles());
    EXPECT_EQ(facts.tube_traveller(world, kId), c.tube) << c.name;
    EXPECT_EQ(facts.ai_frozen(world, kId), c.frozen) << c.name;
    EXPECT_EQ(facts.has_locomotor(world, kId), c.locomotor) << c.name;
  }
  // Nothing is stored under another id.
  Simulation world = Simulation::construct(sim::scenario_session::ScenarioSession{.seed = 1});
  neutral_roles::NeutralRoles neutral;
  const opw::WorldTurnFacts facts(neutral.roles());
  // The lookups must cope with an id that has no entity and answer false.
  EXPECT_FALSE(facts.tube_traveller(world, kId));
  EXPECT_FALSE(facts.ai_frozen(world, kId));
  EXPECT_FALSE(facts.has_locomotor(world, kId));
}

// Asks the same facts object before and after each change, so the answers must come from the store
// and not from an earlier call.
TEST(ObjectPassWiring, TheRowBitsAreTheStoresQuietMarkUntilTheNextWrite) {
  Simulation world = small_world();
  live_object::add(world, kId, EntityCategory::Unit);
  neutral_roles::NeutralRoles neutral;
  const opw::WorldTurnFacts facts(neutral.roles());
  EXPECT_FALSE(facts.row_bits(world, kId).row_flag);
  world.substrate.store.mark_quiet(kId);
  EXPECT_TRUE(facts.row_bits(world, kId).row_flag);
  EXPECT_FALSE(facts.row_bits(world, kId).steady);
  EXPECT_FALSE(facts.row_bits(world, kId).wake);
  // A write wakes the row at once, which is the reset of a woken row.
  world.substrate.store.get_mut(kId)->health.current = 5;
  EXPECT_FALSE(facts.row_bits(world, kId).row_flag);
  world.substrate.store.mark_quiet(kId);
  mw::QuietNeighbours movement(world);
  opw::WorldTurnDuties duties(movement, neutral.roles());
  // The row has just been marked quiet again, so here the duty itself has to clear the mark,
  // without a write to the entity.
  duties.reset_woken_row(world, kId);
  EXPECT_FALSE(facts.row_bits(world, kId).row_flag);
}

// Counts the movement tail's questions by id.
class Movers final : public mw::QuietNeighbours {
 public:
  using QuietNeighbours::QuietNeighbours;
  std::set<std::uint64_t> due;
  // Mutable because body_frame_due() is const yet has to record the order of its calls.
  mutable std::vector<std::uint64_t> asked;
  std::vector<std::uint64_t> sounded;
  bool body_frame_due(const Simulation&, const FrameInputs&, std::uint64_t id) const override {
    asked.push_back(id);
    return due.contains(id);
  }
  void tick_move_sound_after_process(Simulation&, FrameInputs&, std::uint64_t id) override { sounded.push_back(id); }
};

TEST(ObjectPassWiring, ThePhasesWithoutPlansTakeTheSerialRoad) {
  rules::ruleset::RuleSet rules;
  Simulation world = small_world();
  FrameInputs inputs{rules, {}, 0, {}};
  // Without locomotors these units give the movement batch nothing to do. Id 9 is left out so that
  // it can stand for something that is not an entity.
  for (const std::uint64_t id : {1, 2, 3, 4}) live_object::add(world, id, EntityCategory::Unit);
  Movers movement(world);
  // Id 3 is due although the post-move step will see it as gone, which shows that being gone
  // outweighs being due.
  movement.due = {1, 2, 3};
  neutral_roles::NeutralRoles neutral;
  opw::WorldObjectPass pass(movement, neutral.roles());

  EXPECT_EQ(pass.compute_pre_move(world, 1).kind, fh::PreMoveKind::Refused);
  EXPECT_EQ(pass.compute_pre_move(world, 9).kind, fh::PreMoveKind::NotEntity);
  EXPECT_FALSE(pass.compute_post_move(world, {}).pure);
  EXPECT_FALSE(pass.compute_effect(world, fh::NonEntityKind::Animation, 9).pure);
  const std::vector<std::uint64_t> effects{9, 10, 11};
  const std::vector<fh::PhasePlan> effect_plans(3);
  // The result holds indexes into the effects list, not ids: none of the three default plans was
  // applied, so 9, 10 and 11 come back as 0, 1 and 2.
  EXPECT_EQ(pass.apply_pure_effects(world, inputs, fh::NonEntityKind::Animation, effects, effect_plans),
            (std::vector<std::size_t>{0, 1, 2}));

  // Candidate 1 counted and processed, 2 quiet, 3 gone, 4 counted but not
  // processed.
  const std::vector<fh::MoveCandidate> candidates{{1, 0, 1, 0, 0}, {1, 1, 2, 1, 0}, {1, 2, 3, 0, 0}, {1, 3, 4, 0, 0}};
  fh::MovementApplied applied = pass.run_movement_batch(world, inputs, candidates);
  // Without locomotors the movement batch skips them all: nothing to step
  // serially, nothing processed, none gone.
  EXPECT_TRUE(applied.refused.empty());
  EXPECT_EQ(applied.processed, (std::vector<std::uint8_t>{0, 0, 0, 0}));
  EXPECT_EQ(applied.gone, (std::vector<std::uint8_t>{0, 0, 0, 0}));
  EXPECT_EQ(pass.applied_movement_plans(), 0u);
  // Overwrites the batch's answer by hand, since a batch that skipped everything could not show
  // how the post-move step tells processed, unprocessed and gone candidates apart.
  applied.processed = {1, 1, 1, 0};
  applied.gone = {0, 0, 1, 0};
  const std::vector<std::uint32_t> before{*world.substrate.store.body_frame_counter(1),
                                          *world.substrate.store.body_frame_counter(2),
                                          *world.substrate.store.body_frame_counter(3)};
  const std::vector<fh::PhasePlan> posts(4);
  const std::vector<fh::PostMoveVisit> visits = pass.apply_post_move(world, inputs, candidates, posts, applied);
  ASSERT_EQ(visits.size(), 4u);
  // Bit 0x100 marks a candidate that is not gone and the lowest bit carries its quiet mark. So
  // quiet 2 gets 0x101, gone 3 gets 0, and 4 keeps 0x100 though it was not processed.
  const std::vector<std::uint16_t> modes{0x100, 0x101, 0x000, 0x100};
  for (std::size_t i = 0; i < visits.size(); ++i) {
    EXPECT_EQ(visits[i].id, candidates[i].id);
    EXPECT_EQ(visits[i].mode, modes[i]) << i;
    EXPECT_FALSE(visits[i].answered);
  }
  // Body frames advance for the processed movers that are due and not gone;
  // the counted movers that are not gone play their move sound.
  EXPECT_EQ(*world.substrate.store.body_frame_counter(1), before[0] + 1);
  EXPECT_EQ(*world.substrate.store.body_frame_counter(2), before[1] + 1);
  EXPECT_EQ(*world.substrate.store.body_frame_counter(3), before[2]);
  // Id 3 is missing although it is due, and 4 because it was not processed: both marks are checked
  // before the question is put.
  EXPECT_EQ(movement.asked, (std::vector<std::uint64_t>{1, 2}));
  // Quiet 2 is silent although processed, and 4 sounds although not processed, so the sound
  // follows other marks than the body frame does.
  EXPECT_EQ(movement.sounded, (std::vector<std::uint64_t>{1, 4}));
}

}  // namespace

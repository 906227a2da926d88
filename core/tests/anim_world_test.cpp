// Animations in a running match: spawning with its ids, frame range and
// draws; the frame visit from the first guard to the end; the parallel
// pass against the serial one; presentation animations that leave the
// world's state alone.

#include "sim/anim_world/spawn.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cannon_rules.h"
#include "clear_field_support.h"
#include "rules/art_data.h"
#include "rules/ruleset/rule_set.h"
#include "sim/anim_world/ai.h"
#include "sim/anim_world/lifecycle.h"
#include "sim/anim_world/parallel_anim.h"
#include "sim/match/match.h"
#include "sim/match/world_animations.h"
#include "sim/parallel/worker_pool.h"
#include "sim/roles/frame_roles.h"
#include "sim/roles/sounds_and_animations.h"
#include "sim/world/frame_inputs.h"
#include "sim/world/simulation.h"

namespace {

namespace spawn = sim::anim_world::spawn;
using rules::art_data::AnimTypeRuntimeConfig;
using sim::anim_class::object::AnimSpawnError;
using sim::anim_class::object::AnimWorldCoord;
using sim::world::Simulation;

// An animation of `frames` bound frames read from its art section.
AnimTypeRuntimeConfig bound(std::int32_t frames) {
  AnimTypeRuntimeConfig c;
  c.read_from_art = true;
  c.loaded_frame_count = frames;
  c.end = frames;
  c.loop_end = frames;
  c.loop_count = 1;
  c.rate = 1;
  return c;
}

class AnimWorldTest : public clear_field::ClearFieldTest {
 protected:
  void SetUp() override {
    ClearFieldTest::SetUp();
    write_clear_theater();
    loose("field.map", "[Map]\nSize=0,0,16,16\nLocalSize=0,0,16,16\nTheater=TEMPERATE\n" + clear_cells(16));
    auto rules = std::make_shared<rules::ruleset::RuleSet>();
    cannon_rules::add_cannon(*rules, {.range_leptons = 7 * 256});
    rules->warheads[0].anim_list = {"boom"};
    add(*rules, "BOOM", bound(6));
    AnimTypeRuntimeConfig shadowed = bound(9);
    shadowed.end = -1;
    shadowed.loop_end = -1;
    shadowed.shadow = true;
    add(*rules, "SHADOWED", shadowed);
    AnimTypeRuntimeConfig unbound = bound(4);
    unbound.loaded_frame_count.reset();
    add(*rules, "UNBOUND", unbound);
    AnimTypeRuntimeConfig reversed = bound(8);
    reversed.reverse = true;
    add(*rules, "BACKWARDS", reversed);
    AnimTypeRuntimeConfig flicker = bound(4);
    flicker.random_rate = std::array<std::uint16_t, 2>{2, 9};
    add(*rules, "FLICKER", flicker);
    AnimTypeRuntimeConfig looping = bound(4);
    looping.loop_count = -1;
    looping.random_loop_delay = std::array<std::int32_t, 2>{1, 3};
    add(*rules, "LOOPING", looping);
    AnimTypeRuntimeConfig bouncing = bound(5);
    bouncing.ping_pong = true;
    bouncing.loop_count = 3;
    add(*rules, "PINGPONG", bouncing);
    AnimTypeRuntimeConfig chained = bound(3);
    chained.next = "BOOM";
    add(*rules, "CHAIN", chained);
    // A trailer every third frame: the plan and the visit must read the
    // same frame number for the batched pass to equal the serial one.
    AnimTypeRuntimeConfig trailing = bound(7);
    trailing.trailer_anim = "BOOM";
    trailing.trailer_seperation = 3;
    add(*rules, "TRAILING", trailing);
    rules_ = rules;
  }

  static void add(rules::ruleset::RuleSet& rules, const std::string& name, AnimTypeRuntimeConfig config) {
    ASSERT_TRUE(rules.art_registry.anim_configs.add(name, std::move(config)));
  }

  std::unique_ptr<sim::match::Match> match() {
    auto store = open();
    auto built = sim::match::build_match(rules_, store, "field.map", {.seed = 7});
    EXPECT_TRUE(built) << built.error().message();
    auto m = std::move(*built);
    m->world().native_unique_ids.emplace();
    return m;
  }

  static std::expected<std::uint64_t, AnimSpawnError> make(sim::match::Match& m, std::string_view type,
                                                           const spawn::AnimConstructor& constructor,
                                                           spawn::AnimSpawnRequest request = {}) {
    request.type_id = m.world().interner.intern(type);
    return spawn::spawn_anim_at_world_with_constructor(m.world(), m.rules(), request, {1000, 1200, 0}, constructor);
  }

  std::shared_ptr<const rules::ruleset::RuleSet> rules_;
};

TEST_F(AnimWorldTest, SpawnFixesTheRecordFromTheTypeAndTheRequest) {
  auto m = match();
  Simulation& world = m->world();

  // A type without config still takes a native id.
  const std::int32_t cursor = world.native_unique_ids->value;
  const auto missing = make(*m, "NOSUCH", spawn::RuntimeConstructor{});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind, AnimSpawnError::Kind::MissingType);
  EXPECT_EQ(world.native_unique_ids->value, cursor + 1);
  const auto unbound = make(*m, "UNBOUND", spawn::RuntimeConstructor{});
  ASSERT_FALSE(unbound);
  EXPECT_EQ(unbound.error().message(), "animation type [UNBOUND] has no bound SHP frame count");

  struct Case {
    const char* type;
    std::uint32_t loops;
    std::int32_t end;
    std::int32_t loop_end;
    std::int32_t first_frame;
    std::int32_t step;
    std::uint8_t loop_remaining;
  };
  const std::vector<Case> cases = {
      {"BOOM", 1, 6, 6, 0, 1, 1},
      // End -1 with a shadow halves the bound count; the loop end follows.
      {"SHADOWED", 0, 4, 4, 0, 1, 1},
      {"BACKWARDS", 1, 8, 8, 7, -1, 1},
      // 3 loops of the type × 2: 6; 128 × 2 would wrap its low byte to 0.
      {"PINGPONG", 2, 5, 5, 0, 1, 6},
  };
  for (const Case& c : cases) {
    spawn::AnimSpawnRequest request;
    request.loops = c.loops;
    const auto id = make(*m, c.type, spawn::RuntimeConstructor{}, request);
    ASSERT_TRUE(id) << c.type << ": " << id.error().message();
    const auto* anim = world.substrate.anims.get(*id);
    EXPECT_EQ(anim->effective_end, c.end) << c.type;
    EXPECT_EQ(anim->effective_loop_end, c.loop_end) << c.type;
    EXPECT_EQ(anim->runtime.current_frame, c.first_frame) << c.type;
    EXPECT_EQ(anim->runtime.frame_step, c.step) << c.type;
    EXPECT_EQ(anim->runtime.loop_remaining, c.loop_remaining) << c.type;
    EXPECT_FALSE(anim->runtime.constructor_reverse) << c.type << ": only the request's reverse";
    EXPECT_TRUE(anim->in_logic_vector) << c.type;
    EXPECT_TRUE(world.logic.membership(*id)) << c.type;
  }
}

TEST_F(AnimWorldTest, PresentationSpawnsLeaveTheWorldsGeneratorAndCountersAlone) {
  auto m = match();
  Simulation& world = m->world();
  const std::uint64_t rng_before = world.scenario_rng.state();
  const std::uint64_t next_id = world.substrate.next_stable_object_id;
  const std::int32_t cursor = world.native_unique_ids->value;
  const std::uint64_t hash = world.state_hash();
  for (const spawn::AnimConstructor& constructor : {spawn::AnimConstructor{spawn::LocalEffectConstructor{}},
                                                    spawn::AnimConstructor{spawn::PresentationConstructor{}}}) {
    const auto id = make(*m, "FLICKER", constructor);
    ASSERT_TRUE(id);
    EXPECT_GE(*id, sim::anim_class::object::kPresentationIdBase);
    const auto* anim = world.substrate.anims.get(*id);
    EXPECT_GE(anim->runtime.rate_reload, 2);
    EXPECT_LE(anim->runtime.rate_reload, 9);
    EXPECT_FALSE(world.logic.membership(*id));
  }
  EXPECT_EQ(world.scenario_rng.state(), rng_before);
  EXPECT_EQ(world.substrate.next_stable_object_id, next_id);
  EXPECT_EQ(world.native_unique_ids->value, cursor);
  EXPECT_EQ(world.state_hash(), hash);
  // A logic spawn of the same type draws its rate from the world.
  ASSERT_TRUE(make(*m, "FLICKER", spawn::RuntimeConstructor{}));
  EXPECT_NE(world.scenario_rng.state(), rng_before);
}

TEST_F(AnimWorldTest, NormalisedRatesFollowTheStoredGameSpeed) {
  auto m = match();
  struct Case {
    std::int32_t speed;
    std::uint16_t rate;
    std::uint16_t normalized;
  };
  // Speed 8 counts as 1. A stored speed above 8 cannot come through a
  // launch (it is refused there); the rate takes it as the clamp gives it
  // instead of stopping.
  const std::vector<Case> cases = {{0, 3, 5}, {3, 10, 20}, {0, 0, 0}, {8, 10, 40}, {1, 10, 40}, {12, 10, 11}};
  for (const Case& c : cases) {
    m->world().session.game_options.game_speed = c.speed;
    EXPECT_EQ(c.rate == 0 ? 0 : spawn::normalized_rate(m->world(), c.rate), c.normalized) << c.speed << " " << c.rate;
  }
}

// A warhead's detonation places its animation, which plays its six frames
// from its first visit on and leaves the world when it ends.
TEST_F(AnimWorldTest, ADetonationsAnimationRunsItsFramesAndExpires) {
  auto m = match();
  Simulation& world = m->world();
  sim::world::frame_inputs::FrameInputs inputs{m->rules(), {}, 0, {}};
  const std::uint64_t before = world.state_hash();
  ASSERT_TRUE(m->frame_roles().animations->spawn_detonation_anim(world, inputs, world.interner.intern("AP"), 50,
                                                                 {5 * 256, 5 * 256, 0}));
  ASSERT_EQ(world.substrate.anims.anims().size(), 1u);
  const std::uint64_t id = world.substrate.anims.anims().begin()->first;
  EXPECT_EQ(world.interner.name(sim::intern::InternedId{world.substrate.anims.get(id)->type_id}), "BOOM");
  EXPECT_NE(world.state_hash(), before);

  std::vector<std::int32_t> frames;
  for (int frame = 0; frame < 12 && world.substrate.anims.contains(id); ++frame) {
    ASSERT_TRUE(m->advance()) << frame;
    if (const auto* anim = world.substrate.anims.get(id)) frames.push_back(anim->runtime.current_frame);
  }
  // The first visit only clears its guard; the sixth step reaches the end.
  EXPECT_EQ(frames, (std::vector<std::int32_t>{0, 1, 2, 3, 4, 5}));
  EXPECT_FALSE(world.substrate.anims.contains(id));
  EXPECT_FALSE(world.logic.membership(id));
  EXPECT_TRUE(world.substrate.pending_delete.empty());
}

// The movers' landing and tunnel dig animations spawn where they are put:
// a dig at its cell, in-cell offsets (16.16 leptons) and height level; a
// missing type is the spawn's error.
TEST_F(AnimWorldTest, LandingAndDigAnimationsSpawnWhereTheMoversPutThem) {
  namespace wa = sim::match::world_animations;
  auto m = match();
  Simulation& world = m->world();
  ASSERT_TRUE(wa::spawn_landing_anim(world, m->rules(), "boom", {700, 900, 40}));
  ASSERT_TRUE(wa::spawn_dig_anim(world, m->rules(), world.interner.intern("BOOM"), 3, 4, 128 << 16, 64 << 16, 2));
  std::vector<AnimWorldCoord> placed;
  for (const auto& [id, anim] : world.substrate.anims.anims()) {
    EXPECT_TRUE(world.logic.membership(id));
    placed.push_back(anim.world_coord);
  }
  EXPECT_EQ(placed, (std::vector<AnimWorldCoord>{{700, 900, 40}, {3 * 256 + 128, 4 * 256 + 64, 2 * 104}}));
  const auto missing = wa::spawn_landing_anim(world, m->rules(), "NOSUCH", {0, 0, 0});
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().message().find("does not resolve"), std::string::npos) << missing.error().message();
  EXPECT_EQ(world.substrate.anims.len(), 2u);
}

TEST_F(AnimWorldTest, ASuccessorStartsAtItsStartWithAFreshAccumulator) {
  auto m = match();
  Simulation& world = m->world();
  const auto id = make(*m, "CHAIN", spawn::RuntimeConstructor{});
  ASSERT_TRUE(id);
  for (int frame = 0; frame < 4; ++frame) ASSERT_TRUE(m->advance());
  const auto* anim = world.substrate.anims.get(*id);
  ASSERT_NE(anim, nullptr);
  EXPECT_EQ(world.interner.name(sim::intern::InternedId{anim->type_id}), "BOOM");
  EXPECT_EQ(anim->effective_end, 6);
  EXPECT_EQ(anim->damage_accumulator.bits(), 0u);
}

// An owner carries its animations: attached, the animation keeps an offset;
// detached, it stays where the owner carried it. The owner's expiry leaves
// it in the store, unmarked and inactive; destroying it twice queues it once.
TEST_F(AnimWorldTest, OwnersCarryTheirAnimationsUntilTheyExpire) {
  auto m = match();
  Simulation& world = m->world();
  sim::entity_store::GameEntity owner;
  owner.stable_id = 500;
  owner.category = sim::entity_store::EntityCategory::Unit;
  owner.lifecycle.object_alive = true;
  owner.lifecycle.in_limbo = false;
  owner.position.rx = 4;
  owner.position.ry = 3;
  world.substrate.store.insert_with_hot(std::move(owner), sim::entity_store::HotRow{});
  namespace lc = sim::anim_world::lifecycle;

  spawn::AnimSpawnRequest request;
  request.owner = 500;
  const auto id = make(*m, "LOOPING", spawn::RuntimeConstructor{}, request);
  ASSERT_TRUE(id);
  const auto* anim = world.substrate.anims.get(*id);
  ASSERT_EQ(anim->owner_entity, std::optional<std::uint64_t>(500));
  EXPECT_EQ(world.substrate.anims.owner_counts().at(500), 1u);
  const AnimWorldCoord carried = *lc::anim_absolute_coord(world, *id);
  EXPECT_EQ(carried.x, 1000);
  EXPECT_EQ(carried.y, 1200);
  EXPECT_EQ(anim->world_coord.x, 1000 - 4 * 256);

  world.substrate.store.get_mut(500)->position.rx = 6;
  EXPECT_EQ(lc::anim_absolute_coord(world, *id)->x, 1000 + 2 * 256);
  ASSERT_TRUE(lc::set_anim_owner_object(world, *id, false, 0));
  EXPECT_EQ(world.substrate.anims.get(*id)->world_coord.x, 1000 + 2 * 256);
  EXPECT_TRUE(world.substrate.anims.owner_counts().empty());

  ASSERT_TRUE(lc::set_anim_owner_object(world, *id, true, 500));
  EXPECT_TRUE(lc::anim_pointer_expired(world, *id, 500));
  anim = world.substrate.anims.get(*id);
  ASSERT_NE(anim, nullptr);
  EXPECT_FALSE(anim->owner_entity);
  EXPECT_FALSE(anim->display.marked_on_map);
  EXPECT_TRUE(anim->runtime.inactive);
  EXPECT_FALSE(lc::anim_pointer_expired(world, *id, 501));

  const std::size_t queued = world.substrate.pending_delete.size();
  lc::destroy_anim_with_context(world, *id);
  lc::destroy_anim_with_context(world, *id);
  EXPECT_EQ(world.substrate.pending_delete.size(), queued + 1);
  // The hand-made owner leaves before the frame runs.
  world.substrate.store.remove(500);
  ASSERT_TRUE(m->advance());
  EXPECT_FALSE(world.substrate.anims.contains(*id));
  EXPECT_FALSE(world.logic.membership(*id));
}

TEST_F(AnimWorldTest, APresentationChainIsInternedOnceEvenWhenItCycles) {
  auto rules = std::make_shared<rules::ruleset::RuleSet>();
  AnimTypeRuntimeConfig a = bound(2);
  a.next = "Beta";
  a.trailer_anim = "Gamma";
  AnimTypeRuntimeConfig b = bound(2);
  b.next = "Alpha";
  b.stop_sound = "Hush";
  add(*rules, "ALPHA", a);
  add(*rules, "BETA", b);
  sim::intern::StringInterner interner;
  const std::size_t before = interner.size();
  sim::anim_world::lifecycle::intern_presentation_chain(interner, *rules, a);
  // Last in, first out: the trailer first, then the successor, its sound
  // and its successor.
  const std::vector<std::string> interned(interner.names().begin() + static_cast<std::ptrdiff_t>(before),
                                          interner.names().end());
  EXPECT_EQ(interned, (std::vector<std::string>{"GAMMA", "BETA", "HUSH", "ALPHA"}));
}

TEST_F(AnimWorldTest, TheBoundaryRulesLoopPingPongAndEnd) {
  AnimTypeRuntimeConfig config = bound(4);
  config.loop_start = 1;
  sim::anim_class::object::AnimObject anim;
  anim.effective_end = 4;
  anim.effective_loop_end = 4;
  struct Case {
    const char* what;
    std::int32_t frame;
    std::uint8_t loops;
    bool ping_pong;
    sim::anim_world::ai::Boundary boundary;
    std::int32_t frame_after;
    std::uint8_t loops_after;
  };
  using B = sim::anim_world::ai::Boundary;
  const std::vector<Case> cases = {
      {"inside the loop", 2, 1, false, B::None, 2, 1},
      {"the last loop ends", 4, 1, false, B::Ended, 4, 0},
      {"a loop goes back to its start", 4, 3, false, B::Looped, 1, 2},
      {"255 loops for ever", 4, 255, false, B::Looped, 1, 255},
      {"a ping-pong turns", 4, 1, true, B::Reversed, 4, 1},
  };
  for (const Case& c : cases) {
    config.ping_pong = c.ping_pong;
    anim.runtime.current_frame = c.frame;
    anim.runtime.loop_remaining = c.loops;
    anim.runtime.frame_step = 1;
    EXPECT_EQ(sim::anim_world::ai::advance_anim_boundary(anim, config), c.boundary) << c.what;
    EXPECT_EQ(anim.runtime.current_frame, c.frame_after) << c.what;
    EXPECT_EQ(anim.runtime.loop_remaining, c.loops_after) << c.what;
    EXPECT_EQ(anim.runtime.frame_step, c.ping_pong ? -1 : 1) << c.what;
  }
}

TEST_F(AnimWorldTest, PlansPackIntoThePassesWordAndBack) {
  sim::anim_class::object::AnimRuntime before;
  before.rate_reload = 3;
  before.frame_step = 1;
  sim::anim_class::object::AnimRuntime stepped = before;
  stepped.current_frame = -2;
  stepped.loop_remaining = 200;
  stepped.frame_step = -1;
  stepped.frame_timer = sim::timer::CdTimer::started(40, 3);
  namespace pa = sim::anim_world::parallel_anim;
  const std::vector<pa::AnimPlan> plans = {pa::Idle{}, pa::ClearFirstAiGuard{}, pa::CountDownDelay{}, pa::Step{stepped},
                                           pa::FullVisit{}};
  for (const pa::AnimPlan& plan : plans) EXPECT_EQ(pa::unpack(pa::pack(plan), before, 40), plan) << plan.index();
}

// Forty animations of every kind in play, some of them spawned while the
// pass runs: the batched pass with its plans on 0 and 3 helpers gives the
// serial pass's world every frame.
TEST_F(AnimWorldTest, TheParallelPassEqualsTheSerialOneFrameByFrame) {
  constexpr int kFrames = 40;
  const auto play = [&](std::uint8_t serial_path, std::size_t helpers) {
    auto pool = sim::parallel::WorkerPool::build({.threads = 3});
    EXPECT_TRUE(pool);
    sim::parallel::PoolOverride use(**pool, helpers, sim::parallel::Dispatch::Always);
    auto m = match();
    m->world().separate_turn_streams(true);
    m->world().serial_path = serial_path;
    const char* types[] = {"BOOM", "SHADOWED", "BACKWARDS", "FLICKER", "LOOPING", "PINGPONG", "CHAIN", "TRAILING"};
    for (int i = 0; i < 40; ++i) {
      spawn::AnimSpawnRequest request;
      request.delay = static_cast<std::uint16_t>(i % 5);
      request.loops = static_cast<std::uint32_t>(1 + i % 3);
      EXPECT_TRUE(make(*m, types[i % 8], spawn::RuntimeConstructor{}, request));
    }
    std::vector<std::uint64_t> hashes;
    std::size_t most = 0;
    for (int frame = 0; frame < kFrames; ++frame) {
      EXPECT_TRUE(m->advance()) << frame;
      most = std::max(most, m->world().substrate.anims.anims().size());
      Simulation copy = m->world().clone();
      copy.serial_path = 0;
      hashes.push_back(copy.state_hash());
    }
    return std::tuple{hashes, m->world().substrate.anims.anims().size(), most};
  };
  const auto [serial, left, most] = play(1, 0);
  // The fixture shows what it guards: animations end and loop on, and the
  // trailers add to them.
  EXPECT_GT(left, 0u);
  EXPECT_LT(left, 40u);
  EXPECT_GT(most, 40u);
  EXPECT_EQ(std::get<0>(play(0, 0)), serial);
  EXPECT_EQ(std::get<0>(play(0, 3)), serial);
}

// Presentation animations play and end in the frame's local step without
// moving the world's generator, its ids or its state hash.
TEST_F(AnimWorldTest, PresentationAnimationsNeverChangeTheStateHash) {
  auto bare = match();
  auto shown = match();
  for (int i = 0; i < 6; ++i) {
    ASSERT_TRUE(make(*shown, i % 2 == 0 ? "FLICKER" : "LOOPING", spawn::LocalEffectConstructor{}));
  }
  EXPECT_EQ(shown->world().substrate.anims.presentation_anims().size(), 6u);
  for (int frame = 0; frame < 60; ++frame) {
    ASSERT_TRUE(bare->advance());
    ASSERT_TRUE(shown->advance());
    ASSERT_EQ(shown->world().state_hash(), bare->world().state_hash()) << frame;
    ASSERT_EQ(shown->world().scenario_rng.state(), bare->world().scenario_rng.state()) << frame;
  }
  // The flickers ended and went; the loops play on.
  EXPECT_EQ(shown->world().substrate.anims.presentation_anims().size(), 3u);
}

}  // namespace

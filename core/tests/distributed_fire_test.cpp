/*
 * Checks how shots are spread over scored candidates and how an entity stores that state. select
 * answers from the candidates and the history of targets already fired at; it prunes or clears the
 * history but doesn't add its own choice, which record_distributed_fire_shot does on the entity. A
 * Target is itself optional, so an absent target differs from the NoCandidates answer.
 */
#include "sim/game_entity/distributed_fire.h"

#include <gtest/gtest.h>

#include "sim/game_entity/game_entity.h"
#include "util/save_codec/save_codec.h"

namespace {

using sim::combat::attack_target::CellTarget;
using sim::combat::attack_target::EntityTarget;
using sim::game_entity::distributed_fire::DistributedFireCandidate;
using sim::game_entity::distributed_fire::DistributedFireState;
using sim::game_entity::distributed_fire::NoCandidates;
using sim::game_entity::distributed_fire::Selection;
using sim::game_entity::distributed_fire::Target;

const Target kA = EntityTarget{1};
const Target kB = EntityTarget{2};
const Target kC = CellTarget{3, 4};
const Target kD = EntityTarget{9};
const Target kNone = std::nullopt;

// B and C tie at 9 so that the order of the candidates decides between them.
DistributedFireState abc(std::vector<Target> history) {
  return DistributedFireState{{{kA, 5}, {kB, 9}, {kC, 9}}, std::move(history)};
}

// The history is first cut down to current candidates and cleared if it covers them all. Then the
// first target not in it with the highest score above zero wins. With {D, B}, D drops out, B is
// passed over and C is chosen.
TEST(DistributedFire, SelectSpreadsShotsOverTheCandidates) {
  struct Case {
    DistributedFireState state;
    Selection answer;
    std::vector<Target> history_after;
  };
  const Case cases[] = {
      {DistributedFireState{{}, {kA}}, NoCandidates{}, {}},
      {abc({}), kB, {}},
      // The first not yet fired at with the best score; the history stays.
      {abc({kB}), kC, {kB}},
      // Every candidate fired at: the history starts afresh.
      {abc({kA, kB, kC}), kB, {}},
      // Targets that are no longer candidates leave the history first.
      {abc({kD, kB}), kC, {kB}},
      {DistributedFireState{{{kA, 0}, {kB, -3}}, {}}, Target{}, {}},
      // An absent target is a candidate like any other.
      {DistributedFireState{{{kNone, 4}, {kA, 4}}, {kNone}}, kA, {kNone}},
  };
  // Each case is copied because select changes the history of the state it is called on.
  for (Case c : cases) {
    EXPECT_EQ(c.state.select(), c.answer);
    EXPECT_EQ(c.state.history, c.history_after);
  }
}

// A score of 0 doesn't qualify. Callers must tell this empty Target, where candidates exist, from
// NoCandidates, where there are none.
TEST(DistributedFire, NoPositiveScoreIsNoTargetNotNothing) {
  DistributedFireState state{{{kA, 0}}, {}};
  const Selection answer = state.select();
  ASSERT_TRUE(std::holds_alternative<Target>(answer));
  EXPECT_FALSE(std::get<Target>(answer).has_value());
}

// One call removes one entry from each list. Of the two candidates for A, the one with score 1
// goes and the one with score 3 stays.
TEST(DistributedFire, PointerExpiryRemovesTheFirstOfEach) {
  DistributedFireState state{{{kA, 1}, {kB, 2}, {kA, 3}}, {kA, kC, kA}};
  state.pointer_expired(kA);
  EXPECT_EQ(state.candidates, (std::vector<DistributedFireCandidate>{{kB, 2}, {kA, 3}}));
  EXPECT_EQ(state.history, (std::vector<Target>{kC, kA}));
}

TEST(DistributedFire, EntityOperationsMarkNamesAndKeepTheHistory) {
  auto e = sim::game_entity::GameEntity::new_at_frame_from_constructor_word(
      1, 1, 0, 0, 0, 0, {}, 100, {}, sim::game_entity::EntityCategory::Unit, 0, 5, false, 0, 0);
  // Reading the candidates of a new entity gives an empty list without creating the stored state.
  EXPECT_TRUE(e.distributed_fire_candidates().empty());
  EXPECT_FALSE(e.seldom->distributed_fire.is_present());
  e.names_unread = false;
  e.record_distributed_fire_shot(kB);
  EXPECT_TRUE(e.names_unread);
  // Reset between the calls so that each one has to set the flag by itself.
  e.names_unread = false;
  e.replace_distributed_fire_candidates({{kA, 5}, {kB, 9}});
  EXPECT_TRUE(e.names_unread);
  std::vector<Target> references;
  e.distributed_fire_references([&](const Target& t) { references.push_back(t); });
  // Candidates are visited first, then the history. B appears twice because replacing the
  // candidates kept the earlier shot at B.
  EXPECT_EQ(references, (std::vector<Target>{kA, kB, kB}));
  e.clear_distributed_fire_after_load();
  EXPECT_FALSE(e.seldom->distributed_fire.is_present());
}

// Numbers are little-endian. A present target is a 1, a four-byte kind and its value; an absent
// one is a single 0, with the score directly after it.
TEST(DistributedFire, SavedForm) {
  const DistributedFireState state{{{kA, 5}, {kNone, -1}}, {kC}};
  const auto bytes = util::save_codec::serialize(state);
  ASSERT_TRUE(bytes);
  const std::vector<std::uint8_t> expected = {
      2, 0,    0,    0,    0,    0, 0, 0,                             // two candidates
      1, 0,    0,    0,    0,    1, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0,  // entity 1, score 5
      0, 0xFF, 0xFF, 0xFF, 0xFF,                                      // no target, score −1
      1, 0,    0,    0,    0,    0, 0, 0,                             // one history entry
      1, 1,    0,    0,    0,    3, 0, 4, 0,                          // cell (3, 4)
  };
  EXPECT_EQ(*bytes, expected);
  EXPECT_EQ(util::save_codec::deserialize<DistributedFireState>(*bytes)->value, state);
}

}  // namespace

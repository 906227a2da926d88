/*
 * Checks the multiplayer frame checksum against sums worked out by hand. The running value is
 * rotated left by one bit before each addition, so the order of entities, houses, display objects,
 * triggers and modules matters as much as their contents. Every computation also takes two draws
 * from the generator: the first is folded in, the second is returned beside the checksum. Most
 * sums use a disabled generator, which leaves only the rotation. The last test follows the value
 * through the late queue to the recorder and the network exchange.
 */
#include "sim/world/frame_checksum.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "late_stages_support.h"
#include "rules/ruleset/rule_set.h"
#include "sim/world/late_stages.h"
#include "sim/world/simulation.h"

namespace {

using sim::intern::InternedId;
namespace ck = sim::world::frame_checksum;
namespace fc = sim::world::frame_completion;
namespace ls = sim::world::late_stages;

struct FakeWorld : ck::ChecksumWorld {
  std::vector<ck::ChecksumEntity> objects;
  std::vector<InternedId> order;
  std::map<InternedId, ck::ChecksumHouse> houses;
  std::vector<std::uint64_t> ids;
  std::map<std::uint64_t, ck::LocatedObject> located;
  // Zero makes the trigger fold a no-op, so the frame number has no influence unless a test sets
  // this.
  std::uint32_t trigger_add = 0;
  std::vector<std::optional<std::uint32_t>> summaries;
  std::vector<std::vector<std::uint8_t>> digests;

  std::span<const ck::ChecksumEntity> entities() const override { return objects; }
  std::span<const InternedId> house_registration_order() const override { return order; }
  std::size_t house_count() const override { return houses.size(); }
  std::optional<ck::ChecksumHouse> house(InternedId id) const override {
    auto it = houses.find(id);
    if (it == houses.end()) return std::nullopt;
    return it->second;
  }
  std::vector<std::uint64_t> display_and_logic_ids() const override { return ids; }
  std::optional<ck::LocatedObject> locate(std::uint64_t id) const override {
    auto it = located.find(id);
    if (it == located.end()) return std::nullopt;
    return it->second;
  }
  std::uint32_t fold_trigger_checksum(std::uint32_t c, std::uint32_t frame) const override {
    return c + trigger_add * frame;
  }
  std::vector<std::optional<std::uint32_t>> module_summaries() const override { return summaries; }
  std::vector<std::vector<std::uint8_t>> module_digest_bytes() const override { return digests; }
};

// A disabled generator draws zero, which keeps the sums checkable by hand; the draw still costs
// one rotation.
sim::rng::SimRng disabled_rng() {
  sim::rng::SimRng rng(3);
  rng.set_disabled(1);
  return rng;
}

// A failed computation is reported as a test failure and yields 0, so the caller's comparison can
// still run.
std::uint32_t checksum_of(const FakeWorld& world, std::uint32_t frame = 0) {
  sim::rng::SimRng rng = disabled_rng();
  auto value = ck::compute_multiplayer_frame_checksum(world, rng, frame);
  EXPECT_TRUE(value);
  return value ? value->checksum : 0;
}

TEST(FrameChecksum, FoldsWorkedByHand) {
  FakeWorld world;
  // x/10 = 2, y/10 = 3: 2 + 3 × 65536, then the turret facing 0x8000 as 128.
  world.objects = {{0, 25, 30, 0, 0x8000, 100}};
  // 196738; rotl after the (zero) draw: 393476; strength: 786952 + 100.
  EXPECT_EQ(checksum_of(world), 787052u);

  // Divisions truncate toward zero: -25 / 10 = -2, -15 / 10 = -1.
  world.objects = {{2, -25, -15, 0, std::nullopt, 0}};
  // 0xFFFFFFFE + 0xFFFF0000 = 0xFFFEFFFE, then rotated twice.
  EXPECT_EQ(checksum_of(world), 0xFFFBFFFBu);

  // Kind 1 is folded before kind 0 whatever the slot order; a turret counts
  // only in the kind-0 pass.
  FakeWorld ordered;
  ordered.objects = {{1, 10, 0, 0, 0x8000, 0}, {0, 20, 0, 0, std::nullopt, 0}};
  FakeWorld swapped;
  // The same two entities in reverse slots. Had the turret of the kind 1 entity been counted, its
  // 128 would show in the result.
  swapped.objects = {{0, 20, 0, 0, std::nullopt, 0}, {1, 10, 0, 0, 0x8000, 0}};
  // kind 1: 1; kind 0: 2 + rotl(1) = 4; rotl: 8; two strengths of 0: 32.
  EXPECT_EQ(checksum_of(ordered), 32u);
  EXPECT_EQ(checksum_of(swapped), 32u);
}

TEST(FrameChecksum, HousesTriggersAndModules) {
  FakeWorld world;
  world.order = {InternedId{4}, InternedId{2}};
  world.houses = {{InternedId{2}, {false, 7}}, {InternedId{4}, {true, -1}}};
  world.trigger_add = 1;
  // The missing summary is skipped without a rotation; otherwise 24 would be doubled twice and the
  // 5 would give 101 instead of 53.
  world.summaries = {std::nullopt, 5};
  // Each digest is hashed to 32 bits first, then added after a rotation: 53 doubles to 106 before
  // the hash goes in.
  world.digests = {{'a'}};
  // Houses: 1, then 2. Draw: 4. Credits: -1 + 8 = 7, then 7 + 14 = 21.
  // Trigger fold adds the frame 3: 24. Summary: 48 + 5 = 53.
  // The FNV-1a of "a" is 0xE40C292C.
  EXPECT_EQ(checksum_of(world, 3), 106u + 0xE40C292Cu);
}

TEST(FrameChecksum, ObjectTags) {
  struct Case {
    ck::ObjectClass object_class;
    std::uint8_t category;
    std::uint32_t tag;
  };
  // The category changes the tag of an Entity: 0, 1 and 2 have their own tags, and the unlisted 9
  // gets 2.
  const Case cases[] = {
      {ck::ObjectClass::Entity, 0, 1},         {ck::ObjectClass::Entity, 1, 15},
      {ck::ObjectClass::Entity, 2, 6},         {ck::ObjectClass::Entity, 9, 2},
      {ck::ObjectClass::Animation, 0, 4},      {ck::ObjectClass::VoxelAnimation, 0, 41},
      {ck::ObjectClass::Spotlight, 0, 19},     {ck::ObjectClass::ParticleSystem, 0, 24},
      {ck::ObjectClass::TerrainObject, 0, 36}, {ck::ObjectClass::Projectile, 0, 8},
      {ck::ObjectClass::Wave, 0, 0x240},       {ck::ObjectClass::Particle, 0, 22},
  };
  for (const Case& c : cases) {
    FakeWorld world;
    // Each class is given the marker -7, so one that wrongly passes it on is noticed. The final 3
    // is a wave type that is still accepted; 4 is refused further down.
    world.located[9] = {c.object_class, 30, 40, c.category, -7, 3};
    const auto object = ck::checksum_object(world, 9);
    ASSERT_TRUE(object);
    // Only animations carry their marker.
    const std::int32_t marker = c.object_class == ck::ObjectClass::Animation ? -7 : 0;
    EXPECT_EQ(*object, (ck::ObjectChecksum{30, 40, c.tag, marker})) << c.tag;
  }

  // x/10 + rotl + tag + (y/10) × 65536 per entry; an animation marked -2 adds nothing.
  FakeWorld world;
  // The skipped animation must not rotate the value either: that would double 65547 once more and
  // end at 262188.
  world.ids = {1, 2};
  world.located[1] = {ck::ObjectClass::Projectile, 30, 10, 0, 0, 0};
  world.located[2] = {ck::ObjectClass::Animation, 500, 500, 0, -2, 0};
  // 3 + 8 + 65536 = 65547; draw: 131094.
  EXPECT_EQ(checksum_of(world), 131094u);
}

TEST(FrameChecksum, ErrorsComeAfterTheTwoDraws) {
  struct Case {
    FakeWorld world;
    std::string message;
  };
  std::vector<Case> cases(5);
  // The order and the store both hold two entries, so the count matches and only the duplicate can
  // be at fault.
  cases[0].world.order = {InternedId{1}, InternedId{1}};
  cases[0].world.houses = {{InternedId{1}, {}}, {InternedId{2}, {}}};
  cases[0].message = "house registration order contains duplicate house InternedId(1)";
  // Again the counts match, one against one, which leaves the unknown house as the reason.
  cases[1].world.order = {InternedId{3}};
  cases[1].world.houses = {{InternedId{1}, {}}};
  cases[1].message = "house registration order references missing house InternedId(3)";
  // House 1 is missing here too, yet the count mismatch is what gets reported, so the sizes are
  // compared before the lookup.
  cases[2].world.order = {InternedId{1}};
  cases[2].message = "house registration order covers 1 entries but the house store has 0";
  cases[3].world.ids = {77};
  cases[3].message = "checksum display/LogicClass entry 77 is absent from every object registry";
  cases[4].world.ids = {5};
  cases[4].world.located[5] = {ck::ObjectClass::Wave, 0, 0, 0, 0, 4};
  cases[4].message = "LogicClass Wave 5 has invalid native wave type 4";
  for (const Case& c : cases) {
    sim::rng::SimRng rng(8);
    // A copy of the untouched generator, advanced by hand to the state the failing call must leave
    // behind.
    sim::rng::SimRng expected = rng;
    expected.next_u32();
    expected.next_u32();
    auto value = ck::compute_multiplayer_frame_checksum(c.world, rng, 1);
    ASSERT_FALSE(value);
    EXPECT_EQ(value.error().message(), c.message);
    // A failure consumes the same two draws as a success, so the generator does not depend on
    // where the fold stopped.
    EXPECT_TRUE(rng.same_state_as(expected));
  }
}

TEST(FrameChecksum, AdvancedGeneratorChangesTheChecksumOfAnEqualWorld) {
  const FakeWorld world;
  sim::rng::SimRng rng(8);
  auto first = ck::compute_multiplayer_frame_checksum(world, rng, 1);
  // This call folds the third draw of the sequence where the first call folded the first.
  auto second = ck::compute_multiplayer_frame_checksum(world, rng, 1);
  ASSERT_TRUE(first && second);
  EXPECT_NE(first->checksum, second->checksum);
  // An empty world folds only the draws: r1 + rotl(0).
  sim::rng::SimRng replay(8);
  // Taken on its own line because the first draw forms the checksum and the next one is the second
  // member of the result.
  const std::uint32_t r1 = replay.next_u32();
  EXPECT_EQ(*first, (ck::FrameChecksumValue{r1, replay.next_u32()}));
}

TEST(FrameChecksum, LateQueueRecordsItAndHandsItToTheExchange) {
  frame_test::Rig rig;
  late_test::Commands commands;
  late_test::Network network;
  // Both fakes write to the rig's log, which makes the order of their calls visible.
  commands.log = network.log = &rig.log;
  FakeWorld world;
  ls::LateStages stages{{nullptr, &commands, nullptr, &world}};
  rig.world.session.game_mode = sim::scenario_session::ScenarioGameMode::Ruv;
  rig.world.session.binary_frame = 12;
  // Without this the expected sum would depend on the draw.
  rig.world.scenario_rng.set_disabled(1);
  // The entity from the hand-worked sum, so the checksum is 787052 again, or 0xc026c in
  // hexadecimal.
  world.objects = {{0, 25, 30, 0, 0x8000, 100}};
  auto effects = rig.effects();
  effects.network_commands_override = &network;
  const rules::ruleset::RuleSet rules;
  sim::world::frame_inputs::FrameInputs inputs{rules, effects, 22, {}};
  fc::FrameCompletion completion = fc::FrameCompletion::starting_at(0);
  ASSERT_TRUE(stages.run_late_queue(rig.world, inputs, completion));
  // The checksum must be recorded before it is exchanged, and both steps must see the same frame
  // and value.
  EXPECT_EQ(rig.log[0], "record 12 0xc026c");
  EXPECT_EQ(rig.log[1], "exchange 12 0xc026c");
  EXPECT_EQ(rig.world.checksum_record, (fc::ChecksumRecord{12, 787052, std::nullopt}));

  // An unknown id makes the checksum fail, and the late queue must pass that on with its own
  // prefix instead of recording a value.
  world.ids = {77};
  auto failed = stages.run_late_queue(rig.world, inputs, completion);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().cause,
            "multiplayer checksum: checksum display/LogicClass entry 77 is absent from every object registry");
  EXPECT_EQ(failed.error().binary_frame, 13u);
}

}  // namespace

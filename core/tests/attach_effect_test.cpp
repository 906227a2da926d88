/*
 * Exercises the life of attached effects on a single entity and across a store: attaching,
 * counting down, multiplying stats, showing animations, hashing, saving and checking after a
 * restore. FakeWorld supplies the rules and world answers and records the calls made back to it.
 * Attaching adds or refreshes an entry and recomputes the entity's attached stats from its
 * entries; each update then advances the countdown by one frame. The stats are therefore derived
 * data, which is what the restore check relies on. Detonation sits on top, filtering the entities
 * a spread search finds before attaching to them.
 */
#include "sim/game_entity/attach_effect.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "sim/entity_store/entity_store.h"
#include "sim/game_entity/attach_effect_receiver.h"
#include "sim/game_entity/game_entity.h"
#include "util/save_codec/save_codec.h"
#include "util/state_hasher.h"

namespace {

using rules::attach_effect::AttachEffectRules;
using rules::object_type::ObjectCategory;
using sim::game_entity::EntityCategory;
using sim::game_entity::GameEntity;
using sim::intern::InternedId;
using util::native_x87::NativeF64Bits;
namespace ae = sim::game_entity::attach_effect;

// The ids are distinct so that a mix-up is visible; in particular kHouse, the source of an effect,
// is not the entity's owner. kWarhead is also what FakeWorld interns any name to, and kType is the
// one type with a self effect.
constexpr InternedId kOwner{3};
constexpr InternedId kType{9};
constexpr InternedId kWarhead{20};
constexpr InternedId kStacking{21};
constexpr InternedId kHouse{5};

// Multipliers are built from bit patterns and compared as such, so a difference in the last bit
// fails a test.
constexpr NativeF64Bits f64(std::uint64_t bits) { return NativeF64Bits::from_bits(bits); }
constexpr NativeF64Bits kTwo = f64(0x4000000000000000);
constexpr NativeF64Bits kHalf = f64(0x3FE0000000000000);
constexpr NativeF64Bits kOne = f64(0x3FF0000000000000);
constexpr NativeF64Bits kOneAndHalf = f64(0x3FF8000000000000);
// 0.1 and 0.3 as stored doubles.
constexpr NativeF64Bits kTenth = f64(0x3FB999999999999A);
constexpr NativeF64Bits kThreeTenths = f64(0x3FD3333333333333);

// A placed entity: out of limbo.
GameEntity make(EntityCategory category) {
  // Cell (10, 20) on level 1; the animation spot expected in the cloaking test is derived from
  // these.
  GameEntity e = GameEntity::new_at_frame_from_constructor_word(42, 7, 10, 20, 1, 64, kOwner, 300, kType, category, 0,
                                                                6, false, 0, 0);
  e.lifecycle.in_limbo = false;
  return e;
}

// Scripted host for the effect code. Lookups answer from its fields, the frame is fixed at 50, and
// destroying an animation only logs its id, so the tests can check both what was requested and in
// what order. An id missing from warheads yields nullopt, which lets a test take rules away from
// an effect already attached.
struct FakeWorld : ae::DetonationHost {
  std::map<InternedId, AttachEffectRules> warheads;
  // Detonations: the search's answer, the entities whose type resolves,
  // the verses by entity and the calls made.
  std::vector<std::uint64_t> spread_items;
  std::set<std::uint64_t> unresolved;
  std::map<std::uint64_t, NativeF64Bits> verses_by_id;
  // Mutable because the spread search is a const query but still has to log itself.
  mutable std::vector<std::string> calls;
  std::optional<AttachEffectRules> self;
  bool invulnerable = false;
  // Spawned animations get 100, 101 and so on, so a respawned animation can be told from the one
  // it replaces.
  std::uint64_t next_anim = 100;
  std::vector<std::uint64_t> destroyed;
  std::vector<ae::WorldSpot> spots;

  std::optional<AttachEffectRules> warhead_effect(InternedId id) const override {
    auto it = warheads.find(id);
    if (it == warheads.end()) return std::nullopt;
    return it->second;
  }
  std::optional<AttachEffectRules> self_effect(ObjectCategory, InternedId type) const override {
    return type == kType ? self : std::nullopt;
  }
  std::int32_t frame() const override { return 50; }
  bool invulnerable_with_time_left(const GameEntity&) const override { return invulnerable; }
  bool held_still(const GameEntity&) const override { return false; }
  std::optional<std::uint64_t> spawn_effect_anim(const GameEntity&, std::string_view, const ae::WorldSpot& spot,
                                                 std::optional<InternedId>) override {
    spots.push_back(spot);
    return next_anim++;
  }
  void destroy_anim(std::uint64_t id) override { destroyed.push_back(id); }
  std::optional<std::pair<std::uint32_t, std::int32_t>> cloak_timing(const GameEntity&) const override {
    // The force-decloak test finds the depth one below this 5, and the 12 as both the timer's
    // duration and its speed.
    return std::pair{std::uint32_t{5}, 12};
  }
  std::vector<std::uint64_t> cell_spread_items(const ae::WorldSpot& centre, NativeF64Bits spread) const override {
    calls.push_back("spread(" + std::to_string(centre.x) + "," + std::to_string(spread.bits()) + ")");
    return spread_items;
  }
  bool type_resolves(const GameEntity& e) const override { return !unresolved.contains(e.stable_id); }
  // Two houses are allies when their ids add up to 100, so 5 and 95 are. A house is not its own
  // ally here (5 + 5 = 10), which keeps the owner rule apart from the ally rule.
  bool allied(InternedId a, InternedId b) const override { return a.value + b.value == 100; }
  NativeF64Bits verses(const GameEntity& e) const override {
    const auto found = verses_by_id.find(e.stable_id);
    // An entity without an entry takes full effect, 1.0.
    return found == verses_by_id.end() ? f64(0x3FF0000000000000) : found->second;
  }
  InternedId intern_name(std::string_view name) override {
    calls.push_back("intern(" + std::string(name) + ")");
    return kWarhead;
  }
};

const ae::AttachEffects& effects(const GameEntity& e) { return e.seldom->onyx->attach_effects; }

TEST(AttachEffect, NonCumulativeReapplyRefreshesOneEntryAndKeepsItsHouse) {
  FakeWorld world;
  world.warheads[kWarhead] = AttachEffectRules{.duration = 30, .firepower_multiplier = kTwo};
  GameEntity e = make(EntityCategory::Unit);
  const auto origin = ae::EffectOrigin::warhead(kWarhead);
  ASSERT_TRUE(ae::attach_onyx_effect(e, origin, 30, kHouse, world));
  for (int i = 0; i < 10; ++i) ae::update_onyx_attach_effects(e, world);
  EXPECT_EQ(effects(e).entries[0].remaining, 20);
  // The 5 passed here does not win: a refresh goes back to the rules' duration of 30. The missing
  // house does not overwrite kHouse either, and firepower stays at 2 rather than becoming 4,
  // because there is still one entry.
  ASSERT_TRUE(ae::attach_onyx_effect(e, origin, 5, std::nullopt, world));
  ASSERT_EQ(effects(e).entries.size(), 1u);
  EXPECT_EQ(effects(e).entries[0].remaining, 30);
  EXPECT_EQ(effects(e).entries[0].source_house, kHouse);
  EXPECT_EQ(e.firepower_multiplier(), kTwo);
}

TEST(AttachEffect, CumulativeEntriesMultiplyAndExpiryRestoresTheBaseline) {
  FakeWorld world;
  world.warheads[kStacking] = AttachEffectRules{.duration = 2,
                                                .cumulative = true,
                                                .firepower_multiplier = kOneAndHalf,
                                                .armor_multiplier = kHalf,
                                                .rof_multiplier = kTwo,
                                                .speed_multiplier = kHalf,
                                                .cloakable = true};
  GameEntity e = make(EntityCategory::Infantry);
  const auto origin = ae::EffectOrigin::warhead(kStacking);
  // The two entries last 2 and 3 frames, so they expire in different updates and the products can
  // be watched shrinking one factor at a time.
  ASSERT_TRUE(ae::attach_onyx_effect(e, origin, 2, std::nullopt, world));
  ASSERT_TRUE(ae::attach_onyx_effect(e, origin, 3, std::nullopt, world));
  const auto& onyx = *e.seldom->onyx;
  EXPECT_EQ(onyx.attached_firepower, f64(0x4002000000000000));  // 2.25
  EXPECT_EQ(onyx.attached_armor, f64(0x3FD0000000000000));      // 0.25
  EXPECT_EQ(onyx.attached_speed, f64(0x3FD0000000000000));
  // The rate-of-fire product, 2 * 2 = 4, sits with the effects and has 1 as its neutral value,
  // while the other attached stats are optional and become absent when no effect changes them.
  EXPECT_EQ(onyx.attach_effects.rof_multiplier, f64(0x4010000000000000));
  EXPECT_TRUE(onyx.attached_cloak);
  EXPECT_TRUE(e.foot_speed.attached);
  EXPECT_TRUE(e.cloak_ability_active(false));

  ae::update_onyx_attach_effects(e, world);
  ae::update_onyx_attach_effects(e, world);
  // After two updates the first entry has run 2, 1, 0 and is gone, and the second has 1 frame
  // left, so firepower falls from 2.25 to 1.5. The third update removes the last entry and, with
  // it, the attached values and both flags.
  ASSERT_EQ(effects(e).entries.size(), 1u);
  EXPECT_EQ(e.seldom->onyx->attached_firepower, kOneAndHalf);
  ae::update_onyx_attach_effects(e, world);
  EXPECT_TRUE(effects(e).entries.empty());
  EXPECT_FALSE(e.seldom->onyx->attached_firepower);
  EXPECT_FALSE(e.seldom->onyx->attached_speed);
  EXPECT_FALSE(e.seldom->onyx->attached_cloak);
  EXPECT_FALSE(e.foot_speed.attached);
  EXPECT_EQ(effects(e).rof_multiplier, kOne);
}

TEST(AttachEffect, ProductsAreChoppedAndSpeedStaysInTheRegister) {
  // 0.1 × 3 rounds up natively but the chopped product truncates; the speed
  // product of three entries is stored only once.
  FakeWorld world;
  world.warheads[kStacking] =
      AttachEffectRules{.duration = 9, .cumulative = true, .firepower_multiplier = kTenth, .speed_multiplier = kTenth};
  GameEntity e = make(EntityCategory::Unit);
  // The crate multiplier is the baseline the effects multiply, so the attached value already
  // contains it: 3.0 * 0.1. Rounding to nearest would give a last hex digit of 4 where
  // kThreeTenths has 3.
  e.seldom->crate_multipliers.write().firepower = f64(0x4008000000000000);  // 3.0
  e.foot_speed.set_crate_multiplier(f64(0x4008000000000000));
  ASSERT_TRUE(ae::attach_onyx_effect(e, ae::EffectOrigin::warhead(kStacking), 9, std::nullopt, world));
  EXPECT_EQ(e.seldom->onyx->attached_firepower, kThreeTenths);
  EXPECT_EQ(e.seldom->onyx->attached_speed, kThreeTenths);
}

TEST(AttachEffect, BuildingsKeepTheirSpeedAndAOneMultiplierStaysAbsent) {
  FakeWorld world;
  world.warheads[kWarhead] = AttachEffectRules{.duration = 9, .speed_multiplier = kTwo};
  GameEntity e = make(EntityCategory::Structure);
  ASSERT_TRUE(ae::attach_onyx_effect(e, ae::EffectOrigin::warhead(kWarhead), 9, std::nullopt, world));
  // A building accepts the effect but takes no speed from it, although the rules double the speed.
  // Firepower is absent for another reason: its multiplier was left at the neutral value, and a
  // product equal to the baseline is not stored.
  EXPECT_FALSE(e.seldom->onyx->attached_speed);
  EXPECT_FALSE(e.seldom->onyx->attached_firepower);
  EXPECT_FALSE(e.foot_speed.attached);
}

TEST(AttachEffect, IronCurtainBlocksUnlessTheEffectPenetrates) {
  FakeWorld world;
  world.invulnerable = true;
  world.warheads[kWarhead] = AttachEffectRules{.duration = 9};
  world.warheads[kStacking] = AttachEffectRules{.duration = 9, .penetrates_iron_curtain = true};
  GameEntity e = make(EntityCategory::Unit);
  EXPECT_FALSE(ae::attach_onyx_effect(e, ae::EffectOrigin::warhead(kWarhead), 9, std::nullopt, world));
  EXPECT_TRUE(ae::attach_onyx_effect(e, ae::EffectOrigin::warhead(kStacking), 9, std::nullopt, world));
  // Warhead 77 has no rules, so there is nothing to attach and the call is refused.
  EXPECT_FALSE(ae::attach_onyx_effect(e, ae::EffectOrigin::warhead(InternedId{77}), 9, std::nullopt, world));
}

TEST(AttachEffect, ZeroAndNegativeRemainingFrames) {
  FakeWorld world;
  world.warheads[kStacking] = AttachEffectRules{.duration = 9, .cumulative = true};
  GameEntity e = make(EntityCategory::Unit);
  // Both attachments succeed, and being cumulative they stay separate entries. The update removes
  // the one at 0, while the one at -5 is neither decremented nor expired: a negative count means
  // the effect has no end.
  ASSERT_TRUE(ae::attach_onyx_effect(e, ae::EffectOrigin::warhead(kStacking), 0, std::nullopt, world));
  ASSERT_TRUE(ae::attach_onyx_effect(e, ae::EffectOrigin::warhead(kStacking), -5, std::nullopt, world));
  ae::update_onyx_attach_effects(e, world);
  ASSERT_EQ(effects(e).entries.size(), 1u);
  EXPECT_EQ(effects(e).entries[0].remaining, -5);
}

TEST(AttachEffect, SelfEffectInitialDelayAndDelay) {
  FakeWorld world;
  world.self = AttachEffectRules{.duration = 2, .firepower_multiplier = kTwo, .delay = 10, .initial_delay = 3};
  GameEntity e = make(EntityCategory::Unit);
  // An initial delay of 3 means three updates that only count; the fourth attaches the effect.
  for (int i = 0; i < 3; ++i) {
    ae::update_onyx_attach_effects(e, world);
    EXPECT_TRUE(effects(e).entries.empty()) << i;
  }
  ae::update_onyx_attach_effects(e, world);
  ASSERT_EQ(effects(e).entries.size(), 1u);
  // The attaching update does not yet consume a frame of the effect, so the duration of 2 is spent
  // by the next two updates.
  EXPECT_EQ(effects(e).self_effect, ae::SelfEffectState::applied(0));
  EXPECT_EQ(e.firepower_multiplier(), kTwo);
  // Two frames of effect; the expiring update counts the delay down once.
  ae::update_onyx_attach_effects(e, world);
  ae::update_onyx_attach_effects(e, world);
  EXPECT_TRUE(effects(e).entries.empty());
  // The delay of 10 already reads 9, since the update that removes the entry also counts. Nine
  // more updates bring it to 0 without attaching, and the one after that attaches again.
  EXPECT_EQ(effects(e).self_effect, ae::SelfEffectState::pending(9));
  for (int i = 0; i < 9; ++i) ae::update_onyx_attach_effects(e, world);
  EXPECT_TRUE(effects(e).entries.empty());
  ae::update_onyx_attach_effects(e, world);
  EXPECT_EQ(effects(e).entries.size(), 1u);
}

TEST(AttachEffect, SelfEffectOfDurationZeroIsDisabledAndDeactivationDropsIt) {
  FakeWorld world;
  world.self = AttachEffectRules{.duration = 0};
  GameEntity e = make(EntityCategory::Unit);
  ae::update_onyx_attach_effects(e, world);
  // A zero duration switches the self effect off instead of attaching an entry that ends at once.
  // The disabled state keeps the count it had, here the not-started one.
  EXPECT_EQ(effects(e).self_effect, ae::SelfEffectState::disabled(ae::SelfEffectState::kNotStarted));

  world.self = AttachEffectRules{.duration = 50, .delay = 4};
  GameEntity d = make(EntityCategory::Unit);
  ae::update_onyx_attach_effects(d, world);
  ASSERT_EQ(effects(d).entries.size(), 1u);
  // Deactivation removes the self effect although most of its 50 frames remain, and the same
  // update starts the delay: 4 becomes 3.
  d.deactivated.value = true;
  ae::update_onyx_attach_effects(d, world);
  EXPECT_TRUE(effects(d).entries.empty());
  EXPECT_EQ(effects(d).self_effect, ae::SelfEffectState::pending(3));
}

// Follows one animated effect through cloaking, uncloaking and limbo, next to a second effect that
// has no animation and is discarded on entry.
TEST(AttachEffect, CloakingWithdrawsAnimationsAndLimboDiscards) {
  FakeWorld world;
  world.warheads[kWarhead] = AttachEffectRules{.duration = 40, .animation = "GLOW"};
  world.warheads[kStacking] = AttachEffectRules{.duration = 40, .discard_on_entry = true};
  GameEntity e = make(EntityCategory::Unit);
  ASSERT_TRUE(ae::attach_onyx_effect(e, ae::EffectOrigin::warhead(kWarhead), 40, kHouse, world));
  ASSERT_TRUE(ae::attach_onyx_effect(e, ae::EffectOrigin::warhead(kStacking), 40, kHouse, world));
  EXPECT_EQ(effects(e).entries[0].animation, 100u);
  EXPECT_EQ(e.attached_effect_anims(), std::vector<std::uint64_t>{100});
  // The spot is the centre of the cell: 10 * 256 + 128 = 2688 and 20 * 256 + 128 = 5248, with one
  // level of 104 as height.
  EXPECT_EQ(world.spots.at(0), (ae::WorldSpot{10 * 256 + 128, 20 * 256 + 128, 104, 1}));

  // Cloaking takes away the animation but not the effect: the entry stays and its countdown goes
  // on, from 40 to 39. Once the state is 0 again, the next update spawns a fresh animation, 101,
  // rather than reusing 100.
  e.cloak.emplace().state = 1;
  ae::update_onyx_attach_effects(e, world);
  EXPECT_EQ(world.destroyed, std::vector<std::uint64_t>{100});
  EXPECT_FALSE(effects(e).entries[0].animation);
  EXPECT_EQ(effects(e).entries[0].remaining, 39);
  e.cloak->state = 0;
  ae::update_onyx_attach_effects(e, world);
  EXPECT_EQ(effects(e).entries[0].animation, 101u);

  // Limbo destroys the animation and removes the entry marked discard_on_entry. The other entry
  // survives, and animations_hidden records that its animation was withdrawn.
  ae::limbo_onyx_attach_effects(e, world);
  EXPECT_EQ(world.destroyed, (std::vector<std::uint64_t>{100, 101}));
  ASSERT_EQ(effects(e).entries.size(), 1u);
  EXPECT_EQ(effects(e).entries[0].origin, ae::EffectOrigin::warhead(kWarhead));
  EXPECT_TRUE(effects(e).animations_hidden);
}

TEST(AttachEffect, ForceDecloakStartsUncloaking) {
  FakeWorld world;
  world.warheads[kWarhead] = AttachEffectRules{.duration = 9, .force_decloak = true};
  GameEntity e = make(EntityCategory::Unit);
  e.cloak.emplace().state = 2;
  // Attaching alone triggers this, with no update in between. State 2 moves to 3, the depth starts
  // at 4 and steps downward, and the timer starts at the host's frame, 50, with the host's step
  // time of 12.
  ASSERT_TRUE(ae::attach_onyx_effect(e, ae::EffectOrigin::warhead(kWarhead), 9, std::nullopt, world));
  EXPECT_EQ(e.cloak->state, 3);
  EXPECT_EQ(e.cloak->depth, 4u);
  EXPECT_EQ(e.cloak->step_delta, -1);
  EXPECT_EQ(e.cloak->step_timer.timer, sim::timer::CdTimer::started(50, 12));
  EXPECT_EQ(e.cloak->step_timer.speed, 12);
}

TEST(AttachEffect, TypeChangeDropsTheOldSelfEffect) {
  FakeWorld world;
  world.self = AttachEffectRules{.duration = 50, .animation = "AURA"};
  GameEntity e = make(EntityCategory::Unit);
  ae::update_onyx_attach_effects(e, world);
  ASSERT_EQ(effects(e).entries.size(), 1u);
  // The entry and its animation both go, and the count returns to not started instead of the
  // rules' delay, so the new type's self effect begins its own schedule.
  ae::reset_self_attach_effect_for_type_change(e, kType, world);
  EXPECT_TRUE(effects(e).entries.empty());
  EXPECT_EQ(effects(e).self_effect, ae::SelfEffectState::pending(ae::SelfEffectState::kNotStarted));
  EXPECT_EQ(world.destroyed, std::vector<std::uint64_t>{100});
}

TEST(AttachEffect, AnimationBookkeeping) {
  FakeWorld world;
  world.warheads[kStacking] = AttachEffectRules{.duration = 9, .cumulative = true};
  GameEntity e = make(EntityCategory::Unit);
  ASSERT_TRUE(ae::attach_onyx_effect(e, ae::EffectOrigin::warhead(kStacking), 9, std::nullopt, world));
  // Holding an animation returns the id it replaces: nothing the first time, then 7 when 8 takes
  // its place. Entry index 3 does not exist, so animation 9 is not held and is missing from the
  // list below.
  EXPECT_EQ(e.hold_attached_effect_anim(0, 7), std::nullopt);
  EXPECT_EQ(e.hold_attached_effect_anim(0, 8), 7u);
  EXPECT_EQ(e.hold_attached_effect_anim(3, 9), std::nullopt);
  e.fall.write().parachute_animation = 4;
  e.emp.write().sparkle = 5;
  // The list covers more than effect entries: the parachute animation and the EMP sparkle come
  // along too. The two expiry calls below differ in reach, one clearing the animation of an effect
  // entry and the other the parachute's.
  EXPECT_EQ(e.attached_effect_anims(), (std::vector<std::uint64_t>{4, 5, 8}));
  e.attached_effect_anim_expired(8);
  e.attached_anim_expired(4);
  EXPECT_EQ(e.attached_effect_anims(), std::vector<std::uint64_t>{5});
}

TEST(AttachEffect, RangeUpgrades) {
  GameEntity e = make(EntityCategory::Unit);
  EXPECT_EQ(ae::range_with_attach_effects(e, 1000), 1000);
  // Two levels turn 1001 into 1501, one and a half times the range with the remaining half
  // dropped. Negative ranges pass through unscaled, and a huge one is capped at 2^30 - 1, or
  // 1073741823, even though that is below the range passed in.
  e.seldom->crate_multipliers.write().extra_levels[0] = 2;
  EXPECT_EQ(ae::range_with_attach_effects(e, -512), -512);
  EXPECT_EQ(ae::range_with_attach_effects(e, 1001), 1501);
  EXPECT_EQ(ae::range_with_attach_effects(e, -100), -100);
  EXPECT_EQ(ae::range_with_attach_effects(e, 2000000000), 1073741823);
}

TEST(AttachEffect, RecomputeWithoutSettingsIsAMessage) {
  FakeWorld world;
  world.warheads[kWarhead] = AttachEffectRules{.duration = 9};
  GameEntity e = make(EntityCategory::Unit);
  ASSERT_TRUE(ae::attach_onyx_effect(e, ae::EffectOrigin::warhead(kWarhead), 9, std::nullopt, world));
  // Taking the rules away leaves an entry whose multipliers can't be looked up. The recompute
  // reports that as an error rather than treating the effect as neutral.
  world.warheads.clear();
  const auto stats = e.attached_stats_from_entries(world);
  ASSERT_FALSE(stats);
  EXPECT_EQ(stats.error().message(), "attachment descriptor is absent from restored rules");
}

// Hashes nothing but the attached effects, so a difference between two entities can only come from
// them.
std::uint64_t hash_of(const GameEntity& e) {
  util::state_hasher::StateHasher hasher;
  e.hash_attach_effects(hasher);
  return hasher.state();
}

TEST(AttachEffect, HashSectionsOnlyAwayFromTheDefaults) {
  FakeWorld world;
  world.warheads[kWarhead] = AttachEffectRules{.duration = 9, .speed_multiplier = kTwo};
  const GameEntity plain = make(EntityCategory::Unit);
  // An entity at its defaults adds nothing to the hash, not even an empty section; its state
  // equals that of an unused hasher.
  EXPECT_EQ(hash_of(plain), util::state_hasher::StateHasher{}.state());
  GameEntity pending = make(EntityCategory::Unit);
  pending.seldom->onyx.write().attach_effects.self_effect = ae::SelfEffectState::pending(5);
  EXPECT_NE(hash_of(pending), hash_of(plain));

  GameEntity fast = make(EntityCategory::Unit);
  GameEntity building = make(EntityCategory::Structure);
  ASSERT_TRUE(ae::attach_onyx_effect(fast, ae::EffectOrigin::warhead(kWarhead), 9, std::nullopt, world));
  ASSERT_TRUE(ae::attach_onyx_effect(building, ae::EffectOrigin::warhead(kWarhead), 9, std::nullopt, world));
  // The same entries; only the mobile one adds the speed section.
  GameEntity slowed = fast;
  // The copy keeps its entries and its attached speed value; clearing this flag alone removes the
  // speed section, after which it hashes like the building. The flag therefore decides whether
  // speed is hashed.
  slowed.foot_speed.attached = false;
  EXPECT_NE(hash_of(fast), hash_of(slowed));
  EXPECT_EQ(hash_of(building), hash_of(slowed));
}

TEST(AttachEffect, RestoreCheckFindsTheFirstInconsistentEntity) {
  FakeWorld world;
  world.warheads[kWarhead] = AttachEffectRules{.duration = 9, .firepower_multiplier = kTwo};
  world.warheads[kStacking] = AttachEffectRules{.duration = 9, .cumulative = true};
  sim::entity_store::EntityStore store;
  // Attaches through the normal path, so the stored stats agree with the entries until a test
  // changes them. The returned reference is used straight away, before another insert.
  const auto add = [&](std::uint64_t id, InternedId warhead) -> GameEntity& {
    GameEntity e = make(EntityCategory::Unit);
    e.stable_id = id;
    EXPECT_TRUE(ae::attach_onyx_effect(e, ae::EffectOrigin::warhead(warhead), 9, std::nullopt, world));
    store.insert_with_hot(std::move(e), sim::entity_store::HotRow{});
    return *store.get_mut(id);
  };
  const auto none_pending = [](std::uint64_t) { return false; };
  add(1, kStacking);
  add(2, kWarhead);
  EXPECT_EQ(ae::validate_attached_stats_after_restore(store, none_pending, world), std::nullopt);

  // Entity 3 loses the doubled firepower its entry implies, and entity 4 claims a cloak its entry
  // does not grant. Both are wrong, but the check stops at the first and reports 3.
  add(3, kWarhead).seldom->onyx.write().attached_firepower.reset();
  add(4, kWarhead).seldom->onyx.write().attached_cloak = true;
  using Answer = std::optional<std::pair<std::uint64_t, std::string>>;
  EXPECT_EQ(ae::validate_attached_stats_after_restore(store, none_pending, world),
            Answer({3, "saved attached firepower differs from its baseline and effects"}));
  // The predicate marks entities awaiting deletion. With 3 among them its stats are no longer
  // compared, so the check moves on to 4.
  EXPECT_EQ(ae::validate_attached_stats_after_restore(
                store, [](std::uint64_t id) { return id == 3; }, world),
            Answer({4, "saved attached cloak ability differs from its effects"}));
  // Entity 1 was consistent so far; without the rules for its warhead the stats can't be
  // recomputed, and it is now the first to fail.
  world.warheads.erase(kStacking);
  EXPECT_EQ(ae::validate_attached_stats_after_restore(store, none_pending, world),
            Answer({1, "attachment descriptor is absent from restored rules"}));
  // A pending deletion's attachments must belong to the rules as well.
  EXPECT_EQ(ae::validate_attached_stats_after_restore(
                store, [](std::uint64_t id) { return id == 1; }, world),
            Answer({1, "attachment descriptor is absent from restored rules"}));
}

TEST(AttachEffectsSaved, EntriesOriginsAndSelfStateRoundTrip) {
  ae::AttachEffects effects;
  // The two entries cover both kinds of origin and both forms of the optional fields: one has
  // animation 42 and a house, the other neither.
  effects.entries.push_back({ae::EffectOrigin::warhead(InternedId{7}), 42, 15, InternedId{3}});
  effects.entries.push_back(
      {ae::EffectOrigin::techno_type(ObjectCategory::Building, InternedId{9}), std::nullopt, 1, std::nullopt});
  effects.animations_hidden = true;
  effects.self_effect = ae::SelfEffectState::disabled(-4);
  effects.rof_multiplier = NativeF64Bits::from_bits(0x3FF8000000000000);
  const auto bytes = util::save_codec::serialize(effects);
  ASSERT_TRUE(bytes);
  const auto back = util::save_codec::deserialize<ae::AttachEffects>(*bytes);
  ASSERT_TRUE(back) << back.error().message();
  EXPECT_EQ(back->value, effects);
  // The self state is its variant index (2, Disabled) and its count.
  const auto state = util::save_codec::serialize(ae::SelfEffectState::disabled(-4));
  ASSERT_TRUE(state);
  // Both parts are four bytes, lowest byte first, so -4 is written as FC FF FF FF.
  EXPECT_EQ(*state, (std::vector<std::uint8_t>{2, 0, 0, 0, 0xFC, 0xFF, 0xFF, 0xFF}));
  // Index 3 names no variant, so loading fails instead of producing an undefined state. The input
  // cut short by one byte below must fail as well.
  const std::vector<std::uint8_t> bad{3, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_FALSE(util::save_codec::deserialize<ae::SelfEffectState>(bad));
  EXPECT_FALSE(util::save_codec::deserialize<ae::AttachEffects>(std::span(*bytes).first(bytes->size() - 1)));
}

// Each placed entity but the plain enemy 1 tests one admission rule, and the call log shows how
// much work the detonation did to reach its answer.
TEST(AttachEffect, DetonationAttachesToTheAdmittedEntitiesOfTheSpread) {
  sim::entity_store::EntityStore store;
  auto place = [&](std::uint64_t id, std::uint32_t owner) -> GameEntity& {
    GameEntity e = make(EntityCategory::Unit);
    e.stable_id = id;
    e.owner = InternedId{owner};
    store.insert_with_hot(std::move(e), sim::entity_store::HotRow{});
    return *store.get_mut(id);
  };
  place(1, 3);
  place(2, 3).lifecycle.in_limbo = true;
  place(3, 3).health.current = 0;
  place(4, 3);
  // Owner 5 is the firing house. Since the fake does not count a house as its own ally, this
  // refusal can come only from the owner rule.
  place(5, 5);   // the firing house's own: AffectsOwner false
  place(7, 3);   // its type does not resolve
  place(8, 95);  // allied: AffectsAllies
  place(9, 3);   // verses exactly 0.001 still counts (negative sign ignored)
  FakeWorld world;
  world.warheads[kWarhead] = AttachEffectRules{.duration = 40};
  // The search also returns 6, which was never placed in the store, so an id without an entity has
  // to be skipped.
  world.spread_items = {9, 8, 7, 6, 5, 4, 3, 2, 1};
  world.unresolved = {7};
  // 0.0005 is below the 0.001 threshold and keeps entity 4 out, whereas entity 9 sits exactly on
  // it by magnitude and is let in.
  world.verses_by_id[4] = f64(0x3F40624DD2F1A9FC);  // 0.0005
  world.verses_by_id[9] = f64(0xBF50624DD2F1A9FC);  // -0.001
  rules::onyx_warhead::OnyxWarheadRules onyx;
  // The detonation takes its duration from these rules, while attaching looks the effect up again
  // under the interned warhead name. That is why world.warheads needs a matching entry.
  onyx.attach_effect.duration = 40;
  onyx.affects_owner = false;
  ae::Detonation detonation{"BLAST", &onyx, kOne, true, ae::WorldSpot{700, 0, 0, 0}, kHouse};

  ae::apply_onyx_attach_effect_detonation(store, detonation, world);
  // One search and three interns: the name is interned once for each of the admitted entities 1, 8
  // and 9, after the filters, so refused entities cost no lookup.
  EXPECT_EQ(world.calls, (std::vector<std::string>{"spread(700," + std::to_string(kOne.bits()) + ")", "intern(BLAST)",
                                                   "intern(BLAST)", "intern(BLAST)"}));
  for (const std::uint64_t id : {1, 2, 3, 4, 5, 7, 8, 9}) {
    const auto& entries = effects(*store.get(id)).entries;
    const bool expected = id == 1 || id == 8 || id == 9;
    ASSERT_EQ(entries.size(), expected ? 1u : 0u) << id;
    if (expected) {
      EXPECT_EQ(entries[0].remaining, 40);
      EXPECT_EQ(entries[0].source_house, kHouse);
    }
  }

  // Allies refused by AffectsAllies; no duration or a temporal effect
  // searches nothing.
  detonation.affects_allies = false;
  world.calls.clear();
  ae::apply_onyx_attach_effect_detonation(store, detonation, world);
  // Ally 8 now drops out, leaving the search and two interns. Entities 1 and 9 are merely
  // refreshed, as the effect is not cumulative.
  EXPECT_EQ(world.calls.size(), 3u);
  onyx.attach_effect.temporal_hides_anim = true;
  world.calls.clear();
  ae::apply_onyx_attach_effect_detonation(store, detonation, world);
  onyx.attach_effect.temporal_hides_anim = false;
  onyx.attach_effect.duration = 0;
  ae::apply_onyx_attach_effect_detonation(store, detonation, world);
  // A warhead without Onyx rules is accepted and does nothing. The log was last cleared before the
  // temporal case, so the final check covers all three early exits together.
  detonation.onyx = nullptr;
  ae::apply_onyx_attach_effect_detonation(store, detonation, world);
  EXPECT_TRUE(world.calls.empty());
}

}  // namespace

// Onyx warhead effects: the permanent mind control's victim, the curtain
// arithmetic and the curtain warhead's detonation; and the module fire
// plan's entries.

#include "sim/combat/onyx_warhead_effects.h"

#include <gtest/gtest.h>

#include <bit>
#include <limits>
#include <map>
#include <optional>
#include <vector>

#include "rules/warhead_type.h"
#include "shell_landing.h"
#include "sim/combat/damage_area.h"
#include "sim/combat/detonation.h"
#include "sim/combat/fire_plan.h"
#include "sim/combat/receiver_run.h"
#include "sim/house/alliances.h"
#include "sim/projectile/store.h"
#include "tank_field_support.h"

namespace {

namespace ow = sim::combat::onyx_warhead_effects;
namespace fp = sim::combat::fire_plan;

class OnyxWarheadEffectsTest : public tank_field::TankFieldTest {};

// The answer needs four things together: Onyx rules with the permanent flag on the warhead, a true
// second argument, a house, and an id found in the store. The test succeeds once and otherwise
// leaves out one of them at a time.
TEST_F(OnyxWarheadEffectsTest, PermanentMindControlNamesVictimAndHouse) {
  build();
  tank(4, {6, 4}, "Beta");
  auto& world = match_->world();
  const auto alpha = world.interner.intern("Alpha");
  rules::warhead_type::WarheadType warhead;
  EXPECT_FALSE(ow::onyx_perma_mc_detonation_target(world.substrate.store, true, 4, alpha, warhead)) << "no Onyx rules";
  warhead.onyx_combat_rules.emplace().combat.mind_control_permanent = true;
  EXPECT_EQ(ow::onyx_perma_mc_detonation_target(world.substrate.store, true, 4, alpha, warhead),
            (std::pair<std::uint64_t, sim::intern::InternedId>{4, alpha}));
  // The warhead stays valid from here on, so each refusal has one cause: the second argument off,
  // no house, or id 99, which no tank has.
  EXPECT_FALSE(ow::onyx_perma_mc_detonation_target(world.substrate.store, false, 4, alpha, warhead));
  EXPECT_FALSE(ow::onyx_perma_mc_detonation_target(world.substrate.store, true, 4, std::nullopt, warhead));
  EXPECT_FALSE(ow::onyx_perma_mc_detonation_target(world.substrate.store, true, 99, alpha, warhead));
}

// P from the remaining time M, the duration v and the cap C, with the step
// it leads to.
TEST(CurtainTimeTest, SettlesByTheCap) {
  struct Case {
    std::int32_t m, v, c, p;
    ow::CurtainStep step;
  };
  const std::int32_t top = std::numeric_limits<std::int32_t>::max();
  // A positive v with cap -1 gives the larger of M and v, while cap 0 gives their sum. A cap above
  // 0 limits the sum but, for a positive v, never goes below M: 500 + 300 = 800 is cut to 600, and
  // 900 stays 900. A negative v is added to M whatever the cap, and a positive cap then still
  // applies: 500 - 100 = 400 becomes 200.
  const std::vector<Case> cases{
      {0, 300, -1, 300, ow::CurtainStep::Curtain},
      {500, 300, -1, 500, ow::CurtainStep::Retime},  // durations do not add up
      {500, 300, 0, 800, ow::CurtainStep::Retime},
      {500, 300, 600, 600, ow::CurtainStep::Retime},
      {900, 300, 600, 900, ow::CurtainStep::Retime},  // never shortened by the cap
      {500, -200, -1, 300, ow::CurtainStep::Retime},
      {500, -600, -1, -100, ow::CurtainStep::End},
      {500, -100, 200, 200, ow::CurtainStep::Retime},
      {0, -100, -1, -100, ow::CurtainStep::Nothing},
      {top, top, 0, top, ow::CurtainStep::Retime},  // no overflow
  };
  // The step is chosen from M and the settled P, not from v. With M at 0, a positive P starts a
  // curtain and a negative one does nothing; with M running, a positive P retimes it and a
  // negative one ends it.
  for (const Case& c : cases) {
    const std::int32_t p = ow::settled_curtain_time(c.m, c.v, c.c);
    EXPECT_EQ(p, c.p) << c.m << " " << c.v << " " << c.c;
    EXPECT_EQ(ow::curtain_step(c.m, p), c.step) << c.m << " " << c.v << " " << c.c;
  }
  // The arguments are start frame, duration and current frame. A start of -1 means no timer is
  // running, so nothing is left; started at 10 for 100 frames, 40 have passed at frame 50 and 60
  // remain, and at frame 110 it has just run out.
  EXPECT_EQ(ow::remaining_curtain_time(-1, 100, 50), 0);
  EXPECT_EQ(ow::remaining_curtain_time(10, 100, 50), 60);
  EXPECT_EQ(ow::remaining_curtain_time(10, 100, 110), 0);
  // The modifier is passed as the bit pattern of a double. A positive duration is multiplied and
  // truncated, so 301 * 0.5 = 150.5 gives 150; a negative one is returned unscaled.
  EXPECT_EQ(ow::curtain_duration(300, std::bit_cast<std::uint64_t>(0.5)), 150);
  EXPECT_EQ(ow::curtain_duration(301, std::bit_cast<std::uint64_t>(0.5)), 150);
  EXPECT_EQ(ow::curtain_duration(-40, std::bit_cast<std::uint64_t>(0.5)), -40);
}

// Who the curtain reaches: the house rules (every house without a firer
// house), the armour factor and the object's state.
TEST_F(OnyxWarheadEffectsTest, CurtainReachesByHouseAndArmour) {
  build();
  auto& world = match_->world();
  auto& enemy = tank(4, {6, 4}, "Beta");
  auto& own = tank(5, {8, 4}, "Alpha");
  const auto alpha = world.interner.intern("Alpha");
  // This is a copy, so switching the keys below changes neither the match's rules nor the other
  // tests' warhead.
  rules::warhead_type::WarheadType warhead = *match_->rules().warhead("AP");
  auto& onyx = warhead.onyx_combat_rules.emplace();
  onyx.affects_enemies = false;
  // The same enemy tank is refused for Alpha's shot and accepted without a firer house, which
  // shows that the house keys are skipped when there is no house to compare with.
  EXPECT_FALSE(ow::curtain_affects(world, match_->rules(), enemy, alpha, warhead));
  EXPECT_TRUE(ow::curtain_affects(world, match_->rules(), enemy, std::nullopt, warhead));
  EXPECT_TRUE(ow::curtain_affects(world, match_->rules(), own, alpha, warhead));
  onyx.affects_owner = false;
  EXPECT_FALSE(ow::curtain_affects(world, match_->rules(), own, alpha, warhead));
  // No firer house is given in the next check, so the house keys cannot be the reason for the
  // refusal; only the missing strength is left to explain it.
  own.health.current = 0;
  EXPECT_FALSE(ow::curtain_affects(world, match_->rules(), own, std::nullopt, warhead));
}

// The search answers the ids it was given; the records and the curtained
// objects (with their strength at that moment) are kept.
class FakeCurtain final : public ow::IronCurtainWorld {
 public:
  struct Record {
    ow::CurtainTimer timer;
    std::uint8_t tint = 0;
    friend bool operator==(const Record&, const Record&) = default;
  };
  // One call of curtain_object. The strength is copied at the time of the call, because reading it
  // after the detonation could not tell whether the damage came before or after the curtain.
  struct Curtained {
    std::uint64_t id = 0;
    std::int32_t duration = 0;
    std::int32_t strength = 0;
    std::optional<sim::intern::InternedId> house;
  };

  std::vector<std::uint64_t> reached;
  std::map<std::uint64_t, Record> records;
  std::vector<Curtained> curtained;
  std::vector<sim::combat::combat_aoe::DetonationPoint> asked;

  // The spread is ignored and the point only recorded, so a test decides through `reached` which
  // ids come back, including ones that are in limbo or not in the store.
  std::vector<std::uint64_t> cell_spread_items(const sim::world::Simulation&, const rules::ruleset::RuleSet&,
                                               const sim::combat::combat_aoe::DetonationPoint& point,
                                               util::native_x87::NativeF64Bits) override {
    asked.push_back(point);
    return reached;
  }
  // No record means the object never had a curtain. An expired or stopped one is still returned,
  // and the caller has to work out that no time is left.
  std::optional<ow::CurtainTimer> timer(const sim::world::Simulation&, std::uint64_t id) override {
    const auto found = records.find(id);
    if (found == records.end()) return std::nullopt;
    return found->second.timer;
  }
  // An empty tint keeps the stage already stored. A first write creates the record with stage 0,
  // which is why a fresh curtain is expected with 0 and an expired one with its old 7.
  void write_timer(sim::world::Simulation&, std::uint64_t id, ow::CurtainTimer timer,
                   std::optional<std::uint8_t> tint) override {
    Record& r = records[id];
    r.timer = timer;
    if (tint) r.tint = *tint;
  }
  // Only notes the call and leaves `records` alone, so timers seen there come from write_timer.
  // The id must be in the store, since its strength is read without a check.
  void curtain_object(sim::world::Simulation& world, sim::combat::receiver_run::ReceiverRun&,
                      const rules::ruleset::RuleSet&, std::uint64_t id, map::entities::EntityCategory,
                      std::optional<sim::intern::InternedId> house, std::int32_t duration,
                      sim::combat::damage_area::AreaDamageNeighbours&,
                      sim::combat::death_effects::DeathEffects&) override {
    curtained.push_back({id, duration, world.substrate.store.get(id)->health.current, house});
  }
};

// Hands the curtain world to code that asks for it through iron_curtain(). The pointer is not
// owned and is null by default, for the tests that pass the curtain to the detonation directly.
class Neighbours final : public sim::combat::damage_area::AreaDamageNeighbours {
 public:
  explicit Neighbours(ow::IronCurtainWorld* curtain = nullptr) : curtain_(curtain) {}
  bool allied(const sim::world::Simulation&, sim::intern::InternedId a, sim::intern::InternedId b) override {
    return a == b;
  }
  void queue_deletion(sim::world::Simulation&, std::uint8_t, std::uint64_t) override {}
  ow::IronCurtainWorld* iron_curtain() override { return curtain_; }

 private:
  ow::IronCurtainWorld* curtain_;
};

// The current frame of the curtain tests. It is well above 0 so that starts such as kNow - 700
// stay positive and cannot be mistaken for -1, the start of a stopped timer.
constexpr std::int32_t kNow = 1000;

class CurtainDetonationTest : public tank_field::TankFieldTest {
 protected:
  // The field with the "AP" warhead curtaining for `duration` frames up to
  // `cap`; the tank's curtain modifier is 0.5 (its force-shield one 3).
  void build_curtain(std::int32_t duration, std::int32_t cap,
                     const std::function<void(rules::warhead_type::WarheadType&)>& edit = {}) {
    build({}, [&](rules::ruleset::RuleSet& rules) {
      rules.onyx_plays = true;
      for (auto& w : rules.warheads) {
        if (w.name != "AP") continue;
        auto& onyx = w.onyx_combat_rules.emplace();
        onyx.combat.iron_curtain_duration = duration;
        onyx.combat.iron_curtain_cap = cap;
        // Runs last, once onyx_combat_rules has a value, so an edit may dereference it and may
        // also override the duration and cap set above.
        if (edit) edit(w);
      }
      for (auto& t : rules.objects) {
        if (t.name == "TANK") t.bound.curtain_modifiers = {tank_field::real(0.5), tank_field::real(3.0)};
      }
    });
    // Set after build(), so that the frame belongs to the world in which the tanks are placed and
    // the warhead detonates.
    match_->world().session.binary_frame = kNow;
  }

  // Calls the curtain step directly, without a projectile or the commit. Without a firer house the
  // house keys do not count, and damage 0 leaves the strength alone, so a test can look at the
  // timers by themselves.
  void detonate(FakeCurtain& curtain, std::optional<std::string_view> firer_house, std::int32_t damage = 0) {
    auto& world = match_->world();
    std::optional<sim::intern::InternedId> house;
    if (firer_house) house = world.interner.intern(*firer_house);
    sim::combat::receiver_run::ReceiverRun run;
    sim::combat::death_effects::DeathEffects death;
    std::vector<sim::combat::combat_aoe::AreaDamageReceiver> receivers;
    Neighbours neighbours;
    // The point 1408 = 5 * 256 + 128 is the middle of cell 5 on both axes, where the tests place
    // their first tank. The fake search answers the same ids wherever the point lies.
    ow::apply_onyx_iron_curtain_detonation(world, run, match_->rules(),
                                           {.x = 1408, .y = 1408, .z = 0, .firer_house = house, .damage = damage},
                                           *match_->rules().warhead("AP"), neighbours, death, receivers, curtain);
    receivers_ = receivers.size();
  }

  // How many damage receivers the last detonate() gathered; kept here because the list itself ends
  // with that call.
  std::size_t receivers_ = 0;
};

// The record each prior state and cap leads to: a new curtain for a free
// object (the duration halved by the tank's modifier), a renewed one
// restarting now with tint stage 4, one cut to nothing stopped with its
// stage kept.
TEST_F(CurtainDetonationTest, PriorCurtainAndCapSettleTheRecord) {
  using Record = FakeCurtain::Record;
  // An empty `after` means that no record may exist, and an empty `curtained` that curtain_object
  // must not be called. A retimed or ended curtain changes its record without that call.
  struct Case {
    const char* name;
    std::optional<Record> prior;
    std::int32_t duration, cap;
    std::optional<Record> after;
    std::optional<std::int32_t> curtained;
  };
  const Record running{{kNow - 100, 600}, 7};  // 500 frames left
  // It began 700 frames ago for 600, so nothing is left although the record is still there. The
  // object counts as free again.
  const Record expired{{kNow - 700, 600}, 7};
  // Durations are halved before they meet the cap, but only when positive. "capped" turns 600 into
  // 300, adds the 500 left and cuts 800 to 650; "longer than left" turns 1400 into 700, which
  // beats 500; "ended" takes the full 600 from 500 and falls below 0. A duration of 1 halves to
  // 0.5, truncates to 0 and writes nothing.
  const std::vector<Case> cases{
      {"free", std::nullopt, 600, -1, Record{{kNow, 300}, 0}, 300},
      {"expired", expired, 600, -1, Record{{kNow, 300}, 7}, 300},
      {"free, negative", std::nullopt, -100, -1, std::nullopt, std::nullopt},
      {"halved, truncated", std::nullopt, 3, -1, Record{{kNow, 1}, 0}, 1},
      {"halved to nothing", std::nullopt, 1, -1, std::nullopt, std::nullopt},
      {"no adding up", running, 600, -1, Record{{kNow, 500}, 4}, std::nullopt},
      {"longer than left", running, 1400, -1, Record{{kNow, 700}, 4}, std::nullopt},
      {"no limit", running, 600, 0, Record{{kNow, 800}, 4}, std::nullopt},
      {"capped", running, 600, 650, Record{{kNow, 650}, 4}, std::nullopt},
      {"never shortened", running, 600, 400, Record{{kNow, 500}, 4}, std::nullopt},
      {"shortened", running, -200, -1, Record{{kNow, 300}, 4}, std::nullopt},
      {"lowered to the cap", running, -100, 200, Record{{kNow, 200}, 4}, std::nullopt},
      {"ended", running, -600, -1, Record{{-1, 0}, 7}, std::nullopt},
  };
  for (const Case& c : cases) {
    // Each case builds the field anew, so tank 4 starts fresh and no timer or warhead setting
    // carries over.
    build_curtain(c.duration, c.cap);
    tank(4, {5, 5}, "Beta");
    FakeCurtain curtain;
    curtain.reached = {4};
    if (c.prior) curtain.records[4] = *c.prior;
    detonate(curtain, std::nullopt);
    const auto found = curtain.records.find(4);
    EXPECT_EQ(found != curtain.records.end() ? std::optional(found->second) : std::nullopt, c.after) << c.name;
    // This has to be an ASSERT, because the element read below exists only if the count is right.
    ASSERT_EQ(curtain.curtained.size(), c.curtained ? 1u : 0u) << c.name;
    if (c.curtained) {
      EXPECT_EQ(curtain.curtained[0].duration, *c.curtained) << c.name;
    }
  }
}

// Whom a firer's curtain reaches: its own objects by AffectsOwner when set,
// else as allies; allies by AffectsAllies; others by the Onyx
// AffectsEnemies; and an armour the warhead barely touches not at all.
TEST_F(CurtainDetonationTest, HousesAndArmourDecideWhomItReaches) {
  struct Case {
    const char* name;
    std::optional<bool> affects_owner;
    bool affects_allies, affects_enemies;
    double verses;
    std::vector<std::uint64_t> curtained;
  };
  // 4 is Alpha's own, 5 its ally's, 6 an enemy's.
  const std::vector<Case> cases{
      {"everyone", std::nullopt, true, true, 1.0, {4, 5, 6}},
      {"owner as an ally", std::nullopt, false, true, 1.0, {6}},
      {"owner by its own key", true, false, false, 1.0, {4}},
      {"owner refused", false, true, false, 1.0, {5}},
      {"least verses", std::nullopt, true, true, 0.001, {4, 5, 6}},
      {"below the least verses", std::nullopt, true, true, 0.00099, {}},
      {"negative verses", std::nullopt, true, true, -0.5, {4, 5, 6}},
  };
  for (const Case& c : cases) {
    // The same verses go into every armour slot, so the result does not depend on which armour the
    // tanks wear. The limit is inclusive: 0.001 still reaches, 0.00099 does not, and a negative
    // value such as -0.5 is no bar.
    build_curtain(600, -1, [&](rules::warhead_type::WarheadType& w) {
      w.affects_allies = c.affects_allies;
      w.onyx_combat_rules->affects_owner = c.affects_owner;
      w.onyx_combat_rules->affects_enemies = c.affects_enemies;
      w.verses.fill(tank_field::real(c.verses));
    });
    auto& world = match_->world();
    const auto alpha = world.interner.intern("Alpha");
    const auto gamma = world.interner.intern("Gamma");
    // The alliance is set in both directions. It has to be in the world, since the allied() of
    // Neighbours holds only for a house and itself, yet tank 5 must be treated as an ally.
    sim::house::set_alliance(world, alpha, gamma, true);
    sim::house::set_alliance(world, gamma, alpha, true);
    tank(4, {5, 5}, "Alpha");
    tank(5, {6, 5}, "Gamma");
    tank(6, {7, 5}, "Beta");
    FakeCurtain curtain;
    curtain.reached = {4, 5, 6};
    detonate(curtain, "Alpha");
    // Compared as a list, so the objects must also be curtained in the order the search gave them.
    std::vector<std::uint64_t> ids;
    for (const auto& o : curtain.curtained) {
      ids.push_back(o.id);
      // The house handed on is the firer's, also for the tanks of Gamma and Beta.
      EXPECT_EQ(o.house, alpha) << c.name;
    }
    EXPECT_EQ(ids, c.curtained) << c.name;
  }
}

// A free object takes the weapon's damage before its curtain; one under a
// running curtain takes none; one the hit kills, a vanished one and one in
// limbo get no curtain.
TEST_F(CurtainDetonationTest, DamageComesBeforeTheCurtain) {
  build_curtain(600, -1);
  auto& world = match_->world();
  tank(4, {5, 5}, "Beta");
  tank(5, {6, 5}, "Beta");
  // Only 30 strength against 50 damage, so the hit kills this one before its curtain is due.
  tank(6, {7, 5}, "Beta", 30);
  tank(7, {8, 5}, "Beta");
  world.substrate.store.get_mut(7)->lifecycle.in_limbo = true;
  FakeCurtain curtain;
  curtain.reached = {4, 5, 6, 7, 99};
  // 500 of 600 frames are left, so this tank goes the retiming way, which deals no damage.
  curtain.records[5] = {{kNow - 100, 600}, 0};
  detonate(curtain, std::nullopt, 50);
  ASSERT_EQ(curtain.curtained.size(), 1u);
  EXPECT_EQ(curtain.curtained[0].id, 4u);
  EXPECT_EQ(curtain.curtained[0].strength, 250) << "hit before the curtain";
  EXPECT_EQ(world.substrate.store.get(5)->health.current, 300) << "a running curtain takes no damage";
  // The new 600 is halved to 300, less than the 500 left, so with cap -1 the 500 stay and only the
  // start moves to now.
  EXPECT_EQ(curtain.records[5].timer, (ow::CurtainTimer{kNow, 500}));
  // The killed one waits for its removal with no strength left.
  EXPECT_EQ(world.substrate.store.get(6)->health.current, 0);
  EXPECT_FALSE(curtain.records.contains(6));
  EXPECT_FALSE(curtain.records.contains(7));
  // Tanks 4 and 6 are the two hits. The one under a running curtain, the one in limbo and the id
  // without an object add none.
  EXPECT_EQ(receivers_, 2u) << "one receiver per hit";

  // A duration of 0 does nothing, even with damage.
  build_curtain(0, -1);
  tank(4, {5, 5}, "Beta");
  FakeCurtain idle;
  idle.reached = {4};
  detonate(idle, std::nullopt, 50);
  // No search was made at all, so the zero duration is noticed before any object is looked at or
  // damaged.
  EXPECT_TRUE(idle.asked.empty());
  EXPECT_EQ(match_->world().substrate.store.get(4)->health.current, 300);
}

// A projectile's detonation curtains through the commit: the search
// centred on the target it reached, the weapon's damage dealt first and
// the firer's house given.
TEST_F(CurtainDetonationTest, ProjectileDetonationCurtainsThroughTheCommit) {
  build_curtain(600, -1);
  auto& world = match_->world();
  tank(5, {3, 3}, "Alpha");
  tank(20, {10, 10}, "Beta");
  FakeCurtain curtain;
  curtain.reached = {20};
  // Here the curtain travels through iron_curtain(), the way the commit finds it, and not as an
  // argument.
  Neighbours neighbours(&curtain);
  shell_landing::land(
      world, match_->rules(),
      {.id = 90, .source = 5, .target = 20, .x = 10 * 256 + 160, .y = 10 * 256 + 128, .weapon = "Cannon"}, neighbours);
  ASSERT_EQ(curtain.asked.size(), 1u);
  // The shell lands at 10 * 256 + 160, 32 units off the tank's centre, so this value can only come
  // from the target and not from the shell.
  EXPECT_EQ(curtain.asked[0].x, 10 * 256 + 128) << "the target's own point";
  ASSERT_EQ(curtain.curtained.size(), 1u);
  EXPECT_EQ(curtain.curtained[0].id, 20u);
  EXPECT_EQ(curtain.curtained[0].strength, 250);
  EXPECT_EQ(curtain.curtained[0].house, world.interner.intern("Alpha"));
  EXPECT_EQ(curtain.records[20], (FakeCurtain::Record{{kNow, 300}, 0}));
}

TEST(FirePlanTest, EntriesRoundTripAndAnswersAreChecked) {
  const fp::ProjectileSpec entry{.first_word = 0x1122334455667788ull,
                                 .second_word = 9,
                                 .target = 7,
                                 .projectile = 3,
                                 .weapon = -1,
                                 .flags = fp::kAbsolutePoint,
                                 .x = -5,
                                 .y = 600,
                                 .z = 70};
  // The checked bytes pin the layout modules rely on: projectile at 0, weapon at 4, where -1 fills
  // the byte with 0xFF, and first_word at 16 with its lowest byte, 0x88, first. 47 bytes are too
  // few for an entry.
  const auto bytes = entry.to_bytes();
  EXPECT_EQ(bytes[0], 3);
  EXPECT_EQ(bytes[4], 0xFF);
  EXPECT_EQ(bytes[16], 0x88);
  EXPECT_EQ(fp::ProjectileSpec::from_bytes(bytes), entry);
  EXPECT_FALSE(fp::ProjectileSpec::from_bytes(std::span(bytes).first(47)));

  // Sets the claimed count apart from the number of entries really supplied, so the two can
  // disagree.
  const auto answer = [&](std::int64_t count, std::size_t entries) {
    fp::DecideAnswer a{.answered = true, .count = count, .bytes = {}};
    for (std::size_t i = 0; i < entries; ++i) a.bytes.insert(a.bytes.end(), bytes.begin(), bytes.end());
    return a;
  };
  // An empty plan is a valid answer and differs from no plan at all. Entries beyond the count are
  // ignored, while a count of 17, a negative count, or one larger than the bytes can fill is
  // refused; the 17 entries are supplied, so there the count alone is the reason.
  EXPECT_EQ(fp::fire_plan(answer(0, 0)), std::vector<fp::ProjectileSpec>{}) << "a plan that launches nothing";
  EXPECT_EQ(fp::fire_plan(answer(2, 3)), (std::vector<fp::ProjectileSpec>{entry, entry}));
  EXPECT_FALSE(fp::fire_plan(answer(17, 17)));
  EXPECT_FALSE(fp::fire_plan(answer(-1, 1)));
  EXPECT_FALSE(fp::fire_plan(answer(2, 1)));
  EXPECT_FALSE(fp::fire_plan(fp::DecideAnswer{}));

  rules::weapon_type::WeaponType weapon;
  // Modules are asked only if the fire plan decision is among the registered ids and the weapon is
  // not a limbo launcher; either condition failing is enough for a no.
  const std::vector<std::uint32_t> registered{12, fp::kFirePlanDecision, 2000};
  EXPECT_TRUE(fp::asks_modules(registered, weapon));
  EXPECT_FALSE(fp::asks_modules(std::vector<std::uint32_t>{12, 2000}, weapon));
  weapon.limbo_launch = true;
  EXPECT_FALSE(fp::asks_modules(registered, weapon));
}

// A module's start point is kept on the map and never overflows.
TEST(FirePlanTest, StartPointStaysOnTheMap) {
  struct Case {
    fp::ProjectileSpec entry;
    fp::StartPoint expected;
  };
  const std::int32_t top = std::numeric_limits<std::int32_t>::max();
  // Without the flag the entry is an offset from the origin: 1000 + 10 and 1000 - 20. With it the
  // point is taken as given. In the last case x is held to the last unit of a map 512 cells wide,
  // 512 * 256 - 1, y to 0, and z, which is not bound to the map, stops at the largest integer
  // instead of wrapping.
  const std::vector<Case> cases{
      {{.x = 10, .y = -20, .z = 5}, {1010, 980, 105}},
      {{.flags = fp::kAbsolutePoint, .x = 300, .y = 400, .z = 0}, {300, 400, 0}},
      {{.x = top, .y = -top, .z = top}, {512 * 256 - 1, 0, top}},
  };
  for (const Case& c : cases) EXPECT_EQ(fp::start_point(c.entry, {1000, 1000, 100}, 512), c.expected);
}

}  // namespace
